// The frame files of an animation render (frame_files.h).
//
// Contents: names / creating and deleting / storing / reading
#include "render/frame_files.h"

#include <algorithm>
#include <cmath>

#include "platform/files.h"
#include "raytrace/render_buffers.h"
#include "render/hooks.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"

namespace hv {

// ---- Names ---------------------------------------------------------------------

namespace {

// Only files of ours are ever deleted: regular files, not links, directly
// in the folder, with the names CreateTempFile made.
bool IsOwnFrameFile(const std::string& path) { return IsTempFileIn(path, FrameFileFolder(), FrameFileNamePrefix); }

// Both factors are widened before the multiplication, because 65536 x 32768 already exceeds a
// 32-bit int.
std::int64_t PixelCount(int width, int height) { return std::int64_t(width) * std::int64_t(height); }

}  // namespace

std::string FrameFileFolder() { return PrivateStateFolder(); }

std::int64_t FrameFileFrameBytes(int channel, int width, int height) {
  return PixelCount(width, height) * (channel == FrameChannelRgb ? 3 : 1);
}

// ---- Creating and deleting ---------------------------------------------------------

void DeleteFrameFiles() {
  // Each name is forgotten even when its file fails the ownership test and is left on the drive.
  // Clearing both counters makes the next animation start at offset 0 and with a first field.
  for (std::string& file : AnimationFrameFiles) {
    if (!file.empty() && IsOwnFrameFile(file)) DeleteFile(file);
    file.clear();
  }
  AnimationFramesStored = 0;
  StoredFieldCount = 0;
}

// The previous animation is deleted before anything new is made, so after a failure neither the
// old frames nor the new files remain.
bool CreateFrameFiles(bool alpha, bool depth, int width, int height, int framesPerSecond) {
  DeleteFrameFiles();
  const std::string folder = FrameFileFolder();
  const bool wanted[3] = {true, alpha, depth};
  for (int channel = 0; channel < 3; ++channel) {
    if (!wanted[channel]) continue;
    std::string path = folder.empty() ? std::string() : CreateTempFile(folder, FrameFileNamePrefix);
    // A missing folder ends up here as an empty path and takes the same way out as a failed
    // creation.
    if (path.empty()) {
      DeleteFrameFiles();
      return false;
    }
    // The name is recorded at once, so that DeleteFrameFiles can remove this file if a later
    // channel cannot be created.
    AnimationFrameFiles[std::size_t(channel)] = path;
  }
  AnimationFrameWidth = std::int16_t(width);
  AnimationFrameHeight = std::int16_t(height);
  // A rate below 1 counts as 1, which keeps the division below away from zero; 25 frames per
  // second give 0.04 seconds.
  AnimationFrameRate = std::max(1, framesPerSecond);
  AnimationFrameSeconds = 1.0 / AnimationFrameRate;
  return true;
}

// ---- Storing -------------------------------------------------------------------

void DepthToGrey(int width, int height, std::uint8_t* buffer) {
  // The first pass finds the nearest and farthest hit, the second scales between them: depths 100,
  // 200 and 300 become 255, 128 and 0. A DepthBuffer shorter than the image limits both passes,
  // and the rest of the buffer stays untouched. The buffer itself must hold width x height bytes.
  const std::size_t n = std::size_t(std::max<std::int64_t>(0, PixelCount(width, height)));
  const std::size_t count = std::min(n, DepthBuffer.size());
  constexpr std::int32_t noHit = 2147483647;
  std::int32_t lo = noHit, hi = 0;
  bool anyHit = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t v = DepthBuffer[i];
    if (v >= noHit) continue;
    anyHit = true;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Without a hit lo and hi still have their start values, which form no usable range.
  if (!anyHit) return;
  // All hits at one depth are all "nearest".
  const double range = double(hi) - double(lo);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t v = DepthBuffer[i];
    if (v >= noHit) continue;
    buffer[i] = range <= 0 ? 255 : std::uint8_t(std::lround((1.0 - (double(v) - lo) / range) * 255.0));
  }
}

// The source is a full image of which only one field's rows are written; the rows between keep
// what the first field stored. For a 4 x 4 colour image a row is 12 bytes, so with frameCount 2
// the frame starts at 48, and with FieldDominance 1 rows 0 and 2 go to 48 and 72.
bool MergeFieldIntoFrame(int channel, int bytesPerPixel, const std::uint8_t* source, int width,
                         int height, std::int32_t frameCount) {
  const std::int64_t rowBytes = std::int64_t(width) * bytesPerPixel;
  const std::int64_t frameStart = std::int64_t(std::max(0, frameCount - 1)) * height * rowBytes;
  for (int row = FieldDominance == 1 ? 0 : 1; row < height; row += 2) {
    if (!FileSeek(channel, frameStart + row * rowBytes)) return false;
    if (!WriteBytes(channel, source + row * rowBytes, std::size_t(rowBytes))) return false;
  }
  return true;
}

