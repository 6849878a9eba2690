// Joint-step search, limits and the turning of joint subtrees.
#include "animation/kinematics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HV_KIN_WIDE 1
#define HV_KIN_WIDE_TARGET __attribute__((target("avx2")))
#endif

#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "animation/keys.h"
#include "core/frames.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "ui/reports.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

// ---- Four-wide passes ----------------------------------------------------------
// Where the processor has AVX2 (checked once at start) and KinWidePasses
// is on, the search's passes over its lists take four entries at a time,
// all 16 of a list in four steps, and an object's turn four points at a
// time and a row's three coordinates together. Each entry is made by the
// same additions and products in the same order as the paired passes'
// (no fused multiply-add), so the sums are theirs to the bit; only which
// of two equal least values is kept may differ, which no test can tell.

bool WidePasses() {
#if defined(HV_KIN_WIDE)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return KinWidePasses && avx2;
#else
  return false;
#endif
}

#if defined(HV_KIN_WIDE)
// The lanes of a four-bit mask as a lane mask.
HV_KIN_WIDE_TARGET inline __m256d LanesOf(unsigned bits) {
  const __m256i lane = _mm256_set_epi64x(8, 4, 2, 1);
  const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(static_cast<long long>(bits)), lane);
  return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, lane));
}

HV_KIN_WIDE_TARGET inline double LeastOf(__m256d v) {
  const __m128d pair = _mm_min_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
  const double low = _mm_cvtsd_f64(pair), high = _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair));
  return high < low ? high : low;
}
#endif

double Distance(const Coords3& a, const Coords3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

Coords3 TurnAbout(const Coords3& p, const MatrixTable& m, const Coords3& pivot) {
  const Coords3 v = RowTimes({p[0] - pivot[0], p[1] - pivot[1], p[2] - pivot[2]}, m);
  return {v[0] + pivot[0], v[1] + pivot[1], v[2] + pivot[2]};
}

MatrixTable Inverted(const MatrixTable& m) {
  // A rotation: its inverse is its transpose.
  MatrixTable t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t[i][j] = m[j][i];
  return t;
}

// At frame 0 an object that several joints of one event turn has its box
// rebuilt from its points and its base state stored once, after its last
// turn: the turns in between read neither, and both follow from what the
// last turn leaves. Scratch of one apply pass, empty between passes.
struct PendingRebuilds {
  std::vector<int> objects;
  std::vector<std::uint8_t> marked;
};
PendingRebuilds& Pending() {
  static PendingRebuilds pending;
  return pending;
}

void MarkForRebuild(int o) {
  PendingRebuilds& p = Pending();
  if (p.marked.size() <= std::size_t(o)) p.marked.resize(std::size_t(o) + 1, 0);
  if (p.marked[std::size_t(o)]) return;
  p.marked[std::size_t(o)] = 1;
  p.objects.push_back(o);
}

// TurnObject leaves out what this makes again (RebuildObjectBoxFromPoints
// rebuilds from the points whenever ObjectPointBounds finds any).
void RebuildMarkedObjects() {
  PendingRebuilds& p = Pending();
  for (int o : p.objects) {
    RebuildObjectBoxFromPoints(o);
    StoreObjectBaseState(o);
    p.marked[std::size_t(o)] = 0;
  }
  p.objects.clear();
}

#if defined(HV_KIN_WIDE)
// TurnObject's points from `p` to `last` about the pivot, four at a time
// in its arithmetic; returns the first point left (fewer than four).
HV_KIN_WIDE_TARGET int TurnPointsWide(const MatrixTable& m, const Coords3& pivot, double* xs, double* ys,
                                      double* zs, int p, int last) {
  const __m256d a11 = _mm256_set1_pd(m[1][1]), a12 = _mm256_set1_pd(m[1][2]), a13 = _mm256_set1_pd(m[1][3]);
  const __m256d a21 = _mm256_set1_pd(m[2][1]), a22 = _mm256_set1_pd(m[2][2]), a23 = _mm256_set1_pd(m[2][3]);
  const __m256d a31 = _mm256_set1_pd(m[3][1]), a32 = _mm256_set1_pd(m[3][2]), a33 = _mm256_set1_pd(m[3][3]);
  const __m256d px = _mm256_set1_pd(pivot[0]), py = _mm256_set1_pd(pivot[1]), pz = _mm256_set1_pd(pivot[2]);
  for (; p + 3 <= last; p += 4) {
    const __m256d x = _mm256_sub_pd(_mm256_loadu_pd(xs + p), px),
                  y = _mm256_sub_pd(_mm256_loadu_pd(ys + p), py);
    const __m256d z = _mm256_sub_pd(_mm256_loadu_pd(zs + p), pz);
    const __m256d rx =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, a11), _mm256_mul_pd(y, a21)), _mm256_mul_pd(z, a31));
    const __m256d ry =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, a12), _mm256_mul_pd(y, a22)), _mm256_mul_pd(z, a32));
    const __m256d rz =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, a13), _mm256_mul_pd(y, a23)), _mm256_mul_pd(z, a33));
    _mm256_storeu_pd(xs + p, _mm256_add_pd(rx, px));
    _mm256_storeu_pd(ys + p, _mm256_add_pd(ry, py));
    _mm256_storeu_pd(zs + p, _mm256_add_pd(rz, pz));
  }
  return p;
}

// TurnAbout for `count` rows, a row's three coordinates in one register
// (the fourth lane neither read nor written), in its arithmetic.
HV_KIN_WIDE_TARGET void TurnRowsWide(const MatrixTable& m, const Coords3& pivot, Coords3* rows, int count) {
  const __m256d row1 = _mm256_set_pd(0, m[1][3], m[1][2], m[1][1]);
  const __m256d row2 = _mm256_set_pd(0, m[2][3], m[2][2], m[2][1]);
  const __m256d row3 = _mm256_set_pd(0, m[3][3], m[3][2], m[3][1]);
  const __m256d centre = _mm256_set_pd(0, pivot[2], pivot[1], pivot[0]);
  const __m256i three = _mm256_set_epi64x(0, -1, -1, -1);  // a row's lanes
  for (int k = 0; k < count; ++k) {
    double* q = rows[k].data();
    const __m256d d = _mm256_sub_pd(_mm256_maskload_pd(q, three), centre);
    const __m256d x = _mm256_permute4x64_pd(d, 0x00), y = _mm256_permute4x64_pd(d, 0x55);
    const __m256d z = _mm256_permute4x64_pd(d, 0xaa);
    const __m256d r =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, row1), _mm256_mul_pd(y, row2)), _mm256_mul_pd(z, row3));
    _mm256_maskstore_pd(q, three, _mm256_add_pd(r, centre));
  }
}
#endif

