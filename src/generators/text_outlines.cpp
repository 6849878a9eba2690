// Glyph outlines to profiles (text_outlines.h).
#include "generators/text_outlines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/evaluation.h"
#include "core/bounds.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "generators/extrusion.h"
#include "generators/new_object.h"
#include "generators/profile_caps.h"
#include "generators/profile_store.h"
#include "mesh/triangulation.h"
#include "platform/dialogs.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "ui/pointer.h"

namespace hv {

namespace {

constexpr int MaxContours = ProfilePolygonCapacity + 1;

std::uint32_t ReadU32(const std::uint8_t* p) { return std::uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
double ReadFixed(const std::uint8_t* p) { return FixedToReal(ReadU16(p), std::int16_t(ReadU16(p + 2))); }

double g_currentX = 0, g_currentY = 0;

void ReverseContour(int c) {
  std::reverse(OutlineX.begin() + ContourFirst[std::size_t(c)], OutlineX.begin() + ContourLast[std::size_t(c)] + 1);
  std::reverse(OutlineY.begin() + ContourFirst[std::size_t(c)], OutlineY.begin() + ContourLast[std::size_t(c)] + 1);
}

int ContourSize(int c) { return ContourLast[std::size_t(c)] - ContourFirst[std::size_t(c)] + 1; }

// Copies a contour into ProfileX/ProfileY from 1; returns its size.
int ContourToScratch(int c) {
  const int n = std::min(ContourSize(c), ProfilePointBound);
  for (int i = 0; i < n; ++i) {
    ProfileX[i + 1] = OutlineX[std::size_t(ContourFirst[std::size_t(c)] + i)];
    ProfileY[i + 1] = OutlineY[std::size_t(ContourFirst[std::size_t(c)] + i)];
  }
  return n;
}

// The ears the nesting test clips from a contour: after each ear the walk
// starts again at the first triple, and a triple is an ear when its
// corner is convex and holds none of the later vertices. Whether a point
// lies in one of them does not depend on the point until the test, so a
// contour's ears serve every point asked about.
struct NestingEar {
  double x1, y1, x2, y2, x3, y3, cross;
};

// The test of a point against an ear: inside its corner at the second
// vertex, the third side allowing for rounding.
bool InsideNestingEar(const NestingEar& e, double qx, double qy) {
  const double dx = qx - e.x2, dy = qy - e.y2;
  const double a = dx * (e.y3 - e.y2) - dy * (e.x3 - e.x2);
  const double bb = dy * (e.x1 - e.x2) - dx * (e.y1 - e.y2);
  return a > 0 && bb > 0 && a + bb <= e.cross + 0.0001;
}

// The walk is the caps' (mesh/triangulation.h): its corner, ear and
// inside tests are these, with the same tolerance.
void ClipNestingEars(int b, std::vector<NestingEar>& ears) {
  ears.clear();
  static std::vector<double> x, y;
  const int n = std::min(ContourSize(b), ProfilePointBound);
  x.resize(std::size_t(std::max(n, 0)) + 1);
  y.resize(std::size_t(std::max(n, 0)) + 1);
  for (int i = 0; i < n; ++i) {
    x[std::size_t(i) + 1] = OutlineX[std::size_t(ContourFirst[std::size_t(b)] + i)];
    y[std::size_t(i) + 1] = OutlineY[std::size_t(ContourFirst[std::size_t(b)] + i)];
  }
  ClipEarsInOrder(
      x, y, n, 0.0001,
      [&](int m, int c, int a) {
        const double x1 = x[std::size_t(a)], y1 = y[std::size_t(a)], x2 = x[std::size_t(m)], y2 = y[std::size_t(m)];
        const double x3 = x[std::size_t(c)], y3 = y[std::size_t(c)];
        ears.push_back({x1, y1, x2, y2, x3, y3, (x1 - x2) * (y3 - y2) - (x3 - x2) * (y1 - y2)});
      },
      [](const std::uint8_t*) {});
}

// The ears of the contours of the character being nested (by contour,
// valid while the entry's mark is the character's), or of one test alone.
struct NestingEars {
  std::vector<std::vector<NestingEar>> ByContour;
  std::vector<std::int32_t> Mark;
  std::int32_t Current = 0;  // 0: no character, nothing kept
};
NestingEars g_nestingEars;

const std::vector<NestingEar>& EarsOfContour(int b) {
  NestingEars& kept = g_nestingEars;
  const std::size_t i = std::size_t(b);
  if (kept.ByContour.size() <= i) kept.ByContour.resize(i + 1), kept.Mark.resize(i + 1, 0);
  if (kept.Current == 0 || kept.Mark[i] != kept.Current) {
    ClipNestingEars(b, kept.ByContour[i]);
    kept.Mark[i] = kept.Current;
  }
  return kept.ByContour[i];
}

// Whether (tx, ty) lies in one of the ears clipped from polygon b.
bool PointInsideByEars(int b, double tx, double ty) {
  for (const NestingEar& ear : EarsOfContour(b))
    if (InsideNestingEar(ear, tx, ty)) return true;
  return false;
}

// The bounds of points as they are written, kept as ComputeObjectBounds
// keeps them: from the first point on, each coordinate below the least
// or above the greatest so far taking its place.
struct RunningPointBounds {
  bool Any = false;
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;
  void Take(double x, double y, double z) {
    if (!Any) {
      Any = true;
      MinX = MaxX = x, MinY = MaxY = y, MinZ = MaxZ = z;
      return;
    }
    MinX = x < MinX ? x : MinX, MaxX = x > MaxX ? x : MaxX;
    MinY = y < MinY ? y : MinY, MaxY = y > MaxY ? y : MaxY;
    MinZ = z < MinZ ? z : MinZ, MaxZ = z > MaxZ ? z : MaxZ;
  }
  void Store() const {
    if (!Any) return;
    ObjectBoundsMinX = MinX, ObjectBoundsMaxX = MaxX;
    ObjectBoundsMinY = MinY, ObjectBoundsMaxY = MaxY;
    ObjectBoundsMinZ = MinZ, ObjectBoundsMaxZ = MaxZ;
  }
};

// One part: the profile as it stands, extruded straight to the text's
// depth; the parts after the first (join) onto the end of the text object,
// where the part built as an object of its own and joined into it would
// lie. True when it built.
bool BuildTextPart(bool join) {
  ProfileEditorVariant = 0;
  const std::int32_t segments = ExtrusionSegments;
  const double twist = ExtrusionTwist, depth = ExtrusionDepth, bevelDepth = ExtrusionBevelDepth;
  const std::int16_t front = ProfileFrontCap, back = ProfileBackCap, sweep = ExtrusionSweepMode;
  ExtrusionSegments = 1;
  ExtrusionTwist = 0;
  ExtrusionSweepMode = 0;
  ProfileFrontCap = ProfileBackCap = 1;
  ProfileOpen = 0;
  ExtrusionFrontBevel = TextFrontBevel;
  ExtrusionBackBevel = TextBackBevel;
  const double e = TextBevelPercent / 100.0, D = TextDepth;
  const int bevels = TextFrontBevel + TextBackBevel;
  ExtrusionDepth = bevels == 2 ? (1 - 2 * e) * D : bevels == 1 ? (1 - e) * D : D;
  ExtrusionBevelDepth = e * D;
  const int before = ObjectCount;
  bool built = false;
  if (ProfileTotalPoints > 0) {
    if (join) {
      built = AppendExtrusionToLastObject();
    } else {
      BuildExtrudedObject();
      built = ObjectCount > before;
    }
  }
  ExtrusionFrontBevel = ExtrusionBackBevel = 0;
  ExtrusionSegments = segments, ExtrusionTwist = twist, ExtrusionDepth = depth, ExtrusionBevelDepth = bevelDepth;
  ProfileFrontCap = front, ProfileBackCap = back, ExtrusionSweepMode = sweep;
  return built;
}

// What building the joined parts as objects of their own left behind
// once they were joined and deleted (the slot high-water mark, the key
// store, the hierarchy rows, the pick and undo state), made once with an
// empty object of the last part's box: each part's object left the same,
// and it is deleted as they were. Not at the object limit, where no part
// object could be made (the parts went straight into the text).
void MakeAndDeleteJoinedPartObject(std::int32_t segments) {
  if (ObjectCount < 1 || ObjectCount >= MaxObjectCount) return;
  const int into = ObjectCount;
  const int n = ++ObjectCount;
  ResetObjectSlot(n);
  ObjectSegments[n] = segments;
  ObjectFirstFacet[n] = ObjectLastFacet[into] + 1;
  SetNewObjectBoxAndAxes();
  ObjectOpen[n] = 0;
  ObjectLastFacet[n] = ObjectLastFacet[into];
  ObjectFacetCount[n] = 0;
  ObjectFirstPoint[n] = ObjectLastPoint[into] + 1;
  ObjectLastPoint[n] = ObjectLastPoint[into];
  ObjectPointCount[n] = 0;
  FinishNewObject();
  ObjectChanged[into] = 1;
  RemoveHierarchyRow(ListPositionOfObject(n));
  RemoveObjectReferences(n);
}

}  // namespace

double FixedToReal(std::uint16_t fraction, std::int16_t whole) { return whole + fraction / 65536.0; }

void AppendOutlinePoint(double x, double y) {
  ++OutlinePointCount;
  if (std::size_t(OutlinePointCount) + 2 > OutlineX.size()) {
    OutlineX.resize(OutlineX.size() + 50);
    OutlineY.resize(OutlineY.size() + 50);
  }
  OutlineX[std::size_t(OutlinePointCount)] = x;
  OutlineY[std::size_t(OutlinePointCount)] = y;
  g_currentX = x, g_currentY = y;
}

void SampleQuadraticSpline(double ax, double ay, double bx, double by, double cx, double cy) {
  const int s = std::clamp<int>(TextSplineSteps, 1, 9);
  double t = 0;
  for (int i = 1; i <= s; ++i) {
    t += 1.0 / s;
    AppendOutlinePoint(ax + 2 * t * (bx - ax) + t * t * (ax - 2 * bx + cx), ay + 2 * t * (by - ay) + t * t * (ay - 2 * by + cy));
  }
}

namespace {

// A glyph's contours as reading its outline buffer appended them: per
// contour every point appended (the repeated first point too) and whether
// that last point was taken back. Replaying it repeats the appends one by
// one, so the outline rows grow and hold what reading would leave.
struct GlyphReading {
  std::vector<double> X, Y;
  std::vector<std::int32_t> Appended;  // per contour
  std::vector<std::uint8_t> TookBack;
};

bool ReadGlyphOutlineRecords(const std::vector<std::uint8_t>& buffer, GlyphReading* reading);

void ReplayGlyphReading(const GlyphReading& reading) {
  std::size_t point = 0;
  for (std::size_t c = 0; c < reading.Appended.size(); ++c) {
    ++LastContour;
    ContourFirst[std::size_t(LastContour)] = OutlinePointCount + 1;
    for (std::int32_t k = 0; k < reading.Appended[c]; ++k, ++point) AppendOutlinePoint(reading.X[point], reading.Y[point]);
    if (reading.TookBack[c]) --OutlinePointCount;
    ContourLast[std::size_t(LastContour)] = OutlinePointCount;
  }
}

}  // namespace

bool ReadGlyphOutlineBuffer(const std::vector<std::uint8_t>& buffer) { return ReadGlyphOutlineRecords(buffer, nullptr); }

namespace {

bool ReadGlyphOutlineRecords(const std::vector<std::uint8_t>& buffer, GlyphReading* reading) {
  std::size_t at = 0;
  while (at + 16 <= buffer.size()) {
    const std::uint32_t size = ReadU32(&buffer[at]);
    if (size < 16 || size > buffer.size() - at) return false;
    if (LastContour + 1 >= MaxContours) {
      TextOutlineLimitReached = true;
      return false;
    }
    const std::size_t end = at + size;
    ++LastContour;
    const int first = OutlinePointCount + 1;
    ContourFirst[std::size_t(LastContour)] = first;
    AppendOutlinePoint(ReadFixed(&buffer[at + 8]), ReadFixed(&buffer[at + 12]));
    std::size_t p = at + 16;
    while (p + 4 <= end) {
      const std::uint16_t type = ReadU16(&buffer[p]);
      const std::uint16_t count = ReadU16(&buffer[p + 2]);
      p += 4;
      if (std::size_t(count) * 8 > end - p) return false;
      if (type == 1) {
        for (int k = 0; k < count; ++k) AppendOutlinePoint(ReadFixed(&buffer[p + 8 * k]), ReadFixed(&buffer[p + 8 * k + 4]));
      } else if (type == 2) {
        for (int j = 0; j + 1 < count; ++j) {
          const double bx = ReadFixed(&buffer[p + 8 * j]), by = ReadFixed(&buffer[p + 8 * j + 4]);
          const double nx = ReadFixed(&buffer[p + 8 * (j + 1)]), ny = ReadFixed(&buffer[p + 8 * (j + 1) + 4]);
          const bool lastControl = j == count - 2;
          const double ex = lastControl ? nx : (bx + nx) / 2, ey = lastControl ? ny : (by + ny) / 2;
          SampleQuadraticSpline(g_currentX, g_currentY, bx, by, ex, ey);
        }
      }
      p += std::size_t(count) * 8;
    }
    const std::size_t firstIndex = std::size_t(first);
    const int appended = OutlinePointCount;
    if (OutlinePointCount > first && std::fabs(OutlineX[std::size_t(OutlinePointCount)] - OutlineX[firstIndex]) < 0.00001 &&
        std::fabs(OutlineY[std::size_t(OutlinePointCount)] - OutlineY[firstIndex]) < 0.00001)
      --OutlinePointCount;
    ContourLast[std::size_t(LastContour)] = OutlinePointCount;
    if (reading) {
      reading->X.insert(reading->X.end(), OutlineX.begin() + first, OutlineX.begin() + appended + 1);
      reading->Y.insert(reading->Y.end(), OutlineY.begin() + first, OutlineY.begin() + appended + 1);
      reading->Appended.push_back(appended - first + 1);
      reading->TookBack.push_back(OutlinePointCount < appended ? 1 : 0);
    }
    if (ContourSize(LastContour) > ProfilePointBound - 4) {
      // A profile polygon holds no more points: the contour is left out.
      OutlinePointCount = first - 1;
      --LastContour;
      TextOutlineLimitReached = true;
    }
    at = end;
  }
  return true;
}

}  // namespace

void ExtractTextOutlines(Handle font, const std::string& whole) {
  OutlineX.assign(101, 0);
  OutlineY.assign(101, 0);
  ContourFirst.assign(MaxContours + 1, 0);
  ContourLast.assign(MaxContours + 1, 0);
  LastContour = -1;
  OutlinePointCount = 0;
  TextCharCount = 0;
  TextOutlineLimitReached = false;
  std::string text = whole;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  // A character's outline and widths, asked of the font once per
  // character code however often the text repeats it.
  // Its contours are read from the buffer once too: a reading that met no
  // limit and no bad record is replayed for the glyph's later places.
  struct Glyph {
    bool Asked = false, HasWidths = false, Read = false;
    std::int32_t Size = 0;
    std::vector<std::uint8_t> Buffer;
    CharWidthsAbc Widths{};
    GlyphReading Reading;
  };
  std::vector<Glyph> glyphs(256);
  for (unsigned char c : text) {
    if (TextCharCount >= TextToolMaxLength) {
      TextOutlineLimitReached = true;
      break;
    }
    Glyph& glyph = glyphs[c];
    if (!glyph.Asked) {
      glyph.Asked = true;
      if (c == ' ') {
        glyph.Size = 0;
        glyph.HasWidths = GetCharAbcWidths(font, c, &glyph.Widths);
      } else {
        glyph.Size = GetGlyphOutlineAndWidths(font, c, &glyph.Buffer, &glyph.Widths, &glyph.HasWidths);
      }
    }
    const std::int32_t size = glyph.Size;
    const std::vector<std::uint8_t>& buffer = glyph.Buffer;
    const CharWidthsAbc abc = glyph.Widths;
    if (size >= 1 && size <= 32767) {
      if (!glyph.HasWidths) continue;
      const int i = ++TextCharCount;
      CharFirst[1][std::size_t(i)] = OutlinePointCount + 1;
      CharFirst[0][std::size_t(i)] = LastContour + 1;
      // No contour of a replay can reach the contour limit: a buffer holds
      // at most one contour per 16 bytes.
      if (glyph.Read && LastContour + std::int64_t(buffer.size() / 16) < MaxContours) {
        ReplayGlyphReading(glyph.Reading);
      } else {
        const bool limitBefore = TextOutlineLimitReached;
        TextOutlineLimitReached = false;
        glyph.Reading = {};
        const bool whole = ReadGlyphOutlineRecords(buffer, &glyph.Reading);
        glyph.Read = whole && !TextOutlineLimitReached;
        TextOutlineLimitReached = TextOutlineLimitReached || limitBefore;
      }
      CharLast[0][std::size_t(i)] = LastContour;
      CharLast[1][std::size_t(i)] = OutlinePointCount;
      if (CharLast[0][std::size_t(i)] < CharFirst[0][std::size_t(i)]) CharFirst[0][std::size_t(i)] = CharLast[0][std::size_t(i)] = -1;
      CharAbcWidths[0][std::size_t(i)] = abc.a, CharAbcWidths[1][std::size_t(i)] = abc.b, CharAbcWidths[2][std::size_t(i)] = abc.c;
    } else if (size == 0 && glyph.HasWidths) {
      const int i = ++TextCharCount;
      CharFirst[0][std::size_t(i)] = CharLast[0][std::size_t(i)] = -1;
      CharFirst[1][std::size_t(i)] = OutlinePointCount + 1;
      CharLast[1][std::size_t(i)] = OutlinePointCount;
      CharAbcWidths[0][std::size_t(i)] = abc.a, CharAbcWidths[1][std::size_t(i)] = abc.b, CharAbcWidths[2][std::size_t(i)] = abc.c;
    }
  }
  LayoutTextOutlines();
}

void LayoutTextOutlines() {
  double pen = 0, g = 0;
  bool first = true;
  for (int i = 1; i <= TextCharCount; ++i) {
    const int p0 = CharFirst[1][std::size_t(i)], p1 = CharLast[1][std::size_t(i)];
    const double A = CharAbcWidths[0][std::size_t(i)], B = CharAbcWidths[1][std::size_t(i)], C = CharAbcWidths[2][std::size_t(i)];
    double a2 = 0, b2 = 0, c2 = 0;
    if (p1 >= p0) {
      double minX = OutlineX[std::size_t(p0)], maxX = minX;
      for (int p = p0; p <= p1; ++p) minX = std::min(minX, OutlineX[std::size_t(p)]), maxX = std::max(maxX, OutlineX[std::size_t(p)]);
      const double w = maxX - minX;
      if (B != 0) {
        const double f = w / B;
        g = first ? f : (g + f) / 2;
        first = false;
        a2 = f * A, b2 = w, c2 = f * C;
      } else {
        a2 = A, b2 = 0, c2 = C;
      }
      for (int p = p0; p <= p1; ++p) OutlineX[std::size_t(p)] += pen - minX + a2;
    } else {
      a2 = g * A, b2 = g * B, c2 = g * C;
    }
    pen += a2 + b2 + c2;
  }
  if (OutlinePointCount < 1) {
    TextDepth = 0;
    return;
  }
  double minX = OutlineX[1], minY = OutlineY[1];
  for (int p = 1; p <= OutlinePointCount; ++p) minX = std::min(minX, OutlineX[std::size_t(p)]), minY = std::min(minY, OutlineY[std::size_t(p)]);
  double H = 0;
  for (int p = 1; p <= OutlinePointCount; ++p) {
    OutlineX[std::size_t(p)] -= minX;
    OutlineY[std::size_t(p)] -= minY;
    H = std::max(H, OutlineY[std::size_t(p)]);
  }
  // A text without height (no glyph gave points) is not scaled: there is
  // nothing to build from it.
  if (!(H > 0)) {
    TextDepth = 0;
    return;
  }
  const double k = 1000 / H;
  for (int p = 1; p <= OutlinePointCount; ++p) OutlineX[std::size_t(p)] *= k, OutlineY[std::size_t(p)] *= k;
  TextDepth = 1000.0 / 5;
}

void OrientCharContours(int first, int last) {
  for (int c = first; c <= last; ++c)
    if (!HasPositiveWinding(ContourToScratch(c))) ReverseContour(c);
}

int ContourNestingTest(int a, int b) {
  for (int pass = 1; pass <= 2; ++pass) {
    const int inner = pass == 1 ? a : b, outer = pass == 1 ? b : a;
    for (int t = 0; t < 2 && t < ContourSize(inner); ++t) {
      const std::size_t p = std::size_t(ContourFirst[std::size_t(inner)] + t);
      if (PointInsideByEars(outer, OutlineX[p], OutlineY[p])) return pass;
    }
  }
  return 0;
}

void AddContourToProfile(int contour, bool start) {
  ProfilePointCount = 0;
  if (start) {
    ProfileTotalPoints = 0;
    ProfileLastPolygon = -1;
  }
  if (ProfileLastPolygon + 1 > ProfilePolygonCapacity) return;
  const int polygon = ++ProfileLastPolygon;
  ProfilePolygonFirst[std::size_t(polygon)] = std::int16_t(ProfileTotalPoints + 1);
  for (int p = ContourFirst[std::size_t(contour)]; p <= ContourLast[std::size_t(contour)] && ProfileTotalPoints < ProfilePointBound; ++p) {
    ++ProfileTotalPoints;
    ++ProfilePointCount;
    ProfileAllX[ProfileTotalPoints] = ProfileX[ProfilePointCount] = OutlineX[std::size_t(p)];
    ProfileAllY[ProfileTotalPoints] = ProfileY[ProfilePointCount] = OutlineY[std::size_t(p)];
    ProfileAllPointKind[ProfileTotalPoints] = ProfilePointKind[ProfilePointCount] = 0;
    ProfileAllSplineSteps[ProfileTotalPoints] = ProfileSplineSteps[ProfilePointCount] = 0;
  }
  ProfilePolygonLast[std::size_t(polygon)] = std::int16_t(ProfileTotalPoints);
  ProfileCurrentPolygon = std::int16_t(polygon);
}

void BuildTextObject() {
  const int before = ObjectCount;
  if (OutlinePointCount < 1 || !(TextDepth > 0)) return;
  LastErrorCode = 0;
  SetMousePointer(PointerBusy);
  TextBuildActive = 255;
  // The parts' room asked for once: each part's own request then fits
  // instead of re-dimensioning every array to the exact need part by part.
  // A failed request leaves each part to ask for its own.
  GeometryReservation hold;
  {
    const double rings = 2.0 + TextFrontBevel + TextBackBevel;
    const double points = double(OutlinePointCount) * rings, facets = 2 * points + 4.0 * (LastContour + 1);
    if (points < 2e9 && facets < 2e9) EnsureGeometryCapacity(std::int32_t(points), std::int32_t(facets));
  }
  int built = 0;  // parts built
  bool bevelCrossed = false;
  ContourParent[0].assign(std::size_t(std::max<int>(LastContour + 1, 1)), -1);
  ContourParent[1].assign(std::size_t(std::max<int>(LastContour + 1, 1)), 0);
  auto& parent = ContourParent[0];
  auto& taken = ContourParent[1];
  static std::int32_t nestingRound = 0;
  for (int i = 1; i <= TextCharCount && LastErrorCode != 3; ++i) {
    const int b = CharFirst[0][std::size_t(i)], e = CharLast[0][std::size_t(i)];
    if (b < 0) continue;
    OrientCharContours(b, e);
    // The contours' ears are clipped once for all the character's nesting
    // tests (the contours do not change while they run).
    ++nestingRound;
    if (nestingRound <= 0) nestingRound = 1;
    g_nestingEars.Current = nestingRound;
    for (int c = b; c <= e; ++c) parent[std::size_t(c)] = -1, taken[std::size_t(c)] = 0;
    auto adopt = [&](int x, int y) {
      const int px = parent[std::size_t(x)];
      if (px < 0 || parent[std::size_t(y)] == px || ContourNestingTest(y, px) == 1) parent[std::size_t(x)] = y;
    };
    for (int k = b; k <= e; ++k) {
      for (int l = k + 1; l <= e; ++l) {
        const int nest = ContourNestingTest(l, k);
        if (nest == 1) adopt(l, k);
        else if (nest == 2) adopt(k, l);
      }
    }
    g_nestingEars.Current = 0;
    for (bool left = true; left;) {
      left = false;
      std::vector<int> outers;
      for (int k = b; k <= e; ++k)
        if (!taken[std::size_t(k)] && parent[std::size_t(k)] < 0) outers.push_back(k);
      if (outers.empty()) {
        // Only nested contours remain (a cycle cannot arise, but a bad
        // outline must not hold the loop): they become outer contours.
        for (int k = b; k <= e; ++k)
          if (!taken[std::size_t(k)]) parent[std::size_t(k)] = -1, left = true;
        continue;
      }
      for (int k : outers) {
        AddContourToProfile(k, true);
        taken[std::size_t(k)] = 1;
        for (int l = b; l <= e; ++l) {
          if (taken[std::size_t(l)] || parent[std::size_t(l)] != k) continue;
          AddContourToProfile(l, false);
          taken[std::size_t(l)] = 1;
          for (int m = b; m <= e; ++m)
            if (parent[std::size_t(m)] == l) parent[std::size_t(m)] = -1;
        }
        if (BuildTextPart(built > 0)) ++built;
        if (BevelInsetIgnored) bevelCrossed = true;
        if (LastErrorCode == 3) break;
      }
      for (int k = b; k <= e; ++k) left = left || !taken[std::size_t(k)];
    }
  }
  if (built > 1) MakeAndDeleteJoinedPartObject(1 + TextFrontBevel + TextBackBevel);
  if (ObjectCount > before) {
    LastErrorCode = 0;
    const int n = ObjectCount;
    bool keep = true;
    if (bevelCrossed) {
      LoadLanguageSection(237, 1, 4);
      const int answer = AlertBox(LanguageTexts[3] + "|" + LanguageTexts[4], {LanguageTexts[1], LanguageTexts[2]}, 1);
      keep = answer == 1;
    }
    if (!keep) {
      // Deleted as any object is, and the step the finishing asked for is
      // dropped with it.
      RemoveHierarchyRow(ListPositionOfObject(n));
      RemoveObjectReferences(n);
      UndoStepPending = 0;
    } else {
      SelectOnlyObject(n);
      ComputeObjectBounds(n);
      const double height = ObjectBoundsMaxY - ObjectBoundsMinY;
      const double scale = height > 0 ? 150 / height : 1;
      // The bounds of the scaled and of the centred points are taken as
      // the points are written (the values ComputeObjectBounds would find
      // in them afterwards).
      const bool bounded = ObjectFirstPoint[n] >= 1 && ObjectLastPoint[n] >= ObjectFirstPoint[n] &&
                           std::size_t(ObjectLastPoint[n]) < PointX.size();
      RunningPointBounds scaled;
      for (int p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
        PointX[p] *= scale, PointY[p] *= scale, PointZ[p] *= scale;
        scaled.Take(PointX[p], PointY[p], PointZ[p]);
      }
      if (bounded) scaled.Store();
      const double cx = (ObjectBoundsMinX + ObjectBoundsMaxX) / 2, cy = (ObjectBoundsMinY + ObjectBoundsMaxY) / 2,
                   cz = (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2;
      RunningPointBounds centred;
      for (int p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
        PointX[p] = PointFrame0X[p] = PointDisplayX[p] = PointX[p] - cx;
        PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = PointY[p] - cy;
        PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = PointZ[p] - cz;
        centred.Take(PointX[p], PointY[p], PointZ[p]);
      }
      if (bounded) centred.Store();
      SetNewObjectBoxAndAxes();
      StoreObjectBaseState(n);
      TextBuildActive = 0;
      TextToolFinishing = 255;
      NewObjectName = TextToolText;
      NameNewObject();
      UndoStepPending = 255;
      SceneModified = 0xff;
      NewObjectName.clear();
      TextToolFinishing = 0;
      RefreshHierarchyBox();
    }
  }
  LastErrorCode = 0;
  TextBuildActive = 0;
  SetMousePointer(PointerNormal);
}

}  // namespace hv
