// Parallel object preparation (object_prep.h).
#include "raytrace/object_prep.h"
#include "raytrace/object_prep_local.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/bounds.h"
#include "core/geometry_array.h"
#include "core/parallel.h"
#include "core/scene.h"
#include "raytrace/face_clip.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_setup.h"
#include "ui/reports.h"

namespace hv {

namespace {

bool NeedsPreparation(int o) {
  if (!ObjectRecords[o].AreaLightOn && !IsTracedMesh(o)) return false;
  return ObjectRenderFlag[o] > 0 || (IsShownInCurrentGroup(o) && SecondaryRaysNeeded());
}

bool SplitsForRender(int o);

void TakeObjects() {
  while (WorkCounter.load() <= WorkCounterEnd) {
    const std::int32_t k = WorkCounter.fetch_add(1);
    if (k > WorkCounterEnd) continue;
    if (NeedsPreparation(k) && !SplitsForRender(k)) PrepareObjectForRender(k);
  }
}

// (corner point, facet) pairs of one object, grouped by point. Each thread
// keeps its own lists between objects.
thread_local std::vector<std::pair<std::int32_t, std::int32_t>> CornerList;
thread_local std::vector<std::pair<std::int32_t, std::int32_t>> SortedCorners;
thread_local std::vector<std::int32_t> PointStarts;

// A counting sort by point: the object's points are one contiguous range,
// so the pairs are bucketed in linear time instead of compared.
void SortCornersByPoint(int object) {
  const int first = ObjectFirstPoint[object];
  const std::size_t points = static_cast<std::size_t>(std::max(ObjectPointCount[object], 0));
  PointStarts.assign(points + 1, 0);
  for (const auto& c : CornerList) ++PointStarts[static_cast<std::size_t>(c.first - first) + 1];
  for (std::size_t p = 1; p <= points; ++p) PointStarts[p] += PointStarts[p - 1];
  SortedCorners.resize(CornerList.size());
  for (const auto& c : CornerList)
    SortedCorners[static_cast<std::size_t>(PointStarts[static_cast<std::size_t>(c.first - first)]++)] = c;
  CornerList.swap(SortedCorners);
}

// Whether a facet takes part in a viewport's smoothing: it faces the
// viewer of the view kind (every facet of an open object, and every one
// for the render and the world-space views).
bool FacesViewer(int o, int viewKind, double nx, double ny, double nz, double d) {
  if (viewKind < 0 || ObjectOpen[o] != 0) return true;
  switch (viewKind) {
    case 1: return nz < 0;
    case 2: return -ny < 0;
    case 3: return -nx < 0;
    case 4: return -nz < 0;
    case 5: return ny < 0;
    case 6: return nx < 0;
    default: return d < 0;  // the camera view: points in camera space, the eye at the origin
  }
}

void AddToCorner(int f, int point, double x, double y, double z) {
  const int corner = FacetV1[f] == point ? 0 : FacetV2[f] == point ? 1 : 2;
  FacetCornerNormals[3 * corner][f] += static_cast<float>(x);
  FacetCornerNormals[3 * corner + 1][f] += static_cast<float>(y);
  FacetCornerNormals[3 * corner + 2][f] += static_cast<float>(z);
}

// The plane of facet f and, with `smooths`, its start as a smooth facet:
// the unit normal in all three corner normals. True when the facet takes
// part in the smoothing.
bool PrepareFacet(int o, int f, bool smooths, int viewKind) {
  double nx = 0, ny = 0, nz = 0, d = 0;
  ComputeFacePlane(f, nx, ny, nz, d);
  FacetPlanes[f] = FacetPlane{nx, ny, nz, d};
  if (!smooths || !FacesViewer(o, viewKind, nx, ny, nz, d)) return false;
  FacetSmoothOff[f] &= static_cast<std::uint8_t>(~2u);
  if (FacetSmoothOff[f] != 0) return false;
  FacetSmoothOff[f] = 2;
  NormaliseFacetNormal(nx, ny, nz);
  for (int k = 0; k < 3; ++k) {
    FacetCornerNormals[3 * k][f] = static_cast<float>(nx);
    FacetCornerNormals[3 * k + 1][f] = static_cast<float>(ny);
    FacetCornerNormals[3 * k + 2][f] = static_cast<float>(nz);
  }
  return true;
}

void JoinCorners(const std::vector<std::pair<std::int32_t, std::int32_t>>& corners, double c, bool joinAll);

// Planes of every facet of the object; with `smooths`, the corner normals
// of the facets that take part (all of them for a negative view kind,
// else those facing the viewer of that view kind).
void PrepareFacets(int o, bool smooths, int viewKind) {
  CornerList.clear();
  for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
    if (!PrepareFacet(o, f, smooths, viewKind)) continue;
    CornerList.emplace_back(FacetV1[f], f);
    CornerList.emplace_back(FacetV2[f], f);
    CornerList.emplace_back(FacetV3[f], f);
  }
  if (!smooths || CornerList.empty()) return;
  SortCornersByPoint(o);
  const ObjectRecord& record = ObjectRecords[o];
  JoinCorners(CornerList, std::cos(record.SmoothAngle * 0.017453292519943295), record.SmoothAngle > 179.9);
}

// ---- Large objects ----------------------------------------------------------------

// A render object with at least this many facets is prepared by all the
// render threads together, each on its own range of facets and points.
constexpr int SplitFacetCount = 1 << 15;

bool SplitsForRender(int o) { return ObjectFacetCount[o] >= SplitFacetCount; }

// The two edges of facet f that leave its corner `point`, in the facet's
// turning order.
struct CornerEdges {
  double ux, uy, uz, vx, vy, vz;
};

CornerEdges EdgesAtCorner(int f, int point) {
  int a = FacetV2[f], b = FacetV3[f];
  if (FacetV2[f] == point) a = FacetV3[f], b = FacetV1[f];
  else if (FacetV3[f] == point) a = FacetV1[f], b = FacetV2[f];
  return {PointDisplayX[a] - PointDisplayX[point], PointDisplayY[a] - PointDisplayY[point],
          PointDisplayZ[a] - PointDisplayZ[point], PointDisplayX[b] - PointDisplayX[point],
          PointDisplayY[b] - PointDisplayY[point], PointDisplayZ[b] - PointDisplayZ[point]};
}

// The corner of facet f at its corner `point`: the length of its edges'
// cross product and their dot product (the sine and cosine of its angle
// times the edges' lengths).
void CornerSineCosine(int f, int point, double& sine, double& cosine) {
  const CornerEdges e = EdgesAtCorner(f, point);
  const double cx = e.uy * e.vz - e.uz * e.vy, cy = e.uz * e.vx - e.ux * e.vz, cz = e.ux * e.vy - e.uy * e.vx;
  sine = std::sqrt(cx * cx + cy * cy + cz * cz);
  cosine = e.ux * e.vx + e.uy * e.vy + e.uz * e.vz;
}

// The cosine alone of CornerSineCosine, to the same bits, with the point's
// place in hand.
double CornerCosine(int f, int point, double px, double py, double pz) {
  int a = FacetV2[f], b = FacetV3[f];
  if (FacetV2[f] == point) a = FacetV3[f], b = FacetV1[f];
  else if (FacetV3[f] == point) a = FacetV1[f], b = FacetV2[f];
  return (PointDisplayX[a] - px) * (PointDisplayX[b] - px) +
         (PointDisplayY[a] - py) * (PointDisplayY[b] - py) +
         (PointDisplayZ[a] - pz) * (PointDisplayZ[b] - pz);
}

// The corner angle of facet f at its corner `point` (radians).
double CornerAngle(int f, int point) {
  double sine = 0, cosine = 0;
  CornerSineCosine(f, point, sine, cosine);
  return std::atan2(sine, cosine);
}

// The product of a corner's two edge lengths, from CornerSineCosine.
double CornerLengths(double sine, double cosine) { return std::sqrt(cosine * cosine + sine * sine); }

// True when two corners, each at most a right angle (positive cosines),
// certainly add up to less than the flat-face angle: the cosine of their
// sum, cos a cos b - sin a sin b over the edges' lengths (la, lb: their
// CornerLengths), is above that of a third of a turn by a margin far
// beyond the rounding of this test and of the atan2s it stands in for.
bool TwoCornersUnderFlatAngle(double sa, double ca, double la, double sb, double cb, double lb) {
  if (!(ca > 0 && cb > 0) || !std::isfinite(sa + ca + sb + cb)) return false;
  return ca * cb - sa * sb > (-0.5 + 1e-6) * la * lb;
}

// True when one corner (sine and cosine from CornerSineCosine, la its
// CornerLengths) is certainly less than the flat-face angle: its cosine is
// above that of a third of a turn by the same margin as above, far beyond
// the rounding of this test and of the atan2 it stands in for. The obtuse
// corners of a curved mesh's split quads are most of the corners that
// would otherwise take the atan2.
bool LoneCornerUnderFlatAngle(double sa, double ca, double la) {
  return std::isfinite(sa + ca) && ca > (-0.5 + 1e-6) * la;
}

// A flat face meets the point when the facets there that lie in one plane
// with a facet fill at least a third of a turn round it (the point is
// inside the face, or on its edge where the edge runs on nearly straight,
// as on the rim of a cut). The corner keeps the face's own normal there:
// summed with the curved side's normals it would tilt, and across the long
// triangles that cuts leave in a flat face the tilt would shade as dark
// wedges. The quads of a curved mesh, split in two, fill only their own
// corner and stay smooth.
constexpr double FlatFaceCornerAngle = 2.0943951023931953;  // 120 degrees

thread_local std::vector<std::uint8_t> FlatAtPoint;
// The unit normals of the facets listed at the point being joined.
thread_local std::vector<double> UnitAtPointX, UnitAtPointY, UnitAtPointZ;

bool CoplanarAtPoint(std::size_t j, std::size_t i) {
  return UnitAtPointX[j] * UnitAtPointX[i] + UnitAtPointY[j] * UnitAtPointY[i] +
             UnitAtPointZ[j] * UnitAtPointZ[i] >
         0.99999999;
}

void MarkFlatFacesAtPoint(int point, const std::int32_t* facets, std::size_t count) {
  FlatAtPoint.assign(count, 0);
  if (count < 3) return;
  thread_local std::vector<double> angles;
  angles.resize(count);
  for (std::size_t j = 0; j < count; ++j) angles[j] = CornerAngle(facets[j], point);
  for (std::size_t j = 0; j < count; ++j) {
    double spread = angles[j];
    for (std::size_t i = 0; i < count; ++i)
      if (i != j && CoplanarAtPoint(j, i)) spread += angles[i];
    FlatAtPoint[j] = spread >= FlatFaceCornerAngle ? 1 : 0;
  }
}

}  // namespace

