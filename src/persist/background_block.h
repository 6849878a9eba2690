// The conversions of old background blocks that the background reader
// (project_blocks.h) applies: the gradient of three colours and the fog
// modes 3 and 4.
#pragma once

namespace hv {

// The three-stop colour map of LegacyBackgroundColours (stop 2 at
// 100 - 50 div ratio, a ratio of 0 counting as 1), the old fog colour from
// colour 1 and the haze and atmosphere colour R from colour 3.
void BuildLegacyBackgroundColorMap();
// A background of the old modes 3 and 4 becomes a sky (mode 1) with aerial
// fog of the old fog's colour and density, in its values and in every key
// of the background's track 3.
void ConvertLegacyBackgroundMode();

}  // namespace hv
