// The message builders. Each composes its text exactly as the language file's
// authors expect it (they word their lines knowing what is put around them),
// so the pieces and the "|" line breaks below are part of the message.
#include "ui/reports.h"

#include <string>

#include "core/scene.h"
#include "platform/dialogs.h"
#include "platform/imaging.h"
#include "platform/threads.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv {

namespace {

// Tells Raise whether to clear NavigateOp (End) or to leave it as it stands (Keep).
enum class Drag { End, Keep };

// Lines 1..count of the section, read into the shared table.
void LoadLines(int section, int count) { LoadLanguageSection(section, 1, count); }

// Returns a reference into the shared table, which the next LoadLines may overwrite. Each builder
// therefore loads its section first and composes the text straight afterwards.
const std::string& Line(int n) { return LanguageTexts[n]; }

// Off the main thread a report does nothing at all (alerts.h).
void Raise(const std::string& text, Drag drag) {
  if (!OnMainThread()) return;
  QueueAlert(text);
  if (drag == Drag::End) NavigateOp = 0;
}

// Use this form when the report must also set LastErrorCode. The form without a code leaves the
// earlier value standing, while passing 0 here resets it.
void Raise(const std::string& text, Drag drag, std::uint32_t errorCode) {
  if (!OnMainThread()) return;
  QueueAlert(text);
  LastErrorCode = errorCode;
  if (drag == Drag::End) NavigateOp = 0;
}

// A section of one line: L1 + tail.
void RaiseOneLine(int section, const char* tail, Drag drag) {
  LoadLines(section, 1);
  Raise(Line(1) + tail, drag);
}

// A section of one line between "|" + L1 + tail.
void RaiseFramedLine(int section, const char* tail, Drag drag) {
  LoadLines(section, 1);
  Raise("|" + Line(1) + tail, drag);
}

// Lines 1..count joined without separators.
std::string Joined(int section, int count) {
  // Loads and joins in one step, so the builders that use it need no LoadLines of their own. Lines
  // are numbered from 1, and a count of 0 gives an empty text.
  LoadLines(section, count);
  std::string text;
  for (int i = 1; i <= count; ++i) text += Line(i);
  return text;
}

}  // namespace

// ---- Start-up --------------------------------------------------------------

void ReportLowScreenResolution() {
  // This report bypasses Raise and its queue, so it needs its own thread test and clears
  // NavigateOp itself.
  if (!OnMainThread()) return;
  std::string text = Joined(135, 4) + "| ";
  // ShowAlertNow returns a result here, which the queued reports do not have; it takes the place
  // of an error code.
  LastErrorCode = std::uint32_t(ShowAlertNow(text));
  NavigateOp = 0;
}

void ReportTooFewColours() {
  LoadLines(206, 2);
  Raise("|" + Line(1) + Line(2) + "|||", Drag::End);
}

// ---- Memory ----------------------------------------------------------------

void ReportOutOfMemory() {
  LoadLines(137, 1);
  Raise(Line(1) + "|", Drag::End, 3);
}

void ReportImportOutOfMemory() { RaiseOneLine(138, "||", Drag::End); }

void ReportOperationOutOfMemory() {
  LoadLines(139, 1);
  Raise(Line(1) + "||", Drag::End, 3);
}

void ReportPhotonMapOutOfMemory() { RaiseOneLine(267, "| |", Drag::Keep); }

void ReportRenderMemoryInsufficient() {
  LoadLines(181, 4);
  Raise(Line(1) + Line(2) + "|", Drag::End);
}

void ReportStarFieldOutOfMemory() { RaiseOneLine(189, "|", Drag::End); }

// ---- Profiles and generators -----------------------------------------------

void ReportProfilePointLimit() { Raise(Joined(136, 2) + "999||", Drag::End, 1); }

void ReportInvalidProfile() { Raise(Joined(140, 3) + "|", Drag::End); }

void ReportProfileTooFewPoints() { RaiseOneLine(148, "|", Drag::End); }

void ReportPolygonTooFewPoints() {
  LoadLines(148, 3);
  Raise(Line(2) + Line(3) + "|", Drag::End);
}

void ReportPointDeleteRefused() {
  LoadLines(148, 4);
  Raise(Line(4) + "|", Drag::End);
}

