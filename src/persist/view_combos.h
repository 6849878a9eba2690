// What the project's settings block leaves for the main window's toolbar:
// the entries that the object-group combo "SetCombo" and the zoom combo
// "ZoomCombo" are to show, the move waiting to be applied, and the edit
// mode's request to show the view centre in its coordinate fields. The settings block sets these words; the frame shows
// them when it builds or refreshes its toolbars. (The zoom itself,
// ViewScale, is the viewport records'.)
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// The entry SetCombo shows: the current object group - 1.
inline std::int32_t SetComboSelection = 0;
// The entry of ZoomPercentages (viewport/viewport_records.h) ZoomCombo
// shows.
inline std::int32_t ZoomComboSelection = 9;
// The move typed or dragged but not yet applied (x, y, z).
inline std::array<double, 3> PendingOffset{};
// Set to 3 when the edit mode's coordinate fields are to show ViewCentre;
// the edit mode clears it once it has.
inline std::int32_t ViewCentreFieldsRequest = 0;

}  // namespace hv
