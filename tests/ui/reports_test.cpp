// The message builders: the composed texts, the error codes and the drag
// they end, from a fixture language file whose line n of section s reads
// "[s.n]"; then every builder once more with the real English file.
#include "ui/reports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/scene.h"
#include "platform/dialogs.h"
#include "platform/imaging.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv {
namespace {

// A value that none of the table's rows expects as a code. Zero would not do here, because the
// formula error rows expect 0 as a code that was really set, and a builder that left the variable
// alone could not be told from one that wrote 0.
constexpr std::uint32_t UnchangedCode = 4242;
// Must be nonzero, since a drag that has ended is recognised by NavigateOp reading 0.
constexpr std::int16_t DragInProgress = 5;

// One call of a builder and the state it must leave behind. The text is compared whole, so each
// bar and space in it counts as much as the words.
struct BuilderCase {
  const char* name;
  // The arguments are bound inside the lambda, so builders with different signatures share one
  // table and one loop.
  std::function<void()> raise;
  std::string text;
  std::optional<std::uint32_t> errorCode;  // nullopt: LastErrorCode kept
  // True expects NavigateOp to be 0 after the call, false expects it still to hold DragInProgress.
  bool endsDrag;
};

// Returns a new vector on each call, so a test may append rows of its own without changing what
// the others see. Some rows rely on values from SetUp: the name "Floor" of object 3 and the
// program title "Title". ReportLowScreenResolution has no row because it bypasses the queue that
// the loops read.
std::vector<BuilderCase> BuilderCases() {
  const bool End = true, Keep = false;
  const std::nullopt_t Kept = std::nullopt;
  return {
      {"ProfilePointLimit", [] { ReportProfilePointLimit(); }, "[136.1][136.2]999||", 1, End},
      {"OutOfMemory", [] { ReportOutOfMemory(); }, "[137.1]|", 3, End},
      {"ImportOutOfMemory", [] { ReportImportOutOfMemory(); }, "[138.1]||", Kept, End},
      {"OperationOutOfMemory", [] { ReportOperationOutOfMemory(); }, "[139.1]||", 3, End},
      {"PhotonMapOutOfMemory", [] { ReportPhotonMapOutOfMemory(); }, "[267.1]| |", Kept, Keep},
      {"InvalidProfile", [] { ReportInvalidProfile(); }, "[140.1][140.2][140.3]|", Kept, End},
      {"WorldBoundExceeded", [] { ReportWorldBoundExceeded(); }, "[141.1][141.2]|", 7, End},
      {"WrongFileType 0", [] { ReportWrongFileType(0); }, "[142.1][142.2]|", Kept, End},
      {"WrongFileType 4", [] { ReportWrongFileType(4); }, "[142.1][142.3]|", Kept, End},
      {"WrongFileType 10", [] { ReportWrongFileType(10); }, "[142.1][142.4]|", Kept, End},
      {"WrongFileType other", [] { ReportWrongFileType(7); }, "[142.1][142.5]|", Kept, End},
      {"DamagedProject", [] { ReportDamagedProject(); }, "[142.6]|", Kept, End},
      {"DiskSpaceExhausted", [] { ReportDiskSpaceExhausted(); }, "[143.1]|", 11, End},
      {"FrameFileTooLarge", [] { ReportFrameFileTooLarge(); }, "|[248.1]|||", 12, End},
      {"FormulaError 1", [] { ReportFormulaError(1); }, "[144.1]|", 0, End},
      {"FormulaError 2", [] { ReportFormulaError(2); }, "[144.2]|", 0, End},
      {"FormulaError 3", [] { ReportFormulaError(3); }, "[144.3]|", 0, End},
      {"FormulaError other", [] { ReportFormulaError(9); }, "[144.1]|", 0, End},
      {"FormulaEvaluationError", [] { ReportFormulaEvaluationError(); },
       "[145.1][145.2][145.3][145.4][145.5]|", Kept, End},
      {"SurfaceScaledToWorldBound", [] { ReportSurfaceScaledToWorldBound(); }, "[146.1][146.2]|",
       Kept, End},
      {"SubSelectionNotAllowed", [] { ReportSubSelectionNotAllowed(); },
       "[207.1][207.2][207.3][207.4]|", Kept, End},
      {"ProfileTooFewPoints", [] { ReportProfileTooFewPoints(); }, "[148.1]|", Kept, End},
      {"PolygonTooFewPoints", [] { ReportPolygonTooFewPoints(); }, "[148.2][148.3]|", Kept, End},
      {"PointDeleteRefused", [] { ReportPointDeleteRefused(); }, "[148.4]|", Kept, End},
      {"SinglePolygonRequired", [] { ReportSinglePolygonRequired(); }, "[148.5][148.6]|", Kept,
       End},
      {"ProfileNotEmpty", [] { ReportProfileNotEmpty(); }, "[149.1]|", Kept, End},
      {"PlaneCannotRotate", [] { ReportPlaneCannotRotate(3); }, "[153.1]\"Floor\"[153.2][153.4]|",
       Kept, End},
      {"ImageFileNotFound", [] { ReportImageFileNotFound("C:\\x.bmp"); },
       "[155.1]'C:\\x.bmp'[155.2][155.3]||", Kept, End},
      {"ImageLibraryError 7", [] { ReportImageLibraryError(7); }, "[203.7]||", Kept, End},
      {"ImageLibraryError 200", [] { ReportImageLibraryError(200); }, "[203.200]||", Kept, End},
      {"ImageLibraryError 0", [] { ReportImageLibraryError(0); }, "Image library error 0||", Kept,
       End},
      {"ImageLibraryError 201", [] { ReportImageLibraryError(201); }, "Image library error 201||",
       Kept, End},
      {"NoRoomForKeys", [] { ReportNoRoomForKeys(); }, "[156.1]|", Kept, End},
      {"KeyArraysOutOfMemory", [] { ReportKeyArraysOutOfMemory(); }, "[157.1][157.2][157.3]|",
       Kept, End},
      {"TooManyKeys", [] { ReportTooManyKeys(); }, "[158.1][158.2]9999||", Kept, End},
      {"UnknownImageType", [] { ReportUnknownImageType(); }, "[166.1]|", Kept, End},
      {"BooleanOperandInvalid", [] { ReportBooleanOperandInvalid(); }, "[170.1][170.2][170.3]|",
       Kept, End},
      {"BinaryDxfUnsupported", [] { ReportBinaryDxfUnsupported(); }, "|Title[171.1][171.2]|",
       Kept, End},
      {"ObjectCannotBeLinked", [] { ReportObjectCannotBeLinked(); }, "[174.1][174.2][174.3]|",
       Kept, End},
      {"CameraCannotBeParent", [] { ReportCameraCannotBeParent(); }, "[175.1]||", Kept, End},
      {"ObjectCannotBeRenamed", [] { ReportObjectCannotBeRenamed(); }, "[201.1][201.2]", Kept,
       Keep},
      {"LinkToPrimitiveRefused", [] { ReportLinkToPrimitiveRefused(); }, "[278.1]|", Kept, Keep},
      {"RenderMemoryInsufficient", [] { ReportRenderMemoryInsufficient(); }, "[181.1][181.2]|",
       Kept, End},
      {"NothingSelected", [] { ReportNothingSelected(); }, "[182.1]|", Kept, End},
      {"FrameFileUnwritable", [] { ReportFrameFileUnwritable(); }, "[185.1]|", Kept, Keep},
      {"ObjectKindRefused 1", [] { ReportObjectKindRefused(1); }, "[186.1]|", Kept, Keep},
      {"ObjectKindRefused 2", [] { ReportObjectKindRefused(2); }, "[186.2]|", Kept, Keep},
      {"ParticleSystemLimit", [] { ReportParticleSystemLimit(99); }, "[187.1][187.2]99||", 1,
       End},
      {"StarFieldOutOfMemory", [] { ReportStarFieldOutOfMemory(); }, "[189.1]|", Kept, End},
      {"TooFewColours", [] { ReportTooFewColours(); }, "|[206.1][206.2]|||", Kept, End},
      {"ExtrudeValuesZero", [] { ReportExtrudeValuesZero(); }, "|[231.1][231.2]|||", Kept, End},
      {"OpenGLError named", [] { ReportOpenGLError(0x502); },
       "|OpenGL application error: GL_INVALID_OPERATION||", Kept, End},
      {"OpenGLError unnamed", [] { ReportOpenGLError(0x123); }, "|OpenGL application error: ||",
       Kept, End},
      {"NoPixelFormat", [] { ReportNoPixelFormat(); },
       "|OpenGL application error: Failed to find acceptable pixel format.||", Kept, End},
      {"SetPixelFormatFailed", [] { ReportSetPixelFormatFailed(); },
       "|OpenGL application error: Failed to set pixel format.||", Kept, End},
      {"BooleanNoIntersection", [] { ReportBooleanNoIntersection(); }, "[236.1]", Kept, End},
      {"PatchTooSmall", [] { ReportPatchTooSmall(); }, "[242.1]", Kept, End},
      {"FileReadOnly", [] { ReportFileReadOnly("a.qzo"); }, "|a.qzo|[244.1]", Kept, End},
      {"FileInUse", [] { ReportFileInUse("b.qzo"); }, "|b.qzo|[245.1]", Kept, End},
      {"ReadOnlyFileNotDeleted", [] { ReportReadOnlyFileNotDeleted("m.mat"); },
       "[293.1]'m.mat'[293.2]|", Kept, End},
      {"AccessDenied", [] { ReportAccessDenied(); }, "|[294.1]|||", Kept, End},
      {"FileError", [] { ReportFileError(); }, "|[298.1]|||", Kept, End},
      {"MaterialLayerLimit", [] { ReportMaterialLayerLimit(); }, "[253.1]16[253.2]", Kept, End},
      {"ColourMapKeyLimit", [] { ReportColourMapKeyLimit(30); }, "[261.1]30[261.2]", Kept, End},
      {"ObjectHasKeys", [] { ReportObjectHasKeys(); }, "|[263.1][263.2]||", Kept, Keep},
      {"AviWriteFailed", [] { ReportAviWriteFailed(); }, "|[295.1]||", Kept, Keep},
      {"AviFormatFailed", [] { ReportAviFormatFailed(); }, "|[296.1]||", Kept, Keep},
      {"FrameStoreFailed", [] { ReportFrameStoreFailed(); }, "|[297.1]|", 297, End},
      {"SelectionGroupLimit", [] { ReportSelectionGroupLimit(); }, "|[284.1]||", Kept, End},
  };
}

// The sections of the fixture file and their line counts.
const std::vector<std::pair<int, int>> FixtureSections = {
    {135, 4}, {136, 2}, {137, 1}, {138, 1}, {139, 1}, {140, 3}, {141, 2}, {142, 6},
    {143, 1}, {144, 3}, {145, 5}, {146, 2}, {148, 6}, {149, 1}, {153, 4}, {155, 3},
    {156, 1}, {157, 3}, {158, 2}, {166, 1}, {170, 3}, {171, 2}, {174, 3}, {175, 2},
    {181, 4}, {182, 1}, {185, 1}, {186, 2}, {187, 2}, {189, 1}, {201, 2}, {203, 200},
    {206, 2}, {207, 4}, {231, 2}, {236, 1}, {242, 1}, {244, 1}, {245, 1}, {248, 1},
    {253, 2}, {261, 2}, {263, 2}, {267, 1}, {278, 1}, {284, 1}, {293, 2}, {294, 1},
    {295, 1}, {296, 1}, {297, 1}, {298, 1}};

// Writes the fixture file once for the suite, then gives each test fresh globals and a dialog
// responder that records requests instead of showing them. A test has to call UseFile before it
// raises anything, because SetUp selects no language file.
class ReportBuilders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
    // place.
    char pattern[] = "/tmp/hv_reports_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fixture_ = folder_ + "/fixture.txt";
    std::ofstream file(fixture_, std::ios::binary);
    file << "/* fixture\r\n";
    // Section 137 with one line becomes "#137" followed by "'[137.1]'". The single quotes belong
    // to the file format and are absent from the expected texts. Lines count from 1 so that the
    // bracketed numbers agree with the table.
    for (auto [section, count] : FixtureSections) {
      file << "#" << section << "\r\n";
      for (int line = 1; line <= count; ++line)
        file << "'[" << section << "." << line << "]'\r\n";
    }
    // The stream closes when it goes out of scope just after this, so the file is complete on disk
    // before the first test reads it.
    file << "EOF\r\n";
  }
  // The file goes first, since rmdir removes only an empty directory.
  static void TearDownTestSuite() {
    unlink(fixture_.c_str());
    rmdir(folder_.c_str());
  }
  void SetUp() override {
    ObjectName[3] = "Floor";
    ProgramTitleText = "Title";
    AlertButtonText = "OK";
    AlertQueueCount = 0;
    // The lambda holds this fixture's address, so it must not stay installed beyond the test;
    // TearDown takes it out again.
    SetDialogResponder([this](const DialogRequest& request) {
      shown_.push_back(request);
      DialogResult result;
      // The low resolution test finds this number again in LastErrorCode.
      result.button = 1;
      return result;
    });
  }
  void TearDown() override {
    SetDialogResponder(nullptr);
    ObjectName[3].clear();
  }
  // The path has to be set before the index is read, or the index would belong to the file chosen
  // earlier.
  void UseFile(const std::string& path) {
    LanguageFilePath = path;
    ReadLanguageIndex();
  }

  static std::string folder_;
  static std::string fixture_;
  // Not static, unlike the paths: the framework builds a new fixture object for each test, so the
  // record starts empty.
  std::vector<DialogRequest> shown_;
};

