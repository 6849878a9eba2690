// VRML 2.0 and DirectX text exports (vrml_x_format.h).
#include "exchange/vrml_x_format.h"
#include "exchange/file_hooks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/objects.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "exchange/exchange_dialogs.h"
#include "exchange/exchange_frame.h"
#include "exchange/export_common.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/project_file.h"
#include "platform/dialogs.h"
#include "raytrace/object_prep.h"
#include "raytrace/ray_context.h"
#include "platform/surface.h"
#include "ui/buttons.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

std::string N(double value, int decimals) { return FormatExportNumber(value, decimals); }

std::string ColourLine(double r, double g, double b) { return N(r, 3) + " " + N(g, 3) + " " + N(b, 3); }

// Only the value 1 in the current group's column counts as shown; any other stored value hides the
// object from the export.
bool ShownInGroup(int n) { return ObjectShownInGroup[n][std::size_t(CurrentObjectGroup)] == 1; }

// ---- VRML -------------------------------------------------------------------------------

void WriteVrmlBackground(ExchangeWriter& out) {
  const int bg = BackgroundObject;
  // Writes fields only, no node of its own, so it must be called while a Background node is open.
  auto ground = [&] {
    out.Line("groundColor [");
    // VRML wants one more ground colour than angles. Writing the same colour twice with the single
    // angle 1.57 gives an even ground from straight down to about the horizon.
    const std::string line = ColourLine(VrmlGroundColour[0], VrmlGroundColour[1], VrmlGroundColour[2]);
    out.Line(line);
    out.Line(line);
    out.Line("]");
    out.Line("groundAngle [ 1.57 ]");
  };
  // The sky needs a background object that exists, is shown in the current group and has mode 1 or
  // 2. In all other cases a Background node is written only when the ground is switched on.
  if (bg > 0 && bg <= ObjectCount && ShownInGroup(bg) && (BackgroundMode == 1 || BackgroundMode == 2)) {
    const ColorMap& map = BackgroundColourMap;
    // Element 0 holds the number of stops and each stop takes four elements. The limit of 30 keeps
    // the highest index read below at 4 * 29 + 3 = 119, and at least one colour is written.
    const int stops = std::clamp(int(map[0]), 1, 30);
    out.Line("Background {");
    out.Line("skyColor [");
    for (int k = 0; k < stops; ++k)
      out.Line(ColourLine(map[std::size_t(4 * k + 1)] / 255.0, map[std::size_t(4 * k + 2)] / 255.0, map[std::size_t(4 * k + 3)] / 255.0));
    out.Line("]");
    out.Line("skyAngle [ ");
    // Starts at stop 1, since stop 0 has no position of its own (element 0 is the count) and VRML
    // wants one angle fewer than colours. Positions run from 0 to 100 and are capped there: 50
    // becomes 0.785, 100 becomes 1.57.
    for (int k = 1; k < stops; ++k) out.Line(N(std::min<int>(map[std::size_t(4 * k)], 100) / 100.0 * 1.57, 3));
    out.Line("]");
    if (VrmlGround) ground();
    out.Line("}");
    const BackgroundValues& b = BackgroundSettings;
    if (b.AtmosphereOn) {
      const std::string colour = ColourLine(b.HazeColour[0], b.HazeColour[1], b.HazeColour[2]);
      // The range of an exponential fog of the density; a density at which
      // the logarithm has no value gives the shortest range.
      const double d = b.AerialFogDensity;
      // The lower limit keeps the logarithm away from zero, which is the divisor in the next step;
      // the upper one keeps its argument above zero. For a density of 1, x is 0.005, log(0.995) is
      // about -0.0050125 and the range comes to about 11.07.
      const double x = std::clamp(0.005 * d * d, 1e-12, 0.999999);
      // A density of 0 gives the range 0, which in VRML means no fog.
      const double range = d == 0 ? 0.0 : (-5.546778725846536 / std::log(1 - x)) / 100;
      out.Line("Fog {");
      out.Line("color " + colour);
      out.Line("fogType \"EXPONENTIAL\"");
      out.Line("visibilityRange " + N(range, 2));
      out.Line("}");
      out.Line("Background { skyColor " + colour + " }");
    }
  } else if (VrmlGround) {
    out.Line("Background {");
    ground();
    out.Line("}");
  }
}

