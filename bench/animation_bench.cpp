// The animation at one frame, as playback and scrubbing run it:
// - evaluation of 1000 objects in a 3-level tree (10 x 10 x 10) with 100
//   position and rotation keys each, plus a 50,000-point skin bound to 20
//   bones; the goal is under 16 ms (60 frames a second);
// - the lattice deformers of the display pipeline on 100,000 points with
//   1, 2 and 3 nested deformers.
// - retiming 9999 frames to 100 (500 objects, 100 position and 100 on/off
//   keys each), against the plain remap that applies every removed frame
//   to every key behind it;
// - inverse kinematics events on a 6-joint chain, against a plain cyclic
//   coordinate descent step per joint on the same chain (events per second).
// The peer in the same run does the plainest form of the same work: per
// object a binary key search, linear position and an axis-angle turn,
// composed down the tree as 4x4 matrices applied to the points, and linear
// blend skinning of the same points; for the lattice, the 64 Bernstein
// terms per point with no frame or box work. "ratio" is ours over the peer.
// The evaluation and the kinematics rows also give the processor time of
// the working thread ("cpu"), which a loaded machine does not stretch, and
// their ratio from it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "animation/bones.h"
#include "animation/deform.h"
#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "animation/key_editor.h"
#include "animation/keys.h"
#include "animation/kinematics.h"
#include "animation/retiming.h"
#include "animation/animation_modes.h"
#include "app/install.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/selection.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "platform/system.h"
#include "scenetree/hierarchy.h"
#include "processor_time.h"

