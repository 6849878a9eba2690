// The motion-blur ring and blend (motion_blur.h).
//
// Contents: weights / ring files / blend
#include "render/motion_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/files.h"
#include "raytrace/render_buffers.h"
#include "render/animation_time.h"
#include "render/frame_files.h"
#include "render/render_control.h"
#include "render/render_display.h"
#include "ui/alerts.h"

namespace hv {

// ---- Weights -------------------------------------------------------------------

void ComputeMotionBlurWeights(int n) {
  // Fills entries 0 to n, oldest first, and divides by their sum so that blending keeps the
  // brightness. For n = 2 the raw values 0.4, 0.7 and 1.5 become about 0.154, 0.269 and 0.577.
  n = std::clamp(n, 0, MotionBlurRingCapacity);
  if (n == 0) {
    MotionBlurWeightTable[0] = 1.0;
    return;
  }
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += MotionBlurWeightTable[std::size_t(i)] = 0.4 + 0.6 * i / n;
  sum += MotionBlurWeightTable[std::size_t(n)] = 1.5;
  for (int i = 0; i <= n; ++i) MotionBlurWeightTable[std::size_t(i)] /= sum;
}

// ---- Ring files ----------------------------------------------------------------

namespace {

bool RingHasAlpha(std::size_t pixels) {
  // Decides the row size of the ring files. They carry no header, so width, height and this answer
  // must stay the same for as long as a ring is in use.
  return !AnimationFrameFiles[FrameChannelAlpha].empty() && AlphaBuffer.size() >= pixels;
}

// Only names CreateTempFile made in the private folder are ever deleted.
void DeleteRingFile(std::string& path) {
  if (IsTempFileIn(path, PrivateTempFolder(), MotionBlurRingPrefix)) DeleteFile(path);
  // The name is forgotten even when the file was not deleted, so the slot always ends up free.
  path.clear();
}

// The image as planar rows; 0 written, otherwise the LastErrorCode.
std::uint32_t WriteRingFile(const std::string& path, int w, int h, bool alpha) {
  const std::int64_t bytes = std::int64_t(w) * h * (alpha ? 4 : 3);
  if (FreeDiskBytes(FolderOf(path)) < bytes) return 11;
  int error = 0;
  const Channel file = OpenFile(path, FileMode::Update, &error);
  if (file == 0) return error == FileDiskFull ? 11 : 43;
  // One plane after another: for w = 2 the row holds both first channel values, then both second,
  // both third and, with alpha, both alpha values. AddRingFile reads the same layout.
  std::vector<std::uint8_t> row(std::size_t(w) * (alpha ? 4 : 3));
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    const std::uint8_t* rgb = &RenderBuffer[std::size_t(y) * w * 3];
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) row[std::size_t(k) * w + x] = rgb[std::size_t(x) * 3 + k];
    if (alpha) std::copy_n(&AlphaBuffer[std::size_t(y) * w], w, &row[std::size_t(3) * w]);
    ok = WriteBytes(file, row.data(), row.size());
  }
  // The flush stands before ok so that it runs even after a failed write; the same goes for the
  // close below. The error is fetched in between, while the channel is still open.
  ok = FlushFile(file) && ok;
  const int last = FileLastError(file);
  ok = CloseFile(file) && ok;
  if (ok) return 0;
  return last == FileDiskFull ? 11 : 43;
}

inline std::uint8_t Weighted(std::uint8_t value, double weight) {
  // Each share is rounded on its own, so a sum may be off by a little; AddRingFile therefore caps
  // it at 255. With three equal pixels of 255, the shares 39, 69 and 147 add up to 255.
  return std::uint8_t(std::min(255.0, std::nearbyint(value * weight)));
}