// Joins the facets listed at one point, in the order listed: every pair
// within the smoothing angle adds its normals into the other's corner at
// that point (a corner on a flat face takes only the face's). A corner is
// only written while its own point is joined, so points may be joined at
// once on several threads; the flat marks they clear are only ever set to
// 0. This is the plain form, for points of very many facets; the joins of
// JoinPointFacets below come to the same bits.
void JoinPointFacetsDirect(int point, const std::int32_t* facets, std::size_t count, double c, bool joinAll) {
  UnitAtPointX.resize(count);
  UnitAtPointY.resize(count);
  UnitAtPointZ.resize(count);
  for (std::size_t j = 0; j < count; ++j)
    UnitFacetNormal(facets[j], UnitAtPointX[j], UnitAtPointY[j], UnitAtPointZ[j]);
  const double* ux = UnitAtPointX.data();
  const double* uy = UnitAtPointY.data();
  const double* uz = UnitAtPointZ.data();
  if (joinAll) FlatAtPoint.assign(count, 0);
  else MarkFlatFacesAtPoint(point, facets, count);
  for (std::size_t j = 0; j + 1 < count; ++j) {
    const int first = facets[j];
    for (std::size_t i = j + 1; i < count; ++i) {
      const int second = facets[i];
      bool coplanar = false;
      if (!joinAll) {
        const double dot = ux[j] * ux[i] + uy[j] * uy[i] + uz[j] * uz[i];
        if (!(dot >= c)) continue;
        coplanar = dot > 0.99999999;
      }
      if (!coplanar) {
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[first]).store(0, std::memory_order_relaxed);
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[second]).store(0, std::memory_order_relaxed);
      }
      if (coplanar || !FlatAtPoint[j]) AddToCorner(first, point, ux[i], uy[i], uz[i]);
      if (coplanar || !FlatAtPoint[i]) AddToCorner(second, point, ux[j], uy[j], uz[j]);
    }
  }
}