// Turns one object about the pivot: everything at frame 0 (and, once the
// pass is done, its box and base state), only the joint's axes at an
// animation frame.
void TurnObject(int o, const MatrixTable& m, const Coords3& pivot, bool joint) {
  ObjectChanged[o] = 1;
  if (CurrentFrame > 0) {
    if (!joint) return;
    for (int k = 0; k < 6; ++k) ObjectAxisFrame[o][k] = TurnAbout(ObjectAxisFrame[o][k], m, pivot);
    return;
  }
  // The table and pivot in locals, and the points through plain pointers:
  // for all the compiler knows a store into a scene array could change the
  // table, or move the arrays, so each turn would read them all again. The
  // arithmetic is TurnAbout's and RowTimes', term for term: where the
  // processor has pairs, two points at once, and a row's X and Y together.
  const double m11 = m[1][1], m12 = m[1][2], m13 = m[1][3], m21 = m[2][1], m22 = m[2][2], m23 = m[2][3];
  const double m31 = m[3][1], m32 = m[3][2], m33 = m[3][3];
  const double cx = pivot[0], cy = pivot[1], cz = pivot[2];
  double *xs = PointX.data(), *ys = PointY.data(), *zs = PointZ.data();
  int p = ObjectFirstPoint[o];
  const int last = ObjectLastPoint[o];
#if defined(HV_KIN_WIDE)
  const bool wide = WidePasses();
  if (wide) {
    p = TurnPointsWide(m, pivot, xs, ys, zs, p, last);
    TurnRowsWide(m, pivot, ObjectAxisFrame[o].data(), 7);
    TurnRowsWide(m, pivot, ObjectOwnAxis[o].data(), 7);
  }
#else
  const bool wide = false;
#endif
#if defined(__SSE2__)
  const __m128d a11 = _mm_set1_pd(m11), a12 = _mm_set1_pd(m12), a13 = _mm_set1_pd(m13);
  const __m128d a21 = _mm_set1_pd(m21), a22 = _mm_set1_pd(m22), a23 = _mm_set1_pd(m23);
  const __m128d a31 = _mm_set1_pd(m31), a32 = _mm_set1_pd(m32), a33 = _mm_set1_pd(m33);
  const __m128d px = _mm_set1_pd(cx), py = _mm_set1_pd(cy), pz = _mm_set1_pd(cz);
  for (; p < last; p += 2) {
    const __m128d x = _mm_sub_pd(_mm_loadu_pd(xs + p), px), y = _mm_sub_pd(_mm_loadu_pd(ys + p), py);
    const __m128d z = _mm_sub_pd(_mm_loadu_pd(zs + p), pz);
    const __m128d rx = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, a11), _mm_mul_pd(y, a21)), _mm_mul_pd(z, a31));
    const __m128d ry = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, a12), _mm_mul_pd(y, a22)), _mm_mul_pd(z, a32));
    const __m128d rz = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, a13), _mm_mul_pd(y, a23)), _mm_mul_pd(z, a33));
    _mm_storeu_pd(xs + p, _mm_add_pd(rx, px));
    _mm_storeu_pd(ys + p, _mm_add_pd(ry, py));
    _mm_storeu_pd(zs + p, _mm_add_pd(rz, pz));
  }
  // A row: X and Y in one pair, Z alone.
  const __m128d row1 = _mm_set_pd(m12, m11), row2 = _mm_set_pd(m22, m21), row3 = _mm_set_pd(m32, m31);
  const __m128d centreXY = _mm_set_pd(cy, cx);
  auto times = [&](double x, double y, double z, Coords3& q) {
    const __m128d r = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(x), row1), _mm_mul_pd(_mm_set1_pd(y), row2)),
                                 _mm_mul_pd(_mm_set1_pd(z), row3));
    _mm_storeu_pd(q.data(), r);
    q[2] = x * m13 + y * m23 + z * m33;
  };
  auto turn = [&](Coords3& q) {
    const double x = q[0] - cx, y = q[1] - cy, z = q[2] - cz;
    const __m128d r = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(x), row1), _mm_mul_pd(_mm_set1_pd(y), row2)),
                                 _mm_mul_pd(_mm_set1_pd(z), row3));
    _mm_storeu_pd(q.data(), _mm_add_pd(r, centreXY));
    q[2] = (x * m13 + y * m23 + z * m33) + cz;
  };
#else
  auto times = [&](double x, double y, double z, Coords3& q) {
    q = {x * m11 + y * m21 + z * m31, x * m12 + y * m22 + z * m32, x * m13 + y * m23 + z * m33};
  };
  auto turn = [&](Coords3& q) {
    Coords3 r;
    times(q[0] - cx, q[1] - cy, q[2] - cz, r);
    q = {r[0] + cx, r[1] + cy, r[2] + cz};
  };
#endif
  for (; p <= last; ++p) {
    const double x = xs[p] - cx, y = ys[p] - cy, z = zs[p] - cz;
    xs[p] = (x * m11 + y * m21 + z * m31) + cx;
    ys[p] = (x * m12 + y * m22 + z * m32) + cy;
    zs[p] = (x * m13 + y * m23 + z * m33) + cz;
  }
  if (!wide) {
    for (Coords3& row : ObjectAxisFrame[o]) turn(row);
    for (Coords3& row : ObjectOwnAxis[o]) turn(row);
  }
  // What the rebuild after the pass makes again from the points is not
  // turned first: an object with points gets its centre back from them
  // (an analytic kind too), a mesh or patch also its box frame.
  const int kind = ObjectKind[o];
  const bool points =
      ObjectFirstPoint[o] >= 1 && last >= ObjectFirstPoint[o] && std::size_t(last) < PointX.size();
  if (!(points && kind <= 110)) turn(ObjectCentre[o]);
  if (!(points && (kind == KindMesh || kind == KindNurbsPatch))) {
    BoxFrame& b = ObjectBoxFrame[o];
    turn(b[0]);
    for (int k = 1; k <= 3; ++k) times(b[k][0], b[k][1], b[k][2], b[k]);
  }
  MarkForRebuild(o);
}

void TurnSubtree(int joint, const MatrixTable& m, const Coords3& pivot) {
  const int p = ListPositionOfObject(joint);
  if (p == 0) {
    TurnObject(joint, m, pivot, true);
    return;
  }
  const int e = SubtreeEndPosition(p);
  for (int q = p; q <= e; ++q)
    if (ValidObject(ObjectTreeOrder[q])) TurnObject(ObjectTreeOrder[q], m, pivot, q == p);
}

// A box coordinate whose whole part lies beyond the bound: floor(|v|) >
// limit is |v| >= limit + 1, the limit being whole (no number is neither).
bool BeyondWorldBound() {
  constexpr double beyond = double(WorldHalfLimit) + 1;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!ObjectChanged[o]) continue;
    for (double v : ObjectBox[o])
      if (std::fabs(v) >= beyond) return true;
  }
  return false;
}

// Keys on the rotation track for the turned joints at an animation frame,
// then the evaluation that carries their children.
void KeyAndEvaluate(const std::vector<int>& joints, int anyPosition) {
  if (CurrentFrame == 0) return;
  for (int j : joints) {
    KeyCarryFlags = 0;
    SetKeysAtCurrentFrame(j, 2, true);
  }
  const int top = TopLevelPosition(anyPosition);
  const int end = SubtreeEndPosition(top);
  for (int q = top; q <= end; ++q) {
    const int o = ObjectTreeOrder[q];
    if (!ValidObject(o)) continue;
    ObjectChanged[o] = 1;
    if (ForceTrackTree == 1 && std::find(joints.begin(), joints.end(), o) == joints.end()) {
      KeyCarryFlags = 0;
      SetKeysAtCurrentFrame(o, 2, false);
    }
  }
  EvaluateChangedOnly = EvaluateChangedAngles = 255;
  EvaluateAnimationAtCurrentFrame();
  EvaluateChangedOnly = EvaluateChangedAngles = 0;
}

// Applies the steps lowest joint first; refuses them all beyond the bound.
int ApplySteps(const std::vector<KinStep>& steps) {
  if (steps.empty()) return 0;
  // Kept from event to event (main thread only): a drag makes one a move.
  static std::vector<std::array<double, 3>> anglesBefore;
  static std::vector<int> joints;
  anglesBefore.clear();
  joints.clear();
  for (const KinStep& s : steps) {
    anglesBefore.push_back(ObjectJointAngles[s.Joint]);
    for (int a = 0; a < 3; ++a) ObjectJointAngles[s.Joint][a] += s.Steps[a];
    TurnSubtree(s.Joint, s.Turn, s.Pivot);
    joints.push_back(s.Joint);
  }
  RebuildMarkedObjects();
  const int anchor = std::max(1, ListPositionOfObject(steps.front().Joint));
  KeyAndEvaluate(joints, anchor);
  if (!BeyondWorldBound()) return int(steps.size());
  ReportWorldBoundExceeded();
  for (std::size_t i = steps.size(); i-- > 0;) {
    TurnSubtree(steps[i].Joint, Inverted(steps[i].Turn), steps[i].Pivot);
    ObjectJointAngles[steps[i].Joint] = anglesBefore[i];
  }
  RebuildMarkedObjects();
  KeyAndEvaluate(joints, anchor);
  return 0;
}

bool JointCarriesOn(int j) {
  const int g = CurrentObjectGroup;
  return ValidObject(j) && (ObjectSelectedInGroup[j][g] == 1 || (ObjectShownInGroup[j][g] == 0 && IsAncestorSelected(j)));
}

// The entries of a list by step: the 13 steps and three spares, so that
// the lists go in pairs (the first 14) or in fours (all 16).
constexpr int StepSlots = 16;

