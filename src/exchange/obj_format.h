// Wavefront OBJ and MTL: each group ("g" or "o") of an OBJ file becomes one
// mesh object with its faces triangulated, texture coordinates kept and one
// material slot per MTL material it uses; the export writes the chosen
// meshes with vertices, texture coordinates, normals and one "usemtl" block
// per slot, and every project material into the MTL file beside it.
//
// z is mirrored, the winding reversed and texture v negated both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// The import: Open replaces the scene, Merge appends (CurrentFilePath).
void ImportObjFile();
// The export of mode 1 (every mesh) or 2 (those shown in the current
// object group) to CurrentFilePath and the .mtl file beside it.
void ExportObjFile(int mode);

// ---- Parts shared with the tests and the fuzzer ------------------------------

// One material of an MTL file.
struct MtlMaterial {
  std::string name;
  double colour[3] = {1, 1, 1};
  float specular[3] = {1, 1, 1};
  float transparency = 0.01f;
  bool transparentOn = false;
  bool dissolveRead = false;  // a "d" line was read ("d" wins over "Tr")
  float reflection = 0;
  float shininess = 0.01f;
  std::string colourMap;  // as written in the file
};
// The materials of an MTL text, finished (transparent colours lightened).
std::vector<MtlMaterial> ParseMtlText(std::string_view text);

// One corner of a face line.
struct ObjCorner {
  std::int32_t vertex = 0;
  std::int32_t texture = 0;
};
// The corners of a face argument; hasUv when a corner names a texture
// coordinate. Relative (negative) numbers are resolved against the counts
// of "v" and "vt" lines read so far. False for a face that is skipped:
// fewer than 3 or more than 1599 corners, or a number outside 1..count.
bool SplitObjFaceCorners(std::string_view argument, std::int32_t vertices, std::int32_t textures,
                         std::vector<ObjCorner>& corners, bool& hasUv);
// Triangles of a polygon of n >= 3 corners in face-corner numbers 0..n-1,
// in the importer's winding (the file's reversed); empty when it cannot be
// triangulated. xyz holds the corners' points (3 per corner).
std::vector<std::int32_t> TriangulateObjPolygon(const std::vector<double>& xyz);

class ExchangeWriter;
// The export into two writers (opened by the caller, or the OBJ writer on
// objPath once the material file is complete when objPath is given).
bool WriteObjExport(ExchangeWriter& mtl, ExchangeWriter& obj, const std::string& mtlFileName, int mode,
                    const std::string* objPath);

// The whole import after the file was read into memory (the fuzzer's entry).
// False when the file holds nothing to build; the scene is then unchanged.
bool ImportObjBytes(std::string_view bytes);

}  // namespace hv
