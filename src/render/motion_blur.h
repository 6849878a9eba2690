// Motion blur of an animation render: every stored frame is the weighted
// sum of the last MotionBlurWindow sub-frames, the newest weighted most.
// The raw sub-frames wait in a ring of files, so memory holds only the
// current image.
//
// A ring file holds one sub-frame without a header: for each row from the
// top, RenderWidth red bytes, then as many green and blue bytes, and, when
// the animation keeps an alpha channel, as many alpha bytes. Ring files are
// made exclusively (mode 0600, never through a link) in this user's private
// temporary folder (mode 0700), named "QZO" + eight of [0-9A-Z] + ".tmp".
//
// Main thread only; steps of RenderAnimation.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hv {

// At most 10 blur frames of 5 in-between steps: (10 - 1) x 6 + 1.
constexpr int MotionBlurRingCapacity = 55;
constexpr const char* MotionBlurRingPrefix = "QZO";

// Slot 0 the oldest sub-frame's file ("" for none).
inline std::array<std::string, MotionBlurRingCapacity + 1> MotionBlurRing;
inline std::array<double, MotionBlurRingCapacity + 1> MotionBlurWeightTable{};
// Set by the driver for sub-frames that do not end a stored frame's window.
inline std::uint8_t MotionBlurSkipStore = 0;

// Weights 0..n: 0.4 + 0.6 i / n for i < n and 1.5 for the newest, divided
// by their sum; n = 0 gives the single weight 1. n is held to the ring.
void ComputeMotionBlurWeights(int n);
// After each traced sub-frame: writes the sub-frame into the ring (the
// oldest dropped when the ring is full) and, unless this sub-frame only
// fills the window or it is the first, blends RenderBuffer (and
// AlphaBuffer) with the ring's older sub-frames. An unusable ring file sets
// LastErrorCode 43, a full drive 11; both stop the render.
void BlendMotionBlurFrame();
// Deletes the ring files that exist and forgets their names.
void DeleteMotionBlurRing();

}  // namespace hv