void ReportSinglePolygonRequired() {
  // Two lines of the section make up this message; the four before them are loaded on the way and
  // serve the other profile reports.
  LoadLines(148, 6);
  Raise(Line(5) + Line(6) + "|", Drag::End);
}

void ReportProfileNotEmpty() { RaiseOneLine(149, "|", Drag::End); }

void ReportPatchTooSmall() { RaiseOneLine(242, "", Drag::End); }

void ReportParticleSystemLimit(int capacity) {
  Raise(Joined(187, 2) + std::to_string(capacity) + "||", Drag::End, 1);
}

// ---- Formulas --------------------------------------------------------------

void ReportFormulaError(int kind) {
  LoadLines(144, 3);
  if (kind < 1 || kind > 3) kind = 1;
  // The explicit 0 overwrites whatever code an earlier report left in LastErrorCode.
  Raise(Line(kind) + "|", Drag::End, 0);
}

void ReportFormulaEvaluationError() { Raise(Joined(145, 5) + "|", Drag::End); }

void ReportSurfaceScaledToWorldBound() { Raise(Joined(146, 2) + "|", Drag::End); }

// ---- Selection and tools ---------------------------------------------------

void ReportWorldBoundExceeded() { Raise(Joined(141, 2) + "|", Drag::End, 7); }

void ReportSubSelectionNotAllowed() { Raise(Joined(207, 4) + "|", Drag::End); }

void ReportPlaneCannotRotate(int object) {
  LoadLines(153, 4);
  // Stays empty when the object index is out of range, so the message is still raised, with an
  // empty pair of quotes for the name.
  std::string name;
  if (object >= 0 && object < int(ObjectName.size())) name = ObjectName[object];
  Raise(Line(1) + "\"" + name + "\"" + Line(2) + Line(4) + "|", Drag::End);
}

void ReportObjectKindRefused(int kind) {
  LoadLines(186, 2);
  if (kind != 2) kind = 1;
  Raise(Line(kind) + "|", Drag::Keep);
}

void ReportObjectHasKeys() {
  LoadLines(263, 2);
  Raise("|" + Line(1) + Line(2) + "||", Drag::Keep);
}

void ReportBooleanOperandInvalid() { Raise(Joined(170, 3) + "|", Drag::End); }

void ReportBooleanNoIntersection() { RaiseOneLine(236, "", Drag::End); }

void ReportExtrudeValuesZero() {
  LoadLines(231, 2);
  Raise("|" + Line(1) + Line(2) + "|||", Drag::End);
}

void ReportSelectionGroupLimit() { RaiseFramedLine(284, "||", Drag::End); }

void ReportNothingSelected() { RaiseOneLine(182, "|", Drag::End); }

void ReportMaterialLayerLimit() {
  LoadLines(253, 2);
  // The limit is written into the text between the two lines; if the layer limit changes, this
  // literal has to change with it.
  Raise(Line(1) + "16" + Line(2), Drag::End);
}

void ReportColourMapKeyLimit(int stopLimit) {
  LoadLines(261, 2);
  Raise(Line(1) + std::to_string(stopLimit) + Line(2), Drag::End);
}

// ---- Files and images ------------------------------------------------------

void ReportWrongFileType(int kind) {
  LoadLines(142, 5);
  int kindLine = kind == 0 ? 2 : kind == 4 ? 3 : kind == 10 ? 4 : 5;
  Raise(Line(1) + Line(kindLine) + "|", Drag::End);
}

void ReportDamagedProject() {
  LoadLines(142, 6);
  Raise(Line(6) + "|", Drag::End);
}

void ReportDiskSpaceExhausted() {
  LoadLines(143, 1);
  Raise(Line(1) + "|", Drag::End, 11);
}

void ReportFileReadOnly(const std::string& fileName) {
  LoadLines(244, 1);
  // The breaks on both sides put the file name on a row of its own above the explanation.
  Raise("|" + fileName + "|" + Line(1), Drag::End);
}

void ReportFileInUse(const std::string& fileName) {
  LoadLines(245, 1);
  Raise("|" + fileName + "|" + Line(1), Drag::End);
}

