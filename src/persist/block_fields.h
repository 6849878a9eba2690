// One table per file block: every tag of a block spelt once, with how its
// value lines are written and read. The writer walks the table in its
// order, so the order of the tags in a file is the order of the table; the
// reader looks each tag it meets up in the same table. A tag cannot drift
// between the two.
//
// A field is one of four kinds:
// - a value: the tag line, then the lines that `write` writes; `read` reads
//   them back;
// - a switch: a bare tag, written only when `on` holds; reading it is
//   `read` (which sets the switch);
// - a tag only read: neither `write` nor `on` (the names of older files);
// - lines of shared code: no tag; `write` writes whole tagged lines (joint
//   limits, axis frames) whose tags the reader finds in their own fields.
// `written`, when set, decides whether the writer writes the field at all
// (a light's mode, the undo snapshot's layout).
//
// What a block has besides plain values (nested sub-blocks, counted lists,
// a second pass) stays in the block's own code beside its table.
//
// Main thread only, like every reader and writer of own files.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hv {

// What a field is handed: the writer's object-numbering mode (0 on read)
// and the number of the record (0 for a block of one record).
struct BlockFieldContext {
  int mode = 0;
  int record = 0;
};

struct BlockField {
  using Test = std::function<bool(const BlockFieldContext&)>;
  using Lines = std::function<void(const BlockFieldContext&)>;
  const char* tag = nullptr;
  Lines write;   // the value lines; whole tagged lines when tag is null
  Lines read;    // the value lines (nothing for a switch, which it sets)
  Test on;       // switches only: the tag is written when this holds
  Test written;  // null: the writer always writes the field
};

class BlockFieldTable {
 public:
  explicit BlockFieldTable(std::vector<BlockField> fields);

  // Writes every field in the table's order.
  void Write(const BlockFieldContext& context) const;
  // Reads the tag's value lines; false when the tag is not in the table.
  bool Read(std::string_view tag, const BlockFieldContext& context) const;
  // The field of a tag, null when there is none.
  const BlockField* Find(std::string_view tag) const;

  const std::vector<BlockField>& Fields() const { return fields_; }

 private:
  std::vector<BlockField> fields_;
  std::unordered_map<std::string_view, std::size_t> byTag_;
};

// A switch field over a flag of any integer type: written when non-zero,
// set to 1 when read.
template <class T>
BlockField SwitchField(const char* tag, T* flag) {
  return {tag, nullptr, [flag](const BlockFieldContext&) { *flag = 1; },
          [flag](const BlockFieldContext&) { return *flag != 0; }, nullptr};
}

// A field that the writer writes only when the test holds.
inline BlockField WrittenWhen(BlockField field, BlockField::Test test) {
  if (field.written) {
    field.written = [first = field.written, test](const BlockFieldContext& c) { return first(c) && test(c); };
  } else {
    field.written = std::move(test);
  }
  return field;
}

// A tag of older files that is read only.
inline BlockField ReadOnlyField(const char* tag, BlockField::Lines read) {
  return {tag, nullptr, std::move(read), nullptr, nullptr};
}

}  // namespace hv