// Adds ring file `slot` times its weight to the image; the last file shows
// each finished row.
bool AddRingFile(int slot, int w, int h, bool alpha, bool showRows) {
  const Channel file = OpenFile(MotionBlurRing[std::size_t(slot)], FileMode::Read);
  if (file == 0) return false;
  const double weight = MotionBlurWeightTable[std::size_t(slot)];
  std::vector<std::uint8_t> row(std::size_t(w) * (alpha ? 4 : 3));
  bool ok = true;
  for (int y = 0; y < h; ++y) {
    // A short row ends the blend with false. Rows added before it stay in the image.
    if (ReadBytes(file, row.data(), row.size()) != row.size()) {
      ok = false;
      break;
    }
    std::uint8_t* rgb = &RenderBuffer[std::size_t(y) * w * 3];
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        std::uint8_t& out = rgb[std::size_t(x) * 3 + k];
        out = std::uint8_t(std::min(255, out + Weighted(row[std::size_t(k) * w + x], weight)));
      }
    if (alpha)
      for (int x = 0; x < w; ++x) {
        std::uint8_t& out = AlphaBuffer[std::size_t(y) * w + x];
        out = std::uint8_t(std::min(255, out + Weighted(row[std::size_t(3) * w + x], weight)));
      }
    if (showRows) ShowRenderBuffer(y, false, 1);
  }
  CloseFile(file);
  return ok;
}

}  // namespace

void DeleteMotionBlurRing() {
  for (std::string& path : MotionBlurRing) DeleteRingFile(path);
}

// ---- Blend -----------------------------------------------------------------------

void BlendMotionBlurFrame() {
  const int k = MotionBlurSubframeCounter;
  // The number of sub-frames blended together. Slots run from 0, the oldest, to m - 1.
  const int m = std::clamp(MotionBlurWindow, 1, MotionBlurRingCapacity + 1);
  const int w = RenderBufferWidth, h = RenderBufferHeight;
  const std::size_t pixels = std::size_t(std::max(0, w)) * std::size_t(std::max(0, h));
  if (k < 0 || pixels == 0 || RenderBuffer.size() < pixels * 3) return;
  const bool alpha = RingHasAlpha(pixels);
  // 1. The slot of the new sub-frame: the oldest goes when the ring is full.
  int c = k;
  if (k > m - 1) {
    DeleteRingFile(MotionBlurRing[0]);
    // Moves every name down one slot. With a window of 3, sub-frame 5 drops slot 0, shifts 1 and 2
    // down and takes slot 2.
    for (int i = 1; i <= m - 1; ++i) MotionBlurRing[std::size_t(i - 1)] = std::move(MotionBlurRing[std::size_t(i)]);
    // A moved-from string has no guaranteed content, so it is emptied before DeleteRingFile looks
    // at it.
    MotionBlurRing[std::size_t(m - 1)].clear();
    c = m - 1;
  }
  // 2, 3. Its file.
  DeleteRingFile(MotionBlurRing[std::size_t(c)]);
  const std::string folder = PrivateTempFolder();
  const std::string path = folder.empty() ? std::string() : CreateTempFile(folder, MotionBlurRingPrefix);
  // The image must be stored before the blend below changes RenderBuffer; otherwise later
  // sub-frames would mix in an already blurred picture.
  std::uint32_t failure = path.empty() ? 43 : WriteRingFile(path, w, h, alpha);
  // Kept even after a failed write, so that a partly written file is still deleted later.
  MotionBlurRing[std::size_t(c)] = path;
  if (failure != 0) {
    LastErrorCode = failure;
    RequestRenderStop();
  }
  // 4. The blend, newest weighted most.
  if (MotionBlurSkipStore != 0 || k == 0 || RenderStopPending()) return;
  ComputeMotionBlurWeights(c);
  const double newest = MotionBlurWeightTable[std::size_t(c)];
  // The newest sub-frame is already in the buffer, so it is scaled in place and only the older
  // ones are read back.
  for (std::size_t i = 0; i < pixels * 3; ++i) RenderBuffer[i] = Weighted(RenderBuffer[i], newest);
  if (alpha)
    for (std::size_t i = 0; i < pixels; ++i) AlphaBuffer[i] = Weighted(AlphaBuffer[i], newest);
  // Runs down to slot 0, so the finished rows are shown during the last file.
  for (int i = c - 1; i >= 0; --i) {
    CheckRenderAbortAndShowLine(0);
    if (RenderStopPending()) break;
    if (!AddRingFile(i, w, h, alpha, i == 0)) {
      LastErrorCode = 43;
      RequestRenderStop();
      break;
    }
  }
}

}  // namespace hv
