// The message builders: one procedure per kind of error or refusal. Each
// loads its lines from its section of the language file (into entries 1..n
// of the shared LanguageTexts, so a dialog must not rely on its own texts
// there afterwards), inserts its values, queues the text for the next loop
// pass (alerts.h), and where noted sets LastErrorCode and ends a viewport
// drag (NavigateOp = 0). All return at once except ReportLowScreenResolution,
// which shows its alert immediately.
//
// "section s" below names the language section of the words; "code n" the
// LastErrorCode stored; "drag kept" that NavigateOp is left alone.
//
// Contents: start-up / memory / profiles and generators / formulas /
// selection and tools / files and images / keys and animation / scene tree /
// render and output / OpenGL
#pragma once

#include <string>

namespace hv {

// ---- Start-up --------------------------------------------------------------

// The screen is smaller than 1024 x 768 (section 135). Shown at once; the
// button number goes to LastErrorCode.
void ReportLowScreenResolution();
// The display has 256 colours or fewer; OpenGL is switched off (section 206).
void ReportTooFewColours();

// ---- Memory ----------------------------------------------------------------

// A global table cannot grow, or the 5000-object limit is reached
// (section 137, code 3).
void ReportOutOfMemory();
// The DXF reader cannot grow the point and facet arrays (section 138).
void ReportImportOutOfMemory();
// A NURBS or mesh operation cannot grow the point and facet arrays
// (section 139, code 3).
void ReportOperationOutOfMemory();
// The photon store cannot grow; the render stops (section 267, drag kept).
void ReportPhotonMapOutOfMemory();
// The render buffers would not leave 2 MB free (section 181).
void ReportRenderMemoryInsufficient();
// The star field does not fit in free memory (section 189).
void ReportStarFieldOutOfMemory();

// ---- Profiles and generators -----------------------------------------------

// A profile would get more than 999 points (section 136, code 1).
void ReportProfilePointLimit();
// No extrusion or lathe body can be built from the profile (section 140).
void ReportInvalidProfile();
// The profile has fewer than three points (section 148, line 1).
void ReportProfileTooFewPoints();
// The current profile polygon has one or two points (section 148, 2-3).
void ReportPolygonTooFewPoints();
// Deleting the point would leave the first polygon too small (section 148, 4).
void ReportPointDeleteRefused();
// The command needs exactly one polygon (section 148, lines 5-6).
void ReportSinglePolygonRequired();
// A template is loaded into an editor that holds points (section 149).
void ReportProfileNotEmpty();
// Removing a row or column would leave a patch too small (section 242).
void ReportPatchTooSmall();
// A particle system cannot be added: `capacity` systems exist already
// (section 187, code 1).
void ReportParticleSystemLimit(int capacity);

// ---- Formulas --------------------------------------------------------------

// Formula input: kind 1 cannot be built, 2 ends where an operand is
// expected, 3 the formula is full (section 144, code 0). Another kind shows
// line 1.
void ReportFormulaError(int kind);
// Evaluating a formula surface met a maths error (section 145).
void ReportFormulaEvaluationError();
// A formula surface was scaled down to the world bound (section 146).
void ReportSurfaceScaledToWorldBound();

// ---- Selection and tools ---------------------------------------------------

// A move, scale, rotation or joint change would pass the world bound
// (section 141, code 7).
void ReportWorldBoundExceeded();
// Point or facet picking on an object that is not an editable mesh or
// patch (section 207).
void ReportSubSelectionNotAllowed();
// The rotate tool met a plane object (section 153; names the object).
void ReportPlaneCannotRotate(int object);
// The rotate tool or an own-axis move is refused for a camera, light, bone
// or group: kind 1 or 2 picks the line (section 186, drag kept).
void ReportObjectKindRefused(int kind);
// The object has animation keys and is about to be rotated or have its
// own axis moved (section 263, drag kept).
void ReportObjectHasKeys();
// A boolean operand is not a plain mesh (section 170).
void ReportBooleanOperandInvalid();
// The boolean operands do not intersect (section 236).
void ReportBooleanNoIntersection();
// Facet extrusion with depth and inset both zero (section 231).
void ReportExtrudeValuesZero();
// An object already has 31 selection groups (section 284).
void ReportSelectionGroupLimit();
// Save-selection with nothing shown in the current group (section 182).
void ReportNothingSelected();
// A material slot already holds 16 layers (section 253).
void ReportMaterialLayerLimit();
// A colour map has no room for another stop; `stopLimit` is the limit the
// colour-map editor was opened with (section 261).
void ReportColourMapKeyLimit(int stopLimit);

// ---- Files and images ------------------------------------------------------

// The file's first line is not the expected magic: kind 0 project,
// 4 profile template, 10 material; another kind names a file in general
// (section 142).
void ReportWrongFileType(int kind);
// A project file whose magic is ours but whose content ends early or does
// not read (section 142, line 6).
void ReportDamagedProject();
// A file writer ran out of its free-space budget (section 143, code 11).
void ReportDiskSpaceExhausted();
// The file to be written is read-only (section 244).
void ReportFileReadOnly(const std::string& fileName);
// The file to be written is in use by another program (section 245).
void ReportFileInUse(const std::string& fileName);
// A library file to be deleted is read-only (section 293).
void ReportReadOnlyFileNotDeleted(const std::string& fileName);
// A file operation was refused: access denied (section 294).
void ReportAccessDenied();
// Any other file error while a path is tested or opened (section 298).
void ReportFileError();
// An image file is in none of the search folders (section 155).
void ReportImageFileNotFound(const std::string& fileName);
// An image's extension is not one of the read formats (section 166).
void ReportUnknownImageType();
// An image read or write failed: line `code` of section 203 for the
// imaging library's error codes 1..200, a plain numbered text otherwise.
void ReportImageLibraryError(int code);
// The same with the imaging library's last error code.
void ReportImageLibraryError();
// A DXF file in the binary form (section 171).
void ReportBinaryDxfUnsupported();

// ---- Keys and animation ----------------------------------------------------

// The key arrays cannot grow for new keys or objects (section 156).
void ReportNoRoomForKeys();
// The key arrays cannot be resized on load or fitting (section 157).
void ReportKeyArraysOutOfMemory();
// A track would get more than 9999 keys (section 158).
void ReportTooManyKeys();

// ---- Scene tree ------------------------------------------------------------

// A drag would move or drop onto an ambient or parallel light, the
// background or a grid plane (section 174).
void ReportObjectCannotBeLinked();
// A drag would put an object below a camera (section 175).
void ReportCameraCannotBeParent();
// A camera, the background or an ambient light cannot be renamed
// (section 201, drag kept).
void ReportObjectCannotBeRenamed();
// A bone cannot be linked below this kind of object (section 278, drag kept).
void ReportLinkToPrimitiveRefused();

// ---- Render and output -----------------------------------------------------

// The animation frame store would pass 2 GB (section 248, code 12).
void ReportFrameFileTooLarge();
// The frame output path of an animation render cannot be used
// (section 185, drag kept).
void ReportFrameFileUnwritable();
// Writing an AVI file failed (section 295, drag kept).
void ReportAviWriteFailed();
// Setting the AVI stream format failed (section 296, drag kept).
void ReportAviFormatFailed();
// Storing a rendered frame failed (section 297, code 297).
void ReportFrameStoreFailed();

// ---- OpenGL ----------------------------------------------------------------

// The name of an OpenGL error code 0x500..0x505; "" for another code.
std::string OpenGLErrorName(int code);
// The viewport drawing read error `code` (its LastOpenGLError).
void ReportOpenGLError(int code);
// No acceptable pixel format while OpenGL was set up.
void ReportNoPixelFormat();
// The pixel format could not be set while OpenGL was set up.
void ReportSetPixelFormatFailed();

}  // namespace hv