// The 13 steps of one axis, clipped to the joint's limits, with the sine
// and cosine of each as std::sin and std::cos give them for its angle in
// radians: from a table while the step is the index's own, so that a free
// axis costs no sine at all. Each list has spare entries after the 13th;
// the lists the search sums from follow from the others.
struct AxisSteps {
  bool allowed[StepSlots];
  alignas(32) double value[StepSlots];
  alignas(32) double sine[StepSlots], cosine[StepSlots];            // a spare: no turn
  alignas(32) double rowSine[StepSlots], rowCosine[StepSlots];      // a refused step and a spare: no number
  alignas(32) double twiceSine[StepSlots], twiceCosine[StepSlots];  // a spare: 0
  alignas(32) double refused[StepSlots];  // a refused step and a spare: beyond every level
  alignas(32) double refusedWithoutStep[StepSlots];  // refused, and the step of no turn too
  int first = 6, last = 6;                           // the first and last allowed steps
  bool everyStepAllowed = false;
};

void CompleteAxisSteps(AxisSteps& s) {
  for (int i = 13; i < StepSlots; ++i) s.allowed[i] = false, s.value[i] = 0, s.sine[i] = 0, s.cosine[i] = 1;
  s.first = s.last = 6;
  for (int i = 0; i < StepSlots; ++i) {
    s.rowSine[i] = s.allowed[i] ? s.sine[i] : NAN;
    s.rowCosine[i] = s.allowed[i] ? s.cosine[i] : NAN;
    s.twiceSine[i] = i < 13 ? 2 * s.sine[i] : 0;
    s.twiceCosine[i] = i < 13 ? 2 * s.cosine[i] : 0;
    s.refused[i] = s.allowed[i] ? 0 : INFINITY;
    if (s.allowed[i]) s.first = std::min(s.first, i), s.last = std::max(s.last, i);
  }
  for (int i = 0; i < StepSlots; ++i) s.refusedWithoutStep[i] = s.refused[i];
  s.refusedWithoutStep[6] = INFINITY;
  s.everyStepAllowed = true;
  for (int i = 0; i < 13; ++i) s.everyStepAllowed = s.everyStepAllowed && s.allowed[i];
}

const AxisSteps& UnclippedSteps() {
  static const AxisSteps table = [] {
    AxisSteps t{};
    for (int i = 0; i < 13; ++i) {
      t.allowed[i] = true;
      t.value[i] = KinStepValue(i - 6);
      const double angle = t.value[i] * DegreesToRadians;
      t.cosine[i] = std::cos(angle), t.sine[i] = std::sin(angle);
    }
    CompleteAxisSteps(t);
    return t;
  }();
  return table;
}

// The steps of one axis of the joint: the table itself for a free axis,
// else the clipped steps made in `scratch`.
const AxisSteps& StepsOfAxis(int joint, int a, AxisSteps& scratch) {
  const AxisSteps& t = UnclippedSteps();
  const double lo = ObjectJointLimits[joint][2 * a], hi = ObjectJointLimits[joint][2 * a + 1];
  if (lo <= -179.99 && hi >= 179.99) return t;
  AxisSteps& s = scratch;
  for (int i = 0; i < 13; ++i) {
    s.allowed[i] = ClipKinStep(joint, a, t.value[i], s.value[i]);
    if (s.value[i] == t.value[i]) {
      s.sine[i] = t.sine[i], s.cosine[i] = t.cosine[i];
      continue;
    }
    const double angle = s.value[i] * DegreesToRadians;
    s.cosine[i] = std::cos(angle), s.sine[i] = std::sin(angle);
  }
  CompleteAxisSteps(s);
  return s;
}

// The 3 x 3 part of a turn in locals, and MultiplyMatrices' product of two
// (`before` first, then `step`) in its arithmetic, term for term, and
// RowTimes' (then the pivot's) for a point: a table of 16 written element
// by element and copied or read back whole would wait on its stores.
struct Turn3 {
  double at[3][3];
};

Turn3 Then(const Turn3& step, const Turn3& before) {
  Turn3 c;
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i)
      c.at[r][i] = before.at[r][0] * step.at[0][i] + before.at[r][1] * step.at[1][i] + before.at[r][2] * step.at[2][i];
  return c;
}

// The row (X and Y steps) of each joint's last winner, where its next
// search starts (main thread only). A hint only: a stale one, from another
// drag or another project, costs one row summed, never a different pick.
struct KinGuess {
  int slab = -1, row = -1;
};
KinGuess& GuessOf(int joint) {
  static std::vector<KinGuess> guesses;
  if (guesses.size() <= std::size_t(joint)) guesses.resize(std::size_t(joint) + 1);
  return guesses[std::size_t(joint)];
}

// Storage for values made on first need, left unwritten until then, with
// one word of bits for which are made: most of the 39 step turns of a
// search, and of its three axes' parts, are never asked for.
template <class T, int N>
struct MadeOnNeed {
  static_assert(N <= 64);
  union {
    T value[N];
  };
  std::uint64_t made = 0;
  MadeOnNeed() {}
  bool Made(int n) const { return (made >> n & 1) != 0; }
  T& Make(int n) {
    made |= std::uint64_t{1} << n;
    return *::new (&value[n]) T;
  }
};

// The rows of a search by the steps of X and Y, a list by step to a slab.
// Row r is X step r / RowStride and Y step r % RowStride.
constexpr int RowStride = StepSlots;

// The interval [lowest, highest] the rows of a search are listed against,
// made once for all its slabs: a finite interval, where the processor has
// pairs, as |a - middle| <= half, one test a row. The interval is already
// wider than the sums' rounding, so testing about its middle instead of at
// its ends passes over no row that matters.
struct RowInterval {
  double lowest, highest, middle, half;
  bool paired;
};

RowInterval IntervalOf(double lowest, double highest) {
  RowInterval r{lowest, highest, 0.5 * lowest + 0.5 * highest, 0.5 * highest - 0.5 * lowest, false};
#if defined(__SSE2__)
  r.paired = r.half >= 0 && std::isfinite(r.half) && std::isfinite(r.middle);
#endif
  return r;
}

// The rows of one slab whose part along, a0 + c a1 + s a2 for each Y
// step's (c, s), lies within the interval, as bits (a part that is no
// number lies within nothing).
std::uint16_t RowsWithin(const double* cosine, const double* sine, double a0, double a1, double a2,
                         const RowInterval& within) {
#if defined(__SSE2__)
  if (within.paired) {
    const __m128d limit = _mm_set1_pd(within.half), magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d b0 = _mm_set1_pd(a0 - within.middle), b1 = _mm_set1_pd(a1), b2 = _mm_set1_pd(a2);
    unsigned bits = 0;
    for (int j = 0; j < 14; j += 2) {
      const __m128d a = _mm_add_pd(_mm_add_pd(b0, _mm_mul_pd(_mm_load_pd(cosine + j), b1)),
                                   _mm_mul_pd(_mm_load_pd(sine + j), b2));
      bits |= unsigned(_mm_movemask_pd(_mm_cmple_pd(_mm_and_pd(a, magnitude), limit))) << j;
    }
    return std::uint16_t(bits);
  }
#endif
  unsigned bits = 0;
  for (int j = 0; j < 13; ++j) {
    const double a = a0 + cosine[j] * a1 + sine[j] * a2;
    bits |= unsigned((a >= within.lowest) & (a <= within.highest)) << j;
  }
  return std::uint16_t(bits);
}

#if defined(HV_KIN_WIDE)
// RowsWithin's paired test for the 13 slabs at once, four rows at a time:
// the steps' cosines and sines stay in registers from slab to slab.
HV_KIN_WIDE_TARGET unsigned ListRowsWide(const double* cosine, const double* sine, const double* a0,
                                         const double* a1, const double* a2, const RowInterval& within,
                                         std::uint16_t* rows) {
  const __m256d limit = _mm256_set1_pd(within.half);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
  __m256d c[4], s[4];
  for (int q = 0; q < 4; ++q) c[q] = _mm256_load_pd(cosine + 4 * q), s[q] = _mm256_load_pd(sine + 4 * q);
  unsigned listed = 0;
  for (int i = 0; i < 13; ++i) {
    const __m256d b0 = _mm256_set1_pd(a0[i] - within.middle), b1 = _mm256_set1_pd(a1[i]),
                  b2 = _mm256_set1_pd(a2[i]);
    unsigned bits = 0;
    for (int q = 0; q < 4; ++q) {
      const __m256d a = _mm256_add_pd(_mm256_add_pd(b0, _mm256_mul_pd(c[q], b1)), _mm256_mul_pd(s[q], b2));
      bits |= unsigned(_mm256_movemask_pd(_mm256_cmp_pd(_mm256_and_pd(a, magnitude), limit, _CMP_LE_OQ)))
              << (4 * q);
    }
    rows[i] = std::uint16_t(bits);
    listed |= unsigned(bits != 0) << i;
  }
  return listed;
}
#endif