// The material of slot 0 to show, and whether it is textured; 0 for none.
int FindVrmlMaterial(int n, bool& textured) {
  // Set at once so that each early return leaves a defined value; it turns true only together with
  // a nonzero material.
  textured = false;
  const void* block = ObjectMaterialLayers[n][0];
  if (block == nullptr) return 0;
  // Goes from the last layer to the first and takes the first one VRML can show. A layer with an
  // image that does not qualify is passed over: if layer 2 fails the image test and layer 1 has
  // Kind 0, the material of layer 1 is returned untextured.
  for (int k = MaterialLayerCount(block) - 1; k >= 0; --k) {
    const int m = GetMaterialLayerEntry(block, k).Material;
    if (m < 1 || m > MaterialCount) continue;
    if (MaterialRecords[std::size_t(m)].Kind == 0) return m;
    // An image is usable only with projection 4, texture coordinates on the object (bit 0 of its
    // flags) and the colour bitmap switched on, because WriteVrmlShape places it by the vertex
    // coordinates alone.
    if (MaterialBitmapMapping[std::size_t(m)].Projection == 4 && (ObjectUvFlags[n] & 1u) &&
        MaterialBitmaps[std::size_t(m)][BitmapColour].On) {
      textured = true;
      return m;
    }
  }
  return 0;
}

// Writes one Shape: appearance first, then the indexed geometry. The fallback must be a valid
// material number, as it is used as an index when FindVrmlMaterial returns 0; WriteVrmlExport
// skips shapes when it has none. The table is the caller's buffer, refilled here for object n.
void WriteVrmlShape(ExchangeWriter& out, int n, double ambient, int fallback, ExportVertexTable& table) {
  bool textured = false;
  int m = FindVrmlMaterial(n, textured);
  if (m == 0) m = fallback;
  const MaterialRecord& r = MaterialRecords[std::size_t(m)];
  const auto& c = MaterialColour1[std::size_t(m)];
  out.Line("Shape {");
  out.Line("appearance Appearance {");
  if (textured) {
    out.Line("texture ImageTexture {");
    out.Line("url \"" + EscapeQuotedText(MaterialBitmapFiles[std::size_t(m)][BitmapColour]) + "\"");
    out.Line("}");
  }
  out.Line("material Material {");
  // White under a texture, so that a viewer which multiplies the image by the diffuse colour
  // leaves the image as it is.
  out.Line("diffuseColor " + (textured ? std::string("1.0 1.0 1.0") : ColourLine(c[0], c[1], c[2])));
  out.Line("ambientIntensity " + N(ambient, 3));
  // The glow is the material's own colour scaled by its strength: a component of 0.8 with Gleaming
  // 0.5 gives 0.4.
  if (r.GleamOn) out.Line("emissiveColor " + ColourLine(c[0] * r.Gleaming, c[1] * r.Gleaming, c[2] * r.Gleaming));
  if (r.Reflection > 0) {
    out.Line("specularColor " + (textured ? std::string("1.0 1.0 1.0")
                                          : ColourLine(r.SpecularColour[0], r.SpecularColour[1], r.SpecularColour[2])));
    out.Line("shininess " + N(r.Shininess, 2));
  }
  if (r.TransparentOn) out.Line("transparency " + N(r.Transparency, 2));
  out.Line("}");
  out.Line("}");
  BuildExportVertexTable(n, false, table);
  const std::size_t count = table.Count();
  out.Line("geometry IndexedFaceSet {");
  out.Line("coord Coordinate {point [");
  std::string line;
  // Scales to a hundredth and mirrors z, so a z of 250 is written as -2.5. Points are gathered
  // three to a line, and the last point flushes whatever remains: four points make one line of
  // three and one of one.
  for (std::size_t k = 0; k < count && !out.Failed(); ++k) {
    AppendExportNumber(line, table.x[k] / 100, 8);
    line += ' ';
    AppendExportNumber(line, table.y[k] / 100, 8);
    line += ' ';
    AppendExportNumber(line, table.z[k] / -100, 8);
    if (k + 1 < count) line += ", ";
    if (k % 3 == 2 || k + 1 == count) {
      out.Line(line);
      line.clear();
    }
  }
  out.Line("] }");
  out.Line("coordIndex [");
  const std::size_t facets = table.corners.size() / 3;
  for (std::size_t k = 0; k < facets && !out.Failed(); ++k) {
    // The mirrored z turns each facet's winding round, so the corners are written backwards to
    // match the ccw TRUE below. Corners 4, 7, 9 become "9 7 4 -1", where -1 ends the face.
    line = std::to_string(table.corners[3 * k + 2]) + " " + std::to_string(table.corners[3 * k + 1]) + " " +
           std::to_string(table.corners[3 * k]) + " -1";
    if (k + 1 < facets) line += ", ";
    out.Line(line);
  }
  out.Line("]");
  // The count is tested because the search for the minimum starts from element 0. No index list
  // follows the coordinates: there is one pair for each point, in the same order, and VRML then
  // uses coordIndex for both.
  if (textured && count > 0) {
    float minU = table.u[0], minV = -table.v[0];
    for (std::size_t k = 0; k < count; ++k) {
      minU = std::min(minU, table.u[k]);
      minV = std::min(minV, -table.v[k]);
    }
    // Shifts by whole numbers, which leave a repeating image in place while lifting the lowest
    // coordinate to 0 or above. With v from 0.25 to 1.5 the lowest negated value is -1.5, its
    // floor is -2, and the written values run from 0.5 to 1.75.
    const double su = minU < 0 ? std::fabs(std::floor(minU)) : 0;
    const double sv = minV < 0 ? std::fabs(std::floor(minV)) : 0;
    out.Line("texCoord TextureCoordinate {");
    out.Line("point [");
    line.clear();
    for (std::size_t k = 0; k < count && !out.Failed(); ++k) {
      AppendExportNumber(line, table.u[k] + su, 6);
      line += ' ';
      AppendExportNumber(line, sv - table.v[k], 6);
      if (k + 1 < count) line += ", ";
      if (k % 3 == 2 || k + 1 == count) {
        out.Line(line);
        line.clear();
      }
    }
    out.Line("]}");
    out.Line("");
  }
  out.Line("colorPerVertex FALSE");
  // The smoothing angle is turned from degrees to radians, 30 becoming about 0.52. Without the
  // line VRML's default of 0 applies and the facets look flat.
  if (ObjectRecords[n].SmoothShading) out.Line("creaseAngle " + N(ObjectRecords[n].SmoothAngle * 0.017453292519943295, 2));
  // An open object shows its inner side too, so viewers must not drop the faces turned away.
  out.Line(ObjectOpen[n] ? "solid FALSE" : "solid TRUE");
  out.Line("ccw TRUE");
  out.Line("convex TRUE");
  out.Line("}");
  out.Line("}");
}