std::string ReportBuilders::folder_;
std::string ReportBuilders::fixture_;

TEST_F(ReportBuilders, ComposeTheirTextsSetTheirCodesAndEndTheDrag) {
  UseFile(fixture_);
  for (const BuilderCase& c : BuilderCases()) {
    // Emptied for each row, so the message under test always lands in entry 1.
    AlertQueueCount = 0;
    LastErrorCode = UnchangedCode;
    NavigateOp = DragInProgress;
    c.raise();
    // Stops the test at once, because without a queued message entry 1 would still hold the text
    // of an earlier row.
    ASSERT_EQ(AlertQueueCount, 1) << c.name;
    EXPECT_EQ(AlertQueue[1], c.text) << c.name;
    // A row without a code expects the preset value: OutOfMemory must leave 3, ImportOutOfMemory
    // must leave 4242.
    EXPECT_EQ(LastErrorCode, c.errorCode.value_or(UnchangedCode)) << c.name;
    EXPECT_EQ(NavigateOp, c.endsDrag ? 0 : DragInProgress) << c.name;
  }
  EXPECT_TRUE(shown_.empty());  // queued, never shown by the builders
}

// A builder called on a worker is refused whole: nothing queued or shown,
// and the shared texts, error code and drag stay as they were.
TEST_F(ReportBuilders, OffTheMainThreadEveryBuilderDoesNothing) {
  // The index is loaded here on the main thread, so a missing language file cannot be the reason
  // that nothing happens on the worker.
  UseFile(fixture_);
  AlertQueueCount = 0;
  LastErrorCode = UnchangedCode;
  NavigateOp = DragInProgress;
  // A marker in the shared text array; a builder that fetched its lines before checking the thread
  // would overwrite it.
  LanguageTexts[1] = "kept";
  std::vector<BuilderCase> cases = BuilderCases();
  // Added to the local copy only. This test runs just the raise member, so the other values in the
  // row are not compared.
  cases.push_back({"LowScreenResolution", [] { ReportLowScreenResolution(); }, "", 1, true});
  std::thread worker([&] {
    for (const BuilderCase& c : cases) c.raise();
  });
  // Joining first makes the worker's writes visible to the checks below without a lock, and keeps
  // the cases captured by reference alive while it runs.
  worker.join();
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_EQ(LastErrorCode, UnchangedCode);
  EXPECT_EQ(NavigateOp, DragInProgress);
  EXPECT_EQ(LanguageTexts[1], "kept");
  EXPECT_TRUE(shown_.empty());
}