// The rows of each of the 13 slabs within the interval, by RowsWithin; the
// slabs with rows listed, as bits.
unsigned ListRows(const double* cosine, const double* sine, const double* a0, const double* a1,
                  const double* a2, const RowInterval& within, std::uint16_t* rows, bool wide) {
#if defined(HV_KIN_WIDE)
  if (wide && within.paired) return ListRowsWide(cosine, sine, a0, a1, a2, within, rows);
#else
  (void)wide;
#endif
  unsigned listed = 0;
  for (int i = 0; i < 13; ++i) {
    rows[i] = RowsWithin(cosine, sine, a0[i], a1[i], a2[i], within);
    listed |= unsigned(rows[i] != 0) << i;
  }
  return listed;
}

// One row's sums before its Z steps, and its bound with them: q.u gives
// the row's start |v|^2 + |w|^2 - 2 (q.u)(w.u), and c beta - s gamma is
// r cos(theta - theta*) for r = |(beta, gamma)|, largest at theta*. Over the
// angles of the allowed Z steps (first to last) it is r when theta* lies
// among them (the slope rising at the first and falling at the last), else
// the larger of its values at the two ends.
struct SlabTerms {
  double along0, along1, along2, beta0, beta1, beta2, gamma0, gamma1, gamma2;
};
struct RowBounds {
  double lengths, twiceAlong, cFirst, sFirst, cLast, sLast;
};
struct RowSums {
  alignas(32) double base[RowStride];
  alignas(32) double beta[RowStride];
  alignas(32) double gamma[RowStride];
  alignas(32) double bound[RowStride];
};

// The row's sums before its Z steps alone.
void StartRow(const SlabTerms& t, double c, double s, const RowBounds& z, RowSums& out, int j) {
  const double a = t.along0 + c * t.along1 + s * t.along2;
  out.base[j] = z.lengths - z.twiceAlong * a;
  out.beta[j] = t.beta0 + c * t.beta1 + s * t.beta2;
  out.gamma[j] = t.gamma0 + c * t.gamma1 + s * t.gamma2;
}

#if !defined(__SSE2__)
void BoundRow(const SlabTerms& t, double c, double s, const RowBounds& z, RowSums& out, int j) {
  const double a = t.along0 + c * t.along1 + s * t.along2;
  const double be = t.beta0 + c * t.beta1 + s * t.beta2;
  const double ga = t.gamma0 + c * t.gamma1 + s * t.gamma2;
  const double start = z.lengths - z.twiceAlong * a;
  const double r = std::sqrt(be * be + ga * ga);
  const double atFirst = z.cFirst * be - z.sFirst * ga, atLast = z.cLast * be - z.sLast * ga;
  const bool inside = (z.sFirst * be + z.cFirst * ga <= 0) & (z.sLast * be + z.cLast * ga >= 0);
  const double most = inside ? r : (atFirst > atLast ? atFirst : atLast);
  out.base[j] = start, out.beta[j] = be, out.gamma[j] = ga;
  out.bound[j] = start - 2 * most;
}
#endif

#if defined(HV_KIN_WIDE)
// BoundSlab's pairs four at a time.
HV_KIN_WIDE_TARGET unsigned BoundSlabWide(const SlabTerms& t, const double* cosine, const double* sine,
                                          const RowBounds& z, unsigned listed, double limit, RowSums& out,
                                          double& least) {
  const __m256d a0 = _mm256_set1_pd(t.along0), a1 = _mm256_set1_pd(t.along1), a2 = _mm256_set1_pd(t.along2);
  const __m256d b0 = _mm256_set1_pd(t.beta0), b1 = _mm256_set1_pd(t.beta1), b2 = _mm256_set1_pd(t.beta2);
  const __m256d g0 = _mm256_set1_pd(t.gamma0), g1 = _mm256_set1_pd(t.gamma1), g2 = _mm256_set1_pd(t.gamma2);
  const __m256d lengths = _mm256_set1_pd(z.lengths), twiceAlong = _mm256_set1_pd(z.twiceAlong);
  const __m256d two = _mm256_set1_pd(2);
  const __m256d cFirst = _mm256_set1_pd(z.cFirst), sFirst = _mm256_set1_pd(z.sFirst);
  const __m256d cLast = _mm256_set1_pd(z.cLast), sLast = _mm256_set1_pd(z.sLast), zero = _mm256_setzero_pd();
  const __m256d within = _mm256_set1_pd(limit), beyond = _mm256_set1_pd(INFINITY);
  __m256d lowest = beyond;
  unsigned near = 0;
  for (int j = 0; j < RowStride; j += 4) {
    const __m256d c = _mm256_load_pd(cosine + j), s = _mm256_load_pd(sine + j);
    const __m256d a = _mm256_add_pd(_mm256_add_pd(a0, _mm256_mul_pd(c, a1)), _mm256_mul_pd(s, a2));
    const __m256d be = _mm256_add_pd(_mm256_add_pd(b0, _mm256_mul_pd(c, b1)), _mm256_mul_pd(s, b2));
    const __m256d ga = _mm256_add_pd(_mm256_add_pd(g0, _mm256_mul_pd(c, g1)), _mm256_mul_pd(s, g2));
    const __m256d start = _mm256_sub_pd(lengths, _mm256_mul_pd(twiceAlong, a));
    const __m256d r = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(be, be), _mm256_mul_pd(ga, ga)));
    const __m256d atFirst = _mm256_sub_pd(_mm256_mul_pd(cFirst, be), _mm256_mul_pd(sFirst, ga));
    const __m256d atLast = _mm256_sub_pd(_mm256_mul_pd(cLast, be), _mm256_mul_pd(sLast, ga));
    const __m256d inside = _mm256_and_pd(
        _mm256_cmp_pd(_mm256_add_pd(_mm256_mul_pd(sFirst, be), _mm256_mul_pd(cFirst, ga)), zero, _CMP_LE_OQ),
        _mm256_cmp_pd(_mm256_add_pd(_mm256_mul_pd(sLast, be), _mm256_mul_pd(cLast, ga)), zero, _CMP_GE_OQ));
    const __m256d ends = _mm256_max_pd(atLast, atFirst);
    const __m256d most = _mm256_blendv_pd(ends, r, inside);
    _mm256_store_pd(out.base + j, start);
    _mm256_store_pd(out.beta + j, be);
    _mm256_store_pd(out.gamma + j, ga);
    const __m256d bound = _mm256_sub_pd(start, _mm256_mul_pd(two, most));
    _mm256_store_pd(out.bound + j, bound);
    const __m256d keep =
        _mm256_and_pd(_mm256_cmp_pd(bound, within, _CMP_LE_OQ), LanesOf((listed >> j) & 15u));
    near |= unsigned(_mm256_movemask_pd(keep)) << j;
    lowest = _mm256_min_pd(_mm256_blendv_pd(beyond, bound, keep), lowest);
  }
  least = LeastOf(lowest);
  return near;
}
#endif