namespace {

// A full drive is kept apart from other failures because StoreAnimationFrame reports the two under
// different error codes.
enum class StoreResult { Ok, NoRoom, WriteError };

// The source of one channel's frame: the image, the alpha buffer (zeros
// when it is missing or of another size) or the grey depth.
std::vector<std::uint8_t> ChannelFrame(int channel, int width, int height) {
  const std::size_t n = std::size_t(PixelCount(width, height));
  std::vector<std::uint8_t> frame(n, 0);
  if (channel == FrameChannelAlpha && AlphaBuffer.size() >= n)
    std::copy(AlphaBuffer.begin(), AlphaBuffer.begin() + std::ptrdiff_t(n), frame.begin());
  // Pixels without a hit keep the 0 of the fill above, since DepthToGrey skips them.
  if (channel == FrameChannelDepth && DepthBuffer.size() >= n) DepthToGrey(width, height, frame.data());
  return frame;
}

// Writes one channel: the whole frame at the end of the stored frames, or
// the second field over the last one.
StoreResult StoreChannel(int channel, bool secondField, int width, int height) {
  const std::string& path = AnimationFrameFiles[std::size_t(channel)];
  int error = 0;
  const Channel file = OpenFile(path, FileMode::Update, &error);
  if (file == 0) return error == FileDiskFull ? StoreResult::NoRoom : StoreResult::WriteError;
  // Declared outside the branch because source may point into it until the write is done.
  std::vector<std::uint8_t> own;
  const std::uint8_t* source = RenderBuffer.data();
  if (channel != FrameChannelRgb) {
    own = ChannelFrame(channel, width, height);
    source = own.data();
  }
  const int bytes = channel == FrameChannelRgb ? 3 : 1;
  bool ok;
  if (secondField) {
    ok = MergeFieldIntoFrame(file, bytes, source, width, height, AnimationFramesStored);
  } else {
    const std::int64_t frameBytes = FrameFileFrameBytes(channel, width, height);
    // The offset comes from the frame count, not from the file's length, so a partly written frame
    // that was never counted is overwritten by the next store. With two stored colour frames of
    // 800 x 600 the third starts at 2880000.
    ok = FileSeek(file, std::int64_t(AnimationFramesStored) * frameBytes) &&
         WriteBytes(file, source, std::size_t(frameBytes));
  }
  // A small write may wait in the buffer: flush first, so that a full
  // drive shows as such.
  ok = FlushFile(file) && ok;
  // The error is read while the channel is still open. FlushFile and CloseFile stand on the left
  // of their &&, so both run even when an earlier step has failed.
  const int lastError = FileLastError(file);
  ok = CloseFile(file) && ok;
  if (ok) return StoreResult::Ok;
  return lastError == FileDiskFull ? StoreResult::NoRoom : StoreResult::WriteError;
}

}  // namespace

// The names, the size, the image and the free space are all checked before the first write, so
// that these failures leave every channel file as it was. A failure ends in an error code and a
// stop request, not in a return value.
void StoreAnimationFrame() {
  const int w = AnimationFrameWidth, h = AnimationFrameHeight;
  const std::string& rgb = AnimationFrameFiles[FrameChannelRgb];
  // Adds up one whole frame of each existing channel, also for a second field: 800 x 600 with
  // alpha asks for 1440000 + 480000 bytes.
  std::int64_t n = FrameFileFrameBytes(FrameChannelRgb, w, h);
  for (int channel : {FrameChannelAlpha, FrameChannelDepth})
    if (!AnimationFrameFiles[std::size_t(channel)].empty()) n += FrameFileFrameBytes(channel, w, h);
  // The image must be the frames' own size: anything else would shift
  // every later frame in the files.
  const bool bufferFits = !RenderBuffer.empty() && RenderBufferWidth == w && RenderBufferHeight == h &&
                          std::int64_t(RenderBuffer.size()) >= FrameFileFrameBytes(FrameChannelRgb, w, h);
  // The -1 for a missing name never reaches the space test, because the check for an empty name
  // comes first.
  const std::int64_t free = rgb.empty() ? -1 : FreeDiskBytes(FolderOf(rgb));
  if (rgb.empty() || w <= 0 || h <= 0) {
    LastErrorCode = 297;
    RequestRenderStop();
    return;
  }
  if (!bufferFits || free < n) {
    LastErrorCode = 11;
    RequestRenderStop();
    return;
  }
  // In a field render the calls alternate: the first appends frame 1, the second merges into it,
  // the third appends frame 2. This relies on StoredFieldCount being 0 at the start, which
  // DeleteFrameFiles sees to.
  const bool secondField = FieldRenderActive != 0 && (StoredFieldCount & 1) != 0 && AnimationFramesStored > 0;
  for (int channel : {FrameChannelRgb, FrameChannelAlpha, FrameChannelDepth}) {
    if (AnimationFrameFiles[std::size_t(channel)].empty()) continue;
    const StoreResult result = StoreChannel(channel, secondField, w, h);
    if (result == StoreResult::Ok) continue;
    LastErrorCode = result == StoreResult::NoRoom ? 11 : 297;
    RequestRenderStop();
    return;
  }
  // Both counters move only after every channel is written, so the files agree on the number of
  // frames. Four stored fields make two frames. The log hook runs last and finds the new counts in
  // place.
  if (!secondField) ++AnimationFramesStored;
  ++StoredFieldCount;
  if (RenderHookTable.writeActivityLog) RenderHookTable.writeActivityLog();
}

