// 3D text from glyph outlines: the outline of every character read from
// the font (platform/surface.h), its quadratic curves flattened with the
// chosen steps, the glyphs placed side by side by their ABC widths, the
// text normalised to a height of 1000; then each character's contours
// oriented and nested, one extruded part per outer contour with its holes,
// the parts joined into one object 150 high and centred.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/glyph_outline.h"
#include "platform/surface.h"

namespace hv {

// Text tool settings, kept for the run.
inline std::string TextToolText = "abc";
constexpr int TextToolMaxLength = 60;
inline std::int32_t TextSplineSteps = 3;    // 1..9 points per curve
inline std::int32_t TextBevelPercent = 10;  // 1..25 percent of the depth
inline std::int32_t TextFontPointSize = 24;
inline std::string TextFontFace = "Arial";
inline std::int16_t TextFrontBevel = 0, TextBackBevel = 0;
inline std::int16_t TextShowPoints = 1;
inline std::string CreatedObjectName;

// The outlines of the last extraction: points 1..OutlinePointCount,
// contours 0..LastContour with their point ranges, characters
// 1..TextCharCount with their contour and point ranges (row 0 contours,
// row 1 points; -1 contours for a character without outline) and ABC
// widths.
inline std::vector<double> OutlineX, OutlineY;
inline std::int32_t OutlinePointCount = 0;
inline std::int16_t LastContour = -1;
inline std::vector<std::int32_t> ContourFirst, ContourLast;
inline std::int16_t TextCharCount = 0;
inline std::array<std::array<std::int32_t, TextToolMaxLength + 1>, 2> CharFirst{}, CharLast{};
inline std::array<std::array<std::int32_t, TextToolMaxLength + 1>, 3> CharAbcWidths{};
// Row 0 the innermost contour holding each contour (-1 none); row 1 -1 once
// the contour was taken into a part.
inline std::array<std::vector<std::int32_t>, 2> ContourParent;
inline double TextDepth = 0;
// Set when the last extraction had to stop at a limit (contours, points).
inline bool TextOutlineLimitReached = false;

// Reads and lays out the outlines of the text in the font (a font handle
// with a 250-pixel character height). Stops at the store's limits (301
// contours, 1599 points in one contour) and says so in
// TextOutlineLimitReached.
void ExtractTextOutlines(Handle font, const std::string& text);
// Parses one native outline buffer (the records of GetGlyphOutlineNative)
// into contours; records are read only within the buffer. False when a
// record is malformed (the rest is then ignored).
bool ReadGlyphOutlineBuffer(const std::vector<std::uint8_t>& buffer);
void SampleQuadraticSpline(double ax, double ay, double bx, double by, double cx, double cy);
void AppendOutlinePoint(double x, double y);
double FixedToReal(std::uint16_t fraction, std::int16_t whole);
void LayoutTextOutlines();
// 1 when contour a lies inside b, 2 when b lies inside a, 0 otherwise.
int ContourNestingTest(int a, int b);
void OrientCharContours(int first, int last);
void AddContourToProfile(int contour, bool start);
// Builds the text object from the last extraction; success is ObjectCount
// grown by one. Nothing when no character gave an outline.
void BuildTextObject();

}  // namespace hv
