// The language file reader: line rules, the section index, the general
// texts, the limits, the missing file, and the real English file.
#include "ui/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/dialogs.h"

namespace hv {
namespace {

// A language file of the test's own in a fresh temporary folder.
class LanguageFile : public ::testing::Test {
 protected:
  // mkdtemp writes the folder's unique name over the X's, so the pattern has to be a writable
  // array and not a pointer to a literal.
  void SetUp() override {
    char pattern[] = "/tmp/hv_language_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  // rmdir removes only an empty folder, so the files go first, and the language file is closed
  // before that in case a test stopped with it open.
  void TearDown() override {
    CloseLanguageFile();
    for (const std::string& path : written_) unlink(path.c_str());
    rmdir(folder_.c_str());
  }
  // Writes the bytes as the language file and builds the index from it;
  // then marks the text table so that a test sees what its own reads wrote.
  void Use(const std::string& bytes) {
    // The number of files written so far makes the name, so a test that calls Use several times
    // gets lang0.txt, lang1.txt and so on.
    std::string path = folder_ + "/lang" + std::to_string(written_.size()) + ".txt";
    std::ofstream(path, std::ios::binary) << bytes;
    written_.push_back(path);
    // The path has to be set before the index is read, because ReadLanguageIndex takes the file
    // from it.
    LanguageFilePath = path;
    ReadLanguageIndex();
    LanguageTexts.fill("untouched");
  }
  std::string folder_;
  std::vector<std::string> written_;
};

TEST_F(LanguageFile, TextIsBetweenFirstAndLastApostrophe) {
  struct Case {
    const char* line;
    const char* text;
  };
  const Case cases[] = {
      {"   'Hello world'   ", "Hello world"},
      {"'it''s'", "it''s"},              // inner apostrophes belong to the text
      {"''", ""},
      {"no apostrophes", "---"},
      {"'only one", "---"},
      {"x 'a' b 'c' y", "a' b 'c"},
      {"'  spaced  '", "  spaced  "},    // only the line is trimmed, not the text
  };
  std::string file = "#1\n";
  for (const Case& c : cases) file += std::string(c.line) + "\n";
  Use(file + "EOF\n");
  // Case i is line i + 1 of the section and lands in entry i + 1. A line with fewer than two
  // apostrophes gives "---" and still takes up its entry.
  LoadLanguageSection(1, 1, int(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(LanguageTexts[i + 1], cases[i].text) << cases[i].line;
}

TEST_F(LanguageFile, CommentsAndEmptyLinesAreNotCounted) {
  Use("/* heading\n#5\n'one'\n\n/* between\n   \n'two'\n/*\n'three'\nEOF\n");
  LoadLanguageSection(5, 1, 3);
  EXPECT_EQ(LanguageTexts[1], "one");
  EXPECT_EQ(LanguageTexts[2], "two");
  EXPECT_EQ(LanguageTexts[3], "three");
}

TEST_F(LanguageFile, EveryLineEndStyleGivesTheSameTextsAndSections) {
  const std::vector<std::string> lines = {"/* texts", "#3", "'a'", "", "'b'", "#12",
                                          "'c'", "/* more", "'d'", "EOF"};
  std::vector<std::set<int>> sections;
  std::vector<std::vector<std::string>> texts;
  // The pairs must count as one line end in either order, and a lone carriage return as one too.
  for (const char* end : {"\n", "\r\n", "\n\r", "\r"}) {
    std::string file;
    for (const std::string& line : lines) file += line + end;
    Use(file);
    std::set<int> present;
    // Only the presence of a section is compared between the styles, not the index values.
    for (int s = 0; s <= LanguageSectionMax; ++s)
      if (LanguageSectionIndex[s] != 0) present.insert(s);
    sections.push_back(present);
    LoadLanguageSection(3, 1, 2);
    // The second load goes to entries 3 and 4 so that it does not overwrite the first.
    LoadLanguageSection(12, 3, 4);
    texts.push_back({LanguageTexts[1], LanguageTexts[2], LanguageTexts[3], LanguageTexts[4]});
  }
  // The first style is checked against fixed values and the others against the first.
  EXPECT_EQ(sections[0], (std::set<int>{3, 12}));
  EXPECT_EQ(texts[0], (std::vector<std::string>{"a", "b", "c", "d"}));
  for (std::size_t i = 1; i < sections.size(); ++i) {
    EXPECT_EQ(sections[i], sections[0]) << "style " << i;
    EXPECT_EQ(texts[i], texts[0]) << "style " << i;
  }
}

TEST_F(LanguageFile, HeaderStartsSectionAtNextLineAndRepeatReplacesIt) {
  Use("#7\n'first'\n#8\n'eight'\n#7\n'second'\nEOF\n");
  LoadLanguageSection(7, 1, 1);
  EXPECT_EQ(LanguageTexts[1], "second");
  // The lower-level calls need the file opened first; LoadLanguageSection is used without that
  // step.
  ASSERT_TRUE(OpenLanguageFile());
  MoveToLanguageSection(8);
  // ReadLanguageLine returns the line with its apostrophes; taking the text out of them is left to
  // the callers that fill the table.
  EXPECT_EQ(ReadLanguageLine(), "'eight'");
  CloseLanguageFile();
}

TEST_F(LanguageFile, ReadingPastSectionRunsIntoTheNext) {
  Use("#1\n'a'\n'b'\n#2\n'c'\nEOF\n");
  // A load counts lines and does not stop at a header. The header "#2" has no apostrophes, so it
  // becomes "---" in entry 3, and reading goes on with the next section.
  LoadLanguageSection(1, 1, 4);
  EXPECT_EQ(LanguageTexts[1], "a");
  EXPECT_EQ(LanguageTexts[2], "b");
  EXPECT_EQ(LanguageTexts[3], "---");  // the header of section 2
  EXPECT_EQ(LanguageTexts[4], "c");
}

TEST_F(LanguageFile, LoadOverwritesOnlyTheEntriesItReads) {
  Use("#1\n'a'\n'b'\nEOF\n");
  // The two numbers are table entries, not line numbers: the section's first line goes to entry 5.
  LoadLanguageSection(1, 5, 6);
  EXPECT_EQ(LanguageTexts[4], "untouched");
  EXPECT_EQ(LanguageTexts[5], "a");
  EXPECT_EQ(LanguageTexts[6], "b");
  EXPECT_EQ(LanguageTexts[7], "untouched");
}

TEST_F(LanguageFile, EofStopsReadingAndLaterReadsGoOnAtSection250) {
  // Section 250 stands at the front here, so going on there after "EOF" can be told from simply
  // reading further, which would give "never".
  Use("#250\n'after the end'\n#1\n'a'\nEOF\n'never'\n");
  ASSERT_TRUE(OpenLanguageFile());
  MoveToLanguageSection(1);
  // Three entries are asked for but the end comes after one. The other two keep their old contents
  // and do not become "---".
  ReadLanguageTexts(1, 3);
  EXPECT_EQ(LanguageTexts[1], "a");
  EXPECT_EQ(LanguageTexts[2], "untouched");
  EXPECT_EQ(LanguageTexts[3], "untouched");
  // No section is chosen before this read; the position comes from having met "EOF".
  ReadLanguageTexts(4, 4);
  EXPECT_EQ(LanguageTexts[4], "after the end");
  CloseLanguageFile();
}

TEST_F(LanguageFile, MissingSectionReadsFromTheStartOfTheFile) {
  Use("/* no section 99 here\n'first line'\n#1\n'a'\nEOF\n");
  // 0 marks a section that is not in the file. Loading it starts at the top, where the comment is
  // skipped as usual.
  EXPECT_EQ(LanguageSectionIndex[99], 0);
  LoadLanguageSection(99, 1, 1);
  EXPECT_EQ(LanguageTexts[1], "first line");
}

TEST_F(LanguageFile, GeneralTextsAreSection232AndLoadReproducesThem) {
  // The neighbouring sections hold different texts, so a range that is off by one at either end
  // would show.
  std::string file = "#231\n'before'\n#232\n";
  for (int i = 0; i <= GeneralTextMax; ++i) file += "'general " + std::to_string(i) + "'\n";
  Use(file + "#233\n'after'\nEOF\n");
  EXPECT_EQ(GeneralTexts[0], "general 0");
  EXPECT_EQ(GeneralTexts[GeneralTextMax], "general 92");
  LanguageTexts.fill("");
  LoadLanguageSection(GeneralTextSection, 0, GeneralTextMax);
  for (int i = 0; i <= GeneralTextMax; ++i) EXPECT_EQ(LanguageTexts[i], GeneralTexts[i]) << i;
}

TEST_F(LanguageFile, HeaderNumbersOutsideTheTableAreIgnored) {
  Use("#351\n'a'\n#-1\n'b'\n#99999999999\n'c'\n#abc\n'd'\n#\n'e'\n#2.5\n'f'\n#3.5\n'g'\n"
      "#  1 2\n'h'\nEOF\n");
  // Halves round to even: 2.5 gives 2, 3.5 gives 4; spaces inside are ignored.
  LoadLanguageSection(2, 1, 1);
  EXPECT_EQ(LanguageTexts[1], "f");
  LoadLanguageSection(4, 1, 1);
  EXPECT_EQ(LanguageTexts[1], "g");
  LoadLanguageSection(12, 1, 1);
  EXPECT_EQ(LanguageTexts[1], "h");
  int present = 0;
  for (int s = 0; s <= LanguageSectionMax; ++s) present += LanguageSectionIndex[s] != 0;
  // The three are 2, 4 and 12. The five headers before them added nothing, not even an entry for
  // section 0 from "#abc" or the bare "#".
  EXPECT_EQ(present, 3);
  // Out-of-range requests read and write nothing.
  LanguageTexts.fill("untouched");
  LoadLanguageSection(351, 1, 1);
  LoadLanguageSection(-1, 1, 1);
  EXPECT_EQ(LanguageTexts[1], "untouched");
}

TEST_F(LanguageFile, OverlongLineIsCutAndItsRestSkipped) {
  // The first line closes its text at character 4002, the second only at character 5002, so the
  // two together require the cut to fall between them.
  std::string longLine = "'" + std::string(4000, 'a') + "'" + std::string(2000, 'b');
  std::string tooLong = "'" + std::string(5000, 'c') + "'";
  Use("#1\n" + longLine + "\n" + tooLong + "\n'next'\nEOF\n");
  LoadLanguageSection(1, 1, 3);
  EXPECT_EQ(LanguageTexts[1], std::string(4000, 'a'));
  EXPECT_EQ(LanguageTexts[2], "---");  // its closing apostrophe was cut off
  // This also shows that the cut-off rest is not taken for a line of its own, which would have
  // pushed this text to a later entry.
  EXPECT_EQ(LanguageTexts[3], "next");
}

TEST_F(LanguageFile, FileWithoutEofStopsAtItsPhysicalEnd) {
  // The last line is complete even without a line end, so "b" has to be read.
  Use("#1\n'a'\n'b'");  // no "EOF", no final line end
  EXPECT_NE(LanguageSectionIndex[1], 0);
  LoadLanguageSection(1, 1, 5);
  EXPECT_EQ(LanguageTexts[1], "a");
  EXPECT_EQ(LanguageTexts[2], "b");
  EXPECT_EQ(LanguageTexts[3], "untouched");
  ASSERT_TRUE(OpenLanguageFile());
  MoveToLanguageSection(1);
  ReadLanguageTexts(1, 2);
  // The physical end is reported as the same "EOF" that a marked end gives, and again on the next
  // call.
  EXPECT_EQ(ReadLanguageLine(), "EOF");
  EXPECT_EQ(ReadLanguageLine(), "EOF");
  CloseLanguageFile();
}

TEST_F(LanguageFile, TextTableIndexesOutsideItsBoundsAreNeverWritten) {
  std::string file = "#1\n";
  for (int i = 0; i < 210; ++i) file += "'t" + std::to_string(i) + "'\n";
  Use(file + "EOF\n");
  LoadLanguageSection(1, -5, 250);
  // Entries -5 to -1 use up no lines; otherwise entry 0 would hold "t5".
  EXPECT_EQ(LanguageTexts[0], "t0");
  // Entry 200 is the last one, so the remaining lines and the request up to 250 have no effect.
  EXPECT_EQ(LanguageTexts[LanguageTextMax], "t200");
}

// ---- The missing file ------------------------------------------------------

struct ExitCalled {
  // Carries the exit code out of ReadLanguageIndex to the test.
  int code;
};

TEST(MissingLanguageFile, ShowsTheBuiltInAlertAndEndsTheProcess) {
  std::vector<DialogRequest> asked;
  SetDialogResponder([&](const DialogRequest& request) {
    asked.push_back(request);
    DialogResult result;
    result.button = 1;
    return result;
  });
  // Throwing leaves ReadLanguageIndex at the point where the process would have ended, so the test
  // can go on and look at the alert.
  SetLanguageExitHandler([](int code) { throw ExitCalled{code}; });
  LanguageFilePath = LanguageFileOf("D");  // no file serves this code
  // Starts at -1 because 0 is the expected code and would hide an exit that never came.
  int exitCode = -1;
  try {
    ReadLanguageIndex();
  } catch (const ExitCalled& called) {
    exitCode = called.code;
  }
  SetLanguageExitHandler(nullptr);
  // The responder refers to the local list of requests, so it is removed before the list goes out
  // of scope.
  SetDialogResponder(nullptr);
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, DialogKind::Alert);
  EXPECT_EQ(asked[0].text, "Cannot find language file!|New installation recommend.");
  EXPECT_EQ(asked[0].buttons, std::vector<std::string>{"   OK   "});
  EXPECT_EQ(asked[0].defaultButton, 1);
}

TEST(MissingLanguageFileDeathTest, ProcessExitsWithCodeZero) {
  // In this style the child process runs the test binary anew up to the death test instead of
  // continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LanguageFilePath = "/nonexistent/folder/gb.txt";
  EXPECT_EXIT(ReadLanguageIndex(), ::testing::ExitedWithCode(0), "");
}

// ---- The English file --------------------------------------------------------

TEST(EnglishLanguageFile, HasEverySectionAndLineTheProgramUsesAndNoMore) {
  LanguageFilePath = LanguageFileOf("GB");
  ReadLanguageIndex();
  // Sections with their exact number of lines (1..n; section 232 counts 0..92).
  const std::vector<std::pair<int, int>> sections = {
      {0, 1},   {42, 35}, {43, 20}, {44, 21}, {45, 5},  {46, 4},  {47, 3},  {130, 6}, {135, 4}, {136, 2}, {137, 1}, {138, 1}, {139, 1}, {140, 3},
      {141, 2}, {142, 6}, {143, 1}, {144, 3}, {145, 5}, {146, 2}, {148, 6}, {149, 1},
      {153, 4}, {155, 3}, {156, 1}, {157, 3}, {158, 2}, {166, 1}, {170, 3}, {171, 2},
      {174, 3}, {175, 2}, {181, 4}, {182, 1}, {185, 1}, {186, 2}, {187, 2}, {189, 1},
      {201, 2}, {203, 200}, {206, 2}, {207, 4}, {231, 2}, {236, 1}, {242, 1}, {244, 1},
      {245, 1}, {248, 1}, {253, 2}, {261, 2}, {263, 2}, {267, 1}, {273, 2}, {278, 1}, {284, 1},
      {286, 5}, {287, 5}, {288, 4}, {289, 22}, {290, 26},
      {293, 8}, {294, 1}, {295, 1}, {296, 1}, {297, 1}, {298, 1}};
  for (auto [section, count] : sections) {
    EXPECT_NE(LanguageSectionIndex[section], 0) << "section " << section;
    LanguageTexts.fill("");
    // Section 203 fills the table with its 200 lines, so there is no entry left for one line more
    // and its end is not checked.
    if (count < LanguageTextMax) {
      LoadLanguageSection(section, 1, count + 1);
      // The line after the last text is the next header, which reads as "---"; an extra text would
      // appear here instead.
      EXPECT_EQ(LanguageTexts[count + 1], "---") << "section " << section << " has extra lines";
    } else {
      LoadLanguageSection(section, 1, count);
    }
    // In the same way, a section that is too short would show "---" within its own lines.
    for (int line = 1; line <= count; ++line)
      EXPECT_NE(LanguageTexts[line], "---") << "section " << section << " line " << line;
  }
  LoadLanguageSection(0, 1, 1);
  EXPECT_EQ(LanguageTexts[1], "Halvestra");
  LoadLanguageSection(130, 1, 1);
  EXPECT_EQ(LanguageTexts[1], "OK");

  // Undo tells steps apart by their exact titles: every general text is
  // there, and no two are the same.
  std::set<std::string> distinct;
  for (int i = 0; i <= GeneralTextMax; ++i) {
    EXPECT_NE(GeneralTexts[i], "---") << "general text " << i;
    EXPECT_FALSE(GeneralTexts[i].empty()) << "general text " << i;
    distinct.insert(GeneralTexts[i]);
  }
  // A set drops duplicates, so it holds all 93 texts only if they differ.
  EXPECT_EQ(distinct.size(), std::size_t(GeneralTextMax + 1));
  LoadLanguageSection(GeneralTextSection, 0, GeneralTextMax + 1);
  EXPECT_EQ(LanguageTexts[GeneralTextMax + 1], "---");

  // "#250" is the last header, right before "EOF", so a read past the end
  // meets the end again instead of starting over.
  for (int section = 0; section <= LanguageSectionMax; ++section) {
    if (section != 250) {
      // A section that is not in the file has index 0 and passes as well.
      EXPECT_LT(LanguageSectionIndex[section], LanguageSectionIndex[250]) << "section " << section;
    }
  }
  ASSERT_TRUE(OpenLanguageFile());
  MoveToLanguageSection(250);
  EXPECT_EQ(ReadLanguageLine(), "EOF");
  // The first "EOF" sends the reader back to section 250, which has no lines, so it meets "EOF"
  // again.
  EXPECT_EQ(ReadLanguageLine(), "EOF");
  CloseLanguageFile();
}

}  // namespace
}  // namespace hv