namespace hv {
namespace {

using Clock = std::chrono::steady_clock;

void ClearAll() {
  InstallAllHooks();
  ResetOwnersForProgram();
  ObjectCount = 0;
  SetAvailableMemoryOverride(std::int64_t{1} << 33);
  EnsureGeometryCapacity(-1, 0);
}

// A mesh of `points` points in a row of cubes around (x, y, z), no facets.
int AddPoints(int points, double x, double y, double z, double size, int depth) {
  EnsureGeometryCapacity(points, 0);
  const int n = ObjectCount + 1;
  ResetObjectSlot(n);
  ObjectCount = n;
  ObjectKind[n] = KindMesh;
  ObjectPointCount[n] = points;
  ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
  ObjectLastPoint[n] = ObjectFirstPoint[n] + points - 1;
  ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
  ObjectLastFacet[n] = ObjectFirstFacet[n] - 1;
  for (int i = 0; i < points; ++i) {
    const int p = ObjectFirstPoint[n] + i;
    const double u = (i % 37) / 36.0 - 0.5, v = ((i / 37) % 41) / 40.0 - 0.5, w = (i % 7) / 6.0 - 0.5;
    PointX[p] = PointFrame0X[p] = PointDisplayX[p] = x + size * u;
    PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = y + size * v;
    PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = z + size * w;
  }
  AxisFrame f{};
  for (auto& r : f) r = {x, y, z};
  for (int a = 0; a < 3; ++a) f[2 * a][a] -= 5, f[2 * a + 1][a] += 5;
  ObjectAxisFrame[n] = ObjectAxisFrame0[n] = ObjectAxisFrameDisplay[n] = f;
  ObjectCentre[n] = ObjectCentre0[n] = {x, y, z};
  AppendHierarchyRow();
  ObjectTreeDepth[0][n] = static_cast<std::int16_t>(depth);
  if (depth > 0) {
    ObjectTreeDepth[1][n] = ObjectTreeDepth[0][n - 1] < depth ? ObjectTreeDepth[1][n - 1]
                                                                : static_cast<std::int16_t>(ObjectTreeDepth[1][n - 1] + 1);
  }
  return n;
}

// 100 keys: the object moves and turns a little about +y at every 3rd frame.
void KeyObject(int o, int keys) {
  ResetObjectTracks(o);
  for (int k = 1; k <= keys; ++k) {
    CurrentFrame = 3 * k;
    const double a = 0.02 * k;
    AxisFrame f = ObjectAxisFrame0[o];
    const Coords3 c = f[6];
    for (Coords3& r : f) {
      const double dx = r[0] - c[0], dz = r[2] - c[2];
      r = {c[0] + std::cos(a) * dx + std::sin(a) * dz + 0.5 * k, r[1] + 0.1 * k, c[2] - std::sin(a) * dx + std::cos(a) * dz};
    }
    ObjectAxisFrame[o] = f;
    SetKeysAtCurrentFrame(o, 3, true);
  }
  ObjectAxisFrame[o] = ObjectAxisFrame0[o];
}

struct AnimatedScene {
  int skin = 0;
  std::vector<int> bones;
};

AnimatedScene BuildAnimatedScene() {
  ClearAll();
  EnsureKeyCapacity(1100, 101, 29, false);
  AnimatedScene s;
  int made = 0;
  for (int a = 0; a < 10; ++a) {
    AddPoints(8, 100.0 * a, 0, 0, 10, 0);
    ++made;
    for (int b = 0; b < 10; ++b) {
      AddPoints(8, 100.0 * a + 10 * b, 20, 0, 5, 1);
      for (int c = 0; c < (b == 9 ? 8 : 9); ++c) AddPoints(8, 100.0 * a + 10 * b, 30 + 5.0 * c, 0, 2, 2);
    }
  }
  s.skin = AddPoints(50000, 0, -200, 0, 200, 0);
  for (int b = 0; b < 20; ++b) {
    const int bone = AddPoints(8, -100 + 10.0 * b, -200, 0, 4, 1);
    ObjectRecords[bone].BoneKind = 2;
    ObjectRecords[bone].BoneSkin = s.skin;
    s.bones.push_back(bone);
  }
  for (int o = 1; o <= ObjectCount; ++o) KeyObject(o, o == s.skin ? 1 : 100);
  UpdateBoneSkinFlags();
  // Every skin point on its two nearest bones.
  std::vector<std::vector<std::pair<int, std::int16_t>>> lists(20);
  for (int p = ObjectFirstPoint[s.skin]; p <= ObjectLastPoint[s.skin]; ++p) {
    const int b = std::clamp(int((PointX[p] + 100) / 10), 0, 19);
    lists[std::size_t(b)].push_back({p, 24000});
    lists[std::size_t(std::min(b + 1, 19))].push_back({p, 16000});
  }
  for (int b = 0; b < 20; ++b) SetBonePoints(s.bones[std::size_t(b)], lists[std::size_t(b)]);
  CurrentFrame = 0;
  return s;
}

// The peer: plain keyframe evaluation composed down the tree.
struct Mat4 {
  double m[4][4];
};
Mat4 Multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}
Mat4 LocalMatrix(int o, int frame) {
  const int index = o - 1;
  const int n = KeyCount[0][index];
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (ReadKeyHeader(0, index, mid).Frame < frame) lo = mid + 1;
    else hi = mid;
  }
  const int b = lo, a = b > 0 ? b - 1 : 0;
  const double fa = ReadKeyHeader(0, index, a).Frame, fb = ReadKeyHeader(0, index, b).Frame;
  const double t = fb > fa ? (frame - fa) / (fb - fa) : 1;
  const Coords3& pa = ReadPositionKey(index, a).Position;
  const Coords3& pb = ReadPositionKey(index, b).Position;
  const double angle = ReadRotationKey(index, b).RotationAngle * t;
  const double c = std::cos(angle), s = std::sin(angle);
  Mat4 m{{{c, 0, s, pa[0] + t * (pb[0] - pa[0])}, {0, 1, 0, pa[1] + t * (pb[1] - pa[1])}, {-s, 0, c, pa[2] + t * (pb[2] - pa[2])}, {0, 0, 0, 1}}};
  return m;
}
void PeerEvaluate(const AnimatedScene& scene, int frame, std::vector<Mat4>& world) {
  world.resize(std::size_t(ObjectCount + 1));
  std::vector<int> stack;
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    const int depth = ObjectTreeDepth[0][p];
    stack.resize(std::size_t(depth));
    const Mat4 local = LocalMatrix(o, frame);
    world[std::size_t(o)] = stack.empty() ? local : Multiply(world[std::size_t(stack.back())], local);
    stack.push_back(o);
    if (o == scene.skin) continue;
    const Mat4& m = world[std::size_t(o)];
    for (int q = ObjectFirstPoint[o]; q <= ObjectLastPoint[o]; ++q) {
      const double x = PointFrame0X[q], y = PointFrame0Y[q], z = PointFrame0Z[q];
      PointDisplayX[q] = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3];
      PointDisplayY[q] = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3];
      PointDisplayZ[q] = m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3];
    }
  }
  // Linear blend skinning: every skin point by its two bones' matrices.
  for (int p = ObjectFirstPoint[scene.skin]; p <= ObjectLastPoint[scene.skin]; ++p) {
    const int b = std::clamp(int((PointFrame0X[p] + 100) / 10), 0, 19);
    const Mat4& m1 = world[std::size_t(scene.bones[std::size_t(b)])];
    const Mat4& m2 = world[std::size_t(scene.bones[std::size_t(std::min(b + 1, 19))])];
    const double x = PointFrame0X[p], y = PointFrame0Y[p], z = PointFrame0Z[p];
    double out[3];
    for (int r = 0; r < 3; ++r)
      out[r] = 0.6 * (m1.m[r][0] * x + m1.m[r][1] * y + m1.m[r][2] * z + m1.m[r][3]) +
               0.4 * (m2.m[r][0] * x + m2.m[r][1] * y + m2.m[r][2] * z + m2.m[r][3]);
    PointDisplayX[p] = out[0], PointDisplayY[p] = out[1], PointDisplayZ[p] = out[2];
  }
}