// The join of the few facets at an ordinary point, its inputs gathered
// once: the unit normals made from the planes (and in floats, as they are
// summed), each pair's dot product taken once (the flat-face test and the
// join read the same figure) and kept as bits of which facets join and
// which lie in one plane, a corner's angle only taken where it can decide
// the flat mark (corners that clearly stay under a third of a turn are
// known from their cosines), and each corner summed in a float of its own
// and stored at the end. The same products, sums and float additions in
// the same order as JoinPointFacetsDirect, so the corners come out the
// same to the bit: the pairs' loop there adds into a corner the normals of
// the facets it joins in the order they are listed, which is the order in
// which each corner here takes its facets' bits.
constexpr std::size_t JoinGatherLimit = 32;

void JoinPointFacets(int point, const std::int32_t* facets, std::size_t count, double c, bool joinAll) {
  if (count > JoinGatherLimit) {
    JoinPointFacetsDirect(point, facets, count, c, joinAll);
    return;
  }
  double nx[JoinGatherLimit], ny[JoinGatherLimit], nz[JoinGatherLimit];
  float fx[JoinGatherLimit], fy[JoinGatherLimit], fz[JoinGatherLimit];
  // The corner of each listed facet at the point, and the listing whose
  // sum it adds into: a facet listed twice (two of its corners on the
  // point) sums both listings into its first corner there, as AddToCorner
  // does.
  int corner[JoinGatherLimit];
  std::size_t slot[JoinGatherLimit];
  bool shared = false;
  for (std::size_t j = 0; j < count; ++j) {
    const int f = facets[j];
    UnitFacetNormal(f, nx[j], ny[j], nz[j]);
    // The corner starts as the facet's own unit normal, as PrepareFacet
    // left it: taken from the normal in hand rather than read back from
    // three lists at a corner apart.
    fx[j] = static_cast<float>(nx[j]);
    fy[j] = static_cast<float>(ny[j]);
    fz[j] = static_cast<float>(nz[j]);
    const int v1 = FacetV1[f], v2 = FacetV2[f], v3 = FacetV3[f];
    corner[j] = v1 == point ? 0 : v2 == point ? 1 : 2;
    slot[j] = j;
    // Only a facet with two corners on the point is listed twice there.
    if ((v1 == point) + (v2 == point) + (v3 == point) > 1)
      for (std::size_t i = 0; i < j; ++i)
        if (facets[i] == f) {
          slot[j] = slot[i];
          shared = true;
          break;
        }
  }
  // Bit i of joined[j]: facets j and i are joined (within the smoothing
  // angle); of coplanar[j]: they lie in one plane. The flat-face test
  // counts every coplanar facet, joined or not (a smoothing angle narrower
  // than the plane test joins none).
  std::uint32_t joined[JoinGatherLimit] = {}, coplanar[JoinGatherLimit] = {};
  bool flat[JoinGatherLimit] = {};
  if (joinAll) {
    const std::uint32_t listed = count == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << count) - 1;
    for (std::size_t j = 0; j < count; ++j) joined[j] = listed & ~(std::uint32_t{1} << j);
  } else {
    for (std::size_t j = 0; j + 1 < count; ++j)
      for (std::size_t i = j + 1; i < count; ++i) {
        const double dot = nx[j] * nx[i] + ny[j] * ny[i] + nz[j] * nz[i];
        const std::uint32_t within = dot >= c, level = dot > 0.99999999;
        joined[j] |= within << i, joined[i] |= within << j;
        coplanar[j] |= level << i, coplanar[i] |= level << j;
      }
    if (count >= 3) {
      double sine[JoinGatherLimit], cosine[JoinGatherLimit], angle[JoinGatherLimit], lengths[JoinGatherLimit];
      bool measured[JoinGatherLimit] = {}, known[JoinGatherLimit] = {}, lengthsKnown[JoinGatherLimit] = {};
      auto measure = [&](std::size_t j) {
        if (!measured[j]) CornerSineCosine(facets[j], point, sine[j], cosine[j]), measured[j] = true;
      };
      // Each of a coplanar pair tests the other: the lengths are made once.
      auto lengthsOf = [&](std::size_t j) {
        if (!lengthsKnown[j]) lengths[j] = CornerLengths(sine[j], cosine[j]), lengthsKnown[j] = true;
        return lengths[j];
      };
      auto angleOf = [&](std::size_t j) {
        if (!known[j]) measure(j), angle[j] = std::atan2(sine[j], cosine[j]), known[j] = true;
        return angle[j];
      };
      const double px = PointDisplayX[point], py = PointDisplayY[point], pz = PointDisplayZ[point];
      for (std::size_t j = 0; j < count; ++j) {
        const int beside = std::popcount(coplanar[j]);
        // A lone corner of at most a right angle, or one clearly under the
        // flat-face angle, or one beside a single coplanar facet's where
        // the two clearly stay under it, is not flat: no atan2 is needed to
        // know it.
        if (beside == 0) {
          if (CornerCosine(facets[j], point, px, py, pz) > 0) continue;
          measure(j);
          if (LoneCornerUnderFlatAngle(sine[j], cosine[j], lengthsOf(j))) continue;
        }
        if (beside == 1) {
          const std::size_t partner = static_cast<std::size_t>(std::countr_zero(coplanar[j]));
          measure(j);
          measure(partner);
          if (TwoCornersUnderFlatAngle(sine[j], cosine[j], lengthsOf(j), sine[partner], cosine[partner],
                                       lengthsOf(partner)))
            continue;
        }
        double spread = angleOf(j);
        for (std::uint32_t bits = coplanar[j]; bits != 0; bits &= bits - 1)
          spread += angleOf(static_cast<std::size_t>(std::countr_zero(bits)));
        flat[j] = spread >= FlatFaceCornerAngle;
      }
    }
  }
  if (!shared) {
    // Each corner on its own: its joined facets' normals in listed order
    // (a flat corner only its plane's), and its smooth mark cleared when
    // it joins a facet out of its plane.
    for (std::size_t j = 0; j < count; ++j) {
      const std::uint32_t level = joined[j] & coplanar[j];
      if (joined[j] != level)
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[facets[j]]).store(0, std::memory_order_relaxed);
      float sx = fx[j], sy = fy[j], sz = fz[j];
      for (std::uint32_t bits = flat[j] ? level : joined[j]; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        sx += fx[i], sy += fy[i], sz += fz[i];
      }
      const int f = facets[j], k = 3 * corner[j];
      FacetCornerNormals[k][f] = sx;
      FacetCornerNormals[k + 1][f] = sy;
      FacetCornerNormals[k + 2][f] = sz;
    }
    return;
  }
  // A facet with two corners on the point sums both listings' additions
  // into one corner, in the order of the pairs.
  float sum[JoinGatherLimit][3];
  for (std::size_t j = 0; j < count; ++j)
    if (slot[j] == j) sum[j][0] = fx[j], sum[j][1] = fy[j], sum[j][2] = fz[j];
  for (std::size_t j = 0; j + 1 < count; ++j) {
    const int first = facets[j];
    for (std::size_t i = j + 1; i < count; ++i) {
      if ((joined[j] >> i & 1) == 0) continue;
      const bool level = (coplanar[j] >> i & 1) != 0;
      if (!level) {
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[first]).store(0, std::memory_order_relaxed);
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[facets[i]]).store(0, std::memory_order_relaxed);
      }
      if (level || !flat[j]) {
        float* s = sum[slot[j]];
        s[0] += fx[i], s[1] += fy[i], s[2] += fz[i];
      }
      if (level || !flat[i]) {
        float* s = sum[slot[i]];
        s[0] += fx[j], s[1] += fy[j], s[2] += fz[j];
      }
    }
  }
  for (std::size_t j = 0; j < count; ++j)
    if (slot[j] == j)
      for (int k = 0; k < 3; ++k) FacetCornerNormals[3 * corner[j] + k][facets[j]] = sum[j][k];
}

