// Wavefront OBJ and MTL (obj_format.h).
#include "exchange/obj_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/geometry_array.h"
#include "core/objects.h"
#include "core/scene.h"
#include "exchange/exchange_frame.h"
#include "exchange/export_common.h"
#include "materials/layers.h"
#include "materials/material_merge.h"
#include "materials/material_table.h"
#include "mesh/mesh_cleanup.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "platform/files.h"
#include "platform/large_blocks.h"
#include "raytrace/object_prep.h"
#include "raytrace/ray_context.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Reads and writes Wavefront OBJ text with its MTL materials. An import passes over the same bytes
// twice: ScanObj collects vertices, texture coordinates, materials and the byte range of each
// group, then BuildObj seeks back to those ranges and turns their face lines into facets, one
// object per group. An export completes the MTL file first, since the OBJ file refers to its
// material names, and then writes the chosen objects with vertex, texture and normal numbers that
// run on through the whole file. Z changes sign in both directions, and the corner order is
// reversed with it.
constexpr int MaxFaceCorners = 1599;
// Faces of 5 to 998 corners go to the ear clipping. A face of 999 to 1599 corners still passes
// SplitObjFaceCorners, but Face gives it no triangles and skips it.
constexpr int MaxPolygonCorners = 998;
constexpr double EdgeCosine = 0.9999984769132877;

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Folds the same A to Z range as LowerAscii, so BuildObj matches a group line to the group under
// which ScanObj filed it. Other bytes must be equal.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A line by the reader's rules: trimmed, a trailing "\" joins the next
// line, the keyword lower-cased and the argument trimmed. The text is a
// view of the file's bytes; only a line with a tab or a joined line is
// copied (into `joined`).
struct ObjLine {
  // Views either the file's bytes or `joined`, and `argument` is a part of it. Both views hold
  // until the next NextObjLine on the same ObjLine, which may rewrite `joined`; keep a copy of
  // anything needed longer.
  std::string_view text;
  std::string joined;
  std::string keyword;
  std::string_view argument;
  // Byte offset of the line's start, and for a joined line that of its first piece. ScanObj stores
  // it as a group's bounds and BuildObj seeks to it.
  std::size_t position = 0;
};

bool NextObjLine(ExchangeLineReader& reader, ObjLine& out, std::string& scratch) {
  for (;;) {
    // Taken inside the loop and before the read, so after skipped blank lines it is the offset of
    // the line that is returned.
    out.position = reader.Tell();
    std::string_view raw;
    if (!reader.NextView(raw)) return false;
    std::string_view trimmed = TrimBlanks(raw);
    if (trimmed.find('\t') != std::string_view::npos || (!trimmed.empty() && trimmed.back() == '\\')) {
      out.joined.assign(raw);
      for (char& c : out.joined)
        if (c == '\t') c = ' ';
      out.joined.assign(TrimBlanks(out.joined));
      if (out.joined.empty()) continue;
      // Each piece may itself end in "\", hence the loop. The blank put between pieces keeps
      // numbers apart: "f 1 2\" followed by "3" becomes "f 1 2 3". At the end of the file the
      // pieces read so far make the line.
      while (!out.joined.empty() && out.joined.back() == '\\') {
        out.joined.pop_back();
        out.joined.assign(TrimBlanks(out.joined));
        if (!reader.Next(scratch)) break;
        out.joined += ' ';
        out.joined += TrimBlanks(scratch);
      }
      trimmed = out.joined;
    } else if (trimmed.empty()) {
      continue;
    }
    out.text = trimmed;
    // Only the first blank separates, and the argument keeps its inner ones: "g Left Arm" gives
    // the name "Left Arm". A keyword standing alone gets an empty argument.
    const std::size_t blank = out.text.find(' ');
    out.keyword.assign(out.text.substr(0, blank == std::string_view::npos ? out.text.size() : blank));
    for (char& c : out.keyword)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    out.argument = blank == std::string_view::npos ? std::string_view() : TrimBlanks(out.text.substr(blank));
    return true;
  }
}

// The first n blank-separated numbers (missing ones 0).
template <int N>
std::array<double, N> ParseNumbers(std::string_view text) {
  std::array<double, N> values{};
  std::size_t at = 0;
  for (int k = 0; k < N; ++k) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view token = text.substr(at, end - at);
    double value = 0;
    const char* begin = token.data();
    // std::from_chars does not accept a leading "+".
    if (!token.empty() && token[0] == '+') ++begin;
    auto result = std::from_chars(begin, token.data() + token.size(), value);
    // What from_chars rejects, or reads as infinite or not a number, gets a second try with
    // ParseExchangeNumber. A result that is still not finite becomes 0, so callers receive finite
    // values only.
    if (result.ec != std::errc() || !std::isfinite(value)) value = ParseExchangeNumber(token);
    if (!std::isfinite(value)) value = 0;
    values[std::size_t(k)] = value;
    at = end;
  }
  return values;
}

// Whether the keyword is the given one: the length is known when this is
// compiled, so the comparison is a few instructions, not a library call.
template <std::size_t N>
bool Is(std::string_view keyword, const char (&name)[N]) {
  // N counts the terminating zero of the literal: "vt" has N = 3 and compares two bytes. The size
  // test comes first so that memcmp stays within the keyword. Keywords are already lower case, so
  // `name` must be too.
  return keyword.size() == N - 1 && std::memcmp(keyword.data(), name, N - 1) == 0;
}

float Clamp01(double v) { return float(std::clamp(v, 0.0, 1.0)); }

}  // namespace

// ---- MTL ---------------------------------------------------------------------------

