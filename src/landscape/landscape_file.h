// Landscape files and the landscape undo ring.
//
// A landscape file holds the parameter block, a thumbnail of the preview,
// the height grid when the brush has edited it, and the colour map, in the
// tagged-text form of the program's own files (LF CR line ends):
//   "TARQ3D-QZ-LANDSCAPE", "VERSION" and the program version, "DATE" and
//   the date; ">THUMBNAIL_RGB", "80;80" and 80 x 80 x 3 raw bytes (rows from
//   the top); every parameter as a tag line and a value line in the order
//   of the parameter table (">GRIDDIMENSION" W;H after ">RESOLUTION",
//   "BOUNDINGBOX" with the line x min;y min;z min and the line
//   x max;y max;z max after ">GRIDDZ", the four edit-limit tags only in
//   library files); ">EDITED"; when edited ">HEIGHTFIELD", ">SINGLE", the
//   count W x H and the heights as raw little-endian f32, rows z = 1 .. H;
//   ">COLORMAP", the stop count, stop 1's R;G;B, then per further stop its
//   position (percent / 100) and its R;G;B; ">EOF".
//
// Library files (".qzf") and the snapshots of the undo ring share the
// format; a snapshot leaves out the edit limits, and reading one keeps the
// formation and resets nothing.
//
// Reading takes every value into a staging copy, clamped to the ranges
// generation needs, and changes the landscape only when the whole file was
// read: a truncated or corrupt file leaves everything as it was.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

constexpr const char* LandscapeFileMagic = "TARQ3D-QZ-LANDSCAPE";
constexpr int LandscapeThumbnailSize = 80;

// ---- Undo ring ---------------------------------------------------------------

constexpr int LandscapeUndoCapacity = 10;
// The snapshot files 1..count, oldest first (entry 0 unused).
inline std::array<std::string, LandscapeUndoCapacity + 1> LandscapeUndoFiles;
inline std::int32_t LandscapeUndoCount = 0;
// The snapshot shown, 0..count (0 only when the ring is empty).
inline std::int32_t LandscapeUndoPosition = 0;
// Bit 0: writing a snapshot failed; bit 1: the writer or reader works in
// snapshot mode.
inline std::int32_t LandscapeFileFlags = 0;

// ---- Files -------------------------------------------------------------------

// Writes the current landscape to path (through a temporary file that
// replaces it only when complete). True only when every byte was written;
// a full disk queues the disk-space message and leaves any old file as it
// was. snapshot leaves out the edit limits.
bool WriteLandscapeFile(const std::string& path, bool snapshot);

enum class LandscapeReadResult {
  Loaded,
  Missing,      // no file, or a refused path (the checks' messages)
  NotLandscape, // another magic: nothing reported
  Corrupt,      // ends early or holds a block that does not fit: reported
};
// Reads the file into the landscape. Library mode (snapshot false) first
// resets the parameters; snapshot mode keeps the formation. On Loaded the
// heights are those of the file when it is marked edited, otherwise the
// terrain is generated from the file's parameters, and the preview is
// recoloured. On any other result nothing changed.
LandscapeReadResult ReadLandscapeFile(const std::string& path, bool snapshot);
// The same on bytes in memory (tests, the fuzzer).
LandscapeReadResult ReadLandscapeBytes(const std::string& bytes, bool snapshot);

// The thumbnail (80 x 80 x 3 bytes) of a landscape file; false when the
// file is not a landscape file or has no thumbnail of that size.
bool ReadLandscapeThumbnail(const std::string& path, std::uint8_t* pixels);

// The 80 x 80 thumbnail of the preview buffer: the picture scaled to fit
// and centred on dark blue. False when the resize failed.
bool MakeLandscapeThumbnail(std::uint8_t* pixels);

// The landscape files of a folder (".qzf" in any case, regular files only),
// listed once: their names as on disk without the extension, sorted
// without regard to case, so every one can be loaded and deleted by its
// real name.
std::vector<std::string> ListLandscapeFiles(const std::string& folder);

// ---- Ring operations ---------------------------------------------------------

// Records the current landscape as the newest snapshot, dropping the redo
// steps and, at capacity, the oldest.
void PushLandscapeSnapshot();
// -1 undo, +1 redo: moves in the ring and loads the snapshot reached.
void StepLandscapeUndo(int step);
// Deletes every snapshot file and empties the ring.
void ClearLandscapeUndoRing();

// The tool window's follow-ups: the undo buttons after every ring change,
// and the page and preview after a load. Either may be null.
inline void (*LandscapeUndoButtonsHook)() = nullptr;
inline void (*LandscapeLoadedHook)(bool snapshot) = nullptr;

}  // namespace hv
