// The dialogs the profile editor opens on its profile: the spring and
// ellipse dialog, the body dialog (helix sweep and tube) and the pattern
// dialog, and the tube builder.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace hv {

// The tube's circle radius and whether an open tube gets end caps.
inline double TubeRadius = 10;
inline std::int16_t TubeCaps = 1;

// SpringDialogVariant 0: fills the empty profile with an ellipse; 1 builds
// a spring object.
void RunSpringDialog();
// ProfileDialogActive 1 the helix sweep of the profile, 3 the tube along
// the current polygon.
void RunProfileBodyDialog();
// The lathe body with a relief of ribs, grooves or waves.
void RunPatternDialog();

// A circle of SpringSegments points swept along the current polygon
// (ProfileX/ProfileY 1..ProfilePointCount, splines already flattened):
// object ObjectCount + 1 on success.
void BuildProfileTubeObject();
// The pattern dialog's range on opening: the whole flattened profile, the
// period at most LatheSegments.
void ResetPatternRange();
// The pattern dialog's paint after its gadgets: a frame around each of the
// three preview boxes and the dots of its relief.
void PaintPatternDialogPreviews(Handle dc);

}  // namespace hv