std::vector<MtlMaterial> ParseMtlText(std::string_view text) {
  std::vector<MtlMaterial> materials;
  ExchangeLineReader reader(text);
  ObjLine line;
  std::string scratch;
  // Completes the last material once its whole block is read, because "Kd" and "d" may come in
  // either order. The colour is mixed towards white by the transparency: at 0.25 a component of
  // 0.4 becomes 0.25 + 0.75 * 0.4 = 0.55. It must run once per material, or the mix would be
  // applied twice.
  auto finish = [&] {
    if (materials.empty()) return;
    MtlMaterial& m = materials.back();
    if (!m.transparentOn) return;
    for (double& c : m.colour) c = m.transparency + (1 - m.transparency) * c;
  };
  while (NextObjLine(reader, line, scratch)) {
    const std::string& k = line.keyword;
    if (Is(k, "eof")) break;
    if (Is(k, "newmtl")) {
      // Before the new entry is added, as finish works on the last one.
      finish();
      materials.emplace_back();
      materials.back().name = std::string(line.argument);
      continue;
    }
    // Statements ahead of the first "newmtl" belong to no material.
    if (materials.empty()) continue;
    MtlMaterial& m = materials.back();
    if (Is(k, "kd")) {
      const auto v = ParseNumbers<3>(line.argument);
      for (int c = 0; c < 3; ++c) m.colour[c] = Clamp01(v[std::size_t(c)]);
    } else if (Is(k, "ks")) {
      const auto v = ParseNumbers<3>(line.argument);
      for (int c = 0; c < 3; ++c) m.specular[c] = Clamp01(v[std::size_t(c)]);
    } else if (Is(k, "d") || Is(k, "tr")) {
      // "d" is the opacity, "Tr" the transparency; a "d" line wins.
      const double value = ParseNumbers<1>(line.argument)[0];
      if (Is(k, "tr") && m.dissolveRead) continue;
      const double transparency = Is(k, "d") ? 1 - value : value;
      if (Is(k, "d")) m.dissolveRead = true;
      // 0.01 is the lowest transparency kept and counts as opaque: "d 1" gives 0, is raised to
      // 0.01 and leaves transparentOn false, while "d 0.75" gives 0.25 and sets it.
      m.transparency = float(std::clamp(transparency, 0.01, 1.0));
      m.transparentOn = m.transparency > 0.01f;
    } else if (Is(k, "ns")) {
      // "Ns 80" gives reflection 0.8 and shininess 0.2. Values above 100 end at 1 and 0.25, and
      // below 4 the shininess stays at its floor of 0.01.
      m.reflection = Clamp01(ParseNumbers<1>(line.argument)[0] * 0.01);
      m.shininess = std::max(0.01f, m.reflection * 0.25f);
    } else if (Is(k, "illum")) {
      // Works in file order: an "Ns" line after this one sets the reflection again.
      if (ParseNumbers<1>(line.argument)[0] == 1) m.reflection = 0;
    } else if (Is(k, "map_kd")) {
      // Options ("-s 1 1 1 file") come before the file name, which is last.
      std::string_view name = line.argument;
      // With options, the text after the last blank is the name: "-s 1 1 1 wood.bmp" gives
      // "wood.bmp". Without options the name is taken whole and may contain blanks. The break ends
      // the loop for a single word that starts with "-".
      while (!name.empty() && name[0] == '-') {
        const std::size_t blank = name.rfind(' ');
        if (blank == std::string_view::npos) break;
        name = TrimBlanks(name.substr(blank));
      }
      m.colourMap = std::string(name);
    }
  }
  finish();
  return materials;
}

// ---- Faces ------------------------------------------------------------------------

bool SplitObjFaceCorners(std::string_view argument, std::int32_t vertices, std::int32_t textures,
                         std::vector<ObjCorner>& corners, bool& hasUv) {
  corners.clear();
  hasUv = false;
  std::size_t at = 0;
  // Turns a corner number into a 1-based index checked against `count`, the entries read before
  // this face line. Negative numbers count back from the latest entry: with 8 vertices -1 is 8, -8
  // is 1, and -9 gives 0 and is refused. A reference to a vertex that comes later in the file is
  // refused as well.
  auto number = [](std::string_view token, std::int32_t count, std::int32_t& out) {
    // Corner numbers are integers; other forms ("2.0", "1e3") round.
    std::int64_t n = 0;
    const char* end = token.data() + token.size();
    auto whole = std::from_chars(token.data(), end, n);
    if (whole.ec != std::errc() || whole.ptr != end) {
      double value = 0;
      auto result = std::from_chars(token.data(), end, value);
      // The bound comes before the rounding, so that llround gets a value that fits its result.
      if (result.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > 2e9) return false;
      n = std::llround(value);
    } else if (n > 2000000000 || n < -2000000000) {
      return false;
    }
    if (n < 0) n = std::int64_t(count) + n + 1;
    if (n < 1 || n > count) return false;
    out = std::int32_t(n);
    return true;
  };
  bool anyUv = false, allUv = true;
  while (at < argument.size()) {
    while (at < argument.size() && argument[at] == ' ') ++at;
    if (at >= argument.size()) break;
    std::size_t end = argument.find(' ', at);
    if (end == std::string_view::npos) end = argument.size();
    const std::string_view token = argument.substr(at, end - at);
    at = end;
    // A corner too many refuses the whole face; it is not cut down to 1599 corners.
    if (corners.size() >= std::size_t(MaxFaceCorners)) return false;
    ObjCorner corner;
    const std::size_t slash = token.find('/');
    if (!number(token.substr(0, slash), vertices, corner.vertex)) return false;
    bool uv = false;
    // The texture number is the part between the first and second slash: "7/2/3" gives 2, while
    // "7//3" and "7/" have none. The normal number is not read.
    if (slash != std::string_view::npos && slash + 1 < token.size() && token[slash + 1] != '/') {
      const std::size_t next = token.find('/', slash + 1);
      const std::string_view t = token.substr(slash + 1, next == std::string_view::npos ? std::string_view::npos : next - slash - 1);
      // A texture number out of range refuses the face, not just its texture coordinates.
      if (!number(t, textures, corner.texture)) return false;
      uv = true;
    }
    anyUv = anyUv || uv;
    allUv = allUv && uv;
    corners.push_back(corner);
  }
  if (corners.size() < 3) return false;
  // Coordinates count only when each corner has them. "f 1/1 2/2 3" is still a valid face, but
  // without them, and the `texture` fields must then not be used.
  hasUv = anyUv && allUv;
  return true;
}