// Expects a parallel light, a lamp or a spot; any mode that is neither of the first two is written
// as a spot light. A parallel light gets only a direction, a lamp only a location, a spot both.
void WriteVrmlLight(ExchangeWriter& out, int n) {
  const int mode = LightMode[n];
  const LightRecord& r = LightRecords[n];
  const Coords3& d = LightDirectionDisplay[n];
  const Coords3& c = ObjectCentreDisplay[n];
  out.Line(mode == LightParallel ? "DirectionalLight {" : mode == LightLamp ? "PointLight {" : "SpotLight {");
  out.Line(ShownInGroup(n) ? "on TRUE" : "on FALSE");
  out.Line("intensity 1.0");
  out.Line("ambientIntensity 0.0");
  out.Line("color " + ColourLine(r.LightColour[0], r.LightColour[1], r.LightColour[2]));
  const std::string direction = "direction " + N(d[0], 6) + " " + N(d[1], 6) + " " + N(-d[2], 6);
  // Locations in the meshes' units: a hundredth, z mirrored.
  const std::string location = "location " + N(c[0] / 100, 6) + " " + N(c[1] / 100, 6) + " " + N(-c[2] / 100, 6);
  // Divided by 200 where locations are divided by 100, so a maximum distance of 500 gives a radius
  // of 2.5, half of what the location scale would make of it.
  const std::string radius = "radius " + N(r.LightMaxDistance / 200.0, 2);
  if (mode == LightParallel) {
    out.Line(direction);
  } else {
    out.Line(location);
    if (mode == LightSpot) out.Line(direction);
    out.Line("attenuation 1 0 0");
    out.Line(radius);
    if (mode == LightSpot) {
      // The spot range is in degrees, the file wants radians. The inner cone of full brightness
      // shrinks as the interpolation grows: 45 degrees with 0.25 gives a cutOffAngle of about 0.79
      // and a beamWidth of about 0.59.
      const double range = LightObjectReals[n][LightSpotRange] * 0.017453292519943295;
      out.Line("cutOffAngle " + N(range, 2));
      out.Line("beamWidth " + N((1 - r.SpotInterpolation) * range, 2));
    }
  }
  out.Line("}");
}

}  // namespace