// Every row of a slab, the steps' cosines and sines one to a list;
// returns the rows among `listed` whose bound lies within `limit`, and the
// least of their bounds.
unsigned BoundSlab(const SlabTerms& t, const double* cosine, const double* sine, const RowBounds& z,
                   unsigned listed, double limit, RowSums& out, double& least, bool wide) {
#if defined(HV_KIN_WIDE)
  if (wide) return BoundSlabWide(t, cosine, sine, z, listed, limit, out, least);
#else
  (void)wide;
#endif
#if defined(__SSE2__)
  const __m128d a0 = _mm_set1_pd(t.along0), a1 = _mm_set1_pd(t.along1), a2 = _mm_set1_pd(t.along2);
  const __m128d b0 = _mm_set1_pd(t.beta0), b1 = _mm_set1_pd(t.beta1), b2 = _mm_set1_pd(t.beta2);
  const __m128d g0 = _mm_set1_pd(t.gamma0), g1 = _mm_set1_pd(t.gamma1), g2 = _mm_set1_pd(t.gamma2);
  const __m128d lengths = _mm_set1_pd(z.lengths), twiceAlong = _mm_set1_pd(z.twiceAlong), two = _mm_set1_pd(2);
  const __m128d cFirst = _mm_set1_pd(z.cFirst), sFirst = _mm_set1_pd(z.sFirst);
  const __m128d cLast = _mm_set1_pd(z.cLast), sLast = _mm_set1_pd(z.sLast), zero = _mm_setzero_pd();
  const __m128d within = _mm_set1_pd(limit), beyond = _mm_set1_pd(INFINITY);
  __m128d lowest = beyond;
  unsigned near = 0;
  for (int j = 0; j < 14; j += 2) {
    const __m128d c = _mm_load_pd(cosine + j), s = _mm_load_pd(sine + j);
    const __m128d a = _mm_add_pd(_mm_add_pd(a0, _mm_mul_pd(c, a1)), _mm_mul_pd(s, a2));
    const __m128d be = _mm_add_pd(_mm_add_pd(b0, _mm_mul_pd(c, b1)), _mm_mul_pd(s, b2));
    const __m128d ga = _mm_add_pd(_mm_add_pd(g0, _mm_mul_pd(c, g1)), _mm_mul_pd(s, g2));
    const __m128d start = _mm_sub_pd(lengths, _mm_mul_pd(twiceAlong, a));
    const __m128d r = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(be, be), _mm_mul_pd(ga, ga)));
    const __m128d atFirst = _mm_sub_pd(_mm_mul_pd(cFirst, be), _mm_mul_pd(sFirst, ga));
    const __m128d atLast = _mm_sub_pd(_mm_mul_pd(cLast, be), _mm_mul_pd(sLast, ga));
    const __m128d inside =
        _mm_and_pd(_mm_cmple_pd(_mm_add_pd(_mm_mul_pd(sFirst, be), _mm_mul_pd(cFirst, ga)), zero),
                   _mm_cmpge_pd(_mm_add_pd(_mm_mul_pd(sLast, be), _mm_mul_pd(cLast, ga)), zero));
    // The larger of the two ends.
    const __m128d ends = _mm_max_pd(atLast, atFirst);
    const __m128d most = _mm_or_pd(_mm_and_pd(inside, r), _mm_andnot_pd(inside, ends));
    _mm_store_pd(out.base + j, start);
    _mm_store_pd(out.beta + j, be);
    _mm_store_pd(out.gamma + j, ga);
    const __m128d bound = _mm_sub_pd(start, _mm_mul_pd(two, most));
    _mm_store_pd(out.bound + j, bound);
    const unsigned rows = unsigned(_mm_movemask_pd(_mm_cmple_pd(bound, within))) & (listed >> j) & 3u;
    near |= rows << j;
    const __m128d keep = _mm_castsi128_pd(_mm_set_epi64x(rows & 2u ? -1 : 0, rows & 1u ? -1 : 0));
    lowest = _mm_min_pd(_mm_or_pd(_mm_and_pd(keep, bound), _mm_andnot_pd(keep, beyond)), lowest);
  }
  const double low = _mm_cvtsd_f64(lowest), high = _mm_cvtsd_f64(_mm_unpackhi_pd(lowest, lowest));
  least = high < low ? high : low;
  return near;
#else
  unsigned near = 0;
  least = INFINITY;
  for (int j = 0; j < 13; ++j) {
    BoundRow(t, cosine[j], sine[j], z, out, j);
    if ((listed >> j & 1u) && out.bound[j] <= limit) {
      near |= 1u << j;
      least = std::min(least, out.bound[j]);
    }
  }
  return near;
#endif
}

#if defined(HV_KIN_WIDE)
// SumRow's pairs four at a time, over all 16 entries.
HV_KIN_WIDE_TARGET double SumRowWide(double base, double beta, double gamma, const double* twiceCosine,
                                     const double* twiceSine, const double* refused, double* row) {
  const __m256d b = _mm256_set1_pd(base), be = _mm256_set1_pd(beta), ga = _mm256_set1_pd(gamma);
  __m256d least = _mm256_set1_pd(INFINITY);
  for (int k = 0; k < StepSlots; k += 4) {
    const __m256d turned = _mm256_add_pd(_mm256_sub_pd(b, _mm256_mul_pd(_mm256_load_pd(twiceCosine + k), be)),
                                         _mm256_mul_pd(_mm256_load_pd(twiceSine + k), ga));
    const __m256d value = _mm256_add_pd(turned, _mm256_load_pd(refused + k));
    _mm256_store_pd(row + k, value);
    least = _mm256_min_pd(value, least);
  }
  return LeastOf(least);
}
#endif

// The sums of one row for each Z step, and the least of them: a refused
// step's, and a spare's, are beyond every level.
double SumRow(double base, double beta, double gamma, const double* twiceCosine, const double* twiceSine,
              const double* refused, double* row, bool wide) {
#if defined(HV_KIN_WIDE)
  if (wide) return SumRowWide(base, beta, gamma, twiceCosine, twiceSine, refused, row);
#else
  (void)wide;
#endif
#if defined(__SSE2__)
  const __m128d b = _mm_set1_pd(base), be = _mm_set1_pd(beta), ga = _mm_set1_pd(gamma);
  __m128d least = _mm_set1_pd(INFINITY);
  for (int k = 0; k < 14; k += 2) {
    const __m128d turned = _mm_add_pd(_mm_sub_pd(b, _mm_mul_pd(_mm_load_pd(twiceCosine + k), be)),
                                      _mm_mul_pd(_mm_load_pd(twiceSine + k), ga));
    const __m128d value = _mm_add_pd(turned, _mm_load_pd(refused + k));
    _mm_store_pd(row + k, value);
    least = _mm_min_pd(value, least);  // value < least ? value : least, as below
  }
  const double low = _mm_cvtsd_f64(least), high = _mm_cvtsd_f64(_mm_unpackhi_pd(least, least));
  return high < low ? high : low;
#else
  double least = INFINITY;
  for (int k = 0; k < 13; ++k) {
    row[k] = base - twiceCosine[k] * beta + twiceSine[k] * gamma + refused[k];
    least = row[k] < least ? row[k] : least;
  }
  return least;
#endif
}

// The Z steps of a summed row whose sum lies within `level`, as bits.
unsigned StepsWithin(const double* row, double level) {
#if defined(__SSE2__)
  const __m128d limit = _mm_set1_pd(level);
  unsigned bits = 0;
  for (int k = 0; k < 14; k += 2)
    bits |= unsigned(_mm_movemask_pd(_mm_cmple_pd(_mm_load_pd(row + k), limit))) << k;
  return bits & 0x1fffu;
#else
  unsigned bits = 0;
  for (int k = 0; k < 13; ++k) bits |= unsigned(row[k] <= level) << k;
  return bits;
#endif
}

#if defined(HV_KIN_WIDE)
// TurnByEachStep's pairs four at a time, over all 16 entries.
HV_KIN_WIDE_TARGET void TurnByEachStepWide(const AxisSteps& steps, const Coords3& a, const Coords3& b,
                                           double t, const Coords3& u, double* x, double* y, double* z) {
  const __m256d one = _mm256_set1_pd(1), along = _mm256_set1_pd(t);
  const __m256d a0 = _mm256_set1_pd(a[0]), a1 = _mm256_set1_pd(a[1]), a2 = _mm256_set1_pd(a[2]);
  const __m256d b0 = _mm256_set1_pd(b[0]), b1 = _mm256_set1_pd(b[1]), b2 = _mm256_set1_pd(b[2]);
  const __m256d u0 = _mm256_set1_pd(u[0]), u1 = _mm256_set1_pd(u[1]), u2 = _mm256_set1_pd(u[2]);
  for (int k = 0; k < StepSlots; k += 4) {
    const __m256d c = _mm256_load_pd(steps.cosine + k), s = _mm256_load_pd(steps.sine + k);
    const __m256d w = _mm256_mul_pd(_mm256_sub_pd(one, c), along);
    _mm256_store_pd(x + k, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(c, a0), _mm256_mul_pd(s, b0)),
                                         _mm256_mul_pd(w, u0)));
    _mm256_store_pd(y + k, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(c, a1), _mm256_mul_pd(s, b1)),
                                         _mm256_mul_pd(w, u1)));
    _mm256_store_pd(z + k, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(c, a2), _mm256_mul_pd(s, b2)),
                                         _mm256_mul_pd(w, u2)));
  }
}
#endif

