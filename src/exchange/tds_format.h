// 3D Studio chunk files: meshes with face materials and texture
// coordinates, materials with their image maps, lamps and spot lights, in
// and out. A chunk is a u16 id and a u32 length that counts its 6-byte
// header, its data and its sub-chunks (little-endian). File (a, b, c)
// is the program's (a, c, b); corners are reversed and v negated.
#pragma once

#include <string>
#include <string_view>

namespace hv {

class ExchangeWriter;

void Import3dsFile();
// The import of a 3DS file in memory; false when it was refused (not a 3DS
// file, damaged, or nothing in it): the scene is then unchanged.
bool Import3dsBytes(std::string_view bytes);

void Export3dsFile(int mode);
// The file's bytes for the mode (the export without the file).
std::string Build3dsFile(int mode);

}  // namespace hv