namespace {

// Joins the facets of the sorted corner entries, point by point.
void JoinCorners(const std::vector<std::pair<std::int32_t, std::int32_t>>& corners, double c, bool joinAll) {
  thread_local std::vector<std::int32_t> facets;
  for (std::size_t j = 0; j < corners.size();) {
    const std::int32_t point = corners[j].first;
    facets.clear();
    for (; j < corners.size() && corners[j].first == point; ++j) facets.push_back(corners[j].second);
    if (facets.size() > 1) JoinPointFacets(point, facets.data(), facets.size(), c, joinAll);
  }
}

// The smooth facets at each point of a range of an object's points,
// bucketed by point in facet order (the order of the sorted corner list of
// PrepareFacets). The object's facet ranges first deal each smooth corner
// (its facet from the object's first, times 3, plus its corner) to the
// range of its point, every facet range into its own stretch of the
// range's Corners, so that Corners is in facet order; each range then
// counts its corners by point and places their facets. A range whose
// corners lie in a stretch of the object's facets not much longer than its
// share (as in a mesh whose facets run in the order of its points) lists
// straight from the facets of that stretch instead, and so does an object
// of one range: the corners are not dealt.
struct PointRange {
  int First = 0, End = 0;
  // The stretch of facets (from the object's first) that holds every
  // smooth corner on the range's points: BandFirst..BandEnd - 1.
  int BandFirst = 0, BandEnd = 0;
  std::size_t CornerCount = 0;
  std::unique_ptr<std::uint32_t[]> Corners;
  std::unique_ptr<std::int32_t[]> Starts, Facets;
};

// The point of a corner code of an object whose first facet is `first`.
inline int CodePoint(int first, std::uint32_t code) {
  const int f = first + static_cast<int>(code / 3);
  const std::uint32_t k = code % 3;
  return k == 0 ? FacetV1[f] : k == 1 ? FacetV2[f] : FacetV3[f];
}

// Counts a range's corners by point and places their facets: from its
// dealt corners, or from the facets of its stretch themselves (marked in
// `joins`, from the object's first facet).
void ListPointRange(PointRange& r, int firstFacet, const std::uint8_t* joins) {
  const std::size_t points = static_cast<std::size_t>(r.End - r.First);
  std::int32_t* starts = r.Starts.get();
  std::fill(starts, starts + points + 1, 0);
  auto corners = [&](auto&& visit) {
    if (r.Corners != nullptr) {
      for (std::size_t k = 0; k < r.CornerCount; ++k)
        visit(CodePoint(firstFacet, r.Corners[k]), firstFacet + static_cast<std::int32_t>(r.Corners[k] / 3));
      return;
    }
    for (int f = firstFacet + r.BandFirst; f < firstFacet + r.BandEnd; ++f) {
      if (joins[f - firstFacet] == 0) continue;
      for (const int p : {FacetV1[f], FacetV2[f], FacetV3[f]})
        if (p >= r.First && p < r.End) visit(p, f);
    }
  };
  corners([&](int p, int) { ++starts[static_cast<std::size_t>(p - r.First) + 1]; });
  for (std::size_t k = 1; k <= points; ++k) starts[k] += starts[k - 1];
  // Each point's start is its next free place while its facets are
  // placed, and ends as the next point's start: the starts move back after.
  corners([&](int p, int f) { r.Facets[static_cast<std::size_t>(starts[p - r.First]++)] = f; });
  for (std::size_t k = points; k > 0; --k) starts[k] = starts[k - 1];
  starts[0] = 0;
  r.Corners.reset();
}

// The most ranges of points a large object is split into.
constexpr int MaxPointRanges = 4 * MaxRenderThreads;

// A large object to prepare, with what its steps share: where its facets'
// joins marks start in LargeObjectJoins, and its ranges of points.
struct LargeObjectJob {
  int Object = 0;
  bool Smooths = false;
  bool Dealt = false;  // the corners are dealt to the ranges, not listed from stretches
  bool Balls = false;  // the facet balls are made with the planes
  std::size_t JoinsAt = 0;
  std::vector<PointRange> Ranges;  // none when the object has no corners to join
  double RangesPerPoint = 0;       // the ranges over the points they cover
  // The range of a point of the object, -1 for a point outside it. The
  // ranges are near equal, so the point's share of the whole names its
  // range or one beside it; a multiplication makes the guess (this runs
  // for every corner, twice) and the ranges' bounds settle it.
  int RangeOf(int p) const {
    const int parts = static_cast<int>(Ranges.size());
    const int first = Ranges.front().First, end = Ranges.back().End;
    if (p < first || p >= end) return -1;
    if (parts == 1) return 0;
    int r = std::min(static_cast<int>((p - first) * RangesPerPoint), parts - 1);
    while (r > 0 && p < Ranges[static_cast<std::size_t>(r)].First) --r;
    while (r + 1 < parts && p >= Ranges[static_cast<std::size_t>(r) + 1].First) ++r;
    return r;
  }
};

// Which facets of the large objects being prepared take part in their
// smoothing this time (PrepareFacet's answer; a facet's smooth mark may
// still hold a 2 from a view in which it faced the viewer). Large objects
// are prepared from one calling thread at a time.
// Every mark is written before it is read: the array grows uninitialised.
GeometryArray<std::uint8_t> LargeObjectJoins;

// Runs body(piece) for every piece on this thread and the pool's workers,
// each piece once, taken in order.
void RunPieces(std::size_t pieces, const std::function<void(std::size_t)>& body) {
  const int threads = Trace.MultiThreadOn ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  ParallelFor(static_cast<std::int64_t>(pieces), 1, [&body](std::int64_t first, std::int64_t last, int) {
    for (std::int64_t piece = first; piece < last; ++piece) body(static_cast<std::size_t>(piece));
  }, threads);
}

// The preparation of the large objects together, as PrepareFacets would
// do each for the view kind, in three steps over all the threads, each
// step over every object at once (a step's start and end cost the waits
// for the threads, once per step and not per object): planes by facet
// ranges, each range counting its smooth corners by range of points (and
// the stretch of facets they lie in), and making the facet balls asked
// for; the corners dealt to their ranges (of an object split in more than
// one whose stretches run long); then each range of points listed and
// joined. The same sums in the same order as PrepareFacets, so the
// result is the same to the bit; a corner is only written by the thread of its point. Returns the objects
// whose lists could not be had (their planes are made, not their corners); std::bad_alloc when not even the
// shared lists could be.
std::vector<int> PrepareLargeObjects(const std::vector<int>& objects, bool (*smooths)(int), int viewKind,
                                     const std::vector<std::uint8_t>* balls = nullptr) {
  std::vector<LargeObjectJob> jobs(objects.size());
  std::size_t facets = 0;
  for (std::size_t j = 0; j < objects.size(); ++j) {
    jobs[j].Object = objects[j];
    jobs[j].Smooths = smooths(objects[j]);
    jobs[j].Balls = balls != nullptr && (*balls)[static_cast<std::size_t>(objects[j])] != 0;
    jobs[j].JoinsAt = facets;
    facets += static_cast<std::size_t>(std::max(ObjectFacetCount[objects[j]], 0));
  }
  LargeObjectJoins.resize(facets);
  std::uint8_t* joins = LargeObjectJoins.data();
  // Ranges of points: enough in all for four to a thread, so that a thread
  // whose ranges' joins run long leaves the last ones to the others (one
  // range to an object on one thread).
  const int threads = Trace.MultiThreadOn ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  std::size_t smoothJobs = 0;
  for (const LargeObjectJob& job : jobs) smoothJobs += job.Smooths ? 1 : 0;
  std::vector<std::pair<std::size_t, int>> pointPieces;  // (job, range)
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    LargeObjectJob& job = jobs[j];
    const int points = std::max(ObjectPointCount[job.Object], 0);
    if (!job.Smooths || points == 0) continue;
    const int most = threads > 1 ? std::min(4 * threads, MaxPointRanges) : 1;
    const int wanted = static_cast<int>((static_cast<std::size_t>(most) + smoothJobs - 1) / smoothJobs);
    const int parts = points >= 8192 ? std::clamp(wanted, 1, most) : 1;
    job.Ranges.resize(static_cast<std::size_t>(parts));
    job.RangesPerPoint = static_cast<double>(parts) / points;
    for (int part = 0; part < parts; ++part) {
      PointRange& r = job.Ranges[static_cast<std::size_t>(part)];
      r.First = ObjectFirstPoint[job.Object] + static_cast<int>(std::int64_t{points} * part / parts);
      r.End = ObjectFirstPoint[job.Object] + static_cast<int>(std::int64_t{points} * (part + 1) / parts);
      pointPieces.emplace_back(j, part);
    }
  }
  // Facet ranges of at most 16384 facets, each with its count of smooth
  // corners in every range of points of its object, then its place there.
  constexpr int FacetPiece = 1 << 14;
  std::vector<std::pair<std::size_t, int>> facetPieces;  // (job, first facet of the piece)
  for (std::size_t j = 0; j < jobs.size(); ++j)
    for (int f = ObjectFirstFacet[jobs[j].Object]; f <= ObjectLastFacet[jobs[j].Object]; f += FacetPiece)
      facetPieces.emplace_back(j, f);
  std::vector<std::array<std::size_t, MaxPointRanges>> placed(facetPieces.size());
  // The stretch of each facet range's facets (from the object's first)
  // that holds the smooth corners of each range of points.
  std::vector<std::array<std::pair<int, int>, MaxPointRanges>> stretches(facetPieces.size());
  RunPieces(facetPieces.size(), [&](std::size_t piece) {
    const LargeObjectJob& job = jobs[facetPieces[piece].first];
    const int o = job.Object, first = ObjectFirstFacet[o];
    const int from = facetPieces[piece].second, to = std::min(from + FacetPiece - 1, ObjectLastFacet[o]);
    std::uint8_t* marks = joins + job.JoinsAt;
    for (int f = from; f <= to; ++f) marks[f - first] = PrepareFacet(o, f, job.Smooths, viewKind) ? 1 : 0;
    // The balls while the corners just read are still in the cache.
    if (job.Balls)
      for (int f = from; f <= to; ++f) ComputeFaceCentroidAndRadius(f);
    std::array<std::size_t, MaxPointRanges> counts{};
    std::array<std::pair<int, int>, MaxPointRanges> stretch;
    stretch.fill({ObjectFacetCount[o], 0});
    // An object's only range takes every smooth corner of its points: it
    // is given room for all three of each smooth facet (a corner off the
    // object's points is left out when the range is listed).
    if (job.Ranges.size() == 1)
      for (int f = from; f <= to; ++f) {
        if (marks[f - first] == 0) continue;
        counts[0] += 3;
        stretch[0].first = std::min(stretch[0].first, f - first);
        stretch[0].second = f - first + 1;
      }
    else if (!job.Ranges.empty())
      for (int f = from; f <= to; ++f) {
        if (marks[f - first] == 0) continue;
        for (const int p : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
          const int r = job.RangeOf(p);
          if (r < 0) continue;
          ++counts[static_cast<std::size_t>(r)];
          auto& [lo, end] = stretch[static_cast<std::size_t>(r)];
          lo = std::min(lo, f - first);
          end = f - first + 1;
        }
      }
    placed[piece] = counts;
    stretches[piece] = stretch;
  });
  // Each facet range's place in the ranges' corner lists, in facet order.
  std::vector<std::uint8_t> failed(jobs.size(), 0);
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    LargeObjectJob& job = jobs[j];
    if (job.Ranges.empty()) continue;
    // A corner code holds three times the object's facets.
    if (ObjectFacetCount[job.Object] > 0x55555555) {
      failed[j] = 1;
      continue;
    }
    for (PointRange& r : job.Ranges) r.BandFirst = ObjectFacetCount[job.Object], r.BandEnd = 0;
    for (std::size_t piece = 0; piece < facetPieces.size(); ++piece) {
      if (facetPieces[piece].first != j) continue;
      for (std::size_t r = 0; r < job.Ranges.size(); ++r) {
        const std::size_t count = placed[piece][r];
        placed[piece][r] = job.Ranges[r].CornerCount;
        job.Ranges[r].CornerCount += count;
        job.Ranges[r].BandFirst = std::min(job.Ranges[r].BandFirst, stretches[piece][r].first);
        job.Ranges[r].BandEnd = std::max(job.Ranges[r].BandEnd, stretches[piece][r].second);
      }
    }
    // Scanning a stretch reads a facet's mark and corners; dealing writes
    // and reads back a code for every corner, and is only worth it where
    // the stretches together run far longer than the object.
    std::int64_t scanned = 0;
    for (const PointRange& r : job.Ranges) scanned += std::max(r.BandEnd - r.BandFirst, 0);
    job.Dealt = job.Ranges.size() > 1 && scanned > 4 * std::int64_t{ObjectFacetCount[job.Object]};
    try {
      for (PointRange& r : job.Ranges) {
        if (job.Dealt) r.Corners = std::make_unique_for_overwrite<std::uint32_t[]>(r.CornerCount);
        r.Starts =
            std::make_unique_for_overwrite<std::int32_t[]>(static_cast<std::size_t>(r.End - r.First) + 1);
        r.Facets = std::make_unique_for_overwrite<std::int32_t[]>(r.CornerCount);
      }
    } catch (const std::bad_alloc&) {
      failed[j] = 1;
      for (PointRange& r : job.Ranges) r.Corners.reset(), r.Starts.reset(), r.Facets.reset();
    }
  }
  RunPieces(facetPieces.size(), [&](std::size_t piece) {
    const std::size_t j = facetPieces[piece].first;
    LargeObjectJob& job = jobs[j];
    if (!job.Dealt || failed[j] != 0) return;
    const int o = job.Object, first = ObjectFirstFacet[o];
    const int from = facetPieces[piece].second, to = std::min(from + FacetPiece - 1, ObjectLastFacet[o]);
    const std::uint8_t* marks = joins + job.JoinsAt;
    std::array<std::size_t, MaxPointRanges> next = placed[piece];
    for (int f = from; f <= to; ++f) {
      if (marks[f - first] == 0) continue;
      const int corner[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      for (std::uint32_t k = 0; k < 3; ++k) {
        const int r = job.RangeOf(corner[k]);
        if (r >= 0)
          job.Ranges[static_cast<std::size_t>(r)].Corners[next[static_cast<std::size_t>(r)]++] =
              static_cast<std::uint32_t>(f - first) * 3 + k;
      }
    }
  });
  // Each range of points listed and joined: the lists read only the
  // facets' corners and joins marks, which the joins leave as they are.
  RunPieces(pointPieces.size(), [&](std::size_t piece) {
    if (failed[pointPieces[piece].first] != 0) return;
    LargeObjectJob& job = jobs[pointPieces[piece].first];
    PointRange& r = job.Ranges[static_cast<std::size_t>(pointPieces[piece].second)];
    const int first = ObjectFirstFacet[job.Object];
    ListPointRange(r, first, joins + job.JoinsAt);
    const ObjectRecord& record = ObjectRecords[job.Object];
    const double c = std::cos(record.SmoothAngle * 0.017453292519943295);
    const bool joinAll = record.SmoothAngle > 179.9;
    for (int p = r.First; p < r.End; ++p) {
      const std::size_t at = static_cast<std::size_t>(r.Starts[static_cast<std::size_t>(p - r.First)]);
      const std::size_t n = static_cast<std::size_t>(r.Starts[static_cast<std::size_t>(p - r.First) + 1]) - at;
      if (n > 1) JoinPointFacets(p, r.Facets.get() + at, n, c, joinAll);
    }
    // The range's lists go back on its own thread, not all at the end on
    // the calling one.
    r.Starts.reset();
    r.Facets.reset();
  });
  std::vector<int> unjoined;
  for (std::size_t j = 0; j < jobs.size(); ++j)
    if (failed[j] != 0) unjoined.push_back(jobs[j].Object);
  return unjoined;
}

