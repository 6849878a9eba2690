// The 256 DXF colour numbers as red, green and blue: the export picks the
// nearest row for a layer's colour, the import colours its materials.
#pragma once

#include <array>

namespace hv {

// [component 0..2][colour number 0..255]: red, green, blue in 0..1.
inline std::array<std::array<double, 256>, 3> DxfColourTable{};

// Fills the table (at start-up): the seven named colours, 24 hues in five
// brightness steps with their pale twins, and six greys.
void BuildDxfColourTable();

}  // namespace hv