namespace {

// One attempt of the ear clipping in the plane across `normal`.
std::vector<std::int32_t> ClipEars(const std::vector<double>& xyz, const double normal[3]) {
  const int n = int(xyz.size() / 3);
  // A right-handed basis (e1, e2, normal).
  double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  const double e3[3] = {normal[0] / len, normal[1] / len, normal[2] / len};
  double e1[3];
  // Picks the axis that is not close to the normal, so e1 cannot shrink to zero: in the first case
  // its length is at least sqrt(1 - 0.81), about 0.44, and in the second at least 0.9.
  if (std::fabs(e3[0]) < 0.9) {
    e1[0] = 0; e1[1] = e3[2]; e1[2] = -e3[1];
  } else {
    e1[0] = -e3[2]; e1[1] = 0; e1[2] = e3[0];
  }
  len = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
  for (double& c : e1) c /= len;
  const double e2[3] = {e3[1] * e1[2] - e3[2] * e1[1], e3[2] * e1[0] - e3[0] * e1[2], e3[0] * e1[1] - e3[1] * e1[0]};
  std::vector<double> px(static_cast<std::size_t>(n)), py(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    // Measured from corner 0, which keeps the plane coordinates small for a polygon far from the
    // origin.
    const double d[3] = {xyz[std::size_t(3 * k)] - xyz[0], xyz[std::size_t(3 * k + 1)] - xyz[1], xyz[std::size_t(3 * k + 2)] - xyz[2]};
    px[std::size_t(k)] = d[0] * e1[0] + d[1] * e1[1] + d[2] * e1[2];
    py[std::size_t(k)] = d[0] * e2[0] + d[1] * e2[1] + d[2] * e2[2];
  }
  std::vector<std::int32_t> list(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) list[std::size_t(k)] = k;
  std::vector<std::int32_t> triangles;
  triangles.reserve(std::size_t(3 * (n - 2)));
  // Each round cuts off one corner and restarts the search, so a complete run gives n - 2
  // triangles. A round that finds no ear ends the loop with fewer, which the caller detects by the
  // count.
  while (list.size() > 2) {
    bool found = false;
    const std::size_t l = list.size();
    // The first and last entries of the list are not tried as ear tips, so a and c exist for each
    // u.
    for (std::size_t u = 1; u + 1 < l; ++u) {
      const int a = list[u - 1], b = list[u], c = list[u + 1];
      const double e1x = px[std::size_t(a)] - px[std::size_t(b)], e1y = py[std::size_t(a)] - py[std::size_t(b)];
      const double e2x = px[std::size_t(c)] - px[std::size_t(b)], e2y = py[std::size_t(c)] - py[std::size_t(b)];
      // Cross product of the two edges leaving b. TriangulateObjPolygon builds its normal from the
      // same product at corner 1, so w is positive at corners that turn the same way. Reflex and
      // straight corners are passed over.
      const double w = e1x * e2y - e2x * e1y;
      if (!(w > 0)) continue;
      bool inside = false;
      for (std::size_t m = u + 2; m < l && !inside; ++m) {
        const double dx = px[std::size_t(list[m])] - px[std::size_t(b)], dy = py[std::size_t(list[m])] - py[std::size_t(b)];
        // pa and pb are the point's shares along the two edges, scaled by w, so no division is
        // needed. With edges (4,0) and (0,4) w is 16, and the point (1,1) gives pa = pb = 4, which
        // is inside as 8 <= 16. The 0.0001 also counts points on the edge from a to c, or barely
        // beyond it.
        const double pa = dx * e2y - dy * e2x;
        const double pb = dy * e1x - dx * e1y;
        inside = pa > 0 && pb > 0 && pa + pb <= w + 0.0001;
      }
      if (inside) continue;
      // Stored as a, c, b, the reversed order that Face's tables for three and four corners use
      // too.
      triangles.push_back(a);
      triangles.push_back(c);
      triangles.push_back(b);
      list.erase(list.begin() + std::ptrdiff_t(u));
      found = true;
      break;
    }
    if (!found) break;
  }
  return triangles;
}

}  // namespace

std::vector<std::int32_t> TriangulateObjPolygon(const std::vector<double>& xyz) {
  const int n = int(xyz.size() / 3);
  if (n < 3) return {};
  double a[3], b[3];
  for (int c = 0; c < 3; ++c) {
    a[c] = xyz[std::size_t(c)] - xyz[std::size_t(3 + c)];
    b[c] = xyz[std::size_t(6 + c)] - xyz[std::size_t(3 + c)];
  }
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // The plane comes from corners 0, 1 and 2 alone. If corner 1 coincides with a neighbour there is
  // no direction to build it from, and the face gets no triangles.
  if (la < 1e-300 || lb < 1e-300) return {};
  for (int c = 0; c < 3; ++c) {
    a[c] /= la;
    b[c] /= lb;
  }
  // The edges point in almost opposite directions, so the three corners lie nearly on a line and
  // define no dependable plane. The test on the normal's length below catches the other parallel
  // case, edges folded onto each other.
  if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] <= -0.99999) return {};
  double normal[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  if (normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2] < 1e-30) return {};
  std::vector<std::int32_t> result = ClipEars(xyz, normal);
  // A full result has 3 * (n - 2) indices, 12 for six corners. Anything shorter is thrown away,
  // since it would leave a hole.
  if (int(result.size()) == 3 * (n - 2)) return result;
  // When corner 1 is reflex the normal points to the wrong side and convex corners look reflex.
  // The second attempt looks from the other side.
  for (double& c : normal) c = -c;
  result = ClipEars(xyz, normal);
  if (int(result.size()) == 3 * (n - 2)) return result;
  return {};
}

// ---- Import ---------------------------------------------------------------------------