// Writes the whole scene to an open writer. WriteVrmlFile calls it between BeginExportSwap and
// EndExportSwap. The material table grows by one entry for the duration and has its old count back
// at the end.
void WriteVrmlExport(ExchangeWriter& out) {
  const int materialsBefore = MaterialCount;
  // A new material is the last entry, hence MaterialCount as its number. If none can be added,
  // material 1 stands in; with an empty table the fallback is 0 and only the background and lights
  // are written.
  const int fallback = AddMaterial(0) ? MaterialCount : (MaterialCount > 0 ? 1 : 0);
  // The ambient intensity: the mean colour of the first ambient light that
  // is shown in the current group.
  double ambient = 0;
  for (int n = 1; n <= ObjectCount; ++n)
    if (ObjectKind[n] == KindLight && LightMode[n] == LightAmbient && ShownInGroup(n)) {
      const auto& c = LightRecords[n].LightColour;
      // A colour of 0.2, 0.4, 0.6 gives 0.4, which goes into each shape's material. Without such a
      // light the value stays 0.
      ambient = std::clamp((c[0] + c[1] + c[2]) / 3.0, 0.0, 1.0);
      break;
    }
  out.Line("#VRML V2.0 utf8");
  out.Line("Group {");
  out.Line("children [");
  out.Line(VrmlHeadlight ? "NavigationInfo {headlight TRUE}" : "NavigationInfo {headlight FALSE}");
  WriteVrmlBackground(out);
  ExportVertexTable table;
  for (int n = 1; n <= ObjectCount && !out.Failed(); ++n) {
    if (ObjectKind[n] >= 112 || !ShownInGroup(n)) continue;
    if (ObjectKind[n] == KindLight) {
      if (LightMode[n] >= LightParallel && LightMode[n] <= LightSpot) WriteVrmlLight(out, n);
      continue;
    }
    if (fallback == 0) continue;
    const auto& anchor = ObjectAnchorTexts[n];
    // The first text is the link. When it is empty no Anchor is written, even if the description
    // or parameter text is filled.
    if (anchor[0].empty()) {
      WriteVrmlShape(out, n, ambient, fallback, table);
      continue;
    }
    out.Line("Anchor {");
    out.Line("children [");
    WriteVrmlShape(out, n, ambient, fallback, table);
    out.Line("]");
    out.Line("url \"" + EscapeQuotedText(anchor[0]) + "\"");
    if (!anchor[1].empty()) out.Line("description \"" + EscapeQuotedText(anchor[1]) + "\"");
    if (!anchor[2].empty()) out.Line("parameter [ \"" + EscapeQuotedText(anchor[2]) + "\" ]");
    out.Line("}");
  }
  out.Line("]");
  out.Line("}");
  // Drops the fallback material again. The loop above leaves by its condition when writing fails,
  // never by a return, so this line is reached then too.
  MaterialCount = materialsBefore;
}

// The file is opened before the swap, so a failed open leaves the scene untouched, and the swap is
// ended before the file is finished.
void WriteVrmlFile() {
  ExchangeWriter out;
  if (!out.Open(CurrentFilePath)) return;
  BeginExportSwap(false);
  WriteVrmlExport(out);
  EndExportSwap();
  out.Finish();
}

// ---- VRML dialog -----------------------------------------------------------------------------

