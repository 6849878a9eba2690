// AVI video files: the compressors this system has, and a writer that
// takes packed frames (rows top first, 3 bytes R, G, B per pixel, or one
// grey byte) and puts them into an AVI file.
//
// The writer works on a new hidden file beside the target (named as
// SaveFilePathFor in files.h names it) and renames it over the
// target only when the last frame and the index are on the disk, so a
// failed or abandoned export leaves an existing file as it was and no
// half-written video behind. A replaced file keeps its permissions.
//
// Uncompressed videos are classic bitmaps: 24-bit bottom-up BGR rows, or
// 8 bits with a 256-entry palette (the grey ramp for channel videos), each
// row padded to 4 bytes. The other compressors take 8-bit frames as grey.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

enum AviCodec : int {
  AviUncompressed = 0,  // full-frame bitmaps
  AviMotionJpeg = 1,    // every frame a JPEG
  AviMpeg4 = 2,         // MPEG-4 part 2 (the "FMP4" tag players know)
  AviLossless = 3,      // FFV1, lossless
  AviH264 = 4,          // H.264, when the system's encoder has it
};

struct AviCodecInfo {
  int codec = AviUncompressed;
  std::string name;        // shown in the compression dialog
  bool quality = false;    // the quality value means something
  bool keyframes = false;  // frames between key frames can be chosen
};

// The compressors that this system's libraries have, uncompressed first
// (it is always there while FFmpeg's libraries load; without them the list
// is empty and no writer opens). The first call loads the libraries.
std::vector<AviCodecInfo> AviCodecs();
// The record of a codec, or nullptr when this system lacks it.
const AviCodecInfo* FindAviCodec(int codec);

// What the compression dialog chose.
struct AviOptions {
  int codec = AviUncompressed;
  int quality = 75;         // 1 (smallest) .. 100 (best)
  int keyframeEvery = 25;   // frames; 1 makes every frame a key frame
  int kbitsPerSecond = 0;   // data rate; 0 lets the quality decide
};

enum AviError : int {
  AviOk = 0,
  AviCannotOpen = 1,      // the target or its temporary file cannot be made
  AviFormatRefused = 2,   // the compressor does not take this size or depth
  AviWriteFailed = 3,     // a frame or the index could not be written
  AviDiskFull = 4,
  AviBadParameters = 5,   // a size, rate or depth the writer does not take
  AviReplaceFailed = 6,   // the finished file could not take the target's name
};

using AviWriter = int;  // 0 is none

// Opens a writer for frames of width x height (even sizes for the
// compressors that need them are padded by repeating the last row or
// column) at bitsPerPixel 24 or 8 and framesPerSecond. 0 on failure, with
// the AviError in *error when given; nothing is left on the disk then.
AviWriter OpenAviWriter(std::string_view path, int width, int height, int bitsPerPixel,
                        int framesPerSecond, const AviOptions& options, int* error = nullptr);
// Compresses and writes one frame (packed as said at the top). False on
// failure; every later call then fails too.
bool WriteAviFrame(AviWriter writer, const std::uint8_t* pixels);
// Writes the index, syncs and renames the file over the target. False
// (the target untouched, the temporary file removed) on failure, with the
// AviError in *error. The writer is gone afterwards either way.
bool FinishAviWriter(AviWriter writer, int* error = nullptr);
// Removes the temporary file and forgets the writer; the target stays as
// it was.
void AbandonAviWriter(AviWriter writer);
// The bytes written into the temporary file so far (tests, progress).
std::int64_t AviBytesWritten(AviWriter writer);

}  // namespace hv
