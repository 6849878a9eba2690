// Profile templates (profile_template.h).
#include "generators/profile_template.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "generators/profile_store.h"
#include "persist/file_checks.h"
#include "persist/file_dialogs.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

constexpr int ProfileTemplateKind = 4;
constexpr const char* TemplateExtension = "TMP";

// A template as read, before it replaces the profile.
struct TemplateData {
  // -1 means that the count has not been read yet, here and for polygons; the tags that depend on
  // a count test for this.
  int points = -1;
  std::vector<double> x, y;
  std::vector<std::uint8_t> kinds, steps;
  int polygons = -1;
  int layer = 1;
  std::vector<int> sizes;
};

// A number that is the whole text (decimal, "." as the point); the file
// is refused otherwise.
double CheckedNumber(std::string_view text) {
  const std::string copy(text);
  if (copy.empty() || copy.size() > 40) FailFileRead();
  // strtod alone would also accept leading blanks, hexadecimal, "inf" and "nan"; this filter keeps
  // them out.
  for (char c : copy)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
      FailFileRead();
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // Text left over refuses the file, as in "1.5.2" where parsing stops after "1.5", and so does an
  // overflow to infinity, as in "1e999".
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) FailFileRead();
  return value;
}

// An integer line that must lie within low..high.
int CheckedInt(int low, int high) {
  const double value = CheckedNumber(ReadLineView());
  // The range is tested on the real value, so the cast below cannot overflow. A whole number
  // written as "3.0" passes.
  if (value != std::floor(value) || value < low || value > high) FailFileRead();
  return int(value);
}

// A line of two reals joined by ";".
void CheckedPair(double& x, double& y) {
  const std::string line(ReadLineView());
  const std::size_t split = line.find(';');
  if (split == std::string::npos) FailFileRead();
  x = CheckedNumber(std::string_view(line).substr(0, split));
  y = CheckedNumber(std::string_view(line).substr(split + 1));
}

// Tags may come in any order as long as a count precedes what uses it: ">TMP_POINTS" before the
// point tables, ">TMP_POLYNO" before ">TMP_LAYER", and both counts before ">TMP_POLYPOINTS". The
// tables carry no length of their own, so each reads exactly as many lines as its count says.
void ReadTemplateBody(TemplateData& data) {
  std::string tag = ReadNextTag();
  for (;;) {
    if (tag == ">EOF") break;
    if (tag == ">TMP_POINTS") {
      // The count is bounded before the tables are sized from it. They get one element more,
      // because index 0 stays unused as in the store.
      data.points = CheckedInt(0, ProfilePointBound);
      data.x.assign(std::size_t(data.points) + 1, 0);
      data.y.assign(std::size_t(data.points) + 1, 0);
      data.kinds.assign(std::size_t(data.points) + 1, 0);
      data.steps.assign(std::size_t(data.points) + 1, 0);
    } else if (tag == ">TMP_POINTSTART" || tag == ">TMP_LINEFLAGSTART" || tag == ">TMP_BSPLINENOSTART") {
      if (data.points < 0) FailFileRead();
      for (int i = 1; i <= data.points; ++i) {
        if (tag == ">TMP_POINTSTART") {
          double x = 0, y = 0;
          CheckedPair(x, y);
          if (std::fabs(x) > 1e9 || std::fabs(y) > 1e9) FailFileRead();
          data.x[std::size_t(i)] = x;
          data.y[std::size_t(i)] = y;
        } else if (tag == ">TMP_LINEFLAGSTART") {
          // Every kind but 0 is a spline point; stored as 1.
          data.kinds[std::size_t(i)] = CheckedInt(0, 255) != 0 ? 1 : 0;
        } else {
          data.steps[std::size_t(i)] = std::uint8_t(CheckedInt(0, 255));
        }
      }
    } else if (tag == ">TMP_POLYNO") {
      data.polygons = CheckedInt(1, ProfilePolygonCapacity + 1);
      // A later ">TMP_POLYNO" with a smaller count pulls a layer already read back into range.
      data.layer = std::min(data.layer, data.polygons);
    } else if (tag == ">TMP_LAYER") {
      if (data.polygons < 1) FailFileRead();
      data.layer = CheckedInt(1, data.polygons);
    } else if (tag == ">TMP_POLYPOINTS") {
      if (data.polygons < 1 || data.points < 0) FailFileRead();
      data.sizes.clear();
      for (int i = 0; i < data.polygons; ++i) data.sizes.push_back(CheckedInt(0, data.points));
    }
    tag = ReadNextTag();  // also skips the value lines of an unknown tag
  }
}