void BM_EvaluateFrame(benchmark::State& state) {
  const AnimatedScene scene = BuildAnimatedScene();
  double ours = 0, peer = 0, oursCpu = 0, peerCpu = 0;
  int frame = 1;
  std::vector<Mat4> world;
  for (auto _ : state) {
    frame = frame % 290 + 1;
    auto start = Clock::now();
    double cpu = bench::ThreadSeconds();
    CurrentFrame = frame;
    EvaluateAnimationAtCurrentFrame();
    oursCpu += bench::ThreadSeconds() - cpu;
    ours += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    cpu = bench::ThreadSeconds();
    PeerEvaluate(scene, frame, world);
    peerCpu += bench::ThreadSeconds() - cpu;
    peer += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  const double n = double(state.iterations());
  state.counters["ours_ms"] = ours / n;
  state.counters["peer_ms"] = peer / n;
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  state.counters["ours_cpu_ms"] = oursCpu * 1000 / n;
  state.counters["peer_cpu_ms"] = peerCpu * 1000 / n;
  state.counters["cpu_ratio"] = peerCpu > 0 ? oursCpu / peerCpu : 0;
  CurrentFrame = 0;
}
BENCHMARK(BM_EvaluateFrame)->Unit(benchmark::kMillisecond);

// 100,000 points under 1..3 nested deformers.
void BuildLatticeScene(int nested) {
  ClearAll();
  for (int d = 0; d < nested; ++d) {
    const int o = AddPoints(d + 1 == nested ? 100000 - 8 * (nested - 1) : 8, 0, 0, 0, 100, d);
    ObjectDeform[o].TwistAngle = 30;
    ObjectDeform[o].BendScale = 0.5f;
    ObjectDeform[o].CurveScale = 1.5f;
    ObjectDeform[o].CurveMode = 8;
  }
}

void PeerLattice(int first, int last) {
  for (int p = first; p <= last; ++p) {
    const double u = std::clamp((PointX[p] + 50) / 100, 0.0, 1.0), v = std::clamp((PointY[p] + 50) / 100, 0.0, 1.0),
                 w = std::clamp((PointZ[p] + 50) / 100, 0.0, 1.0);
    const Coords3 q = EvaluateLattice(u, v, w);
    PointDisplayX[p] = q[0], PointDisplayY[p] = q[1], PointDisplayZ[p] = q[2];
  }
}

void BM_LatticeDeform(benchmark::State& state) {
  const int nested = int(state.range(0));
  BuildLatticeScene(nested);
  DeformerDisplayOn = 255;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    for (int o = 1; o <= ObjectCount; ++o) ObjectChanged[o] = 1;
    auto start = Clock::now();
    UpdateDerivedGeometry(1);
    ours += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    for (int d = 0; d < nested; ++d) PeerLattice(ObjectFirstPoint[d + 1], ObjectLastPoint[ObjectCount]);
    peer += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  const double n = double(state.iterations());
  state.counters["ours_ms"] = ours / n;
  state.counters["peer_ms"] = peer / n;
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_LatticeDeform)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// ---- Retiming ---------------------------------------------------------------------

// The keys every retiming run starts from.
void BuildRetimeScene(std::vector<std::vector<int>>& frames) {
  ClearAll();
  EnsureKeyCapacity(600, 101, 29, false);
  frames.assign(501, {});
  for (int o = 1; o <= 500; ++o) {
    AddPoints(1, 0, 0, 0, 1, 0);
    for (int t : {0, 4}) {
      KeyCount[t][o - 1] = 100;
      for (int k = 1; k <= 100; ++k) KeyFrame(t, o - 1, k) = 50 * k + (o % 40);
    }
  }
  for (int o = 1; o <= 500; ++o) {
    frames[std::size_t(o)].assign(1, 0);
    for (int k = 1; k <= 100; ++k) frames[std::size_t(o)].push_back(KeyFrame(0, o - 1, k));
  }
}

void ResetRetimeKeys(const std::vector<std::vector<int>>& frames) {
  for (int o = 1; o <= 500; ++o)
    for (int t : {0, 4}) {
      KeyCount[t][o - 1] = 100;
      for (int k = 1; k <= 100; ++k) KeyFrame(t, o - 1, k) = frames[std::size_t(o)][std::size_t(k)];
    }
  LastFrame = 9999;
}

// The literal remap: each removed frame moves every key from the first one
// at or after it (runs of consecutive keys lose their middle key).
void PeerShorten(std::vector<std::vector<int>> frames, int oldLength, int newLength) {
  const double r = double(oldLength) / (oldLength - newLength + 1);
  for (int pass = 0; pass < 2; ++pass)
    for (std::vector<int>& f : frames) {
      if (f.size() < 2) continue;
      for (int k = 1; k <= oldLength - newLength; ++k) {
        const int m = int(std::floor(k * r)) - (k - 1);
        if (f.back() < m) break;
        std::size_t l = 1;
        while (l < f.size() && f[l] < m) ++l;
        if (f[l] == m && f[l - 1] == m - 1) {
          if (l + 1 < f.size() && f[l + 1] == m + 1) {
            f.erase(f.begin() + std::ptrdiff_t(l));
            for (std::size_t j = l; j < f.size(); ++j) --f[j];
          } else {
            for (std::size_t j = l + 1; j < f.size(); ++j) --f[j];
          }
        } else {
          for (std::size_t j = l; j < f.size(); ++j) --f[j];
        }
      }
    }
  benchmark::DoNotOptimize(frames);
}

void BM_RetimeShorten(benchmark::State& state) {
  std::vector<std::vector<int>> frames;
  BuildRetimeScene(frames);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    ResetRetimeKeys(frames);
    NewAnimationLength = 100;
    auto start = Clock::now();
    ShortenAnimation();
    ours += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    PeerShorten(frames, 9999, 100);
    peer += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  const double n = double(state.iterations());
  state.counters["ours_ms"] = ours / n;
  state.counters["peer_ms"] = peer / n;
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_RetimeShorten)->Unit(benchmark::kMillisecond);

// ---- Inverse kinematics -----------------------------------------------------------

// Six joints in a chain along +x, each the child of the one before, all
// selected; the effector is the tip of the last.
void BuildChain() {
  ClearAll();
  EnsureKeyCapacity(10, 40, 29, false);
  for (int j = 0; j < 6; ++j) {
    const int o = AddPoints(8, 20.0 * j, 0, 0, 4, j);
    ObjectShownInGroup[o][CurrentObjectGroup] = 1;
    ObjectSelectedInGroup[o][CurrentObjectGroup] = 1;
    for (int a = 0; a < 6; ++a) ObjectJointLimits[o][a] = a % 2 ? 180 : -180;
    ResetObjectTracks(o);
  }
  CurrentFrame = 0;
}

// One CCD pass: each joint from the tip turns about its own origin by the
// angle that carries the effector towards the target (about the axis
// across both), a 6-joint chain of plain vectors.
void PeerCcd(std::array<Coords3, 7>& chain, const Coords3& target) {
  for (int j = 5; j >= 0; --j) {
    const Coords3 pivot = chain[std::size_t(j)];
    Coords3 a{}, b{};
    for (int c = 0; c < 3; ++c) {
      a[c] = chain[6][c] - pivot[c];
      b[c] = target[c] - pivot[c];
    }
    const Coords3 axis{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (len < 1e-12 || la < 1e-12 || lb < 1e-12) continue;
    const double angle = std::atan2(len, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    const Coords3 u{axis[0] / len, axis[1] / len, axis[2] / len};
    const double c = std::cos(angle), s = std::sin(angle);
    for (int q = j + 1; q <= 6; ++q) {
      Coords3 v{};
      for (int k = 0; k < 3; ++k) v[k] = chain[std::size_t(q)][k] - pivot[k];
      const double d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
      const Coords3 x{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      for (int k = 0; k < 3; ++k) chain[std::size_t(q)][k] = pivot[k] + v[k] * c + x[k] * s + u[k] * d * (1 - c);
    }
  }
}

void BM_InverseKinematics(benchmark::State& state) {
  BuildChain();
  std::array<Coords3, 7> chain{};
  for (int j = 0; j <= 6; ++j) chain[std::size_t(j)] = {20.0 * j - 2, 0, 0};
  double ours = 0, peer = 0, oursCpu = 0, peerCpu = 0;
  long events = 0;
  // Events in runs of 16, each run timed whole: a peer event takes about
  // as long as reading the processor clock.
  constexpr int Run = 16;
  std::array<Coords3, Run> targets{};
  for (auto _ : state) {
    for (int e = 0; e < Run; ++e) {
      const double a = 0.01 * double(events + e);
      targets[std::size_t(e)] = {100 + 10 * std::cos(a), 15 * std::sin(a), 5};
    }
    auto start = Clock::now();
    double cpu = bench::ThreadSeconds();
    for (const Coords3& target : targets) {
      KinEffector = {ObjectAxisFrame[6][6][0] + 2, ObjectAxisFrame[6][6][1], ObjectAxisFrame[6][6][2]};
      RunInverseKinematics(6, target);
    }
    oursCpu += bench::ThreadSeconds() - cpu;
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    cpu = bench::ThreadSeconds();
    for (const Coords3& target : targets) PeerCcd(chain, target);
    peerCpu += bench::ThreadSeconds() - cpu;
    peer += std::chrono::duration<double>(Clock::now() - start).count();
    events += Run;
  }
  state.counters["ours_events_per_s"] = ours > 0 ? double(events) / ours : 0;
  state.counters["peer_events_per_s"] = peer > 0 ? double(events) / peer : 0;
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  state.counters["ours_cpu_us"] = oursCpu * 1e6 / double(std::max(1L, events));
  state.counters["cpu_ratio"] = peerCpu > 0 ? oursCpu / peerCpu : 0;
}
BENCHMARK(BM_InverseKinematics);

}  // namespace
}  // namespace hv