// ---- Reading ---------------------------------------------------------------------

bool ReadStoredFrame(int channel, std::int32_t frame, std::vector<std::uint8_t>& out) {
  out.clear();
  if (channel < 0 || channel > 2) return false;
  const std::string& path = AnimationFrameFiles[std::size_t(channel)];
  const int w = AnimationFrameWidth, h = AnimationFrameHeight;
  if (path.empty() || w <= 0 || h <= 0 || frame < 1 || frame > AnimationFramesStored) return false;
  const std::int64_t frameBytes = FrameFileFrameBytes(channel, w, h);
  const Channel file = OpenFile(path, FileMode::Read);
  if (file == 0) return false;
  out.resize(std::size_t(frameBytes));
  // A read shorter than a frame counts as a failure, and the partly filled output is emptied
  // again.
  const bool ok = FileSeek(file, std::int64_t(frame - 1) * frameBytes) &&
                  ReadBytes(file, out.data(), out.size()) == out.size();
  CloseFile(file);
  if (!ok) out.clear();
  return ok;
}

bool ReadStoredChannelFrame(std::uint8_t* buffer, int width, int height, bool alpha, bool depth) {
  if (StoredAnimationShown == 0 || AnimationFrameFiles[FrameChannelRgb].empty() ||
      AnimationFramesStored <= 1 || RenderBuffer.empty() || buffer == nullptr)
    return false;
  // Alpha wins when both are asked for and both files exist; depth is used when alpha is not
  // wanted or has no file.
  const bool alphaFile = alpha && !AnimationFrameFiles[FrameChannelAlpha].empty();
  const bool depthFile = depth && !AnimationFrameFiles[FrameChannelDepth].empty();
  if (!alphaFile && !depthFile) return false;
  // The caller's buffer must hold exactly one stored frame.
  if (width != AnimationFrameWidth || height != AnimationFrameHeight) return false;
  // Read into a separate vector first, so that a failed read leaves the caller's buffer unchanged.
  std::vector<std::uint8_t> frame;
  if (!ReadStoredFrame(alphaFile ? FrameChannelAlpha : FrameChannelDepth, PlayerShownFrame, frame)) return false;
  std::copy(frame.begin(), frame.end(), buffer);
  return true;
}

// ---- The player's file ----------------------------------------------------------

void StopFramePlayback() {
  FramePlaybackRunning = 0;
  PlayerLoadedFrame = PlayerShownFrame;
  ClosePlayerFile();
}

// Does nothing when the file is already open. Otherwise it goes back to PlayerFilePosition, which
// ClosePlayerFile leaves alone, so playback can resume where it stopped. If that seek fails the
// position falls back to 0 and the call still succeeds.
bool OpenPlayerFile() {
  if (PlayerFileChannel != 0) return true;
  const std::string& file = AnimationFrameFiles[FrameChannelRgb];
  if (file.empty() || !FileExists(file)) return false;
  PlayerFileChannel = OpenFile(file, FileMode::Read);
  if (PlayerFileChannel == 0) return false;
  // The next read decides whether it must seek.
  if (PlayerFilePosition != 0 && !FileSeek(PlayerFileChannel, PlayerFilePosition)) PlayerFilePosition = 0;
  return true;
}

// May be called when nothing is open; the channel is set to 0 so that a second call does not close
// it again.
void ClosePlayerFile() {
  if (PlayerFileChannel != 0) CloseFile(PlayerFileChannel);
  PlayerFileChannel = 0;
}

}  // namespace hv