namespace {

// Room for n more values at the end of the array, growing by half again.
template <class T>
T* GrowBy(GeometryArray<T>& values, std::size_t n) {
  const std::size_t size = values.size();
  if (size + n > values.capacity()) {
    // From empty, the first request for 3 values reserves 4096; later steps add half the size plus
    // 4096, so reallocations stay rare on large files. The returned pointer lasts only until the
    // next growth of the same array.
    values.reserve(std::max<std::size_t>(size + n, size + size / 2 + 4096));
    AdviseLargePages(values.data(), values.capacity() * sizeof(T));
  }
  values.resize(size + n);
  return values.data() + size;
}

// The stretch of the file that holds a group's faces, with the state needed to start reading
// there. The counts are the vertices and texture coordinates that precede `start`; without them
// the second pass could not resolve negative numbers or check ranges.
struct ObjGroup {
  std::string name;
  std::size_t start = std::string::npos;
  std::size_t end = 0;
  std::int32_t vertices = 0;
  std::int32_t textures = 0;
  int material = -1;  // index of the MTL material, -1 the import's default
};

struct ObjScan {
  // Grown by realloc (GrowBy), which moves the pages of a large block
  // rather than copying them.
  GeometryArray<double> xyz;  // z negated
  GeometryArray<float> uv;
  std::vector<ObjGroup> groups;
  std::vector<MtlMaterial> materials;
  // Set by the first "mtllib" that yields a material; later ones are then ignored. A library that
  // is missing or empty leaves it false, so the next one gets a chance.
  bool materialsRead = false;
  bool anyFace = false;  // a face that names vertices of the file
  std::int64_t faceLines = 0;
};

int FindMaterial(const ObjScan& scan, std::string_view name) {
  // With equal names the first material wins.
  for (std::size_t k = 0; k < scan.materials.size(); ++k)
    if (SameNameIgnoringCase(scan.materials[k].name, name)) return int(k);
  return -2;  // none: the current material stays
}

std::string ReadMtlFileBeside(std::string_view argument) {
  std::string name(argument);
  // The folder part is dropped for either kind of slash, so "maps\a.mtl" is looked up as "a.mtl".
  const std::size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  const std::string path = ResolveImportedFile(name);
  if (path.empty()) return "";
  return ReadSmallFile(path);
}

void ScanObj(std::string_view bytes, ObjScan& scan, bool readMtl) {
  ExchangeLineReader reader(bytes);
  ObjLine line;
  std::string scratch;
  int currentMaterial = -1;
  std::unordered_map<std::string, int> index;  // lower-cased group name
  // Takes the faces that come before any "g" or "o" line. If there are none, close removes it
  // again.
  scan.groups.push_back(ObjGroup{"default"});
  index["default"] = 0;
  int current = 0;
  bool currentIsNew = true, currentHasFace = false;
  // Ends the current group at a group line or the end of the file. A group with faces has its end
  // moved to here; one just created without faces is removed. That one is the last entry of the
  // list, so the other indices in the map stay right. A group that was reopened and got no new
  // face keeps its earlier end.
  auto close = [&](std::size_t position) {
    if (currentHasFace) {
      scan.groups[std::size_t(current)].end = position;
    } else if (currentIsNew) {
      index.erase(LowerAscii(scan.groups[std::size_t(current)].name));
      scan.groups.erase(scan.groups.begin() + current);
    }
  };
  while (NextObjLine(reader, line, scratch)) {
    const std::string& k = line.keyword;
    if (Is(k, "v")) {
      const auto v = ParseNumbers<3>(line.argument);
      double* xyz = GrowBy(scan.xyz, 3);
      xyz[0] = v[0];
      xyz[1] = v[1];
      xyz[2] = -v[2];
    } else if (Is(k, "vt")) {
      const auto v = ParseNumbers<2>(line.argument);
      float* uv = GrowBy(scan.uv, 2);
      uv[0] = float(v[0]);
      uv[1] = float(v[1]);
    } else if (Is(k, "f") || Is(k, "fo")) {
      currentHasFace = true;
      ++scan.faceLines;
      // Face lines are split only until one proves valid; after that they are just counted, and
      // BuildObj does the full work.
      if (!scan.anyFace) {
        std::vector<ObjCorner> corners;
        bool hasUv = false;
        scan.anyFace = SplitObjFaceCorners(line.argument, std::int32_t(scan.xyz.size() / 3),
                                           std::int32_t(scan.uv.size() / 2), corners, hasUv);
      }
      ObjGroup& g = scan.groups[std::size_t(current)];
      // Still unset only for the initial "default" group, which has no group line and starts at
      // its first face.
      if (g.start == std::string::npos) {
        g.start = line.position;
        g.vertices = std::int32_t(scan.xyz.size() / 3);
        g.textures = std::int32_t(scan.uv.size() / 2);
      }
    } else if (Is(k, "g") || Is(k, "o")) {
      // Must come before the lookup. For "g Box" followed by "o Box" it removes the still empty
      // first entry, and the second line makes a fresh one, so a single object results.
      close(line.position);
      std::string name = line.argument.empty() ? std::string("default") : std::string(line.argument);
      const std::string key = LowerAscii(name);
      auto found = index.find(key);
      if (found != index.end()) {
        // A name that returns extends its earlier group. The range then also covers other groups'
        // lines, which BuildObj steps over with `taking`.
        current = found->second;
        currentIsNew = false;
      } else {
        ObjGroup g;
        g.name = std::move(name);
        g.start = line.position;
        g.vertices = std::int32_t(scan.xyz.size() / 3);
        g.textures = std::int32_t(scan.uv.size() / 2);
        g.material = currentMaterial;
        scan.groups.push_back(std::move(g));
        current = int(scan.groups.size()) - 1;
        index[key] = current;
        currentIsNew = true;
      }
      currentHasFace = false;
    } else if (Is(k, "usemtl")) {
      if (!scan.materialsRead) continue;
      const int m = FindMaterial(scan, line.argument);
      if (m >= 0) currentMaterial = m;
    } else if (Is(k, "mtllib")) {
      if (scan.materialsRead || !readMtl) continue;
      const std::string text = ReadMtlFileBeside(line.argument);
      if (text.empty()) continue;
      scan.materials = ParseMtlText(text);
      scan.materialsRead = !scan.materials.empty();
    } else if (Is(k, "eof")) {
      break;
    }
  }
  close(bytes.size());
  // Group indices moved when an entry was erased; the index map is not
  // used after the scan.
}

// Project material numbers of the import: [0] the default, [1 + k] MTL k.
std::vector<int> AddImportMaterials(ImportRun& run, const ObjScan& scan) {
  std::vector<int> numbers;
  // When the scene is replaced, material 1 serves as the default; a merge adds one of its own. An
  // empty result means that this failed, and BuildObj then creates no objects.
  if (run.replace && MaterialCount >= 1) {
    numbers.push_back(1);
  } else {
    if (!AddMaterial(0)) return {};
    numbers.push_back(MaterialCount);
  }
  MaterialRecords[std::size_t(numbers[0])].Transparency = 0.01f;
  for (const MtlMaterial& m : scan.materials) {
    if (!AddMaterial(0)) break;
    const std::size_t n = std::size_t(MaterialCount);
    MaterialName[n] = m.name;
    MaterialRecord& record = MaterialRecords[n];
    for (int c = 0; c < 3; ++c) {
      MaterialColour1[n][std::size_t(c)] = m.colour[c];
      record.SpecularColour[std::size_t(c)] = m.specular[c];
    }
    record.Transparency = m.transparency;
    record.TransparentOn = m.transparentOn ? 1 : 0;
    record.Reflection = m.reflection;
    record.Shininess = m.shininess;
    if (!m.colourMap.empty()) {
      const std::string path = ResolveImportedFile(m.colourMap);
      if (!path.empty()) {
        // HasColourMap looks for these settings, so an imported map is written again as "map_Kd".
        // If the picture is not found the material stays without a map.
        record.Kind = 1;
        MaterialBitmapFiles[n][BitmapColour] = path;
        MaterialBitmaps[n][BitmapColour].On = 1;
        MaterialBitmapMapping[n].Projection = 4;
      }
    }
    numbers.push_back(int(n));
  }
  return numbers;
}

// State of the second pass, kept across groups so that its buffers are reused. Before each object
// BuildObj must raise `generation` and set `lastSlot` to -1.
struct ObjBuilder {
  const ObjScan& scan;
  const std::vector<int>& materials;
  std::vector<std::int32_t> pointOf;  // file vertex -> global point
  // The generation in which pointOf was last filled, so a new object invalidates the whole table
  // without clearing it. Both start at 0, hence generation must be raised before the first
  // PointFor.
  std::vector<std::int32_t> stamp;
  std::int32_t generation = 0;
  std::vector<ObjCorner> corners;
  std::vector<double> polygon;
  std::vector<std::int32_t> triangles;  // of the current face
  std::array<int, MaterialSlotCount> slots{};
  int lastSlot = -1;