// The checks that need the whole file: the tables were read, the polygon
// sizes add up to the points, only the last polygon may be empty, and the
// profile keeps below the editor's curve-point limit.
bool TemplateConsistent(TemplateData& data) {
  if (data.points < 0 || data.x.empty()) return false;
  if (data.polygons < 1) data.polygons = 1;
  // With one polygon its size is the point count, whatever ">TMP_POLYPOINTS" held and even if that
  // tag was absent.
  if (data.polygons == 1) {
    data.sizes = {data.points};
  } else {
    if (int(data.sizes.size()) != data.polygons) return false;
    long sum = 0;
    for (int i = 0; i < data.polygons; ++i) {
      if (data.sizes[std::size_t(i)] == 0 && i != data.polygons - 1) return false;
      sum += data.sizes[std::size_t(i)];
    }
    if (sum != data.points) return false;
  }
  if (data.points > ProfileCurvePointLimit) return false;
  // Counts like CountProfileCurvePoints but takes the polygons as closed, so for an open profile
  // the result may be too high, never too low. Five spline points of 200 steps make 1000 and are
  // refused, although the file holds only 5 points.
  long curve = 0;
  int p = 1;
  for (int size : data.sizes) {
    for (int k = 0; k < size; ++k, ++p) curve += data.kinds[std::size_t(p)] && size >= 3 ? std::max<int>(1, data.steps[std::size_t(p)]) : 1;
  }
  return curve <= ProfileCurvePointLimit;
}

// Fills the stored arrays first and then the current polygon from them, so the two agree. It
// checks nothing itself and relies on data having passed TemplateConsistent.
void TakeTemplate(const TemplateData& data) {
  std::fill(ProfileAllPointKind.begin(), ProfileAllPointKind.end(), 0);
  std::fill(ProfileAllSplineSteps.begin(), ProfileAllSplineSteps.end(), 0);
  ProfileTotalPoints = data.points;
  for (int i = 1; i <= data.points; ++i) {
    ProfileAllX[i] = data.x[std::size_t(i)];
    ProfileAllY[i] = data.y[std::size_t(i)];
    ProfileAllPointKind[i] = data.kinds[std::size_t(i)];
    ProfileAllSplineSteps[i] = data.steps[std::size_t(i)];
  }
  ProfileLastPolygon = std::int16_t(data.polygons - 1);
  // Sizes 4 and 3 become the ranges 1..4 and 5..7; an empty last polygon gets a last index one
  // below its first.
  int first = 1;
  for (int i = 0; i < data.polygons; ++i) {
    ProfilePolygonFirst[i] = std::int16_t(first);
    ProfilePolygonLast[i] = std::int16_t(first + data.sizes[std::size_t(i)] - 1);
    first += data.sizes[std::size_t(i)];
  }
  // The file counts layers from 1, the store counts polygons from 0.
  ProfileCurrentPolygon = std::int16_t(data.layer - 1);
  const int c = ProfileCurrentPolygon;
  int n = 0;
  for (int p = ProfilePolygonFirst[c]; p <= ProfilePolygonLast[c]; ++p) {
    ++n;
    ProfileX[n] = ProfileAllX[p];
    ProfileY[n] = ProfileAllY[p];
    ProfilePointKind[n] = ProfileAllPointKind[p];
    ProfileSplineSteps[n] = ProfileAllSplineSteps[p];
  }
  ProfilePointCount = ProfileCurrentPoint = n;
  // An open profile is a single polyline, so the flag cannot stand beside several polygons. The
  // file holds no such flag, and a template of one polygon leaves the current setting alone.
  if (ProfileLastPolygon > 0) ProfileOpen = 0;
}

}  // namespace

