// Request flags: news that the scene model and the folders above it leave
// for the loops that act on it. A flag is set where the news arises and
// cleared by the one reader that acts on it.
#pragma once

#include <cstdint>

namespace hv {

// Set by edits: the running mode refreshes its panel, counts and buttons.
inline std::int32_t ModeRefreshRequest = 0;
// 0xff while the scene has unsaved changes, 0 after a save or load.
inline std::uint8_t SceneModified = 0;
// Set when shown objects or their materials change: the next render or
// preview loads the maps again.
inline std::uint8_t TextureMapsStale = 0;
// Set when the subdivision cache built an object's levels during a viewport
// drawing: the side panel's counts, which show the cached levels, are
// counted and shown again once the drawing ends
// (RefreshStaleSidePanelStatistics).
inline std::uint8_t SidePanelStatisticsStale = 0;

}  // namespace hv
