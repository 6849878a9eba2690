// Number text and small file helpers shared by the exchange formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// The value rounded to `decimals` places as plain decimal text with ".":
// no trailing zeros, integral values without a point, no "-0".
std::string FormatExportNumber(double value, int decimals);
void AppendExportNumber(std::string& out, double value, int decimals);

// The whole of a regular file of at most 1 GiB; "" when it cannot be read.
std::string ReadSmallFile(const std::string& path);

// Little-endian stores and loads.
void PutU16(std::string& out, std::uint32_t value);
void PutU32(std::string& out, std::uint32_t value);
void PutF32(std::string& out, double value);
std::uint16_t LoadU16(const unsigned char* p);
std::uint32_t LoadU32(const unsigned char* p);
float LoadF32(const unsigned char* p);

}  // namespace hv

namespace hv {

// The per-object vertex table of the 3DS, VRML and DirectX exports: the
// object's displayed points, with a vertex added wherever a facet corner's
// texture coordinates differ from those its point was given (a seam).
struct ExportVertexTable {
  std::vector<double> x, y, z;
  std::vector<float> u, v;
  // Per facet the three corners as 0-based vertex numbers.
  std::vector<std::int32_t> corners;
  std::size_t Count() const { return x.size(); }
};
// Fills the table for the object; with limit set, at most 65535 vertices
// (corners beyond keep their shared vertex).
void BuildExportVertexTable(int object, bool limit, ExportVertexTable& table);

}  // namespace hv
