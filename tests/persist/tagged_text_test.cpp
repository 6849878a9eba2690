// The line and block primitives: bytes on disk, the lenient numbers, the
// budget, blocks, the failures of a bad file, and the safe replacement of
// the target file.
#include "persist/tagged_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace hv {
namespace {

// Runs the callback against a fresh memory target with a budget far too large to run out. The
// bytes are taken before the target is closed. WriteErrorFlag and WriteFailure keep what the
// callback left, so a test can check them after the call; UndoMode goes back to 0.
std::string Written(const std::function<void()>& write, bool undo = false) {
  UndoMode = undo ? 255 : 0;
  WriteErrorFlag = 0;
  WriteBudget = 1 << 30;
  OpenDataMemoryForWriting();
  write();
  std::string bytes = TakeWrittenData();
  CloseDataFile(1);
  UndoMode = 0;
  return bytes;
}

// UndoMode stays as set here, because the reads that follow depend on it; TearDown puts it back to
// 0.
void Reading(const std::string& bytes, bool undo = false) {
  UndoMode = undo ? 255 : 0;
  OpenDataMemoryForReading(std::string_view(bytes));
}

class Primitives : public ::testing::Test {
 protected:
  // The mode, the free space query and the write fault are globals, so they are reset here even
  // when an assertion ends a test early. Otherwise the next test would run with them.
  void TearDown() override {
    CloseDataFile(1);
    UndoMode = 0;
    SetFreeSpaceQueryForTests(nullptr);
    SetWriteFaultForTests(-1);
  }
};

TEST_F(Primitives, LinesEndWithLfThenCrOrCrAloneInUndoMode) {
  EXPECT_EQ(Written([] { WriteTextLine("VERSION"); }), std::string("VERSION\n\r"));
  EXPECT_EQ(Written([] { WriteTextLine(""); }), std::string("\n\r"));
  EXPECT_EQ(Written([] { WriteTextLine(""); }, true), std::string("\r"));
  // A CR inside the text is dropped when writing, since the reader would take it for the end of
  // the line.
  EXPECT_EQ(Written([] { WriteTextLine("a\rb"); }), std::string("ab\n\r"));

  Reading(std::string("VERSION\n\r\n\rx\ry\n\r"));
  EXPECT_EQ(ReadTextLine(), "VERSION");
  EXPECT_EQ(ReadTextLine(), "");
  // A line that ends with CR alone read outside undo mode loses its last
  // character.
  EXPECT_EQ(ReadTextLine(), "");
  EXPECT_EQ(ReadTextLine(), "y");
  // In undo mode CR alone ends a line and nothing before it is cut, so "ab" keeps its b here,
  // while "x" above was lost.
  Reading(std::string("ab\r\r"), true);
  EXPECT_EQ(ReadTextLine(), "ab");
  EXPECT_EQ(ReadTextLine(), "");
}

TEST_F(Primitives, NumbersAreWrittenPlainAndReadLeniently) {
  EXPECT_EQ(Written([] {
              WriteIntPairLine(3, -4);
              WriteInt3Line(1, 0, -7);
              // Reals get at most ten decimals, with trailing zeros cut down to one digit: 0.1 +
              // 0.2 gives 0.3, 1e-12 rounds to 0.0, and 2 becomes 2.0.
              WriteRealLine(0.1 + 0.2);
              WriteRealPairLine(-2.5, 1e-12);
              WriteReal3Line(1.0 / 3, 2, 123456789.123456789);
            }),
            std::string("3;-4\n\r1;0;-7\n\r0.3\n\r-2.5;0.0\n\r0.3333333333;2.0;123456789.123456791\n\r"));

  struct Case {
    const char* text;
    std::int32_t asInt;
    double asReal;
  };
  // Integers round to nearest with halves to even: 2.5 gives 2, 3.5 gives 4 and +.5 gives 0.
  // Leading spaces and text after the number are ignored. Text without a number, "nan" and values
  // out of range read as 0.
  const Case cases[] = {{"12.7", 13, 12.7}, {"2.5", 2, 2.5},     {"3.5", 4, 3.5},
                        {">SINGLE", 0, 0},  {"  -4e2x", -400, -400}, {"+.5", 0, 0.5},
                        {"nan", 0, 0},      {"", 0, 0},          {"1e999", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text is there twice because each of the two reads below uses up one line.
    Reading(std::string(c.text) + "\n\r" + c.text + "\n\r");
    EXPECT_EQ(ReadIntLine(), c.asInt);
    EXPECT_DOUBLE_EQ(ReadRealLine(), c.asReal);
  }

  Reading(std::string("3;-4\n\r1;2;3;4\n\r40000;-40000\n\r"));
  std::int32_t a = 0, b = 0, c = 0;
  ReadIntPairLine(a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -4);
  ReadInt3Line(a, b, c);
  EXPECT_EQ(c, 3);  // the rest "3;4" reads as its leading number
  std::int16_t x = 0, y = 0;
  // Words out of range stop at the limits of 16 bits. Plain truncation would turn 40000 into
  // -25536.
  ReadWordPairLine(x, y);
  EXPECT_EQ(x, 32767);
  EXPECT_EQ(y, -32768);
}

TEST_F(Primitives, LegacyFacetLinesFillMissingValuesWithZero) {
  Reading(std::string("4;5;6\n\r4;5;6;7;1\n\r"), true);  // the byte before CR goes even so
  std::int32_t a, b, c;
  std::uint8_t d, e;
  // d and e have no initial value, so the reader itself must store the zeros for a line with only
  // three values.
  ReadLegacyFacetLine(a, b, c, d, e);
  EXPECT_EQ((std::array<int, 5>{a, b, c, d, e}), (std::array<int, 5>{4, 5, 6, 0, 0}));
  ReadLegacyFacetLine(a, b, c, d, e);
  EXPECT_EQ((std::array<int, 5>{a, b, c, d, e}), (std::array<int, 5>{4, 5, 6, 7, 1}));
}

TEST_F(Primitives, TheBudgetMustStayAboveZero) {
  const std::string line = "12345";  // 7 bytes with its end
  for (std::int64_t budget : {std::int64_t(7), std::int64_t(8)}) {
    UndoMode = 0;
    WriteErrorFlag = 0;
    WriteBudget = budget;
    OpenDataMemoryForWriting();
    WriteTextLine(line);
    WriteTextLine("");  // refused after a refusal, or takes the last bytes
    const std::string bytes = TakeWrittenData();
    CloseDataFile(1);
    // Charging 7 bytes against 7 leaves 0, which already counts as used up, so nothing is written,
    // not even the short empty line after it.
    if (budget == 7) {
      EXPECT_EQ(WriteErrorFlag, 255);
      EXPECT_EQ(WriteFailure, WriteFailureBudget);
      EXPECT_TRUE(bytes.empty());
    } else {
      // With 8, the first line leaves 1 and is accepted. The empty line needs 2 more bytes, so it
      // is missing from the output.
      EXPECT_EQ(bytes, line + "\n\r");
    }
  }
  // Block payloads are charged in 64 bits: 24 bytes a point for 100
  // million points do not wrap round.
  WriteErrorFlag = 0;
  // The charge is 2400000000 bytes, above this budget of 2147483647. In 32 bits it would become
  // -1894967296 and seem to fit.
  WriteBudget = 2147483647;
  EXPECT_FALSE(ChargeWriteBudget(24 * std::int64_t(100000000)));
  EXPECT_EQ(WriteErrorFlag, 255);
}

TEST_F(Primitives, BlocksFollowTheirCountLineAndUnknownOnesAreSkipped) {
  // The last word is 13, the code of CR. It must come back intact, which works only if the payload
  // is read by its size and not as lines.
  const std::int16_t words[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13};
  const double doubles[3] = {1.5, -2, 3.25};
  const std::string bytes = Written([&] {
    WriteTextLine(">FACIP");
    WriteBlock(BlockType::Word, words, 10);
    WriteTextLine(">UNKNOWN");
    WriteBlock(BlockType::Double, doubles, 3);
    WriteTextLine(">NEXT");
  });
  // Ten words take 20 bytes, and no line end follows them: the next tag starts right after the
  // payload.
  const std::size_t header = std::string(">FACIP\n\r>WORD\n\r10\n\r").size();
  EXPECT_EQ(bytes.substr(header + 20, 10), ">UNKNOWN\n\r");

  Reading(bytes);
  EXPECT_EQ(ReadNextTag(), ">FACIP");
  BlockType type = BlockType::None;
  EXPECT_EQ(ReadBlockHeader(&type), 10);
  EXPECT_EQ(type, BlockType::Word);
  std::int16_t back[10];
  ReadBlockBytes(back, sizeof back);
  EXPECT_EQ(std::memcmp(back, words, sizeof back), 0);
  EXPECT_EQ(ReadNextTag(), ">UNKNOWN");
  // The caller has read only the tag and the type line. The skip gets just the type, so it must
  // take the count line itself and then pass 3 * 8 = 24 bytes to reach ">NEXT".
  SkipTypedBlock(BlockTypeOfLine(ReadTextLine()));
  EXPECT_EQ(ReadNextTag(), ">NEXT");
}

TEST_F(Primitives, ABadFileThrowsInsteadOfRunningOn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void()> read;
  };
  // One character more than the longest line that can be read, 4094, which is checked after the
  // loop.
  const std::string longLine(4095, 'x');
  // The count case promises two doubles, 16 bytes, with only 8 left, and ReadBlockHeader must
  // refuse it before a caller sizes a buffer by it.
  const Case cases[] = {
      {"end of file inside a line", "abc", [] { ReadTextLine(); }},
      {"end of file at a line start", "a\n\r", [] { ReadTextLine(); ReadTextLine(); }},
      {"line longer than the buffer", longLine + "\n\r", [] { ReadTextLine(); }},
      {"negative count", ">BYTE\n\r-1\n\r", [] { ReadBlockHeader(); }},
      {"count past the end", ">DOUBLE\n\r2\n\r12345678", [] { ReadBlockHeader(); }},
      {"type line missing", "5\n\r", [] { ReadBlockHeader(); }},
      {"skip past the end", "ab", [] { SkipFileBytes(3); }},
      {"negative skip", "ab", [] { SkipFileBytes(-1); }},
      {"seek past the end", "ab", [] { DataFileSeek(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading(c.bytes);
    // CatchFileReadFailure returns false when the read inside it threw, so a read that quietly
    // succeeds fails the test.
    EXPECT_FALSE(CatchFileReadFailure(c.read));
  }
  // The longest line that fits the buffer still reads.
  Reading(std::string(4094, 'y') + "\n\r");
  EXPECT_EQ(ReadTextLine().size(), 4094u);
  // The writer refuses the same length the reader cannot take, and it puts out no part of the
  // line.
  EXPECT_EQ(Written([] { WriteTextLine(std::string(4095, 'z')); }), "");
  EXPECT_EQ(WriteFailure, WriteFailureLineTooLong);
}

class FileWrites : public Primitives {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/hv-tagged-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    target_ = folder_ + "old.qzo";
    std::ofstream(target_, std::ios::binary) << "OLD CONTENTS";
  }
  void TearDown() override {
    // The data file is closed before its folder is deleted.
    Primitives::TearDown();
    std::error_code ec;
    // One test takes away the write permission of the folder, and without it the files inside
    // could not be removed. The error code overloads keep the cleanup from throwing.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(folder_, ec);
  }
  // Goes through a whole save: budget, open, lines, commit, close. The loop does not check single
  // lines; a failure in any of them shows in the result of CommitDataFile.
  bool WriteLines(int lines) {
    WriteErrorFlag = 0;
    WriteBudget = GetWriteBudget(target_);
    if (!OpenDataFileForWriting(target_)) return false;
    for (int i = 0; i < lines; ++i) WriteTextLine("line " + std::to_string(i));
    const bool ok = CommitDataFile();
    CloseDataFile(1);
    return ok;
  }
  std::string Target() const {
    std::ifstream in(target_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts all entries, so a temporary file left beside the target would make it 2.
  std::size_t FilesInFolder() const {
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder_),
                                     std::filesystem::directory_iterator()));
  }
  std::string folder_;
  std::string target_;
};

TEST_F(FileWrites, ACompleteWriteReplacesTheTarget) {
  // An unusual mode, so that the check below shows the replaced file keeps the permissions of the
  // old one.
  std::filesystem::permissions(target_, std::filesystem::perms(0640));
  ASSERT_TRUE(WriteLines(2));
  EXPECT_EQ(Target(), "line 0\n\rline 1\n\r");
  EXPECT_EQ(FilesInFolder(), 1u);
  EXPECT_EQ(std::filesystem::status(target_).permissions() & std::filesystem::perms::mask,
            std::filesystem::perms(0640));
}

TEST_F(FileWrites, AFailedWriteLeavesTheOldFileWhole) {
  // The budget runs out: the free space seen is the old file's 12 bytes
  // plus 20.
  SetFreeSpaceQueryForTests([](const std::string&) { return std::int64_t(20); });
  EXPECT_EQ(GetWriteBudget(target_), 32);
  EXPECT_FALSE(WriteLines(100));
  EXPECT_EQ(WriteFailure, WriteFailureBudget);
  EXPECT_EQ(Target(), "OLD CONTENTS");
  EXPECT_EQ(FilesInFolder(), 1u);

  // The disk fills up under the writer although the budget allowed it.
  SetFreeSpaceQueryForTests(nullptr);
  SetWriteFaultForTests(10);
  EXPECT_FALSE(WriteLines(100));
  EXPECT_EQ(WriteFailure, WriteFailureDiskFull);
  EXPECT_EQ(Target(), "OLD CONTENTS");
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileWrites, AFolderThatCannotBeWrittenRefusesBeforeAnyByte) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  // The target itself stays writable; only creating and renaming entries in the folder is barred.
  // The save must fail on that alone.
  std::filesystem::permissions(folder_, std::filesystem::perms(0500));
  EXPECT_FALSE(WriteLines(3));
  EXPECT_EQ(Target(), "OLD CONTENTS");
}

TEST_F(FileWrites, AMissingFolderRefusesBeforeAnyByte) {
  // The writer must not create the folder on its own.
  target_ = folder_ + "missing/new.qzo";
  EXPECT_FALSE(WriteLines(3));
  EXPECT_FALSE(std::filesystem::exists(target_));
}

}  // namespace
}  // namespace hv