void ReportReadOnlyFileNotDeleted(const std::string& fileName) {
  LoadLines(293, 2);
  Raise(Line(1) + "'" + fileName + "'" + Line(2) + "|", Drag::End);
}

void ReportAccessDenied() { RaiseFramedLine(294, "|||", Drag::End); }

void ReportFileError() { RaiseFramedLine(298, "|||", Drag::End); }

void ReportImageFileNotFound(const std::string& fileName) {
  LoadLines(155, 3);
  Raise(Line(1) + "'" + fileName + "'" + Line(2) + Line(3) + "||", Drag::End);
}

void ReportUnknownImageType() { RaiseOneLine(166, "|", Drag::End); }

void ReportImageLibraryError(int code) {
  // Only codes that name a line of the shared table are looked up.
  if (code < 1 || code > LanguageTextMax) {
    // The fallback needs no language line, so a code such as 0 is still reported by number: "Image
    // library error 0||".
    Raise("Image library error " + std::to_string(code) + "||", Drag::End);
    return;
  }
  LoadLines(203, code);
  Raise(Line(code) + "||", Drag::End);
}

// Reads the library's code at the moment of the call, so call it before another imaging operation
// can replace that code.
void ReportImageLibraryError() { ReportImageLibraryError(ImageLastError()); }

void ReportBinaryDxfUnsupported() {
  LoadLines(171, 2);
  Raise("|" + ProgramTitleText + Line(1) + Line(2) + "|", Drag::End);
}

// ---- Keys and animation ----------------------------------------------------

void ReportNoRoomForKeys() { RaiseOneLine(156, "|", Drag::End); }

void ReportKeyArraysOutOfMemory() { Raise(Joined(157, 3) + "|", Drag::End); }

// The figure is part of the text and has to be kept in step with the key limit enforced elsewhere.
void ReportTooManyKeys() { Raise(Joined(158, 2) + "9999||", Drag::End); }

// ---- Scene tree ------------------------------------------------------------

void ReportObjectCannotBeLinked() { Raise(Joined(174, 3) + "|", Drag::End); }

void ReportCameraCannotBeParent() {
  LoadLines(175, 2);
  Raise(Line(1) + "||", Drag::End);
}

void ReportObjectCannotBeRenamed() { Raise(Joined(201, 2), Drag::Keep); }

void ReportLinkToPrimitiveRefused() { RaiseOneLine(278, "|", Drag::Keep); }

// ---- Render and output -----------------------------------------------------

void ReportFrameFileTooLarge() {
  LoadLines(248, 1);
  Raise("|" + Line(1) + "|||", Drag::End, 12);
}

void ReportFrameFileUnwritable() { RaiseOneLine(185, "|", Drag::Keep); }

void ReportAviWriteFailed() { RaiseFramedLine(295, "||", Drag::Keep); }

void ReportAviFormatFailed() { RaiseFramedLine(296, "||", Drag::Keep); }

void ReportFrameStoreFailed() {
  LoadLines(297, 1);
  // The stored code is the same number as the language section, unlike the small codes of the
  // other reports.
  Raise("|" + Line(1) + "|", Drag::End, 297);
}

// ---- OpenGL ----------------------------------------------------------------

std::string OpenGLErrorName(int code) {
  switch (code) {
    case 0x500: return "GL_INVALID_ENUM";
    case 0x501: return "GL_INVALID_VALUE";
    case 0x502: return "GL_INVALID_OPERATION";
    case 0x503: return "GL_STACK_OVERFLOW";
    case 0x504: return "GL_STACK_UNDERFLOW";
    case 0x505: return "GL_OUT_OF_MEMORY";
    // With an empty name the message of ReportOpenGLError simply ends after its colon.
    default: return "";
  }
}

void ReportOpenGLError(int code) {
  // Built from fixed English text without LoadLines, so this report leaves the shared
  // LanguageTexts entries untouched.
  Raise("|OpenGL application error: " + OpenGLErrorName(code) + "||", Drag::End);
}

void ReportNoPixelFormat() {
  Raise("|OpenGL application error: Failed to find acceptable pixel format.||", Drag::End);
}

void ReportSetPixelFormatFailed() {
  Raise("|OpenGL application error: Failed to set pixel format.||", Drag::End);
}

}  // namespace hv