void TurnByEachStepPaired(const AxisSteps& steps, const Coords3& a, const Coords3& b, double t,
                          const Coords3& u, double* x, double* y, double* z) {
#if defined(__SSE2__)
  const __m128d one = _mm_set1_pd(1), along = _mm_set1_pd(t);
  const __m128d a0 = _mm_set1_pd(a[0]), a1 = _mm_set1_pd(a[1]), a2 = _mm_set1_pd(a[2]);
  const __m128d b0 = _mm_set1_pd(b[0]), b1 = _mm_set1_pd(b[1]), b2 = _mm_set1_pd(b[2]);
  const __m128d u0 = _mm_set1_pd(u[0]), u1 = _mm_set1_pd(u[1]), u2 = _mm_set1_pd(u[2]);
  for (int k = 0; k < 14; k += 2) {
    const __m128d c = _mm_loadu_pd(steps.cosine + k), s = _mm_loadu_pd(steps.sine + k);
    const __m128d w = _mm_mul_pd(_mm_sub_pd(one, c), along);
    _mm_store_pd(x + k, _mm_add_pd(_mm_add_pd(_mm_mul_pd(c, a0), _mm_mul_pd(s, b0)), _mm_mul_pd(w, u0)));
    _mm_store_pd(y + k, _mm_add_pd(_mm_add_pd(_mm_mul_pd(c, a1), _mm_mul_pd(s, b1)), _mm_mul_pd(w, u1)));
    _mm_store_pd(z + k, _mm_add_pd(_mm_add_pd(_mm_mul_pd(c, a2), _mm_mul_pd(s, b2)), _mm_mul_pd(w, u2)));
  }
#else
  for (int k = 0; k < 13; ++k) {
    const double c = steps.cosine[k], s = steps.sine[k], w = (1 - c) * t;
    x[k] = c * a[0] + s * b[0] + w * u[0];
    y[k] = c * a[1] + s * b[1] + w * u[1];
    z[k] = c * a[2] + s * b[2] + w * u[2];
  }
#endif
}

// For each step of one axis c a + s b + (1 - c) t u, one coordinate to a
// list by step: with b = a x u and t = a.u the turn of a about the unit
// axis u, with b = -(a x u) the turn back. A refused step's entry, and the
// spares, are no number, which every test of the search fails.
void TurnByEachStep(const AxisSteps& steps, const Coords3& a, const Coords3& b, double t, const Coords3& u,
                    double* x, double* y, double* z, bool wide) {
#if defined(HV_KIN_WIDE)
  if (wide) TurnByEachStepWide(steps, a, b, t, u, x, y, z);
  else
#else
  (void)wide;
#endif
    TurnByEachStepPaired(steps, a, b, t, u, x, y, z);
  if (!steps.everyStepAllowed)
    for (int k = 0; k < 13; ++k)
      if (!steps.allowed[k]) x[k] = y[k] = z[k] = NAN;
  for (int k = 13; k < StepSlots; ++k) x[k] = y[k] = z[k] = NAN;
}

double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

#if defined(HV_KIN_WIDE)
// DotOfEach four at a time.
HV_KIN_WIDE_TARGET void DotOfEachWide(const double* x, const double* y, const double* z, const Coords3& u,
                                      double* out) {
  const __m256d u0 = _mm256_set1_pd(u[0]), u1 = _mm256_set1_pd(u[1]), u2 = _mm256_set1_pd(u[2]);
  for (int i = 0; i < StepSlots; i += 4) {
    const __m256d d = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(x + i), u0), _mm256_mul_pd(_mm256_load_pd(y + i), u1)),
        _mm256_mul_pd(_mm256_load_pd(z + i), u2));
    _mm256_store_pd(out + i, d);
  }
}
#endif

// Dot(p, u) for each of the vectors p of a list by step, kept one
// coordinate to a list, in Dot's arithmetic, in pairs or fours where the
// processor has them.
void DotOfEach(const double* x, const double* y, const double* z, const Coords3& u, double* out, bool wide) {
#if defined(HV_KIN_WIDE)
  if (wide) return DotOfEachWide(x, y, z, u, out);
#else
  (void)wide;
#endif
#if defined(__SSE2__)
  const __m128d u0 = _mm_set1_pd(u[0]), u1 = _mm_set1_pd(u[1]), u2 = _mm_set1_pd(u[2]);
  for (int i = 0; i < StepSlots; i += 2) {
    const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(x + i), u0), _mm_mul_pd(_mm_load_pd(y + i), u1)),
                                 _mm_mul_pd(_mm_load_pd(z + i), u2));
    _mm_store_pd(out + i, d);
  }
#else
  for (int i = 0; i < StepSlots; ++i) out[i] = x[i] * u[0] + y[i] * u[1] + z[i] * u[2];
#endif
}