// Commits first, so that edits held only in ProfileX/ProfileY reach the stored arrays written
// here. Counts go out ahead of the tables that ReadTemplateBody sizes by them. The version has to
// be a plain number because the reader parses it, while the date line is read and dropped.
void WriteProfileTemplateLines(const std::string& version, const std::string& date) {
  CommitProfilePolygon();
  const int n = ProfileTotalPoints;
  WriteTextLine(ProfileTemplateMagic);
  WriteTextLine("VERSION");
  WriteTextLine(version);
  WriteTextLine("DATE");
  WriteTextLine(date);
  WriteTextLine(">TMP_POINTS");
  WriteIntLine(n);
  WriteTextLine(">TMP_POINTSTART");
  for (int i = 1; i <= n; ++i) WriteRealPairLine(ProfileAllX[i], ProfileAllY[i]);
  WriteTextLine(">TMP_LINEFLAGSTART");
  for (int i = 1; i <= n; ++i) WriteIntLine(ProfileAllPointKind[i]);
  WriteTextLine(">TMP_BSPLINENOSTART");
  for (int i = 1; i <= n; ++i) WriteIntLine(ProfileAllSplineSteps[i]);
  WriteTextLine(">TMP_POLYNO");
  WriteIntLine(ProfileLastPolygon + 1);
  WriteTextLine(">TMP_LAYER");
  WriteIntLine(ProfileCurrentPolygon + 1);
  WriteTextLine(">TMP_POLYPOINTS");
  // The range 5..7 writes 3 and an empty polygon writes 0; with several polygons the reader
  // refuses sizes that do not add up to n.
  for (int i = 0; i <= ProfileLastPolygon; ++i) WriteIntLine(ProfilePolygonLast[i] - ProfilePolygonFirst[i] + 1);
  WriteTextLine(">EOF");
}

bool ReadProfileTemplate() {
  // Reading fills only this local, so a failure part way through has not touched the store, which
  // TakeTemplate writes after both checks.
  TemplateData data;
  const bool read = CatchFileReadFailure([&] {
    if (ReadTextLine() != ProfileTemplateMagic) FailFileRead();
    if (ReadTextLine() != "VERSION") FailFileRead();
    CheckedNumber(ReadLineView());
    if (ReadTextLine() != "DATE") FailFileRead();
    ReadTextLine();
    ReadTemplateBody(data);
  });
  if (!read || !TemplateConsistent(data)) return false;
  TakeTemplate(data);
  return true;
}

void RunProfileTemplateCommand(int command) {
  if (command == 1) {
    if (ProfilePointCount > 2) SaveProfileTemplate();
    else ReportProfileTooFewPoints();
  } else if (command == 2) {
    if (ProfilePointCount > 0) ReportProfileNotEmpty();
    else LoadProfileTemplate();
  }
}

void SaveProfileTemplate() {
  WriteErrorFlag = 0;
  LoadLanguageSection(98, 1, 1);
  ShowFileDialog(MainWindowNumber, 1, TemplateExtension, LanguageTexts[1]);
  const std::string path = CurrentFilePath;
  if (path.empty() || ValidateFilePath(path, true, false) == 0) return;
  SetMousePointer(PointerBusy);
  WriteBudget = GetWriteBudget(path);
  if (OpenDataFileForWriting(path)) {
    WriteProfileTemplateLines(ProjectVersionText, DateText());
    CommitDataFileOrReport();
  }
  // Closing and restoring the pointer run whether or not the file could be opened.
  CloseDataFile();
  SetMousePointer(PointerNormal);
}

void LoadProfileTemplate() {
  LoadLanguageSection(99, 1, 1);
  ShowFileDialog(MainWindowNumber, 0, TemplateExtension, LanguageTexts[1]);
  const std::string path = CurrentFilePath;
  if (path.empty() || ValidateFilePath(path, false, false) == 0) return;
  SetMousePointer(PointerBusy);
  if (OpenFileForReading(1, path)) {
    if (!ReadProfileTemplate()) {
      ReportWrongFileType(ProfileTemplateKind);
      // The failure has been reported by now, so its code is cleared and does not linger as an
      // error.
      LastErrorCode = 0;
    }
  }
  CloseDataFile();
  SetMousePointer(PointerNormal);
}

}  // namespace hv