  // Adds a vertex to the object at its first use and returns the same point afterwards. Unused
  // vertices therefore make no points, and a vertex used by two groups gets a point in each
  // object.
  int PointFor(int vertex) {
    const std::size_t v = std::size_t(vertex);
    if (stamp[v] == generation) return pointOf[v];
    stamp[v] = generation;
    const std::size_t at = 3 * (v - 1);
    pointOf[v] = AppendImportedPoint(scan.xyz[at], scan.xyz[at + 1], scan.xyz[at + 2]);
    return pointOf[v];
  }

  int SlotFor(int object, int material) {
    for (int s = 0; s <= lastSlot; ++s)
      if (slots[std::size_t(s)] == material) return s;
    // With all slots taken, further materials fall into slot 0 and show its material.
    if (lastSlot == MaterialSlotCount - 1) return 0;
    const int s = ++lastSlot;
    slots[std::size_t(s)] = material;
    // The object's first material takes slot 0, which needs no named group. The third gets slot 2:
    // the group count becomes 2, its name goes to index 1 and its bit is 4.
    if (s > 0) {
      ObjectRecords[object].NamedGroupCount = std::uint8_t(s);
      ObjectGroupNames[object][std::size_t(s - 1)] = MaterialName[std::size_t(material)];
      ObjectGroupBits[object] |= 1u << s;
    }
    return s;
  }