bool SmoothsInRender(int o) {
  const ObjectRecord& record = ObjectRecords[o];
  return ObjectKind[o] < KindLight && record.SmoothShading && Trace.SmoothShadingOn;
}

// ---- The viewport loop ------------------------------------------------------------------

ViewportPrepView PreparedView;
std::atomic<bool> ViewportTooComplex{false};

bool ViewportSkips(int o) {
  const ObjectRecord& r = ObjectRecords[o];
  if (ObjectRenderFlag[o] == 0 || r.HiddenInViewportRender != 0) return true;
  if (r.IsSkin != 0 && PreparedView.SkinsHidden) return true;
  if (r.BoneKind != 0 && PreparedView.BonesHidden) return true;
  return PreparedView.ViewKind == 0 && r.InvisibleToCamera != 0;
}

bool SmoothsInViewport(int o) {
  const ObjectRecord& r = ObjectRecords[o];
  return ObjectKind[o] < KindLight && r.SmoothShading && Trace.SmoothShadingOn && r.CmpMatOn == 0 &&
         r.SubdivisionOn == 0;
}

// Adds object o's smooth facets to a thread's total during a drag in
// display mode 4; true (and the view marked too complex) once the total
// passes the budget.
bool PassesSmoothBudget(int o, std::int64_t& smoothFacets) {
  const bool budget = PreparedView.Interactive && PreparedView.DisplayMode == 4;
  if (budget && ObjectRecords[o].SmoothShading && Trace.SmoothShadingOn) {
    smoothFacets += ObjectFacetCount[o];
    if (smoothFacets > ViewportSmoothFacetBudget) ViewportTooComplex.store(true);
  }
  return ViewportTooComplex.load(std::memory_order_relaxed);
}

