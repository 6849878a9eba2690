// The field tables of the file blocks: the writer walks the fields in the
// table's order, writes a switch only when on and a field only when its
// test holds, never writes a tag that is only read; the reader finds every
// tag of the table and no other.
#include "persist/block_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_io.h"
#include "persist/tagged_text.h"

namespace hv::testing {
namespace {

struct Record {
  std::int32_t count = 0;
  std::uint8_t lit = 0;
  std::int32_t extra = 0;
  std::int32_t old = 0;
};
Record g_record;

BlockFieldTable MakeTable() {
  using C = BlockFieldContext;
  return BlockFieldTable({
      {">COUNT", [](const C& c) { WriteIntLine(g_record.count + c.record); },
       [](const C&) { g_record.count = ReadIntLine(); }, nullptr, nullptr},
      SwitchField(">LIT_ON", &g_record.lit),
      WrittenWhen({">EXTRA", [](const C&) { WriteIntLine(g_record.extra); },
                   [](const C&) { g_record.extra = ReadIntLine(); }, nullptr, nullptr},
                  [](const C& c) { return c.mode == 1; }),
      {nullptr, [](const C&) { WriteTextLine(">SHARED"); }, nullptr, nullptr, nullptr},
      ReadOnlyField(">OLD_COUNT", [](const C&) { g_record.old = ReadIntLine(); }),
  });
}

TEST(BlockFields, TheWriterWalksTheTableInOrderAndTheReaderFindsItsTags) {
  const BlockFieldTable table = MakeTable();
  struct Case {
    std::uint8_t lit;
    int mode;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0, 0, {">COUNT", "12", ">SHARED"}},
      {1, 0, {">COUNT", "12", ">LIT_ON", ">SHARED"}},
      {1, 1, {">COUNT", "12", ">LIT_ON", ">EXTRA", "9", ">SHARED"}},
  };
  for (const Case& c : cases) {
    g_record = {10, c.lit, 9, 0};
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n\r";
    EXPECT_EQ(WrittenBy([&] { table.Write({c.mode, 2}); }), expected) << int(c.lit) << " " << c.mode;
  }

  g_record = {};
  const std::string bytes = FileLines({">START", ">LIT_ON", ">OLD_COUNT", "4", ">EXTRA", "5"});
  ReadBy(bytes, [&] {
    for (int k = 0; k < 3; ++k) {
      const std::string tag = ReadNextTag();
      EXPECT_TRUE(table.Read(tag, {})) << tag;
    }
  });
  EXPECT_EQ(g_record.lit, 1);
  EXPECT_EQ(g_record.old, 4);
  EXPECT_EQ(g_record.extra, 5);
  // Neither a tag of another block nor the lines of shared code, which
  // have no tag of their own here.
  EXPECT_FALSE(table.Read(">SHARED", {}));
  EXPECT_FALSE(table.Read(">COUNTS", {}));
  EXPECT_EQ(table.Find(">COUNT"), &table.Fields()[0]);
}

}  // namespace
}  // namespace hv::testing