  // One face line; false when the geometry arrays are full.
  bool Face(int object, std::string_view argument, std::int32_t vertices, std::int32_t textures, int material) {
    bool hasUv = false;
    // An unusable face line is skipped and reported as true, so the import carries on.
    if (!SplitObjFaceCorners(argument, vertices, textures, corners, hasUv)) return true;
    const int n = int(corners.size());
    // The order is reversed because the negated z mirrors the mesh; otherwise the facets would
    // face inwards.
    static const std::int32_t Triangle[3] = {0, 2, 1};
    // Splits 0, 1, 2, 3 along the diagonal from 1 to 3, both halves in reversed order.
    static const std::int32_t Quad[6] = {1, 0, 3, 1, 3, 2};
    if (n == 3) {
      triangles.assign(Triangle, Triangle + 3);
    } else if (n == 4) {
      triangles.assign(Quad, Quad + 6);
    } else if (n <= MaxPolygonCorners) {
      polygon.resize(std::size_t(3 * n));
      for (int k = 0; k < n; ++k) {
        const std::size_t at = 3 * std::size_t(corners[std::size_t(k)].vertex - 1);
        for (int c = 0; c < 3; ++c) polygon[std::size_t(3 * k + c)] = scan.xyz[at + std::size_t(c)];
      }
      triangles = TriangulateObjPolygon(polygon);
    } else {
      triangles.clear();
    }
    if (triangles.empty()) return true;
    const int t = int(triangles.size() / 3);
    // Asked for the whole face before anything is added, so a face is never left half built. n is
    // an upper limit, since corners may share points that exist already.
    if (!EnsureGeometryCapacity(n, t)) return false;
    const int s = SlotFor(object, material);
    const std::uint32_t bit = s > 0 ? (1u << s) : 0u;
    for (int k = 0; k < t; ++k) {
      int p[3];
      for (int c = 0; c < 3; ++c) p[c] = PointFor(corners[std::size_t(triangles[std::size_t(3 * k + c)])].vertex);
      const int f = AppendImportedFacet(p[0], p[1], p[2]);
      if (hasUv) {
        for (int c = 0; c < 3; ++c) {
          const std::size_t at = 2 * std::size_t(corners[std::size_t(triangles[std::size_t(3 * k + c)])].texture - 1);
          // v changes sign here, and WriteObjObject changes it back.
          const float u = scan.uv[at], v = -scan.uv[at + 1];
          // Both coordinate tables get the same values, so it does not matter which one is read.
          FacetUvA[std::size_t(2 * c)][std::size_t(f)] = FacetUvB[std::size_t(2 * c)][std::size_t(f)] = u;
          FacetUvA[std::size_t(2 * c + 1)][std::size_t(f)] = FacetUvB[std::size_t(2 * c + 1)][std::size_t(f)] = v;
        }
      }
      if (bit) {
        FacetFlags[f] = bit;
        for (int c = 0; c < 3; ++c) PointFlags[p[c]] |= bit;
      }
    }
    if (hasUv) ObjectUvFlags[object] = 0xFFFFFFFFu;
    return true;
  }
};

bool BuildObj(std::string_view bytes, ImportRun& run, ObjScan& scan) {
  // False means that the file holds no mesh. Running out of room below returns true instead,
  // because it has already been reported and the run abandoned; false would make ImportObj abandon
  // it again and bring up a second message.
  if (scan.xyz.empty() || scan.groups.empty() || !scan.anyFace) return false;
  const int groups = int(scan.groups.size());
  if ((run.replace ? 4 : ObjectCount) + groups >= MaxObjectCount + 1 ||
      !EnsureKeyCapacity(groups + (run.replace ? 4 : ObjectCount), KeyCapacity, -1, false)) {
    ReportOutOfMemory();
    AbandonImport(run);
    return true;
  }
  BeginImportIntoScene(run);
  EnsureKeyCapacity(groups + ObjectCount, KeyCapacity, -1, false);
  const int materialsBefore = MaterialCount;
  const std::vector<int> materials = AddImportMaterials(run, scan);
  // Room for the usual file at once (each vertex used, a triangle per
  // face line) instead of growing step by step; faces beyond it still ask.
  EnsureGeometryCapacity(std::int32_t(std::min<std::size_t>(scan.xyz.size() / 3, 1u << 30)),
                         std::int32_t(std::min<std::int64_t>(scan.faceLines, 1 << 30)));
  ObjBuilder builder{scan, materials, {}, {}, 0, {}, {}, {}, {}, -1};
  // One entry more than there are vertices, as file numbers start at 1.
  builder.pointOf.assign(scan.xyz.size() / 3 + 1, 0);
  builder.stamp.assign(scan.xyz.size() / 3 + 1, 0);
  ExchangeLineReader reader(bytes);
  ObjLine line;
  std::string scratch;
  bool full = false;
  for (std::size_t g = 0; g < scan.groups.size() && !full && !materials.empty(); ++g) {
    const ObjGroup& group = scan.groups[g];
    if (!StartImportedObject(group.name)) break;
    const int object = ObjectCount;
    ++builder.generation;
    builder.lastSlot = -1;
    // The "default" group starts at a face line, so no group line would switch it on. A named
    // group starts at its own "g" or "o" line, which the loop reads first.
    bool taking = g == 0 && group.name == "default";
    std::int32_t vertices = group.vertices, textures = group.textures;
    int material = materials[std::size_t(group.material + 1)];
    reader.Seek(group.start);
    // The closing group line lies exactly at group.end and is still read; it carries no face, so
    // that does no harm.
    while (!full && NextObjLine(reader, line, scratch) && line.position <= group.end) {
      const std::string& k = line.keyword;
      // Counted even while other groups' lines are passed over, because face numbers refer to
      // everything read so far in the file.
      if (Is(k, "v")) {
        ++vertices;
      } else if (Is(k, "vt")) {
        ++textures;
      } else if (Is(k, "f") || Is(k, "fo")) {
        if (taking && !builder.Face(object, line.argument, vertices, textures, material)) {
          ReportOutOfMemory();
          // Ends both loops, but the objects built so far are still finished below and kept.
          full = true;
        }
      } else if (Is(k, "g") || Is(k, "o")) {
        const std::string_view name = line.argument.empty() ? std::string_view("default") : line.argument;
        taking = SameNameIgnoringCase(name, group.name);
      } else if (Is(k, "usemtl")) {
        if (!scan.materialsRead) continue;
        const int m = FindMaterial(scan, line.argument);
        // The +1 steps over the default material at [0]. A material that could not be added leaves
        // the current one in use.
        if (m >= 0 && std::size_t(m + 1) < materials.size()) material = materials[std::size_t(m + 1)];
      } else if (Is(k, "eof")) {
        break;
      }
    }
    // Happens when none of the group's faces could be used.
    if (ObjectIsEmpty(object)) {
      DropLastImportedObject();
      continue;
    }
    // Done after the faces, since only then are the slots and their materials known.
    for (int s = 0; s <= builder.lastSlot; ++s) AddMaterialLayer(object, builder.slots[std::size_t(s)], s, false, false);
  }
  if (ObjectCount > ImportStartCount) {
    FinishImportedObjects();
    for (int n = ImportStartCount + 1; n <= ObjectCount; ++n) MarkEdgesByAngle(n, EdgeCosine);
  }
  // Equal materials become one: on a replace all of them, on a merge only
  // those of this file, so the scene's own materials keep their numbers.
  if (run.replace && MaterialCount > 0) MergeDuplicateMaterials(1);
  else if (!run.replace && MaterialCount > materialsBefore) MergeDuplicateMaterials(materialsBefore + 1);
  EndImport(run, false);
  return true;
}

bool ImportObj(ImportRun& run, bool readMtl) {
  ObjScan scan;
  ScanObj(run.bytes, scan, readMtl);
  if (!BuildObj(run.bytes, run, scan)) {
    AbandonImport(run);
    return false;
  }
  return true;
}

}  // namespace

void ImportObjFile() {
  ImportRun run;
  if (!LoadImportFile(run)) return;
  if (!ImportObj(run, true)) ReportImportFileRefused("OBJ");
}

bool ImportObjBytes(std::string_view bytes) {
  ImportRun run;
  LoadImportBytes(run, bytes);
  // Without a material file no "usemtl" takes effect, and the faces keep the default material.
  return ImportObj(run, false);
}

// ---- Export ---------------------------------------------------------------------------------

