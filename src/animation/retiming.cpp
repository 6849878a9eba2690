// Retiming of the whole animation (retiming.h).
//
// Every removed or inserted frame moves the suffix of a track's keys from
// the first key at or after that frame. Applying each of up to 9998 frames
// to every key would cost frames x keys per track; instead the shift owed
// by the suffix is kept as one pending number and only settled into a key
// when the scan passes it, so a track costs frames + keys (plus the rare
// deletions of the shortening).
#include "animation/retiming.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/evaluation.h"
#include "animation/key_editor.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "materials/material_table.h"

namespace hv {

namespace {

// A track's key frames 1..n with a shift owed by the keys from `owedFrom` on.
struct PendingFrames {
  std::vector<int> frames;  // [0] is key 0 (frame 0), then keys 1..n
  int owedFrom = 1;
  int owed = 0;

  int Count() const { return static_cast<int>(frames.size()) - 1; }
  int Actual(int key) const { return key >= owedFrom ? frames[std::size_t(key)] + owed : frames[std::size_t(key)]; }
  // Every key from `first` on moves by delta.
  void ShiftFrom(int first, int delta) {
    if (first < owedFrom) Settle(first);
    while (owedFrom < first && owedFrom <= Count()) frames[std::size_t(owedFrom++)] += owed;
    owedFrom = first;
    owed += delta;
  }
  // Settles every owed shift (the suffix starts at `from` afterwards).
  void Settle(int from = 1) {
    for (int k = owedFrom; k <= Count(); ++k) frames[std::size_t(k)] += owed;
    owed = 0;
    owedFrom = from;
  }
};

PendingFrames LoadFrames(int index, int track) {
  PendingFrames p;
  const int n = KeyCount[track][index];
  p.frames.resize(std::size_t(n) + 1);
  for (int k = 1; k <= n; ++k) p.frames[std::size_t(k)] = ReadKeyHeader(track, index, k).Frame;
  return p;
}

void StoreFrames(int index, int track, PendingFrames& p) {
  p.Settle();
  for (int k = 1; k <= p.Count(); ++k) KeyFrame(track, index, k) = p.frames[std::size_t(k)];
}

// The first key from `from` on whose frame is at least `frame`.
int FirstKeyFrom(const PendingFrames& p, int from, int frame) {
  int l = std::max(1, from);
  while (l <= p.Count() && p.Actual(l) < frame) ++l;
  return l;
}

// Removes `removals` frames from the track (the k-th at frame m_k of the
// already shortened track). Returns whether a key was deleted.
bool ShortenTrack(int object, int track, int removals, double r) {
  const int index = object - 1;
  PendingFrames p = LoadFrames(index, track);
  std::vector<int> turnsToRedo;
  bool deleted = false;
  int scan = 1;
  for (int k = 1; k <= removals && p.Count() > 0; ++k) {
    const int m = static_cast<int>(std::floor(k * r)) - (k - 1);
    if (p.Actual(p.Count()) < m) break;
    const int l = FirstKeyFrom(p, scan, m);
    scan = l;
    const int before = l > 1 ? p.Actual(l - 1) : 0;
    if (p.Actual(l) == m && before == m - 1) {
      if (l + 1 <= p.Count() && p.Actual(l + 1) == m + 1) {
        // The key sits inside a run of consecutive keys: it goes, and the
        // keys behind it slide down one index and one frame.
        p.Settle();
        RemoveTrackKey(object, track, l);
        p.frames.erase(p.frames.begin() + l);
        p.ShiftFrom(l, -1);
        deleted = true;
        if (track == 1) {
          for (int& t : turnsToRedo)
            if (t > l) --t;
          if (std::find(turnsToRedo.begin(), turnsToRedo.end(), l) == turnsToRedo.end()) turnsToRedo.push_back(l);
        }
      } else {
        p.ShiftFrom(l + 1, -1);
      }
    } else {
      p.ShiftFrom(l, -1);
    }
  }
  StoreFrames(index, track, p);
  // A rotation key that lost its predecessor turns from its new one.
  for (int key : turnsToRedo)
    if (key <= KeyCount[1][index]) RecomputeKeyTurn(object, key);
  return deleted;
}

// Inserts `insertions` frames into the track (the k-th at frame h_k).
void LengthenTrack(int object, int track, int insertions, double r) {
  const int index = object - 1;
  PendingFrames p = LoadFrames(index, track);
  int scan = 1;
  for (int k = 1; k <= insertions && p.Count() > 0; ++k) {
    const int h = std::max(2, static_cast<int>(std::floor(k * r)) + k - 1);
    if (p.Actual(p.Count()) < h) break;
    const int l = FirstKeyFrom(p, scan, h);
    scan = l;
    const int before = l > 1 ? p.Actual(l - 1) : 0;
    int first = l;
    if (p.Actual(l) == h && before == h - 1 && (l == p.Count() || p.Actual(l + 1) != h + 1)) first = l + 1;
    p.ShiftFrom(first, +1);
  }
  StoreFrames(index, track, p);
}

int FloorScaled(double x, int oldLength, int newLength) {
  return static_cast<int>(std::floor(x / oldLength * newLength));
}
int NearestScaled(double x, int oldLength, int newLength) {
  return static_cast<int>(std::nearbyint(x / oldLength * newLength));
}

void ScaleEditorFrames(int oldLength, int newLength, int lowest) {
  CurrentFrame = std::max(lowest, FloorScaled(CurrentFrame, oldLength, newLength));
  MarkedFrame = std::max(lowest, FloorScaled(MarkedFrame, oldLength, newLength));
  KeyAreaFirstFrame = static_cast<std::int16_t>(std::max(1, FloorScaled(KeyAreaFirstFrame, oldLength, newLength)));
  if (MarkedFrame < CurrentFrame) std::swap(MarkedFrame, CurrentFrame);
}

// The consistency rules of a particle system after its frames were scaled.
void KeepParticleFramesConsistent(int s) {
  ParticleSystemArrayTable& a = ParticleSystemArrays;
  if (a.EndFrame[s] < a.StartFrame[s]) a.EndFrame[s] = a.StartFrame[s];
  if (a.EmissionIntervalVariance[s] >= a.EmissionInterval[s])
    a.EmissionIntervalVariance[s] = a.EmissionInterval[s] < 2 ? 0 : a.EmissionInterval[s] - 1;
  if (a.EmissionSpread[s] > a.EmissionInterval[s]) a.EmissionSpread[s] = static_cast<std::int16_t>(std::min(a.EmissionInterval[s], 32767));
  if (a.EmissionSpread[s] == 0 && a.EmissionInterval[s] > 0) a.EmissionSpread[s] = 1;
  if (a.EmissionSpreadVariance[s] >= a.EmissionSpread[s])
    a.EmissionSpreadVariance[s] = static_cast<std::int16_t>(a.EmissionSpread[s] > 1 ? a.EmissionSpread[s] - 1 : 0);
  if (a.LifetimeVariance[s] >= a.Lifetime[s]) a.LifetimeVariance[s] = a.Lifetime[s] < 2 ? 0 : a.Lifetime[s] - 1;
}

std::int16_t Short(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

void ScaleParticleSystems(int o, int n, bool shortening) {
  ParticleSystemArrayTable& a = ParticleSystemArrays;
  const int count = std::clamp<int>(ParticleSystemCount, 0, ParticleSystemCapacity);
  for (int s = 1; s <= count; ++s) {
    if (shortening) {
      a.StartFrame[s] = std::max(1, FloorScaled(a.StartFrame[s], o, n));
      a.EndFrame[s] = std::max(1, FloorScaled(a.EndFrame[s], o, n));
      if (a.EmissionInterval[s] != 0) a.EmissionInterval[s] = std::max(1, NearestScaled(a.EmissionInterval[s], o, n));
      if (a.Lifetime[s] != 0) a.Lifetime[s] = std::max(1, NearestScaled(a.Lifetime[s], o, n));
      a.EmissionSpread[s] = Short(std::max(1, NearestScaled(a.EmissionSpread[s], o, n)));
    } else {
      if (a.StartFrame[s] != 1) a.StartFrame[s] = std::min(9999, FloorScaled(a.StartFrame[s], o, n));
      a.EndFrame[s] = std::min(9999, FloorScaled(a.EndFrame[s], o, n));
      a.EmissionInterval[s] = NearestScaled(a.EmissionInterval[s], o, n);
      a.Lifetime[s] = NearestScaled(a.Lifetime[s], o, n);
      a.EmissionSpread[s] = Short(NearestScaled(a.EmissionSpread[s], o, n));
    }
    a.EmissionIntervalVariance[s] = NearestScaled(a.EmissionIntervalVariance[s], o, n);
    a.EmissionSpreadVariance[s] = Short(NearestScaled(a.EmissionSpreadVariance[s], o, n));
    a.LifetimeVariance[s] = NearestScaled(a.LifetimeVariance[s], o, n);
    KeepParticleFramesConsistent(s);
  }
}

void ScaleImageSequences(int o, int n, bool shortening) {
  const int count = std::min<int>(MaterialCount, static_cast<int>(std::min(MaterialRecords.size(), MaterialBitmapMapping.size())) - 1);
  for (int m = 1; m <= count; ++m) {
    if (MaterialRecords[std::size_t(m)].Kind == 0) continue;
    std::int32_t& start = MaterialBitmapMapping[std::size_t(m)].SequenceStart;
    if (shortening) start = std::max(1, FloorScaled(start, o, n));
    else if (start != 1) start = FloorScaled(start, o, n);
  }
}

void FinishRetiming(int newLength) {
  LastFrame = static_cast<std::int16_t>(newLength);
  ClampKeyAreaFirstFrame();
  UpdateAnimEditorFrameFields(true);
  AnimEditorRefresh |= RefreshButtons | RefreshKeyArea;
  AnimEditorUndoPending = 1;
  DialogChangedScene = 1;
}

}  // namespace

void ShortenAnimation() {
  const int o = LastFrame;
  const int n = std::clamp<int>(NewAnimationLength, 1, 9999);
  if (n >= o) return;
  const double r = static_cast<double>(o) / (o - n + 1);
  bool deleted = false;
  for (int object = 1; object <= ObjectCount && object - 1 <= KeyObjectIndexMax; ++object)
    for (int t = 0; t < TrackCount; ++t)
      if (KeyCount[t][object - 1] > 0) deleted |= ShortenTrack(object, t, o - n, r);
  ScaleEditorFrames(o, n, 1);
  ScaleParticleSystems(o, n, true);
  ScaleImageSequences(o, n, true);
  FinishRetiming(n);
  if (deleted) FitKeyCapacity();
}

void LengthenAnimation() {
  const int o = LastFrame;
  const int n = std::clamp<int>(NewAnimationLength, 1, 9999);
  if (n <= o) return;
  const double r = static_cast<double>(o) / (n - o + 1);
  for (int object = 1; object <= ObjectCount && object - 1 <= KeyObjectIndexMax; ++object)
    for (int t = 0; t < TrackCount; ++t)
      if (KeyCount[t][object - 1] > 0) LengthenTrack(object, t, n - o, r);
  ScaleEditorFrames(o, n, 0);
  ScaleParticleSystems(o, n, false);
  ScaleImageSequences(o, n, false);
  FinishRetiming(n);
}

void RetimeAnimation() {
  if (NewAnimationLength < LastFrame) ShortenAnimation();
  else if (NewAnimationLength > LastFrame) LengthenAnimation();
}

int AnimationLengthFromTime(int minutes, int seconds, double tenths, int framesPerSecond) {
  const int fps = std::clamp(framesPerSecond, 1, 50);
  const double total = tenths + std::clamp(minutes, 0, 99) * 60.0 + std::clamp(seconds, 0, 59);
  return std::clamp(static_cast<int>(std::nearbyint(total * fps)), 1, 9999);
}

void AnimationTimeOfLength(int frames, int framesPerSecond, int& minutes, int& seconds, double& tenths) {
  const int fps = std::clamp(framesPerSecond, 1, 50);
  const double exact = static_cast<double>(frames) / fps;
  tenths = std::nearbyint((exact - std::floor(exact)) * 10) / 10;
  const int whole = frames / fps;
  minutes = whole / 60;
  seconds = whole % 60;
}

}  // namespace hv