// Objects of many facets are prepared before the object loop, each by all
// the threads of core/parallel.h at once; the loop then passes them by.
bool SplitsForViewport(int o) { return SplitsForRender(o) && !ViewportSkips(o); }

void TakeViewportObjects() {
  std::int64_t smoothFacets = 0;  // this thread's own total
  while (WorkCounter.load() <= WorkCounterEnd && !ViewportTooComplex.load(std::memory_order_relaxed)) {
    const std::int32_t k = WorkCounter.fetch_add(1);
    if (k > WorkCounterEnd || ViewportSkips(k) || SplitsForViewport(k)) continue;
    if (PassesSmoothBudget(k, smoothFacets)) break;
    PrepareObjectForViewport(k, PreparedView.ViewKind);
  }
}

// Runs `take` on the main thread and on up to RenderWorkerCount - 1
// workers of the pool over objects 1..ObjectCount. With `pool`, its
// threads take the objects instead.
void RunObjectLoop(void (*take)(), ThreadPoolRunner pool = nullptr) {
  WorkCounter.store(1);
  WorkCounterEnd = ObjectCount;
  if (pool != nullptr) {
    if (Trace.MultiThreadOn && RenderWorkerCount > 1 && ObjectCount > 1) pool(take);
    else take();
    return;
  }
  const int threads = Trace.MultiThreadOn ? std::min({RenderWorkerCount, ObjectCount, MaxRenderThreads}) : 1;
  ParallelRun(threads, [take](int) { take(); });
}

}  // namespace