Coords3 Cross(const Coords3& a, const Coords3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

double KinStepValue(int index) {
  static constexpr double steps[7] = {0, 1, 2, 3, 5, 7.5, 10};
  const int i = std::clamp(index, -6, 6);
  return i < 0 ? -steps[-i] : steps[i];
}

bool ClipKinStep(int object, int axis, double s, double& clipped) {
  const double lo = ObjectJointLimits[object][2 * axis], hi = ObjectJointLimits[object][2 * axis + 1];
  const double a = ObjectJointAngles[object][axis];
  clipped = s;
  if (s == 0 || (lo <= -179.99 && hi >= 179.99)) return true;
  if (s > 0) {
    if (a >= hi) return false;
    if (a + s > hi) clipped = hi - a;
  } else {
    if (a <= lo) return false;
    if (a + s < lo) clipped = lo - a;
  }
  return true;
}

MatrixTable JointTurn(int object, double sx, double sy, double sz) {
  const AxisFrame& f = ObjectAxisFrame[object];
  MatrixTable result;
  SetIdentityMatrix(result);
  const double steps[3] = {sx, sy, sz};
  for (int a = 0; a < 3; ++a) {
    if (steps[a] == 0) continue;
    MatrixTable turn, product;
    SetArbitraryAxisRotation(f[2 * a + 1][0] - f[2 * a][0], f[2 * a + 1][1] - f[2 * a][1], f[2 * a + 1][2] - f[2 * a][2],
                             steps[a] * DegreesToRadians, turn);
    MultiplyMatrices(turn, result, product);  // the earlier turns first
    result = product;
  }
  return result;
}

KinStep SearchJointStep(int joint, const Coords3& effector, const Coords3& target, double best) {
  const bool wide = WidePasses();
  KinStep out;
  out.Joint = joint;
  out.Pivot = ObjectAxisFrame[joint][6];
  const AxisFrame& f = ObjectAxisFrame[joint];
  AxisSteps scratch[3];
  const AxisSteps* axis[3];
  for (int a = 0; a < 3; ++a) axis[a] = &StepsOfAxis(joint, a, scratch[a]);
  // The turns as SetArbitraryAxisRotation makes them, for the few steps of
  // the candidates measured exactly: an axis's own part once, then one
  // step's turn from its table sine and cosine. Made on first need only.
  MadeOnNeed<ArbitraryAxisParts, 3> parts;
  MadeOnNeed<Turn3, 39> exactTurns;  // axis a's step n at 13 a + n
  auto exact = [&](int a, int n) -> const Turn3& {
    const int slot = 13 * a + n;
    if (exactTurns.Made(slot)) return exactTurns.value[slot];
    if (!parts.Made(a)) {
      MakeArbitraryAxisParts(f[2 * a + 1][0] - f[2 * a][0], f[2 * a + 1][1] - f[2 * a][1],
                             f[2 * a + 1][2] - f[2 * a][2], parts.Make(a));
    }
    MatrixTable table;
    ArbitraryAxisRotationFrom(parts.value[a], axis[a]->cosine[n], axis[a]->sine[n], table);
    Turn3& t = exactTurns.Make(slot);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) t.at[r][c] = table[r + 1][c + 1];
    return t;
  };
  int wonSlab = -1, wonRow = -1;
  // A candidate composes the turns of its three steps in the order
  // JointTurn gives them (the earlier axes first), from the identity.
  auto measure = [&](int i, int j, int k) {
    Turn3 turn{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (axis[0]->value[i] != 0) turn = Then(exact(0, i), turn);
    if (axis[1]->value[j] != 0) turn = Then(exact(1, j), turn);
    if (axis[2]->value[k] != 0) turn = Then(exact(2, k), turn);
    const Coords3& p = out.Pivot;
    const double x = effector[0] - p[0], y = effector[1] - p[1], z = effector[2] - p[2];
    Coords3 moved;
    for (int c = 0; c < 3; ++c) moved[c] = x * turn.at[0][c] + y * turn.at[1][c] + z * turn.at[2][c] + p[c];
    const double cost = Distance(moved, target);
    if (cost < best) {
      best = cost;
      out.Found = true;
      wonSlab = i, wonRow = j;
      out.Steps = {axis[0]->value[i], axis[1]->value[j], axis[2]->value[k]};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.Turn[r + 1][c + 1] = turn.at[r][c];
      out.Effector = moved;
      out.Cost = cost;
    }
  };
  auto allowed = [&](int i, int j, int k) {
    return axis[0]->allowed[i] && axis[1]->allowed[j] && axis[2]->allowed[k] && !(i == 6 && j == 6 && k == 6);
  };
  auto measureAll = [&] {
    for (int i = 0; i < 13; ++i)
      for (int j = 0; j < 13; ++j)
        for (int k = 0; k < 13; ++k)
          if (allowed(i, j, k)) measure(i, j, k);
  };
  bool plainAxes = true;
  Coords3 unitAxis[3];
  for (int a = 0; a < 3; ++a) {
    const double d[3] = {f[2 * a + 1][0] - f[2 * a][0], f[2 * a + 1][1] - f[2 * a][1], f[2 * a + 1][2] - f[2 * a][2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 1e-12 && length < 1e150)) plainAxes = false;
    unitAxis[a] = {d[0] / length, d[1] / length, d[2] / length};
  }
  if (!plainAxes) {
    // An axis of no usable length: every candidate measured as it stands.
    measureAll();
    return out;
  }
  // A turn keeps lengths, so |vR - w|^2 = |v|^2 + |w|^2 - 2 (vR).w with v the
  // effector and w the target from the pivot: each candidate is one dot
  // product of v turned by its X and Y steps with w turned back by its Z
  // step. That sum, from turns of one sine and cosine, rounds differently
  // from the distance of the composed turn, so it only narrows the field:
  // every candidate within a generous slack of its least value is measured
  // again exactly as the composed turn moves it, in the search order, and
  // the first strictly nearest of those wins, as a walk over every
  // candidate would choose.
  //
  // The turns of the narrowing sums work on vectors, not tables: about the
  // unit axis u by the angle of (c, s), p goes to c p + s (p x u) +
  // (1 - c)(p.u) u, and back by the same with -s. The vectors are kept one
  // coordinate to an array, so the sums over 13 steps run as vector code.
  const Coords3 v{effector[0] - out.Pivot[0], effector[1] - out.Pivot[1], effector[2] - out.Pivot[2]};
  const Coords3 w{target[0] - out.Pivot[0], target[1] - out.Pivot[1], target[2] - out.Pivot[2]};
  const Coords3 &ux = unitAxis[0], &uy = unitAxis[1], &uz = unitAxis[2];
  // v turned by each X step (a refused step's rows are never near).
  alignas(32) double px[StepSlots], py[StepSlots], pz[StepSlots];
  TurnByEachStep(*axis[0], v, Cross(v, ux), Dot(v, ux), ux, px, py, pz, wide);
  // The candidates of one X step form a slab of 13 rows (its Y steps) of 13
  // (its Z steps). With q the effector after its X and Y steps, each
  // candidate's sum is |v|^2 + |w|^2 - 2 (q.u)(w.u) - 2 (c beta - s gamma),
  // with u the Z axis, (c, s) its Z step, beta = q.w' (w' = w across u) and
  // gamma = q.(w x u). Every q.x of a slab is linear in its Y step's cosine
  // and sine: q.x = (p.y)(y.x) + c (p.x - (p.y)(y.x)) + s p.(y x x) for p
  // the effector after its X step and y the Y axis, so a slab needs seven
  // dot products of p, and a row two products and two sums for each of
  // q.u, beta and gamma.
  const double wAlong = Dot(w, uz);
  const Coords3 wAcross{w[0] - wAlong * uz[0], w[1] - wAlong * uz[1], w[2] - wAlong * uz[2]};
  const Coords3 wAcrossZ = Cross(w, uz);
  const Coords3 yAcrossU = Cross(uy, uz), yAcrossW = Cross(uy, wAcross), yAcrossWZ = Cross(uy, wAcrossZ);
  const double yu = Dot(uy, uz), yw = Dot(uy, wAcross), ywz = Dot(uy, wAcrossZ);
  // A refused Y step's rows, and the spare's, are never near (rowSine and
  // rowCosine); neither is a refused Z step (refused), and the row of no X
  // and no Y step has its own list without the candidate of no step at all.
  // The allowed Z steps span the angles from the first allowed one to the
  // last (limits clip steps, they never reorder them).
  const double* yCosine = axis[1]->rowCosine;
  const double* ySine = axis[1]->rowSine;
  const double* twiceCosine = axis[2]->twiceCosine;
  const double* twiceSine = axis[2]->twiceSine;
  const double* refused = axis[2]->refused;
  const double* refusedWithoutStep = axis[2]->refusedWithoutStep;
  const int zFirst = axis[2]->first, zLast = axis[2]->last;
  const double vv = Dot(v, v), ww = Dot(w, w);
  const double lengths = vv + ww;
  // The slack covers the narrowing sums' rounding (relative to the arm) and
  // the exact measure's own, which rounds at the scale of the coordinates.
  const double vLength = std::sqrt(vv), wLength = std::sqrt(ww);
  const double arm = vLength + wLength;
  double far = 0;
  for (int c = 0; c < 3; ++c)
    far = std::max({far, std::fabs(out.Pivot[c]), std::fabs(effector[c]), std::fabs(target[c])});
  const double off = 1e-12 * (far + arm);
  const double slack = 1e-9 * arm * arm + 4 * (arm + off) * off;
  // No candidate beyond best^2 and the slack comes nearer than `best` when
  // measured exactly, so the field is narrowed to that from the start: a
  // joint that cannot improve sums few rows or none.
  const double cap = std::isfinite(lengths) && std::isfinite(slack) && std::isfinite(best * best + slack)
                         ? best * best + slack
                         : INFINITY;
  double least = INFINITY;
  auto Level = [&] { return cap < least ? cap : least; };
  // No turn about the Z axis brings q nearer to w than its parts along the
  // axis and across it allow: (q.u)(w.u) + |q across| |w across| bounds
  // (q Z).w. With q.u = |v| cos phi that bound is |v| |w| cos(phi - psi)
  // (cos psi = (w.u) / |w|), so the rows whose bound lies within the cap
  // (and twice the slack) are those whose q.u lies within one interval,
  // widened a little beyond its rounding.
  double lowest = -INFINITY, highest = INFINITY;
  const double wAcrossLength = std::sqrt(std::max(0.0, ww - wAlong * wAlong));
  auto narrow = [&](double level) {
    lowest = -INFINITY, highest = INFINITY;
    const double scale = vLength * wLength;
    const double c = (lengths - level - 2 * slack) / (2 * scale);
    if (scale > 0 && std::isfinite(level) && std::isfinite(scale) && c > -1) {
      const double cp = wAlong / wLength, sp = wAcrossLength / wLength;
      const double sn = std::sqrt(std::max(0.0, 1 - c * c));
      const double margin = 1e-6 * vLength;
      if (c >= cp) highest = vLength * (cp * c + sp * sn) + margin;
      if (c >= -cp) lowest = vLength * (cp * c - sp * sn) - margin;
    }
  };
  // Each slab's dot products for q.u; those for beta and gamma follow only
  // for a slab with rows to bound.
  alignas(32) double alongY[StepSlots], along0[StepSlots], along1[StepSlots], along2[StepSlots];
  DotOfEach(px, py, pz, uy, alongY, wide);
  DotOfEach(px, py, pz, uz, along1, wide);
  DotOfEach(px, py, pz, yAcrossU, along2, wide);
  for (int i = 0; i < StepSlots; ++i) along0[i] = alongY[i] * yu, along1[i] -= along0[i];
  // Four-wide, the dot products for beta and gamma are made for every slab
  // at once, which costs less than those of the few slabs that need them.
  alignas(32) double acrossW[StepSlots], acrossYW[StepSlots], acrossWZ[StepSlots], acrossYWZ[StepSlots];
  if (wide) {
    DotOfEach(px, py, pz, wAcross, acrossW, true);
    DotOfEach(px, py, pz, yAcrossW, acrossYW, true);
    DotOfEach(px, py, pz, wAcrossZ, acrossWZ, true);
    DotOfEach(px, py, pz, yAcrossWZ, acrossYWZ, true);
  }
  auto termsOf = [&](int i) {
    const double t = alongY[i], b0 = t * yw, g0 = t * ywz;
    if (wide)
      return SlabTerms{along0[i],   along1[i], along2[i],        b0,          acrossW[i] - b0,
                       acrossYW[i], g0,        acrossWZ[i] - g0, acrossYWZ[i]};
    const Coords3 p{px[i], py[i], pz[i]};
    return SlabTerms{along0[i], along1[i], along2[i], b0, Dot(p, wAcross) - b0, Dot(p, yAcrossW),
                     g0, Dot(p, wAcrossZ) - g0, Dot(p, yAcrossWZ)};
  };
  RowBounds z;
  z.lengths = lengths, z.twiceAlong = 2 * wAlong;
  z.cFirst = axis[2]->cosine[zFirst], z.sFirst = axis[2]->sine[zFirst];
  z.cLast = axis[2]->cosine[zLast], z.sLast = axis[2]->sine[zLast];
  alignas(32) RowSums sums[13];
  alignas(32) double nearness[13][13][StepSlots];
  double rowLeast[13][13];
  std::uint64_t summed[4] = {0, 0, 0, 0};
  auto sumRow = [&](int i, int j) {
    const double m = SumRow(sums[i].base[j], sums[i].beta[j], sums[i].gamma[j], twiceCosine, twiceSine,
                            i == 6 && j == 6 ? refusedWithoutStep : refused, nearness[i][j], wide);
    rowLeast[i][j] = m;
    if (m < least) least = m;
    const int r = RowStride * i + j;
    summed[r >> 6] |= std::uint64_t{1} << (r & 63);
  };
  auto isSummed = [&](int i, int j) {
    const int r = RowStride * i + j;
    return (summed[r >> 6] >> (r & 63) & 1) != 0;
  };
  // A drag moves the target a little from event to event, so the row of
  // the joint's last winner is summed first: the level it leaves narrows
  // the interval before any row is listed. Which row comes first changes
  // only how much is summed, never what is found.
  KinGuess& guess = GuessOf(joint);
  if (guess.slab >= 0 && axis[0]->allowed[guess.slab] && axis[1]->allowed[guess.row]) {
    StartRow(termsOf(guess.slab), yCosine[guess.row], ySine[guess.row], z, sums[guess.slab], guess.row);
    sumRow(guess.slab, guess.row);
  }
  narrow(Level());
  // The rows of each slab whose q.u lies within the interval, as bits.
  std::uint16_t slabRows[13];
  const RowInterval interval = IntervalOf(lowest, highest);
  // The slabs with rows listed, as bits.
  const unsigned slabsListed = ListRows(yCosine, ySine, along0, along1, along2, interval, slabRows, wide);
  // A row's bound with the Z steps it may take: c beta - s gamma is
  // r cos(theta - theta*) for r = |(beta, gamma)|, largest at theta*; over the
  // angles of the allowed Z steps it is r when theta* lies among them (the
  // slope is rising at the first and falling at the last), else the larger
  // of its values at the two ends. Only rows whose bound lies within the
  // level (the cap, or the least value found) and twice the slack are
  // summed; first the rows of each slab within the interval whose bound
  // lies within the level so far, and the one of the least bound among them.
  const double limit = Level() + 2 * slack;
  std::uint16_t slabNear[13];  // of the slabs among slabsNear only
  unsigned slabsNear = 0;
  int first = -1;
  double firstBound = INFINITY;
  for (unsigned slabs = slabsListed; slabs != 0; slabs &= slabs - 1) {
    const int i = std::countr_zero(slabs);
    const unsigned listed = slabRows[i];
    const SlabTerms terms = termsOf(i);
    RowSums& slab = sums[i];
    double slabLeast = INFINITY;
    unsigned near = 0;
    // A slab of more than three listed rows is bounded whole, in pairs;
    // a row of a slab of fewer is summed at once, which costs less than
    // its bound.
    const unsigned second = listed & (listed - 1), third = second & (second - 1);
    if ((third & (third - 1)) != 0) {
      near = BoundSlab(terms, yCosine, ySine, z, listed, limit, slab, slabLeast, wide);
    } else {
      for (unsigned rows = listed; rows != 0; rows &= rows - 1) {
        const int j = std::countr_zero(rows);
        if (isSummed(i, j)) continue;
        StartRow(terms, yCosine[j], ySine[j], z, slab, j);
        sumRow(i, j);
      }
    }
    slabNear[i] = std::uint16_t(near);
    slabsNear |= unsigned(near != 0) << i;
    if (!(slabLeast < firstBound)) continue;
    firstBound = slabLeast;
    for (unsigned rows = near; rows != 0; rows &= rows - 1) {
      const int j = std::countr_zero(rows);
      if (slab.bound[j] == slabLeast) {
        first = RowStride * i + j;
        break;
      }
    }
  }
  // The row of the least bound first, so that the level falls soonest; the
  // others in the search order, each tested against the level as it falls.
  const int firstSlab = first >= 0 ? first / RowStride : -1, firstRow = first >= 0 ? first % RowStride : -1;
  if (first >= 0 && !isSummed(firstSlab, firstRow)) sumRow(firstSlab, firstRow);
  for (unsigned slabs = slabsNear; slabs != 0; slabs &= slabs - 1) {
    const int i = std::countr_zero(slabs);
    for (unsigned rows = slabNear[i]; rows != 0; rows &= rows - 1) {
      const int j = std::countr_zero(rows);
      if (sums[i].bound[j] <= Level() + 2 * slack && !isSummed(i, j)) sumRow(i, j);
    }
  }
  const double within = Level() + slack;
  if (!std::isfinite(within)) {
    measureAll();
    return out;
  }
  // In the search order.
  for (int word = 0; word < 4; ++word)
    for (std::uint64_t bits = summed[word]; bits != 0; bits &= bits - 1) {
      const int r = 64 * word + std::countr_zero(bits);
      const int i = r / RowStride, j = r % RowStride;
      if (!(rowLeast[i][j] <= within)) continue;
      for (unsigned steps = StepsWithin(nearness[i][j], within); steps != 0; steps &= steps - 1)
        measure(i, j, std::countr_zero(steps));
    }
  if (wonSlab >= 0) guess.slab = wonSlab, guess.row = wonRow;
  return out;
}

int RunInverseKinematics(int object, const Coords3& target) {
  if (!ValidObject(object)) return 0;
  EnsureKeyRoomForSelection(2, true);
  if (!KeyRoomAvailable) return 0;
  static std::vector<KinStep> steps;  // kept from event to event (main thread only)
  steps.clear();
  Coords3 effector = KinEffector;
  double best = Distance(effector, target);
  for (int j = object; ValidObject(j);) {
    if (ObjectKinLock[j] == 0) {
      const KinStep step = SearchJointStep(j, effector, target, best);
      if (step.Found) {
        steps.push_back(step);
        best = step.Cost;
        effector = step.Effector;
      }
    }
    j = ParentOfObject(j);
    if (!JointCarriesOn(j)) break;
  }
  const int turned = ApplySteps(steps);
  KinEffector = target;
  return turned;
}

int RunForwardKinematics(int object, const Coords3& target) {
  if (!ValidObject(object) || ObjectKinLock[object] != 0) return 0;
  const KinStep step = SearchJointStep(object, KinEffector, target, Distance(KinEffector, target));
  int turned = 0;
  if (step.Found) {
    EnsureKeyRoomForSelection(2, false);
    if (KeyRoomAvailable) turned = ApplySteps({step});
  }
  KinEffector = target;
  return turned;
}

}  // namespace hv
