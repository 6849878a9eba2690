// The field tables of the file blocks (block_fields.h).
#include "persist/block_fields.h"

#include <cassert>
#include <utility>

#include "persist/tagged_text.h"

namespace hv {

// The map's keys are views of the tag characters, so the tag strings must outlive the table. The
// emplace stands outside the assert, so it still runs where asserts are compiled out; a repeated
// tag then keeps its first field.
BlockFieldTable::BlockFieldTable(std::vector<BlockField> fields) : fields_(std::move(fields)) {
  for (std::size_t f = 0; f < fields_.size(); ++f) {
    if (fields_[f].tag == nullptr) continue;
    [[maybe_unused]] const bool fresh = byTag_.emplace(fields_[f].tag, f).second;
    assert(fresh && "a tag is spelt twice in one block's table");
  }
}

void BlockFieldTable::Write(const BlockFieldContext& context) const {
  for (const BlockField& field : fields_) {
    if (field.written && !field.written(context)) continue;
    if (field.tag == nullptr) {
      if (field.write) field.write(context);
      continue;
    }
    // A switch has no value lines, so its tag alone carries the state and is left out when the
    // test fails.
    if (field.on) {
      if (field.on(context)) WriteTextLine(field.tag);
      continue;
    }
    if (!field.write) continue;  // read only
    WriteTextLine(field.tag);
    field.write(context);
  }
}

const BlockField* BlockFieldTable::Find(std::string_view tag) const {
  const auto found = byTag_.find(tag);
  return found == byTag_.end() ? nullptr : &fields_[found->second];
}

// A known tag without a read function still returns true, but none of its value lines are
// consumed.
bool BlockFieldTable::Read(std::string_view tag, const BlockFieldContext& context) const {
  const BlockField* field = Find(tag);
  if (field == nullptr) return false;
  if (field->read) field->read(context);
  return true;
}

}  // namespace hv
