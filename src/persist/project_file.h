// The project file "*.qzo": the whole scene (or the objects of one object
// group) in the tagged-text format of tagged_text.h. The same writer and
// reader make and restore the undo snapshots (UndoMode), and the reader
// loads the background presets ".QZS".
//
// Layout: the magic "TARQ3D-QZ-BIN011"; "VERSION" and "12.01"; "DATE" and
// the date; "OBJECTS" and the number of object blocks; "POINTS" and the
// points of the meshes written; "LIGHTOBJECTS" and the lights written; the
// thumbnail (">THUMBNAIL_RGB", never in snapshots); ">SETTING" ..
// ">END_SETTING"; one object block per object in hierarchy order; ">MATLST"
// .. ">ENDMATLST"; one block per particle system (whole scenes only); the
// scroll lines ">OBTREESL", ">OBTREESL_A", ">OBTREESL_D"; ">EOF".
// Older magics read: "TARQ3D-QZ-OBJECT", "TARQ3D-QZ-BINOBJ",
// "TARQ3D-QZ-BIN010"; their contents differ as FileVersion tells.
//
// A failed read keeps the scene: before the first change the reader takes
// a snapshot of the scene in memory (an undo snapshot plus the full render
// settings block) and reads it back when the file turns out to be bad. A
// failed write keeps the old file (tagged_text.h writes beside it).
//
// Main thread only; the merge-options dialog runs a nested modal loop
// inside the read.
//
// Contents: file state / thumbnail / writing / reading / merge
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/requests.h"
#include "persist/project_blocks.h"

namespace hv {

// ---- File state ------------------------------------------------------------------

constexpr const char* ProjectMagic = "TARQ3D-QZ-BIN011";
constexpr const char* ProjectVersionText = "12.01";
// The magics that readers accept, the current one first.
constexpr std::array<const char*, 4> ProjectMagics = {"TARQ3D-QZ-BIN011", "TARQ3D-QZ-OBJECT",
                                                      "TARQ3D-QZ-BINOBJ", "TARQ3D-QZ-BIN010"};

// The file to write or read (set by the file commands or the undo history).
inline std::string CurrentFilePath;
// The path the next file dialog proposes.
inline std::string LastDialogPath;
// The scene has no project file of its own: Save asks for a name.
inline std::uint8_t SaveNeedsFileName = 255;
// Length of the file just written, 0 when nothing was written.
inline std::int32_t LastUndoFileSize = 0;
// Set when a snapshot (or any project file) could not be written or read.
inline std::uint8_t UndoStepFailed = 0;

// ---- Thumbnail ---------------------------------------------------------------------

constexpr int ThumbnailWidth = 80;
constexpr int ThumbnailHeight = 60;
constexpr int ThumbnailBytes = ThumbnailWidth * ThumbnailHeight * 3;

// A render of the current scene has finished (set by the render display,
// cleared by ClearScene), and the render image it left: RGB rows.
inline std::uint8_t SceneRenderDone = 0;
inline const std::uint8_t* RenderImagePixels = nullptr;
inline int RenderImageWidth = 0;
inline int RenderImageHeight = 0;
// The thumbnail of the opened project, written again while no render
// replaces it.
inline std::array<std::uint8_t, ThumbnailBytes> KeptThumbnail{};
inline std::uint8_t KeptThumbnailValid = 0;

// The 80 x 60 picture of the render image, centred, black around it; false
// (and ReportImageLibraryError queued) when the resize fails.
bool MakeRenderThumbnail(std::array<std::uint8_t, ThumbnailBytes>& picture);

// ---- Writing -------------------------------------------------------------------------

// Writes CurrentFilePath: mode 1 the whole scene (an undo snapshot while
// UndoMode is set), mode 2 the objects shown in the current object group.
// Nothing is written when there is no such object or the path cannot be
// used. The outcome shows in LastUndoFileSize, UndoStepFailed and the
// queued messages: a full disk (143) or another write error (298) keeps
// the old file and sets SceneModified and SaveNeedsFileName.
void WriteProjectFile(int mode);
// The parts that the background presets share: the magic and header lines
// for the counts given, and the thumbnail block (when there is a picture).
void WriteProjectHeader(int objects, std::int64_t points, int lights);
void WriteProjectThumbnail();
// A background preset at path: the header for the objects (in hierarchy
// order; `lights` of them lights), the 80 x 60 thumbnail when there is one,
// the objects' blocks as a saved selection writes them and ">EOF". Written
// to a temporary that replaces the file only when complete: a full disk
// (143) or another write error (298) is reported and keeps the old file.
// False when nothing was written.
bool WritePresetFile(const std::string& path, const std::vector<int>& objects, int lights,
                     const std::uint8_t* thumbnail);

// ---- Reading -----------------------------------------------------------------------------

// Reads CurrentFilePath as ReplaceScene, UndoMode and
// ReadingBackgroundPreset choose. A file that is not a project, is
// truncated, does not end with ">EOF" or holds a count or index that does
// not fit is refused with the wrong-file-type message and the scene is
// kept; the object limit and a failed capacity request give the
// out-of-memory message, also keeping the scene.
void ReadProjectFile();
// The same for the bytes of a file in memory (the fuzzer, tests).
void ReadProjectData(std::string bytes);
// True when the last read succeeded.
inline bool LastProjectReadOk = false;

// The tag loop after the header; called by the reader only.
void ReadProjectBody();

// Reads ahead from the current position to ">EOF" and back: fills the
// File* results of project_blocks.h and returns the file's facet total.
std::int64_t PrescanProjectFile();

// ---- Merge ----------------------------------------------------------------------------------

// The merge-options dialog (merge_options_dialog.h) sets the MergeTake*
// choices.

}  // namespace hv
