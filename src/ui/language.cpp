// The language file readers: section index, text lines, general texts.
#include "ui/language.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/dialogs.h"
#include "platform/threads.h"

namespace hv {

namespace {

std::function<void(int)> ExitHandler;

std::string_view TrimSpaces(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

// Reads the number of a header the way the file's authors expect: the text
// after "#" (at most ten characters), spaces ignored, a sign, digits and an
// optional fraction, rounded half to even. False when there is no number or
// it lies outside 0..350, so that a stray header can never index outside the
// table.
bool ParseSectionNumber(std::string_view line, int* section) {
  std::string_view digits = line.substr(1, 10);
  std::string clean;
  for (char c : digits)
    if (c != ' ' && c != '\t') clean.push_back(c);
  std::size_t i = 0;
  bool negative = false;
  if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) negative = clean[i++] == '-';
  double value = 0;
  bool any = false;
  while (i < clean.size() && clean[i] >= '0' && clean[i] <= '9') {
    value = value * 10 + (clean[i++] - '0');
    any = true;
  }
  if (i < clean.size() && clean[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < clean.size() && clean[i] >= '0' && clean[i] <= '9') {
      value += (clean[i++] - '0') * scale;
      scale /= 10;
      any = true;
    }
  }
  if (!any) return false;
  if (negative) value = -value;
  double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
  if (!(rounded >= 0 && rounded <= LanguageSectionMax)) return false;
  *section = int(rounded);
  return true;
}

}  // namespace

void SetLanguageExitHandler(std::function<void(int exitCode)> handler) {
  ExitHandler = std::move(handler);
}

std::string LanguageFileOf(const std::string& code) { return code == "GB" ? ":gb" : ""; }

bool OpenLanguageFile() {
  CloseLanguageFile();
  LanguageChannel = OpenFile(LanguageFilePath, FileMode::Read);
  return LanguageChannel != 0;
}

void CloseLanguageFile() {
  if (LanguageChannel != 0) CloseFile(LanguageChannel);
  LanguageChannel = 0;
}

void MoveToLanguageSection(int section) {
  if (LanguageChannel == 0 || section < 0 || section > LanguageSectionMax) return;
  FileSeek(LanguageChannel, LanguageSectionIndex[section]);
}

namespace {

// The next line that is neither empty nor a comment, trimmed: a view into a
// kept buffer, good until the next read, so that walking the whole file for
// its index allocates nothing per line.
std::string_view NextLanguageLine() {
  if (LanguageChannel == 0) return "EOF";
  thread_local std::string raw;
  // A line end is one CR or LF with at most one more right after it; bytes
  // past the length limit are skipped up to the line end.
  while (ReadPairedLine(LanguageChannel, &raw, LanguageLineMax)) {
    std::string_view line = TrimSpaces(raw);
    if (line == "EOF") {
      FileSeek(LanguageChannel, LanguageSectionIndex[LanguageAfterEofSection]);
      return line;
    }
    if (line.empty() || line.substr(0, 2) == "/*") continue;
    return line;
  }
  return "EOF";  // the physical end stands for a missing "EOF" line
}

}  // namespace

std::string ReadLanguageLine() { return std::string(NextLanguageLine()); }

std::string LanguageLineText(std::string_view line) {
  std::size_t first = line.find('\'');
  std::size_t last = line.rfind('\'');
  if (first == std::string_view::npos || last == first) return "---";
  return std::string(line.substr(first + 1, last - first - 1));
}

void ReadLanguageTexts(int first, int last) {
  if (!OnMainThread()) return;  // LanguageTexts is shared (alerts.h)
  if (first < 0) first = 0;
  if (last > LanguageTextMax) last = LanguageTextMax;
  for (int a = first; a <= last; ++a) {
    std::string_view line = NextLanguageLine();
    if (line == "EOF") return;
    LanguageTexts[a] = LanguageLineText(line);
  }
}

void LoadLanguageSection(int section, int first, int last) {
  if (!OnMainThread()) return;  // the file channel and LanguageTexts are shared
  if (section < 0 || section > LanguageSectionMax) return;
  if (!OpenLanguageFile()) return;
  MoveToLanguageSection(section);
  ReadLanguageTexts(first, last);
  CloseLanguageFile();
}

void ReadLanguageIndex() {
  LanguageSectionIndex.fill(0);
  if (!FileExists(LanguageFilePath) || !OpenLanguageFile()) {
    // Shown before the language texts exist, so its words are built in.
    AlertBox("Cannot find language file!|New installation recommend.", {"   OK   "}, 1);
    if (ExitHandler)
      ExitHandler(0);
    else
      std::exit(0);
    return;
  }
  for (;;) {
    std::string_view line = NextLanguageLine();
    if (line == "EOF") break;
    int section = 0;
    if (line[0] != '#' || !ParseSectionNumber(line, &section)) continue;
    std::int64_t position = FileTell(LanguageChannel);
    if (position >= 0 && position <= INT32_MAX) LanguageSectionIndex[section] = std::int32_t(position);
  }
  MoveToLanguageSection(GeneralTextSection);
  ReadLanguageTexts(0, GeneralTextMax);
  for (int i = 0; i <= GeneralTextMax; ++i) GeneralTexts[i] = LanguageTexts[i];
  CloseLanguageFile();
}

}  // namespace hv