void PrepareObjectForRender(int o) {
  const ObjectRecord& record = ObjectRecords[o];
  PrepareFacets(o, ObjectKind[o] < KindLight && record.SmoothShading && Trace.SmoothShadingOn, -1);
}

void PrepareObjectForViewport(int o, int viewKind) { PrepareFacets(o, SmoothsInViewport(o), viewKind); }

bool PrepareObjectsForViewport(const ViewportPrepView& view, ThreadPoolRunner pool) {
  PreparedView = view;
  ViewportTooComplex.store(false);
  // The large objects count against a drag's budget as the object loop
  // would deal them out, each whole to the thread with the fewest smooth
  // facets so far.
  std::array<std::int64_t, MaxRenderThreads> smoothFacets{};
  const int threads = std::clamp(RenderWorkerCount, 1, MaxRenderThreads);
  std::vector<int> large;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!SplitsForViewport(o)) continue;
    if (PassesSmoothBudget(o, *std::min_element(smoothFacets.begin(), smoothFacets.begin() + threads))) return true;
    large.push_back(o);
  }
  // Without its lists a large object is prepared whole, as a small one is.
  if (!large.empty()) {
    try {
      large = PrepareLargeObjects(large, SmoothsInViewport, view.ViewKind);
    } catch (const std::bad_alloc&) {
    }
    for (const int o : large) PrepareObjectForViewport(o, view.ViewKind);
  }
  RunObjectLoop(TakeViewportObjects, pool);
  return ViewportTooComplex.load();
}

