// Retiming the whole animation to a new length: frames are removed or
// inserted at evenly spread positions of every track, which moves each key
// roughly in proportion to the new length, and the key editor's frames,
// the particle systems' frames and the image-sequence starts of bitmap
// materials are scaled along. Also the length dialog's field arithmetic.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace hv {

// The length the length dialog edits (1..9999), LastFrame when it opens.
inline std::int32_t NewAnimationLength = 1;

// Retimes from LastFrame to NewAnimationLength (shorter or longer); an
// unchanged length changes nothing.
void ShortenAnimation();
void LengthenAnimation();
void RetimeAnimation();

// The length of minutes, seconds and tenths at the frame rate (1..9999).
int AnimationLengthFromTime(int minutes, int seconds, double tenths, int framesPerSecond);
// The other way round: minutes, seconds and tenths (one decimal) of a length.
void AnimationTimeOfLength(int frames, int framesPerSecond, int& minutes, int& seconds, double& tenths);

}  // namespace hv
