// Number text and small file helpers (export_common.h).
#include "exchange/export_common.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace hv {

// Appends the shortest fixed form: with 4 decimals 1.25 gives "1.25" and 3 gives "3". Infinities
// and NaN are written as 0. The point is a "." whatever the locale, because std::to_chars ignores
// it.
void AppendExportNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // The text must fit in 64 characters. A value such as 1e60 with 6 decimals needs 68 and is
  // written as 0.
  if (result.ec != std::errc()) {
    out += '0';
    return;
  }
  char* end = result.ptr;
  // Without decimals there is no point to stop at, and trimming zeros would turn 100 into 1.
  if (decimals > 0) {
    while (end > buffer && end[-1] == '0') --end;
    if (end > buffer && end[-1] == '.') --end;
  }
  // A small negative value rounds to "-0.0000" and is trimmed to "-0"; it is written as a plain 0.
  if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
    out += '0';
    return;
  }
  out.append(buffer, std::size_t(end - buffer));
}

std::string FormatExportNumber(double value, int decimals) {
  std::string out;
  AppendExportNumber(out, value, decimals);
  return out;
}

// Returns the whole file, or an empty string when it is empty, larger than 1 GiB, cannot be opened
// or is read short. Callers cannot tell these cases apart.
std::string ReadSmallFile(const std::string& path) {
  const std::int64_t size = FileSize(path);
  if (size <= 0 || size > (std::int64_t(1) << 30)) return "";
  const Channel channel = OpenFile(path, FileMode::Read);
  if (channel == 0) return "";
  std::string bytes(std::size_t(size), '\0');
  const std::size_t got = ReadBytes(channel, bytes.data(), bytes.size());
  CloseFile(channel);
  if (got != bytes.size()) return "";
  return bytes;
}

// Low byte first on any machine: 0x1234 is stored as 34 12. Bits above the lowest 16 are dropped.
void PutU16(std::string& out, std::uint32_t value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) out += char((value >> (8 * k)) & 0xFF);
}

void PutF32(std::string& out, double value) {
  const float f = float(value);
  std::uint32_t bits;
  // Copies the bit pattern of the float; reading it through a cast pointer would be undefined
  // behaviour.
  std::memcpy(&bits, &f, 4);
  PutU32(out, bits);
}

std::uint16_t LoadU16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t LoadU32(const unsigned char* p) {
  // The bytes are widened before the shift, because a high byte shifted by 24 as an int could run
  // into the sign bit.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

float LoadF32(const unsigned char* p) {
  const std::uint32_t bits = LoadU32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace hv

#include <unordered_map>

#include "core/scene.h"

namespace hv {

// Fills the table with one vertex per point, then adds copies where corners of one point need
// different texture coordinates. With `limit` set it stops adding at 65535 vertices.
void BuildExportVertexTable(int object, bool limit, ExportVertexTable& table) {
  const int first = ObjectFirstPoint[object];
  const int points = std::max(ObjectPointCount[object], 0);
  table.x.resize(std::size_t(points));
  table.y.resize(std::size_t(points));
  table.z.resize(std::size_t(points));
  table.u.assign(std::size_t(points), 0.0f);
  table.v.assign(std::size_t(points), 0.0f);
  for (int k = 0; k < points; ++k) {
    table.x[std::size_t(k)] = PointDisplayX[first + k];
    table.y[std::size_t(k)] = PointDisplayY[first + k];
    table.z[std::size_t(k)] = PointDisplayZ[first + k];
  }
  const int f0 = ObjectFirstFacet[object];
  const int facets = std::max(ObjectFacetCount[object], 0);
  table.corners.resize(std::size_t(3 * facets));
  for (int k = 0; k < facets; ++k) {
    const int f = f0 + k;
    // Global point numbers become indices from 0: with first = 121, corner 125 is stored as 4.
    table.corners[std::size_t(3 * k)] = FacetV1[f] - first;
    table.corners[std::size_t(3 * k + 1)] = FacetV2[f] - first;
    table.corners[std::size_t(3 * k + 2)] = FacetV3[f] - first;
  }
  const std::uint32_t uvFlags = ObjectUvFlags[object];
  if (uvFlags == 0) return;
  const auto& own = (uvFlags & 1u) ? FacetUvA : FacetUvB;
  for (int k = 0; k < facets; ++k)
    for (int c = 0; c < 3; ++c) {
      const std::size_t vertex = std::size_t(table.corners[std::size_t(3 * k + c)]);
      // The last facet to write a vertex decides its coordinates. Corners that agree with them
      // need no copy in the seam pass.
      table.u[vertex] = own[std::size_t(2 * c)][std::size_t(f0 + k)];
      table.v[vertex] = own[std::size_t(2 * c + 1)][std::size_t(f0 + k)];
    }
  // Seams: a corner whose coordinates differ from its vertex's gets a copy
  // of the vertex with its own coordinates, shared by equal corners.
  struct Key {
    std::int32_t vertex;
    float u, v;
    bool operator==(const Key& o) const { return vertex == o.vertex && u == o.u && v == o.v; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::uint32_t a, b;
      std::memcpy(&a, &k.u, 4);
      std::memcpy(&b, &k.v, 4);
      return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(k.vertex)) << 32) ^ (std::uint64_t(a) * 0x9E3779B1u) ^ b);
    }
  };
  std::unordered_map<Key, std::int32_t, KeyHash> added;
  const int groups = ObjectRecords[object].NamedGroupCount;
  for (int l = 0; l <= groups && l < 32; ++l) {
    if (((uvFlags >> l) & 1u) == 0) continue;
    // Slot 0 reads the first coordinate set for all facets; higher slots read the second for
    // facets carrying their bit. A later slot can move a corner that an earlier one has already
    // moved.
    const auto& source = l == 0 ? FacetUvA : FacetUvB;
    for (int k = 0; k < facets; ++k) {
      const int f = f0 + k;
      if (l > 0 && ((FacetFlags[f] >> l) & 1u) == 0) continue;
      for (int c = 0; c < 3; ++c) {
        std::int32_t& corner = table.corners[std::size_t(3 * k + c)];
        const float u = source[std::size_t(2 * c)][std::size_t(f)], v = source[std::size_t(2 * c + 1)][std::size_t(f)];
        if (table.u[std::size_t(corner)] == u && table.v[std::size_t(corner)] == v) continue;
        // The key uses the object's own point, not the corner's present vertex, which may already
        // be a copy. Corners of one point with equal coordinates thus share a copy whichever slot
        // made it.
        const std::int32_t origin = (c == 0 ? FacetV1[f] : c == 1 ? FacetV2[f] : FacetV3[f]) - first;
        const Key key{origin, u, v};
        auto found = added.find(key);
        if (found != added.end()) {
          corner = found->second;
          continue;
        }
        // The corner keeps its present vertex and that vertex's coordinates. The loop goes on,
        // since later corners may still find an existing copy.
        if (limit && table.Count() >= 65535) continue;
        const std::int32_t vertex = std::int32_t(table.Count());
        table.x.push_back(table.x[std::size_t(corner)]);
        table.y.push_back(table.y[std::size_t(corner)]);
        table.z.push_back(table.z[std::size_t(corner)]);
        table.u.push_back(u);
        table.v.push_back(v);
        added.emplace(key, vertex);
        // `corner` refers into table.corners, which does not grow here, so the reference outlasts
        // the push_back calls above.
        corner = vertex;
      }
    }
  }
}

}  // namespace hv