void PrepareObjectsParallel(std::vector<std::uint8_t>* balls) {
  // Lists that cannot be had stop the render with the out-of-memory
  // message.
  std::vector<int> large;
  for (int o = 1; o <= ObjectCount; ++o)
    if (NeedsPreparation(o) && SplitsForRender(o)) large.push_back(o);
  bool complete = true;
  if (!large.empty()) try {
      complete = PrepareLargeObjects(large, SmoothsInRender, -1, balls).empty();
      // Every large object's plane pass ran, and made the balls asked for.
      if (balls != nullptr)
        for (const int o : large) (*balls)[static_cast<std::size_t>(o)] = 0;
    } catch (const std::bad_alloc&) {
      complete = false;
    }
  if (!complete) {
    ReportOutOfMemory();
    TraceStopRequested.store(true);
  }
  RunObjectLoop(TakeObjects);
}

void RunOnRenderThreads(int parts, const std::function<void(int)>& body) {
  parts = std::clamp(parts, 1, MaxRenderThreads);
  ParallelFor(parts, 1, [&body](std::int64_t first, std::int64_t last, int) {
    for (std::int64_t part = first; part < last; ++part) body(int(part));
  }, parts);
}

void RunFacetRanges(int count, const std::function<void(int, int)>& body) {
  const int parts = Trace.MultiThreadOn ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  if (parts == 1 || count < 8192) {
    body(0, count);
    return;
  }
  RunOnRenderThreads(parts, [&](int part) {
    body(static_cast<int>(std::int64_t{count} * part / parts),
         static_cast<int>(std::int64_t{count} * (part + 1) / parts));
  });
}

}  // namespace hv
