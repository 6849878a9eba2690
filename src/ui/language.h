// The language file: numbered sections of numbered text lines, from which
// almost every text the program shows is read.
//
// File format (8-bit text in the Windows-1252 code page):
// - A line ends at CR or LF; one more CR or LF right after it belongs to the
//   same line end (CR LF, LF CR, ...). Spaces at both ends are ignored.
// - Empty lines and lines beginning with "/*" are comments: skipped wherever
//   the file is read, they never count as lines of a section.
// - "#n" is a section header, n = 0..350.
// - Any other line is one text: everything between its first and its last
//   apostrophe; a line with fewer than two apostrophes reads as "---".
// - The line "EOF" ends the file.
// Lines are numbered from the first line after the header. Readers read a
// section's lines in order and do not stop at the next header: a reader that
// asks for more lines than the section has reads that header as "---" and
// goes on into the next section.
//
// All of this runs on the main thread only.
//
// Contents: limits / texts and index / readers / test seams
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace hv {

// ---- Limits ----------------------------------------------------------------

constexpr int LanguageSectionMax = 350;       // sections 0..350
constexpr int LanguageTextMax = 200;          // LanguageTexts 0..200
constexpr int GeneralTextMax = 92;            // GeneralTexts 0..92
constexpr int GeneralTextSection = 232;
constexpr int LanguageAfterEofSection = 250;  // where a read past "EOF" goes on
constexpr std::size_t LanguageLineMax = 4095; // bytes kept of one line

// ---- Texts and index -------------------------------------------------------

// The language of the run ("GB" in this build; set at start-up).
inline std::string LanguageCode;
// The file that holds the texts; ":gb" (packed into the program) for "GB".
inline std::string LanguageFilePath;
// File position of the first line after each section's header; 0 (the start
// of the file) for a section the file does not have.
inline std::array<std::int32_t, LanguageSectionMax + 1> LanguageSectionIndex{};
// The shared text table: each load overwrites the entries it reads and
// leaves the others as they were.
inline std::array<std::string, LanguageTextMax + 1> LanguageTexts;
// Lines 0..92 of section 232, read once at start-up and kept for the run
// (undo titles and other common words).
inline std::array<std::string, GeneralTextMax + 1> GeneralTexts;
// Line 1 of section 0, the program title (kept for the run; set at start-up).
inline std::string ProgramTitleText;

// The language file while a reader has it open (0 when closed).
inline Channel LanguageChannel = 0;

// ---- Readers ---------------------------------------------------------------

// The language file of a language code: ":gb" for "GB". No other code has
// one in this build (""), so it meets the missing-file alert at start-up.
std::string LanguageFileOf(const std::string& code);

// Builds LanguageSectionIndex and GeneralTexts from LanguageFilePath. When
// the file is missing it shows the built-in alert and ends the process with
// exit code 0.
void ReadLanguageIndex();

// Opens the language file, moves to the section, reads its next lines into
// LanguageTexts[first..last] and closes the file. Indexes outside 0..200 are
// never written; an unknown section number reads nothing.
void LoadLanguageSection(int section, int first, int last);

// For callers that read a section in several groups: open the file, move to
// a section, call ReadLanguageTexts as often as needed (each call continues
// where the last one stopped), close.
bool OpenLanguageFile();
void MoveToLanguageSection(int section);
void CloseLanguageFile();

// Reads the next text lines of the open file into LanguageTexts[first],
// [first + 1] ... [last]; stops early at "EOF" without storing.
void ReadLanguageTexts(int first, int last);

// The next line of the open file that is neither empty nor a comment, with
// spaces at both ends removed and cut to 4095 bytes. At the physical end of
// the file (or with no file open) it returns "EOF". After the line "EOF"
// the read position moves to the start of section 250.
std::string ReadLanguageLine();

// The text of one text line: between its first and last apostrophe, or
// "---" when it has fewer than two.
std::string LanguageLineText(std::string_view line);

// ---- Test seams ------------------------------------------------------------

// Ends the process after the missing-file alert; std::exit unless a test
// installs its own (nullptr restores std::exit).
void SetLanguageExitHandler(std::function<void(int exitCode)> handler);

}  // namespace hv