// The one builder here that goes straight to the dialog responder, so its text is read from the
// recorded request and not from the queue.
TEST_F(ReportBuilders, LowScreenResolutionIsShownAtOnce) {
  UseFile(fixture_);
  LastErrorCode = UnchangedCode;
  NavigateOp = DragInProgress;
  ReportLowScreenResolution();
  EXPECT_EQ(AlertQueueCount, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "[135.1][135.2][135.3][135.4]| ");
  EXPECT_EQ(shown_[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(LastErrorCode, 1u);  // the button pressed
  EXPECT_EQ(NavigateOp, 0);
}

TEST_F(ReportBuilders, ImageLibraryErrorShowsTheLibrarysLastCode) {
  UseFile(fixture_);
  // Opening a file that does not exist makes the library record an error, which the builder called
  // without an argument then looks up by itself. The expected "[203.1]" shows that this code is 1.
  ImageSource source = OpenImageSource(folder_ + "/missing.bmp");
  EXPECT_EQ(source, 0);
  ASSERT_EQ(ImageLastError(), ImageFileNotFound);
  ReportImageLibraryError();
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(AlertQueue[1], "[203.1]||");
}

// Uses the table only for its calls: the expected texts describe the fixture file and are not
// compared. Error codes and the drag are not checked either.
TEST_F(ReportBuilders, EveryMessageOfTheEnglishFileIsComplete) {
  UseFile(":gb");
  ProgramTitleText = "Halvestra";
  for (const BuilderCase& c : BuilderCases()) {
    AlertQueueCount = 0;
    c.raise();
    ASSERT_EQ(AlertQueueCount, 1) << c.name;
    EXPECT_EQ(AlertQueue[1].find("---"), std::string::npos) << c.name << ": " << AlertQueue[1];
    // Each fixture line begins with a bracket, so one found here would mean that fixture text was
    // still in use.
    EXPECT_EQ(AlertQueue[1].find("[", 0), std::string::npos) << c.name;
  }
  ReportLowScreenResolution();
  // A count of exactly one also proves that none of the table's builders opened a dialog in the
  // loop above.
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text.find("---"), std::string::npos) << shown_[0].text;
}

}  // namespace
}  // namespace hv
