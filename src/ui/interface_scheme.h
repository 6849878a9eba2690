// The interface colour scheme and the layout units that every gadget and
// frame of the program draws with, and the folder its icons come from.
//
// The colours are derived from the system colours (platform/system.h) by
// BuildColourScheme, once at start-up and again when the system colours
// change; they are 0 until it has run.
// The layout units come from the interface font: MeasureLayoutUnits takes
// them from a device context that carries it.
//
// All colours are colour values, red in the low byte (0x00BBGGRR).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/surface.h"

namespace hv {

// ---- Colours ----------------------------------------------------------------

inline Colour UiCaptionRgb = 0;        // the active caption
inline Colour UiFaceLight = 0;         // lighter button face
inline Colour UiFaceDim1 = 0;          // slightly dimmed button face
inline Colour UiFaceDim2 = 0;          // dimmed once more
inline Colour UiShadowRgb = 0;         // frame shadows
inline Colour UiTextRgb = 0;           // button text
inline Colour UiHighlightRgb = 0;      // frame highlights
inline Colour UiSelectionRgb = 0;      // selected items
inline Colour UiSelectionTextRgb = 0;
inline Colour UiWindowBack = 0;        // background of the main window and the dialogs
inline Colour UiWindowBack2 = 0;
inline Colour UiFaceRgb = 0;           // the face of every gadget
inline Colour UiAccent1 = 0;           // accents from the caption colour, lighter in turn
inline Colour UiAccent2 = 0;
inline Colour UiAccent3 = 0;
inline Colour UiAccent4 = 0;
inline Colour UiAccentShadow = 0;
inline Colour UiAccentHighlight = 0;
inline Colour UiAccentMid = 0;
inline Colour UiAccentMidLight = 0;
inline Colour UiTint = 0;              // the tinted value boxes and check captions
inline Colour UiTintText = 0;
inline Colour UiTintPale = 0;
inline Colour UiTintPaleShade = 0;
inline Colour UiTintLight1 = 0;
inline Colour UiTintLight2 = 0;
inline Colour UiTintLight3 = 0;
inline Colour UiTintLight4 = 0;
inline Colour UiTintDark = 0;
inline Colour UiWindowRgb = 0;
inline Colour UiWindowTint = 0;
inline Colour UiWindowTextRgb = 0;

// Scales the channels by a, b and c (each result rounded, at most 255),
// lifts them toward white by `lift` (0 for none), then mixes them with
// their grey by `greyFactor` (0 keeps them, 1 gives the grey).
Colour AdjustColour(Colour colour, double a, double b, double c, int lift, double greyFactor);

// Derives every colour above from the system colours, in the order each
// reads the ones before it.
void BuildColourScheme();
// The same from the given system colours (by SystemColourId), for a theme
// other than the desktop's.
void BuildColourSchemeFrom(const std::function<Colour(int id)>& systemColour);

// ---- Layout units -------------------------------------------------------------

// The width unit of dialog layout (the font's mean character width + 3),
// the height of one line of gadget text (text height + 2), and the extent
// of the text "0" in the main window's font.
inline int UiCharWidth = 8;
inline int UiLineHeight = 15;
inline int DigitTextWidth = 6;
inline int DigitTextHeight = 13;

// Sets the four layout units from the font selected in the context.
void MeasureLayoutUnits(Handle dc);

// ---- Icons ---------------------------------------------------------------------

// The folder of the button and picture bitmaps, with its trailing "/"
// (start-up sets it below the program folder). A gadget's bitmap file is
// IconFolder + its name.
inline std::string IconFolder;

// ---- Interface colours of the views ------------------------------------------
// The colours the user picks for grids, facets and the viewport background
// (the settings file keeps them).

// Entries 1..8, red, green, blue in 0..1: 1 object grid, 2 selected object
// grid, 3 all facets, 4 viewport background, 6 selected pointer, 7 selected
// facets, 8 the ">COL_AW" colour. Entry 5 is neither set nor stored and
// stays black.
constexpr int InterfaceColourCount = 8;
inline std::array<std::array<double, 3>, InterfaceColourCount + 1> InterfaceColours{};
// The same as 0..255 channels.
inline std::array<std::array<std::int32_t, 3>, InterfaceColourCount + 1> InterfaceColourBytes{};
// The settings tags of entries 1..8 ("" for entry 5, which is not stored).
constexpr std::array<const char*, InterfaceColourCount + 1> InterfaceColourTags = {
    "", ">COLOR_OBGRID", ">COLOR_SELECTEDOBGRID", ">COLOR_ALLFACETS", ">COLOR_WINDOW",
    "", ">COLOR_SELECTEDPOINTEROBGRID", ">COLOR_SELECTEDFACETS", ">COL_AW"};

// Sets entries 1..8 to their built-in values and derives the 0..255 copy.
void SetDefaultInterfaceColours();
// Derives InterfaceColourBytes from InterfaceColours (rounded, 0..255).
void UpdateInterfaceColourBytes();

}  // namespace hv
