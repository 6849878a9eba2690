// The dialogs the profile editor opens on its profile: the spring and
// ellipse dialog, the body dialog (helix sweep and tube) and the pattern
// dialog. The tube they build is the profile model's
// (generators/profile_tube.h).
#pragma once

#include "platform/surface.h"

namespace hv {

// SpringDialogVariant 0: fills the empty profile with an ellipse; 1 builds
// a spring object.
void RunSpringDialog();
// ProfileDialogActive 1 the helix sweep of the profile, 3 the tube along
// the current polygon.
void RunProfileBodyDialog();
// The lathe body with a relief of ribs, grooves or waves.
void RunPatternDialog();

// The pattern dialog's range on opening: the whole flattened profile, the
// period at most LatheSegments.
void ResetPatternRange();
// The pattern dialog's paint after its gadgets: a frame around each of the
// three preview boxes and the dots of its relief.
void PaintPatternDialogPreviews(Handle dc);

}  // namespace hv