namespace {

bool IsDefaultLikeMaterial(int m) {
  const MaterialRecord& r = MaterialRecords[std::size_t(m)];
  const auto& c = MaterialColour1[std::size_t(m)];
  return c[0] == 1 && c[1] == 1 && c[2] == 1 && r.SpecularColour[0] == 1 && r.SpecularColour[1] == 1 &&
         r.SpecularColour[2] == 1 && !r.TransparentOn && !r.ReflectionOn && r.Kind == 0;
}

bool HasColourMap(int m) {
  return MaterialRecords[std::size_t(m)].Kind != 0 && MaterialBitmapMapping[std::size_t(m)].Projection == 4 &&
         MaterialBitmaps[std::size_t(m)][BitmapColour].On;
}

// The MTL file; the default material's number, 0 when the write failed.
int WriteMtl(ExchangeWriter& out, std::vector<std::string>& names) {
  names.assign(std::size_t(MaterialCount) + 1, "");
  int fallback = 0;
  // The first plain white material found serves objects without one, which saves adding an extra
  // entry to the file.
  for (int m = 1; m <= MaterialCount && fallback == 0; ++m)
    if (IsDefaultLikeMaterial(m)) fallback = m;
  UniqueNames taken;
  for (int m = 1; m <= MaterialCount; ++m) {
    names[std::size_t(m)] = taken.Make(SpacesToUnderscores(MaterialName[std::size_t(m)]));
    taken.Add(names[std::size_t(m)]);
  }
  // The added material raises MaterialCount, so the loop below writes it too. WriteObjExport puts
  // the count back afterwards. The name lands at index `fallback`, because names holds one entry
  // more than the old count.
  if (fallback == 0) {
    if (!AddMaterial(0)) return 0;
    fallback = MaterialCount;
    names.push_back(taken.Make(MaterialName[std::size_t(fallback)]));
  }
  for (int m = 1; m <= MaterialCount; ++m) {
    const MaterialRecord& r = MaterialRecords[std::size_t(m)];
    const auto& c = MaterialColour1[std::size_t(m)];
    out.Line("newmtl " + names[std::size_t(m)]);
    out.Line("Ns " + std::to_string(std::lround(r.Reflection * 100)));
    // Stored is the transparency, written is the opacity: 0.25 becomes "d 0.75".
    out.Line(r.TransparentOn ? "d " + FormatExportNumber(1 - r.Transparency, 2) : std::string("d 1"));
    out.Line("illum 2");
    out.Line("Kd " + FormatExportNumber(c[0], 3) + " " + FormatExportNumber(c[1], 3) + " " + FormatExportNumber(c[2], 3));
    out.Line("Ks " + FormatExportNumber(r.SpecularColour[0], 3) + " " + FormatExportNumber(r.SpecularColour[1], 3) + " " +
             FormatExportNumber(r.SpecularColour[2], 3));
    if (HasColourMap(m)) out.Line("map_Kd " + MaterialBitmapFiles[std::size_t(m)][BitmapColour]);
    out.Line("");
  }
  return fallback;
}

// The slot of a facet: its lowest facet group, else 0.
int FacetSlot(int object, int f) {
  // Bit 0 is masked out, as slot 0 has no facet group. With bits 2 and 3 set, a value of 12, the
  // result is slot 2.
  const std::uint32_t bits = FacetFlags[f] & ObjectGroupBits[object] & ~1u;
  if (bits == 0) return 0;
  for (int s = 1; s <= ObjectRecords[object].NamedGroupCount && s < MaterialSlotCount; ++s)
    if ((bits >> s) & 1u) return s;
  return 0;
}

void AppendTriple(std::string& line, const char* head, double a, double b, double c) {
  line.assign(head);
  AppendExportNumber(line, a, 6);
  line += ' ';
  AppendExportNumber(line, b, 6);
  line += ' ';
  AppendExportNumber(line, c, 6);
}

void WriteObjObject(ExchangeWriter& out, int object, const std::string& name, std::int64_t skipped,
                    std::int64_t& textureLines, std::int64_t& normalLines, const std::vector<std::string>& mtlNames,
                    int fallback) {
  std::string line;
  out.Line("");
  out.Line("g " + name);
  out.Line("o " + name);
  out.Line("");
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object] && !out.Failed(); ++p) {
    AppendTriple(line, "v ", PointDisplayX[p], PointDisplayY[p], -PointDisplayZ[p]);
    out.Line(line);
  }
  out.Line("");
  // Texture numbers already used by earlier objects. Kept before textureLines grows, as the face
  // lines count from it.
  const std::int64_t t0 = textureLines;
  const bool uv = ObjectUvFlags[object] != 0;
  if (uv) {
    const auto& table = (ObjectUvFlags[object] & 1u) ? FacetUvA : FacetUvB;
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object] && !out.Failed(); ++f) {
      // Three lines per facet with nothing shared, so the numbers can be computed: with t0 = 0 the
      // third facet has 7, 8 and 9.
      for (int c = 0; c < 3; ++c) {
        line.assign("vt ");
        AppendExportNumber(line, table[std::size_t(2 * c)][std::size_t(f)], 6);
        line += ' ';
        AppendExportNumber(line, -double(table[std::size_t(2 * c + 1)][std::size_t(f)]), 6);
        out.Line(line);
      }
    }
    textureLines += 3 * std::int64_t(ObjectFacetCount[object]);
    out.Line("");
  }
  // Facets by slot, each slot in facet order.
  const int first = ObjectFirstFacet[object];
  std::vector<std::int32_t> order;
  order.reserve(std::size_t(ObjectFacetCount[object]));
  std::array<std::int32_t, MaterialSlotCount + 1> starts{};
  std::vector<std::uint8_t> slotOf(static_cast<std::size_t>(ObjectFacetCount[object]));
  for (int f = first; f <= ObjectLastFacet[object]; ++f) {
    slotOf[std::size_t(f - first)] = std::uint8_t(FacetSlot(object, f));
    // Counting sort: counts are stored one place up, so the running sum turns them into start
    // positions. Facets in slots 0, 2, 0 give the starts 0, 2, 2, 3 and the order first, third,
    // second facet.
    ++starts[std::size_t(slotOf[std::size_t(f - first)]) + 1];
  }
  for (int s = 1; s <= MaterialSlotCount; ++s) starts[std::size_t(s)] += starts[std::size_t(s - 1)];
  order.resize(std::size_t(ObjectFacetCount[object]));
  {
    // A copy is advanced while filling, because `starts` is needed unchanged for the face ranges
    // below.
    std::array<std::int32_t, MaterialSlotCount + 1> at = starts;
    for (int f = first; f <= ObjectLastFacet[object]; ++f) order[std::size_t(at[slotOf[std::size_t(f - first)]]++)] = f;
  }
  // The normals below are read after this preparation with smooth shading on. The switch is shared
  // state, so its former value is put back.
  const std::uint8_t smoothBefore = Trace.SmoothShadingOn;
  Trace.SmoothShadingOn = 1;
  PrepareObjectForRender(object);
  Trace.SmoothShadingOn = smoothBefore;
  const bool smoothObject = ObjectRecords[object].SmoothShading != 0;
  std::vector<std::int64_t> normalOf(static_cast<std::size_t>(ObjectFacetCount[object]));
  for (std::int32_t f : order) {
    if (out.Failed()) break;
    // Normals are written in slot order and number three or one per facet, so each facet's first
    // number has to be remembered. If a smooth facet starts at 10, the next one starts at 13.
    normalOf[std::size_t(f - first)] = normalLines + 1;
    if (smoothObject && FacetSmoothOff[f] == 0) {
      for (int c = 0; c < 3; ++c) {
        AppendTriple(line, "vn ", FacetCornerNormals[std::size_t(3 * c)][std::size_t(f)],
                     FacetCornerNormals[std::size_t(3 * c + 1)][std::size_t(f)],
                     -double(FacetCornerNormals[std::size_t(3 * c + 2)][std::size_t(f)]));
        out.Line(line);
      }
      normalLines += 3;
    } else {
      AppendTriple(line, "vn ", FacetPlanes[f].NormalX, FacetPlanes[f].NormalY, -FacetPlanes[f].NormalZ);
      out.Line(line);
      normalLines += 1;
    }
  }
  out.Line("");
  const int slot0Material = ExportSlotMaterial(object, 0);
  for (int s = 0; s < MaterialSlotCount && !out.Failed(); ++s) {
    if (starts[std::size_t(s)] == starts[std::size_t(s + 1)]) continue;
    int m = ExportSlotMaterial(object, s);
    // A slot without a material takes that of slot 0, and the fallback if slot 0 has none either.
    if (m == 0) m = s == 0 || slot0Material == 0 ? fallback : slot0Material;
    out.Line("usemtl " + mtlNames[std::size_t(m)]);
    for (std::int32_t k = starts[std::size_t(s)]; k < starts[std::size_t(s + 1)] && !out.Failed(); ++k) {
      const int f = order[std::size_t(k)];
      const std::int64_t c = f - first;
      const std::int64_t n = normalOf[std::size_t(c)];
      const bool smooth = smoothObject && FacetSmoothOff[f] == 0;
      // `skipped` takes out the points of objects left out of the file, since point numbers run
      // through the whole scene. Corners go out as 1, 3, 2 to undo the mirroring, and the normal
      // and texture numbers below must be swapped the same way: a smooth facet starting at 10 uses
      // 10, 12, 11.
      const std::int64_t points[3] = {FacetV1[f] - skipped, FacetV3[f] - skipped, FacetV2[f] - skipped};
      const std::int64_t normals[3] = {n, smooth ? n + 2 : n, smooth ? n + 1 : n};
      const std::int64_t textures[3] = {t0 + 3 * c + 1, t0 + 3 * c + 3, t0 + 3 * c + 2};
      line.assign("f");
      for (int j = 0; j < 3; ++j) {
        line += ' ';
        line += std::to_string(points[j]);
        if (uv) {
          line += '/';
          line += std::to_string(textures[j]);
          line += '/';
        } else {
          line += "//";
        }
        line += std::to_string(normals[j]);
      }
      out.Line(line);
    }
  }
}

}  // namespace