namespace {

// Gadget numbers of the open dialog; 0 means not created, which is why they are tested before each
// use.
int g_headlightBox = 0, g_groundBox = 0, g_swatch = 0;

// The numbers given to the buttons (13, 2, 3, 11, 10) are the commands HandleVrmlCommand switches
// on, so both must change together. The language section is loaded first because the captions come
// from it.
void BuildVrmlDialog() {
  LoadLanguageSection(200, 1, 8);
  const WindowId w = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  CreateLabelGadget(w, cw, lh / 2, 38 * cw, 2 * lh, "", AlignLeft, LabelStyleFramed);
  g_headlightBox = CreateButtonGadget(w, 13, 2 * cw, lh, 34 * cw, lh, LanguageTexts[2], ButtonStyleCheckBox, 0, "", "");
  if (g_headlightBox) SetGadgetChecked(g_headlightBox, VrmlHeadlight ? 1 : 0, 0);
  CreateLabelGadget(w, cw, 3 * lh, 38 * cw, 2 * lh, "", AlignLeft, LabelStyleFramed);
  g_groundBox = CreateButtonGadget(w, 2, 2 * cw, 3 * lh + lh / 2, 24 * cw, lh, LanguageTexts[3], ButtonStyleCheckBox, 0, "", "");
  if (g_groundBox) SetGadgetChecked(g_groundBox, VrmlGround ? 1 : 0, 0);
  CreateButtonGadget(w, 3, 28 * cw, 3 * lh + lh / 4, 3 * cw, lh + lh / 2, "...", ButtonStylePush, 0, "", "");
  g_swatch = CreateLabelGadget(w, 32 * cw, 3 * lh + lh / 4, 5 * cw, lh + lh / 2, "", AlignLeft, LabelStyleFramed);
  // The colour is kept as reals from 0 to 1 and rounded to bytes for the swatch: 0.5 becomes 128.
  if (g_swatch)
    SetGadgetColours(g_swatch,
                     Rgb(std::uint8_t(std::lround(VrmlGroundColour[0] * 255)), std::uint8_t(std::lround(VrmlGroundColour[1] * 255)),
                         std::uint8_t(std::lround(VrmlGroundColour[2] * 255))),
                     0, 0);
  CreateTextGadget(w, cw, 5 * lh + lh / 2, ShortenPath(CurrentFilePath, 38));
  CreateButtonGadget(w, 11, 3 * cw, 7 * lh + lh / 2, 14 * cw, 2 * lh, LanguageTexts[8], ButtonStyleDefault, 0, "", "");
  CreateButtonGadget(w, 10, 23 * cw, 7 * lh + lh / 2, 14 * cw, 2 * lh, LanguageTexts[7], ButtonStylePush, 0, "", "");
}

// Returns false for commands 11 and 10 alone, and true for all else, including messages that are
// not gadget commands. The settings are stored at each click, so command 10 does not take them
// back.
bool HandleVrmlCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case 13:
      VrmlHeadlight = g_headlightBox && GadgetChecked[g_headlightBox] == 1 ? 1 : 0;
      return true;
    case 2:
      VrmlGround = g_groundBox && GadgetChecked[g_groundBox] == 1 ? 1 : 0;
      return true;
    case 3: {
      Colour colour = Rgb(std::uint8_t(std::lround(VrmlGroundColour[0] * 255)), std::uint8_t(std::lround(VrmlGroundColour[1] * 255)),
                          std::uint8_t(std::lround(VrmlGroundColour[2] * 255)));
      // Static, so that whatever the colour dialog stores here is still there the next time it is
      // opened.
      static Colour custom[16] = {};
      // The ground colour and the swatch change only when the dialog reports a choice.
      if (ColourDialog(DialogHostWindow, &colour, custom)) {
        VrmlGroundColour[0] = RedOf(colour) / 255.0;
        VrmlGroundColour[1] = GreenOf(colour) / 255.0;
        VrmlGroundColour[2] = BlueOf(colour) / 255.0;
        if (g_swatch) SetGadgetColours(g_swatch, colour, 0, 0);
      }
      return true;
    }
    case 11:
      WriteVrmlFile();
      return false;
    case 10:
      return false;
    default:
      return true;
  }
}

}  // namespace

void ShowVrmlExportDialog() {
  const int cw = UiCharWidth, lh = UiLineHeight;
  // Multiplying before dividing keeps the half line: a line height of 16 gives 168 + 14, where 21
  // / 2 alone would be cut to 10.
  RunExchangeDialog(VrmlExportDialogId, 200, 40 * cw + 6, lh * 21 / 2 + 14, BuildVrmlDialog, HandleVrmlCommand);
  // The gadgets belong to the dialog that has just ended, so their numbers are cleared rather than
  // left stale.
  g_headlightBox = g_groundBox = g_swatch = 0;
}

// ---- DirectX --------------------------------------------------------------------------------------

namespace {

// Makes sure a real carries a decimal point: a text of "2" becomes "2.0", one that has a point is
// left alone.
std::string XReal(double value) {
  std::string text = FormatExportNumber(value, 6);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Mode 2 limits the export to the current group; every other mode takes all objects of a kind up
// to 110.
bool XChosen(int n, int mode) { return ObjectKind[n] <= 110 && (mode != 2 || ShownInGroup(n)); }

}  // namespace

// Returns false, with nothing written and the material table unchanged, when the mode chooses no
// object. Otherwise it writes names and materials first, then one mesh per object in tree order,
// with points unscaled and unmirrored, unlike the VRML export.
bool WriteDirectXExport(ExchangeWriter& out, int mode) {
  std::vector<int> objects;
  for (int p = 1; p <= ObjectCount; ++p) {
    const int n = ObjectTreeOrder[std::size_t(p)];
    if (n >= 1 && n <= ObjectCount && XChosen(n, mode)) objects.push_back(n);
  }
  if (objects.empty()) return false;
  const int materialsBefore = MaterialCount;
  // Stays 0 if no material can be added.
  int basic = 0;
  if (AddMaterial(0)) {
    basic = MaterialCount;
    MaterialName[std::size_t(basic)] = "Basic";
  }
  UniqueNames taken;
  std::vector<std::string> objectNames(std::size_t(ObjectCount) + 1);
  // Names are made for all objects, not just the chosen ones, so an object's name does not depend
  // on the mode. Each result is added to the taken names before the next one is made.
  for (int n = 1; n <= ObjectCount; ++n) {
    objectNames[std::size_t(n)] = taken.Make(SpacesToUnderscores(ObjectName[n]));
    taken.Add(objectNames[std::size_t(n)]);
  }
  UniqueNames takenMaterials;
  std::vector<std::string> materialNames(std::size_t(MaterialCount) + 1);
  // The added "Basic" is the last entry, so the scene's own materials get their names first and it
  // is the one to give way in a clash.
  for (int m = 1; m <= MaterialCount; ++m) {
    materialNames[std::size_t(m)] = takenMaterials.Make(SpacesToUnderscores(MaterialName[std::size_t(m)]));
    takenMaterials.Add(materialNames[std::size_t(m)]);
  }
  out.Line("xof 0302txt 0064");
  out.Line("");
  // A material's template; the meshes repeat it inline in their material
  // lists, as common readers take a mesh's materials only from there.
  const auto writeMaterial = [&](int m) {
    const MaterialRecord& r = MaterialRecords[std::size_t(m)];
    const auto& c = MaterialColour1[std::size_t(m)];
    out.Line("Material " + materialNames[std::size_t(m)] + " {");
    // The fourth value is opacity, the reverse of the stored transparency: 0.3 is written as 0.7.
    out.Line(XReal(c[0]) + ";" + XReal(c[1]) + ";" + XReal(c[2]) + ";" +
             (r.TransparentOn ? XReal(1 - r.Transparency) + ";;" : std::string("1.000000;;")));
    out.Line("0.000000;");
    out.Line(XReal(r.SpecularColour[0]) + ";" + XReal(r.SpecularColour[1]) + ";" + XReal(r.SpecularColour[2]) + ";;");
    if (r.GleamOn)
      out.Line(XReal(c[0] * r.Gleaming) + ";" + XReal(c[1] * r.Gleaming) + ";" + XReal(c[2] * r.Gleaming) + ";;");
    else
      out.Line("0.000000;0.000000;0.000000;;");
    // The object's texture coordinates are not tested here, since a material is written once for
    // the whole file and may serve several meshes.
    if (r.Kind != 0 && MaterialBitmapMapping[std::size_t(m)].Projection == 4 && MaterialBitmaps[std::size_t(m)][BitmapColour].On)
      out.Line("TextureFilename {\"" + EscapeQuotedText(MaterialBitmapFiles[std::size_t(m)][BitmapColour]) + "\";}");
    out.Line("}");
  };
  for (int m = 1; m <= MaterialCount; ++m) writeMaterial(m);
  ExportVertexTable table;
  std::string line;
  for (int n : objects) {
    if (out.Failed()) break;
    BuildExportVertexTable(n, false, table);
    const std::size_t count = table.Count(), facets = table.corners.size() / 3;
    // Facet k of the table is taken as facet f0 + k of the scene; the flags, planes and normals
    // below are all looked up that way.
    const int f0 = ObjectFirstFacet[n];
    // The materials of the slots (0: the fallback that could not be
    // made), and per facet its list index.
    std::vector<int> list;
    // Gives a material's place in this mesh's list and appends it on first use: materials 5, 2, 5
    // yield 0, 1, 0. All facets must pass through it before the list's size is written.
    auto indexOf = [&list](int m) {
      for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k] == m) return int(k);
      list.push_back(m);
      return int(list.size()) - 1;
    };
    std::vector<int> facetMaterial(facets, 0);
    // Slot 0 is the object's general material and slots 1 to groups belong to facet groups, hence
    // the extra element. The limit keeps the slot index inside the layer table.
    const int groups = std::min<int>(ObjectRecords[n].NamedGroupCount, MaterialSlotCount - 1);
    std::vector<int> slotMaterial(std::size_t(groups) + 1, 0);
    for (int s = 0; s <= groups; ++s) {
      if (!SlotIsFacetGroup(n, s) || ObjectMaterialLayers[n][std::size_t(s)] == nullptr) continue;
      const int m = ExportSlotMaterial(n, s);
      // A slot that has layers but yields no material gets the basic one, so 0 in the array marks
      // slots to pass over.
      slotMaterial[std::size_t(s)] = m == 0 ? basic : m;
    }
    for (std::size_t k = 0; k < facets; ++k) {
      // Starts from slot 0 and lets the lowest matching group override it. A facet with bits 2 and
      // 3 set takes slot 2, or slot 3 if slot 2 has no material.
      int m = slotMaterial[0];
      for (int s = 1; s <= groups; ++s)
        if (slotMaterial[std::size_t(s)] != 0 && ((FacetFlags[f0 + int(k)] >> s) & 1u) && SlotIsFacetGroup(n, s)) {
          m = slotMaterial[std::size_t(s)];
          break;
        }
      if (m == 0) m = basic;  // "Basic" is listed whenever a facet uses it
      facetMaterial[k] = m == 0 ? 0 : indexOf(m);
    }
    // A mesh without facets has used no material, yet its list still gets one entry.
    if (list.empty()) list.push_back(basic);
    out.Line("Mesh " + objectNames[std::size_t(n)] + " {");
    out.Line(std::to_string(count) + ";");
    for (std::size_t k = 0; k < count && !out.Failed(); ++k)
      out.Line(XReal(table.x[k]) + ";" + XReal(table.y[k]) + ";" + XReal(table.z[k]) + ";" + (k + 1 < count ? "," : ";"));
    out.Line("");
    out.Line(std::to_string(facets) + ";");
    for (std::size_t k = 0; k < facets && !out.Failed(); ++k)
      out.Line("3;" + std::to_string(table.corners[3 * k]) + "," + std::to_string(table.corners[3 * k + 1]) + "," +
               std::to_string(table.corners[3 * k + 2]) + ";" + (k + 1 < facets ? "," : ";"));
    out.Line("");
    out.Line("MeshMaterialList {");
    out.Line(std::to_string(list.size()) + ";");
    out.Line(std::to_string(facets) + ";");
    for (std::size_t k = 0; k < facets && !out.Failed(); ++k)
      out.Line(std::to_string(facetMaterial[k]) + (k + 1 < facets ? "," : ";;"));
    for (int m : list) {
      if (m != 0) writeMaterial(m);
      else out.Line("{Basic}");
    }
    out.Line("}");
    const std::uint8_t smoothBefore = Trace.SmoothShadingOn;
    // Smooth shading is a shared render setting, so it is switched on just for this preparation
    // and put back at once. The normals are read afterwards, so the call must stay ahead of the
    // loop below.
    Trace.SmoothShadingOn = 1;
    PrepareObjectForRender(n);
    Trace.SmoothShadingOn = smoothBefore;
    const bool smoothObject = ObjectRecords[n].SmoothShading != 0;
    std::vector<std::string> normals;
    std::vector<int> firstNormal(facets, 0);
    auto normal = [](double x, double y, double z) {
      const double length = std::sqrt(x * x + y * y + z * z);
      // A normal of almost no length is written as it is, which avoids a division by zero. A
      // normal of (3, 0, 4) becomes (0.6, 0, 0.8).
      if (length > 1e-9) {
        x /= length;
        y /= length;
        z /= length;
      }
      return XReal(x) + ";" + XReal(y) + ";" + XReal(z) + ";";
    };
    std::vector<std::uint8_t> threeNormals(facets, 0);
    for (std::size_t k = 0; k < facets; ++k) {
      const int f = f0 + int(k);
      // Smooth facets add three normals and flat ones a single one, so the start must be noted
      // before adding. Smooth, flat, smooth gives starts 0, 3, 4 and seven normals in all.
      firstNormal[k] = int(normals.size());
      // Only a flat facet (bit 0) takes one normal: the preparation's mark
      // (bit 1) stays on a smooth facet that joins no neighbour.
      if (smoothObject && (FacetSmoothOff[f] & 1) == 0) {
        threeNormals[k] = 1;
        // The first index runs over nine arrays, x, y and z for each corner in turn; the second is
        // the scene's facet number.
        for (int c = 0; c < 3; ++c)
          normals.push_back(normal(FacetCornerNormals[std::size_t(3 * c)][std::size_t(f)], FacetCornerNormals[std::size_t(3 * c + 1)][std::size_t(f)],
                                   FacetCornerNormals[std::size_t(3 * c + 2)][std::size_t(f)]));
      } else {
        normals.push_back(normal(FacetPlanes[f].NormalX, FacetPlanes[f].NormalY, FacetPlanes[f].NormalZ));
      }
    }
    out.Line("MeshNormals {");
    out.Line(std::to_string(normals.size()) + ";");
    for (std::size_t k = 0; k < normals.size() && !out.Failed(); ++k) out.Line(normals[k] + (k + 1 < normals.size() ? "," : ";"));
    out.Line(std::to_string(facets) + ";");
    for (std::size_t k = 0; k < facets && !out.Failed(); ++k) {
      const int a = firstNormal[k];
      // A flat facet repeats its one normal for all three corners: with start 3 the line reads
      // "3;3,3,3;".
      const int b = threeNormals[k] ? a + 1 : a, c = threeNormals[k] ? a + 2 : a;
      out.Line("3;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ";" + (k + 1 < facets ? "," : ";"));
    }
    out.Line("}");
    out.Line("");
    // One pair per point, in point order, with v written as stored where the VRML export negates
    // it.
    if (ObjectUvFlags[n] != 0) {
      out.Line("MeshTextureCoords {");
      out.Line(std::to_string(count) + ";");
      for (std::size_t k = 0; k < count && !out.Failed(); ++k)
        out.Line(XReal(table.u[k]) + ";" + XReal(table.v[k]) + ";" + (k + 1 < count ? "," : ";"));
      out.Line("}");
      out.Line("");
    }
    out.Line("}");
    out.Line("");
  }
  // Takes "Basic" out of the table again, also after a failed write, which only breaks out of the
  // loop. The early return above comes before the material is added.
  MaterialCount = materialsBefore;
  return true;
}

void ExportDirectXFile(int mode) {
  bool any = false;
  // Applies the same test as WriteDirectXExport before the file is opened, so an export with
  // nothing to write opens no file.
  for (int n = 1; n <= ObjectCount && !any; ++n) any = XChosen(n, mode);
  if (!any) return;
  ExchangeWriter out;
  if (!out.Open(CurrentFilePath)) return;
  WriteDirectXExport(out, mode);
  out.Finish();
}

}  // namespace hv