bool WriteObjExport(ExchangeWriter& mtl, ExchangeWriter& obj, const std::string& mtlFileName, int mode,
                    const std::string* objPath) {
  const int materialsBefore = MaterialCount;
  std::vector<std::string> mtlNames;
  const int fallback = WriteMtl(mtl, mtlNames);
  // The OBJ file opens once the material file is complete: one temporary
  // file at a time.
  if (fallback == 0 || !mtl.Finish() || (objPath != nullptr && !obj.Open(*objPath))) {
    MaterialCount = materialsBefore;
    return false;
  }
  UniqueNames taken;
  std::vector<std::string> names(std::size_t(ObjectCount) + 1);
  for (int n = 1; n <= ObjectCount; ++n) {
    // Names are made for all objects, chosen or not, so an object is called the same in either
    // save mode.
    names[std::size_t(n)] = taken.Make(SpacesToUnderscores(ObjectName[n]));
    taken.Add(names[std::size_t(n)]);
  }
  obj.Line("mtllib " + mtlFileName);
  obj.Line("");
  std::int64_t skipped = 0, textureLines = 0, normalLines = 0;
  for (int n = 1; n <= ObjectCount && !obj.Failed(); ++n) {
    if (!ExportChoosesObject(n, mode)) {
      skipped += ObjectPointCount[n];
      continue;
    }
    WriteObjObject(obj, n, names[std::size_t(n)], skipped, textureLines, normalLines, mtlNames, fallback);
  }
  // Only after the last object, which may still refer to the fallback material.
  MaterialCount = materialsBefore;
  return obj.Finish();
}

void ExportObjFile(int mode) {
  const std::string path = CurrentFilePath;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return;
  // "scene.obj" gives "scene.mtl" in the same folder; a path without a dot writes nothing.
  const std::string mtlPath = path.substr(0, dot + 1) + "mtl";
  ExchangeWriter mtl, obj;
  if (!mtl.Open(mtlPath)) return;
  WriteObjExport(mtl, obj, FileNameOf(mtlPath), mode, &path);
}

}  // namespace hv
