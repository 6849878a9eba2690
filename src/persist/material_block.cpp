// The material list, the material block, the per-object layer block and
// colour-map lines of project files (material_block.h, project_blocks.h).
//
// Each tag of a material is spelt once, in the tables of material fields:
// the writer walks them in order, and the reader's map is made of them and
// of the tags of older files. The reader's conversions of older files stay
// in its switch over the tag kinds.
//
// Contents: helpers / colour maps / material fields / writing a material / the list /
// layers of objects / reading tags / old bitmap tags / mapping conversions
#include "persist/material_block.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/numbers.h"
#include "core/scene.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"

namespace hv {

namespace {

// ---- Helpers -----------------------------------------------------------------

std::uint8_t ByteOf(std::int64_t value) { return std::uint8_t(std::clamp<std::int64_t>(value, 0, 255)); }

// Colours are written as value x 255, rounded.
std::int64_t ColourByte(double value) { return RoundToInt32(value * 255.0); }

template <class T>
void WriteColourTag(const char* tag, const std::array<T, 3>& colour) {
  WriteTextLine(tag);
  WriteInt3Line(ColourByte(colour[0]), ColourByte(colour[1]), ColourByte(colour[2]));
}

// The inverse of WriteColourTag. The line is read as reals, so fractional channel values are
// accepted, and numbers outside 0..255 come through unclamped as values outside 0..1.
std::array<double, 3> ReadColourLine() {
  double r = 0, g = 0, b = 0;
  ReadReal3Line(r, g, b);
  return {r / 255.0, g / 255.0, b / 255.0};
}
// For the records that keep colours in single precision. The division is done in double first and
// the result narrowed once.
std::array<float, 3> ReadColourLineF() {
  const auto c = ReadColourLine();
  return {float(c[0]), float(c[1]), float(c[2])};
}

// Counts lines without looking at them, so a tag among them would be swallowed too. The caller
// must give exactly the number of value lines that the tag has.
void DropLines(int n) {
  for (int i = 0; i < n; ++i) ReadLineView();
}

// True when the next line carries a value (is not a tag); the position is
// left where it was.
bool NextLineIsValue() {
  // The end of the file counts as "no value", which lets ReadColorMapLines stop on a cut-off map
  // instead of reading past it.
  if (DataFileAtEnd()) return false;
  const std::int64_t at = DataFileTell();
  const bool value = !IsTagLine(ReadLineView());
  // The seek back is what makes this a mere look ahead. Without it the value line would be used
  // up, and the caller's own read would get the line after it.
  DataFileSeek(at);
  return value;
}

// Set while the material list is read: its blocks are whole materials, and
// no tag in them makes another one.
bool g_readingList = false;
// Clears the flag at whichever exit ReadMaterialListBlock takes, an exception included. The
// destructor sets false and not the earlier value, so two of these must not be nested: the inner
// one would end the outer one's effect.
struct ReadingListScope {
  ReadingListScope() { g_readingList = true; }
  ~ReadingListScope() { g_readingList = false; }
};

// Index 0 passes although the list numbers its materials from 1. The negative values of
// LegacyVolumeMaterial, -1 for none and -2 for a failed one, do not, and callers use that as their
// test for a usable material. The size test covers a table shorter than MaterialCount.
bool ValidMaterial(int material) {
  return material >= 0 && material <= MaterialCount && std::size_t(material) < MaterialRecords.size();
}

}  // namespace

// ---- Colour maps ---------------------------------------------------------------

void WriteColorMapLines(const ColorMap& map) {
  // Stop k takes four bytes from 4 * (k - 1): its position in hundredths, then three colour bytes.
  // Stop 1 has no position, and its first byte, map[0], holds the number of stops in its place. So
  // the first stop is written as a bare colour line ahead of the loop.
  const int n = ColorMapStopCount(map);
  WriteIntLine(n);
  WriteInt3Line(map[1], map[2], map[3]);
  for (int k = 2; k <= n; ++k) {
    const std::size_t at = std::size_t(4 * (k - 1));
    // Positions are whole hundredths in memory and fractions in the file: stop 3 has its position
    // in map[8], and a 35 there is written as 0.35.
    WriteRealLine(map[at] * 0.01);
    WriteInt3Line(map[at + 1], map[at + 2], map[at + 3]);
  }
}

// Returns true when the file gave all the stops that could be kept. With n = 5 and only two
// complete stops in the file, two are kept and the result is false. With n = 0 no line is read,
// the old first colour stays as a single stop, and the result is true. With n above maxStops the
// surplus lines are left unread.
bool ReadColorMapLines(ColorMap& map, int maxStops) {
  maxStops = std::clamp(maxStops, 1, ColorMapMaxStops);
  const std::int32_t n = ReadIntLine();
  const int kept = std::clamp<std::int32_t>(n, 1, maxStops);
  int stops = 0;
  // The test against n is not redundant: kept is at least 1 even when the file says 0 or less, and
  // then no colour line may be taken.
  for (int k = 1; k <= kept && k <= n; ++k) {
    const std::size_t at = std::size_t(4 * (k - 1));
    if (k > 1) {
      if (!NextLineIsValue()) break;
      const double position = ReadRealLine();
      // Clamped to 0..100 after rounding, so 0.354 becomes 35 and 1.7 becomes 100. The order of
      // the positions is not checked.
      map[at] = ByteOf(std::clamp<std::int32_t>(RoundToInt32(position * 100.0), 0, 100));
    }
    // A file that ends between a stop's position and its colour leaves that stop out of the count,
    // although its position byte has already been overwritten.
    if (!NextLineIsValue()) break;
    std::int32_t r = 0, g = 0, b = 0;
    ReadInt3Line(r, g, b);
    map[at + 1] = ByteOf(r);
    map[at + 2] = ByteOf(g);
    map[at + 3] = ByteOf(b);
    stops = k;
  }
  // At least one stop is recorded, since map[0] doubles as the count and a map of no stops has no
  // meaning to the writer's layout. Bytes of stops past the count keep what they held before.
  map[0] = std::uint8_t(std::max(stops, 1));
  return stops == std::min<std::int32_t>(kept, std::max<std::int32_t>(n, 0));
}

// ---- Material fields ----------------------------------------------------------------

namespace {

// What a tag's lines are, for the reader; the families of older files are
// told apart by FileVersion (TagFitsVersion).
enum class Tag {
  // The order of these names matters. TagFitsVersion tests the ranges BeginBmp to EndBmp, BitmapOn
  // to BumpmapAxis and OldBmpOn to OldAxis, and ReadMaterialTag tests LayerOn to LayerDistortXyz.
  // A new tag must be put inside the range it belongs to, and outside the others.
  MatVol, MatBmp, Name, Thumb, Icon, Specular, ReflectionOn, Reflection, Shininess, TransparentOn,
  Transparency, Density, GleamOn, Gleaming, Colour1, Colour2, Roughness, TextureSmoothing,
  BumpSmoothing, TextureOn, TextureIsColour, Pattern, ColourMapHeight, Direction, ColourMapRepeat,
  ColourMap, LayersOn, Layer, LayerOn, LayerColour, LayerColour2, LayerSnow, LayerHeight,
  LayerAngle, LayerHeightBlend, LayerAngleBlend, LayerRandomOn, LayerRandomScale, LayerMixOn,
  LayerMixScale, LayerMixIterations, LayerPatchy, LayerPatchiness, LayerPatchBlend,
  LayerDistortOn, LayerNoiseAdd, LayerDistortScale, LayerNoiseIterations, LayerDistort,
  LayerDistortXyz, TextureScale, RandomOn, RandomSeed, RandomScale, RandomIterations, SineOn,
  SineHScale, SineVScale, BumpOn, BumpColour, BumpDistance, BumpScale, BumpNoiseGsc, BumpIt,
  BumpNoise, BumpNoiseScale, InterpolationOn, InterpolationDistance, WaveOn, WaveAnimOn,
  WaveHScale, WaveVScale, WaveDs, WavePr, WaveIt, WaveFs, WaveVelocity, WaveDirection, HaloOn,
  HaloRadius, HaloColour, HaloOverlay, TextureAxis,
  // Bitmap tags of files from 11.01 on.
  BeginBmp, ChannelOn, ChannelSequence, ChannelInvert, ChannelFile, SequenceStart, SequenceLoop,
  TileOn, TileXOn, TilesX, TileYOn, TilesY, MaskOn, MaskColour, MaskTolerance, Mip, BilinearOn,
  Projection, ProjectionSub, ProjectionAngle, BmpScale, EndBmp,
  // Files before 7.
  BitmapOn, BitmapTileOn, BitmapWhiteTrans, BitmapTransOff, BitmapSequence, BitmapProjection,
  BitmapScale, BitmapFile, BitmapAxis, BitmapGleamOn, BumpmapOn, BumpmapTileOn, BumpmapSequence,
  BumpmapProjection, BumpmapScale, BumpmapFile, BumpmapAxis,
  // Files from 7 up to 11.01.
  OldBmpOn, OldMapping, OldFile, OldAlphaOn, OldAlphaFile, OldSequence, OldTileOn, OldTileXOn,
  OldTileYOn, OldTilesX, OldTilesY, OldMaskOn, OldMaskColour, OldMaskTolerance, OldTransOff,
  OldGleamOn, OldGleaming, OldBilinear, OldProjection, OldProjectionAngle, OldAxis,
};

// The tags of one bitmap channel. The first three are flags without a value line; File is followed
// by a line of text. A null Invert is skipped by both the writer and the reader's map.
struct ChannelTags {
  const char* On;
  const char* Sequence;
  const char* Invert;  // the alpha channel only
  const char* File;
};
// The row number is the channel number used to index MaterialBitmaps and MaterialBitmapFiles, so
// moving a row would make existing files load their pictures into another channel.
constexpr ChannelTags BitmapChannelTags[MaterialBitmapChannelCount] = {
    {">BMPBON", ">BMPBSQ", nullptr, ">BMPBF"},
    {">BMPBUON", ">BMPBUSQ", nullptr, ">BMPBUF"},
    {">BMPRON", ">BMPRSQ", nullptr, ">BMPRF"},
    {">BMPTON", ">BMPTSQ", nullptr, ">BMPTF"},
    {">BMPAON", ">BMPASQ", ">BMPAIV", ">BMPAF"},
};

// A tag, what the reader makes of it, and how the writer writes it (the
// tag line and its values; null for tags that only older files have).
struct MaterialField {
  // Null for an entry whose write function spells its own tags, as the channel entry of
  // BitmapFields does. Such an entry is left out of the reader's map.
  const char* tag;
  Tag kind;
  // Gets the tag passed in, so that the table row is the one place that spells it. It may decide
  // to write nothing, tag included, when the value does not apply to the material.
  void (*write)(const char* tag, std::size_t m) = nullptr;
};
// The same for the tags of one landscape layer.
struct LayerField {
  const char* tag;
  Tag kind;
  // WriteFields tests for null, but the loop over the layer fields does not, so every row here
  // needs a function.
  void (*write)(const char* tag, const LandscapeColourLayer& layer);
};

// Read-only access for the write functions of the tables; the reader takes its own mutable
// reference.
const MaterialRecord& R(std::size_t m) { return MaterialRecords[m]; }

// The begin tags have no write function: WriteMaterialBlock picks one of the two by the material's
// kind, and ReadMaterialListBlock compares against both to start a new material.
constexpr MaterialField VolumeBegin{">MATVOL", Tag::MatVol};
constexpr MaterialField BitmapBegin{">MATBMP", Tag::MatBmp};
// Every block ends so; readers of files from 11.01 on pass it over.
constexpr MaterialField BlockEnd{">END_BMP", Tag::EndBmp};

// The values of every material, after its begin tag.
const MaterialField CommonFields[] = {
    {">MAT_NAME", Tag::Name, [](const char* t, std::size_t m) { WriteTextTag(t, MaterialName[m]); }},
    // Raw pictures go straight after their count lines, uncharged like the
    // project thumbnail.
    {">MAT_THUMB", Tag::Thumb,
     [](const char* t, std::size_t m) {
       // Without a picture the tag is left out as well, since the reader expects a block after it.
       if (!R(m).HasThumbnail) return;
       WriteTextLine(t);
       // The size is a fixed constant, and the reader takes a picture only when its byte count is
       // exactly this. Changing the constant makes it pass over the pictures of files already
       // saved.
       WriteBlock(BlockType::Byte, MaterialThumbnail[m].data(), MaterialThumbnailBytes);
     }},
    {">MAT_ICON", Tag::Icon,
     [](const char* t, std::size_t m) {
       // The icon has no flag of its own and goes with the thumbnail. On reading, only the
       // thumbnail block sets HasThumbnail, so an icon read without one is not written again.
       if (!R(m).HasThumbnail) return;
       WriteTextLine(t);
       WriteBlock(BlockType::Byte, MaterialIcon[m].data(), MaterialIconBytes);
     }},
    {">SPECULAR_COL", Tag::Specular, [](const char* t, std::size_t m) { WriteColourTag(t, R(m).SpecularColour); }},
    {">REFLECTION_ON", Tag::ReflectionOn, [](const char* t, std::size_t m) { WriteFlagTag(t, R(m).ReflectionOn != 0); }},
    {">REFLECTION", Tag::Reflection, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).Reflection); }},
    {">SHININESS", Tag::Shininess, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).Shininess); }},
    {">TRANSPARENT_ON", Tag::TransparentOn,
     [](const char* t, std::size_t m) { WriteFlagTag(t, R(m).TransparentOn != 0); }},
    {">TRANSPARENCY", Tag::Transparency, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).Transparency); }},
    {">DENSITY", Tag::Density, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).Density); }},
    {">OB_GLEAM_ON", Tag::GleamOn, [](const char* t, std::size_t m) { WriteFlagTag(t, R(m).GleamOn != 0); }},
    {">GLEAMING", Tag::Gleaming, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).Gleaming); }},
};

using Layer = LandscapeColourLayer;
// The values of each landscape layer, after its ">TEXTURE_LSLAYER".
const LayerField LandscapeLayerFields[] = {
    {">TXTLSC_ISON", Tag::LayerOn, [](const char* t, const Layer& l) { WriteIntTag(t, l.On); }},
    {">TXTLSC_COL", Tag::LayerColour, [](const char* t, const Layer& l) { WriteColourTag(t, l.Colour); }},
    {">TXTLSC_COL2", Tag::LayerColour2, [](const char* t, const Layer& l) { WriteColourTag(t, l.SecondColour); }},
    {">TXTLSC_SNOW", Tag::LayerSnow, [](const char* t, const Layer& l) { WriteIntTag(t, l.Snow); }},
    {">TXTLSC_H", Tag::LayerHeight, [](const char* t, const Layer& l) { WriteRealTag(t, l.Height); }},
    {">TXTLSC_ANG", Tag::LayerAngle, [](const char* t, const Layer& l) { WriteRealTag(t, l.Angle); }},
    {">TXTLSC_HBLEND", Tag::LayerHeightBlend, [](const char* t, const Layer& l) { WriteRealTag(t, l.HeightBlend); }},
    {">TXTLSC_ABLEND", Tag::LayerAngleBlend, [](const char* t, const Layer& l) { WriteRealTag(t, l.AngleBlend); }},
    {">TXTLSC_RNDISON", Tag::LayerRandomOn, [](const char* t, const Layer& l) { WriteIntTag(t, l.RandomOn); }},
    {">TXTLSC_RNDSCALE", Tag::LayerRandomScale, [](const char* t, const Layer& l) { WriteRealTag(t, l.RandomScale); }},
    {">TXTLSC_CMIXON", Tag::LayerMixOn, [](const char* t, const Layer& l) { WriteIntTag(t, l.ColourMixOn); }},
    {">TXTLSC_CMIXSCALE", Tag::LayerMixScale,
     [](const char* t, const Layer& l) { WriteRealTag(t, l.ColourMixScale); }},
    {">TXTLSC_CMIXITERAT", Tag::LayerMixIterations,
     [](const char* t, const Layer& l) { WriteIntTag(t, l.ColourMixIterations); }},
    {">TXTLSC_ISPATCHY", Tag::LayerPatchy, [](const char* t, const Layer& l) { WriteIntTag(t, l.PatchyOn); }},
    {">TXTLSC_PATCHINESS", Tag::LayerPatchiness, [](const char* t, const Layer& l) { WriteRealTag(t, l.Patchiness); }},
    {">TXTLSC_PATCHBLEND", Tag::LayerPatchBlend, [](const char* t, const Layer& l) { WriteRealTag(t, l.PatchBlend); }},
    {">TXTLSC_NDISTORT_ISON", Tag::LayerDistortOn,
     [](const char* t, const Layer& l) { WriteIntTag(t, l.NoiseDistortionOn); }},
    {">TXTLSC_NADD", Tag::LayerNoiseAdd, [](const char* t, const Layer& l) { WriteIntTag(t, l.NoiseAdd); }},
    {">TXTLSC_NDISTORTSC", Tag::LayerDistortScale,
     [](const char* t, const Layer& l) { WriteRealTag(t, l.NoiseDistortionScale); }},
    {">TXTLSC_NIT", Tag::LayerNoiseIterations, [](const char* t, const Layer& l) { WriteIntTag(t, l.NoiseIterations); }},
    {">TXTLSC_NDISTORT", Tag::LayerDistort, [](const char* t, const Layer& l) { WriteRealTag(t, l.NoiseDistortion); }},
    {">TXTLSC_NDXYZ", Tag::LayerDistortXyz,
     [](const char* t, const Layer& l) {
       // The three values share one line, which is why ValueLinesOf can count this tag among those
       // with a single value line.
       WriteTextLine(t);
       WriteReal3Line(l.NoiseDistortionXyz[0], l.NoiseDistortionXyz[1], l.NoiseDistortionXyz[2]);
     }},
};

// Column 1 of the texture bytes selects the pattern; columns 2 and 3 are the random and sine
// switches.
int Pattern(std::size_t m) { return MaterialTextureBytes[m][1]; }

// The values of a volume material (kind 0).
const MaterialField VolumeFields[] = {
    {">COLOR_1", Tag::Colour1, [](const char* t, std::size_t m) { WriteColourTag(t, MaterialColour1[m]); }},
    {">COLOR_2", Tag::Colour2, [](const char* t, std::size_t m) { WriteColourTag(t, MaterialColour2[m]); }},
    {">ROUGHNESS", Tag::Roughness, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).Roughness); }},
    {">TXT_SM", Tag::TextureSmoothing, [](const char* t, std::size_t m) { WriteIntTag(t, R(m).TextureSmoothing); }},
    {">TXT_SMB", Tag::BumpSmoothing, [](const char* t, std::size_t m) { WriteIntTag(t, R(m).BumpSmoothing); }},
    {">TEXTURE_ON", Tag::TextureOn, [](const char* t, std::size_t m) { WriteFlagTag(t, MaterialTextureKind[m] == 1); }},
    {">TEXTURE_ISMATCOL", Tag::TextureIsColour,
     [](const char* t, std::size_t m) { WriteIntTag(t, R(m).TextureIsMaterialColour); }},
    // The pattern and its parameter rows: 5 for pattern 1, 3 for 2 and 3, 2
    // for 4.
    {">TEXTURE_PATTERN", Tag::Pattern,
     [](const char* t, std::size_t m) {
       // The parameters start at row 7, so pattern 2 writes rows 7, 8 and 9. They follow as bare
       // lines without tags, and the reader works out their number from the pattern by the same
       // rule. Both places must change together.
       const int pattern = Pattern(m);
       WriteIntTag(t, pattern);
       const int rows = pattern == 1 ? 5 : pattern == 2 || pattern == 3 ? 3 : pattern == 4 ? 2 : 0;
       for (int row = 7; row < 7 + rows; ++row) WriteRealLine(MaterialTextureParams[m][std::size_t(row)]);
     }},
    // The colour-map pattern (5) only.
    {">TEXTURE_COLMAPH", Tag::ColourMapHeight,
     [](const char* t, std::size_t m) {
       // Row 7 is shared: for patterns 1 to 4 it is their first parameter and was written above,
       // for pattern 5 it is this height. The test keeps another pattern's parameter from being
       // written under this tag.
       if (Pattern(m) == 5) WriteRealTag(t, MaterialTextureParams[m][7]);
     }},
    {">TEXTURE_DIRECTION", Tag::Direction,
     [](const char* t, std::size_t m) {
       // Kept among the real parameters but read back as an integer, hence the rounding here.
       if (Pattern(m) == 5) WriteIntTag(t, RoundToInt32(MaterialTextureParams[m][9]));
     }},
    {">TEXTURE_COLMAPREP", Tag::ColourMapRepeat,
     [](const char* t, std::size_t m) {
       if (Pattern(m) == 5) WriteIntTag(t, R(m).ColourMapRepeat);
     }},
    {">TEXTURE_COLORMAP", Tag::ColourMap,
     [](const char* t, std::size_t m) {
       // The map's lines have no tags of their own, so tag and lines are written or left out
       // together.
       if (Pattern(m) != 5) return;
       WriteTextLine(t);
       WriteColorMapLines(MaterialColourMap[m]);
     }},
    {">TEXTURE_LSLAYERSON", Tag::LayersOn, [](const char* t, std::size_t m) { WriteIntTag(t, R(m).LandscapeLayersOn); }},
    {">TEXTURE_LSLAYER", Tag::Layer,
     [](const char* t, std::size_t m) {
       // The tag carries no index. The reader counts these tags, so a layer's place in the file is
       // its number, and all layers are written, switched on or not, to keep the count right.
       for (const LandscapeColourLayer& layer : MaterialLandscapeLayers[m]) {
         WriteTextLine(t);
         for (const LayerField& field : LandscapeLayerFields) field.write(field.tag, layer);
       }
     }},
    {">TEXTURE_SCALE", Tag::TextureScale, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialTextureScale[m]); }},
    {">TEXTURE_RND_ON", Tag::RandomOn,
     [](const char* t, std::size_t m) { WriteFlagTag(t, MaterialTextureBytes[m][2] == 1); }},
    {">TEXTURE_RND_SEED", Tag::RandomSeed, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialTextureParams[m][3]); }},
    {">TEXTURE_RND_SCALE", Tag::RandomScale,
     [](const char* t, std::size_t m) { WriteRealTag(t, MaterialTextureParams[m][4]); }},
    {">TEXTURE_RND_NOISEIT", Tag::RandomIterations,
     [](const char* t, std::size_t m) { WriteIntTag(t, R(m).RandomNoiseIterations); }},
    {">TEXTURE_SINE_ON", Tag::SineOn,
     [](const char* t, std::size_t m) { WriteFlagTag(t, MaterialTextureBytes[m][3] == 1); }},
    {">TEXTURE_SINE_HSCALE", Tag::SineHScale,
     [](const char* t, std::size_t m) { WriteRealTag(t, MaterialTextureParams[m][5]); }},
    {">TEXTURE_SINE_VSCALE", Tag::SineVScale,
     [](const char* t, std::size_t m) { WriteRealTag(t, MaterialTextureParams[m][6]); }},
    {">BUMP_ON", Tag::BumpOn, [](const char* t, std::size_t m) { WriteFlagTag(t, R(m).BumpOn != 0); }},
    {">BUMP_COLOR", Tag::BumpColour, [](const char* t, std::size_t m) { WriteIntTag(t, R(m).BumpKind); }},
    {">BUMP_DISTANCE", Tag::BumpDistance, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).BumpDistance); }},
    {">BUMP_SCALE", Tag::BumpScale, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).BumpScale); }},
    {">BUMP_NOISE_GSC", Tag::BumpNoiseGsc,
     [](const char* t, std::size_t m) { WriteRealTag(t, R(m).BumpNoiseGlobalScale); }},
    {">BUMP_IT", Tag::BumpIt, [](const char* t, std::size_t m) { WriteIntTag(t, R(m).BumpIterations); }},
    {">BUMP_NOISE", Tag::BumpNoise, [](const char* t, std::size_t m) { WriteRealTag(t, R(m).BumpNoise); }},
    {">BUMP_NOISESCALE", Tag::BumpNoiseScale,
     [](const char* t, std::size_t m) {
       const auto& scale = R(m).BumpNoiseScale;
       WriteTextLine(t);
       WriteReal3Line(scale[0], scale[1], scale[2]);
     }},
    {">COLORINTERPOL_ON", Tag::InterpolationOn,
     [](const char* t, std::size_t m) { WriteFlagTag(t, R(m).ColourInterpolationOn == 1); }},
    {">COLORINTERPOL_DISTANCE", Tag::InterpolationDistance,
     [](const char* t, std::size_t m) { WriteRealTag(t, R(m).ColourInterpolationDistance); }},
    {">WAVE_ON", Tag::WaveOn, [](const char* t, std::size_t m) { WriteFlagTag(t, MaterialWave[m].On == 1); }},
    {">WAVE_ANIM_ON", Tag::WaveAnimOn, [](const char* t, std::size_t m) { WriteFlagTag(t, MaterialWave[m].Animated == 1); }},
    {">WAVE_HSCALE", Tag::WaveHScale, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialWave[m].HorizontalScale); }},
    {">WAVE_VSCALE", Tag::WaveVScale, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialWave[m].VerticalScale); }},
    {">WAVE_DS", Tag::WaveDs, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialWave[m].Distance); }},
    {">WAVE_PR", Tag::WavePr, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialWave[m].Period); }},
    {">WAVE_IT", Tag::WaveIt, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialWave[m].Iterations); }},
    {">WAVE_FS", Tag::WaveFs, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialWave[m].FrequencyScale); }},
    {">WAVE_VELOCITY", Tag::WaveVelocity, [](const char* t, std::size_t m) { WriteRealTag(t, MaterialWave[m].Velocity); }},
    {">WAVE_DIRECTION", Tag::WaveDirection,
     [](const char* t, std::size_t m) { WriteRealTag(t, MaterialWave[m].Direction); }},
    {">OB_HALO_ON", Tag::HaloOn, [](const char* t, std::size_t m) { WriteFlagTag(t, MaterialHalo[m].On != 0); }},
    {">OB_HALO_RADIUS", Tag::HaloRadius, [](const char* t, std::size_t m) { WriteIntTag(t, MaterialHalo[m].Radius); }},
    {">OB_HALO_COLOR", Tag::HaloColour, [](const char* t, std::size_t m) { WriteColourTag(t, MaterialHalo[m].Colour); }},
    {">OB_HALO_OVERLAY_ON", Tag::HaloOverlay,
     [](const char* t, std::size_t m) { WriteFlagTag(t, MaterialHalo[m].Overlay != 0); }},
};

const BitmapMappingRecord& Map(std::size_t m) { return MaterialBitmapMapping[m]; }

// The values of a bitmap material (kind 1); the channels' tags are those of
// BitmapChannelTags.
const MaterialField BitmapFields[] = {
    {">BEGIN_BMP", Tag::BeginBmp, [](const char* t, std::size_t) { WriteTextLine(t); }},
    {nullptr, Tag::ChannelOn,
     [](const char*, std::size_t m) {
       // One table entry stands for all the channels. TagTable adds their tags from
       // BitmapChannelTags with the channel number, since the short tags are the only thing that
       // tells the channels apart.
       for (int c = 0; c < MaterialBitmapChannelCount; ++c) {
         const MaterialBitmapChannel& channel = MaterialBitmaps[m][std::size_t(c)];
         const ChannelTags& tags = BitmapChannelTags[c];
         WriteFlagTag(tags.On, channel.On != 0);
         WriteFlagTag(tags.Sequence, channel.Sequence != 0);
         if (tags.Invert) WriteFlagTag(tags.Invert, channel.Invert != 0);
         // Written after the channel's flags. For files before 12 the reader looks at the alpha
         // channel's On flag when it meets the file name, so the name has to come last.
         WriteTextTag(tags.File, MaterialBitmapFiles[m][std::size_t(c)]);
       }
     }},
    {">SQS", Tag::SequenceStart, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).SequenceStart); }},
    {">SQLP", Tag::SequenceLoop, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).SequenceLoop); }},
    {">BMP_TL_ON", Tag::TileOn, [](const char* t, std::size_t m) { WriteFlagTag(t, Map(m).TilingOn != 0); }},
    {">BMP_TLX_ON", Tag::TileXOn, [](const char* t, std::size_t m) { WriteFlagTag(t, Map(m).TilingXOn != 0); }},
    {">BMP_TLSX", Tag::TilesX, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).TilesX); }},
    {">BMP_TLY_ON", Tag::TileYOn, [](const char* t, std::size_t m) { WriteFlagTag(t, Map(m).TilingYOn != 0); }},
    {">BMP_TLSY", Tag::TilesY, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).TilesY); }},
    {">BMP_MK_ON", Tag::MaskOn, [](const char* t, std::size_t m) { WriteFlagTag(t, Map(m).MaskOn != 0); }},
    {">BMP_MK_C", Tag::MaskColour, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).MaskColour); }},
    {">BMP_MK_T", Tag::MaskTolerance, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).MaskTolerance); }},
    {">BMP_MIP", Tag::Mip, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).MipMapping); }},
    {">BMP_BIL_ON", Tag::BilinearOn, [](const char* t, std::size_t m) { WriteFlagTag(t, Map(m).Bilinear != 0); }},
    {">BMP_PRO", Tag::Projection, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).Projection); }},
    {">BMP_PS", Tag::ProjectionSub, [](const char* t, std::size_t m) { WriteIntTag(t, Map(m).ProjectionSubMode); }},
    {">BMP_PROA", Tag::ProjectionAngle, [](const char* t, std::size_t m) { WriteRealTag(t, Map(m).ProjectionAngle); }},
};

// Tags the writer no longer writes, read from older files.
const MaterialField OlderFields[] = {
    {">TEXTURE_AXIS", Tag::TextureAxis},
    {">BMP_SCALE", Tag::BmpScale},
    // Files before 7.
    {">BITMAP_ON", Tag::BitmapOn}, {">BITMAP_TILE_ON", Tag::BitmapTileOn},
    {">BITMAP_WHITETRANS_ON", Tag::BitmapWhiteTrans}, {">BITMAP_TRANSOFF_ON", Tag::BitmapTransOff},
    {">BITMAP_SEQUENZ_ON", Tag::BitmapSequence}, {">BITMAP_PROJECTION", Tag::BitmapProjection},
    {">BITMAP_SCALE", Tag::BitmapScale}, {">BITMAP_FILE", Tag::BitmapFile},
    {">BITMAP_AXIS", Tag::BitmapAxis}, {">BITMAP_GLEAM_ON", Tag::BitmapGleamOn},
    {">BUMPMAP_ON", Tag::BumpmapOn}, {">BUMPMAP_TILE_ON", Tag::BumpmapTileOn},
    {">BUMPMAP_SEQUENZ_ON", Tag::BumpmapSequence}, {">BUMPMAP_PROJECTION", Tag::BumpmapProjection},
    {">BUMPMAP_SCALE", Tag::BumpmapScale}, {">BUMPMAP_FILE", Tag::BumpmapFile},
    {">BUMPMAP_AXIS", Tag::BumpmapAxis},
    // Files from 7 up to 11.01.
    {">BMP_ON", Tag::OldBmpOn}, {">BMP_MAPPING", Tag::OldMapping}, {">BMP_FILE", Tag::OldFile},
    {">BMP_ALPHA_ON", Tag::OldAlphaOn}, {">BMP_ALPHA_FILE", Tag::OldAlphaFile},
    {">BMP_SEQUENZ_ON", Tag::OldSequence}, {">BMP_TILE_ON", Tag::OldTileOn},
    {">BMP_TILEX_ON", Tag::OldTileXOn}, {">BMP_TILEY_ON", Tag::OldTileYOn},
    {">BMP_TILESX", Tag::OldTilesX}, {">BMP_TILESY", Tag::OldTilesY},
    {">BMP_MASK_ON", Tag::OldMaskOn}, {">BMP_MASK_COLOR", Tag::OldMaskColour},
    {">BMP_MASK_TOL", Tag::OldMaskTolerance}, {">BMP_TRANSOFF_ON", Tag::OldTransOff},
    {">BMP_GLEAM_ON", Tag::OldGleamOn}, {">BMP_GLEAMING", Tag::OldGleaming},
    {">BMP_BILINEAR_ON", Tag::OldBilinear}, {">BMP_PROJECTION", Tag::OldProjection},
    {">BMP_PROANGLE", Tag::OldProjectionAngle}, {">BMP_AXIS", Tag::OldAxis},
};

// Takes the table by reference to get its length from the type. Entries without a write function
// are passed over.
template <std::size_t N>
void WriteFields(const MaterialField (&fields)[N], std::size_t m) {
  for (const MaterialField& field : fields)
    if (field.write) field.write(field.tag, m);
}

struct TagEntry {
  Tag tag;
  // Stays -1 for tags that belong to no channel. ReadMaterialTag uses it as an index only under
  // the four Channel kinds, which are entered with a real channel number.
  int channel = -1;  // bitmap channel of the short channel tags
};

// The reader's map: the tables above and the channel tags.
const std::unordered_map<std::string_view, TagEntry>& TagTable() {
  // Built at the first call and kept for good. The keys are views of string literals, which live
  // as long as the program, so no tag text is copied.
  static const std::unordered_map<std::string_view, TagEntry> table = [] {
    std::unordered_map<std::string_view, TagEntry> t;
    const auto add = [&t](const MaterialField& field) {
      // The null test is needed because a string_view must not be made from a null pointer.
      // emplace keeps the first entry when a tag occurs twice, so a repeated spelling in a later
      // table would have no effect.
      if (field.tag) t.emplace(field.tag, TagEntry{field.kind});
    };
    for (const MaterialField& field : {VolumeBegin, BitmapBegin, BlockEnd}) add(field);
    for (const MaterialField& field : CommonFields) add(field);
    for (const MaterialField& field : VolumeFields) add(field);
    for (const MaterialField& field : BitmapFields) add(field);
    for (const MaterialField& field : OlderFields) add(field);
    for (const LayerField& field : LandscapeLayerFields) t.emplace(field.tag, TagEntry{field.kind});
    // Gives the channel kinds their map entries; the row for them in BitmapFields has a null tag
    // and added nothing above.
    for (int c = 0; c < MaterialBitmapChannelCount; ++c) {
      const ChannelTags& tags = BitmapChannelTags[c];
      t[tags.On] = {Tag::ChannelOn, c};
      t[tags.Sequence] = {Tag::ChannelSequence, c};
      if (tags.Invert) t[tags.Invert] = {Tag::ChannelInvert, c};
      t[tags.File] = {Tag::ChannelFile, c};
    }
    return t;
  }();
  return table;
}

}  // namespace

// ---- Writing a material ----------------------------------------------------------

void WriteMaterialBlock(int material) {
  // An invalid number writes nothing at all, not even a begin tag. In a list of saved materials
  // that would leave fewer blocks than the count line says.
  if (!ValidMaterial(material)) return;
  const std::size_t m = std::size_t(material);
  // Any kind other than 0 is written as a bitmap material and comes back as kind 1.
  const bool bitmap = MaterialRecords[m].Kind != 0;
  WriteTextLine(bitmap ? BitmapBegin.tag : VolumeBegin.tag);
  WriteFields(CommonFields, m);
  if (bitmap)
    WriteFields(BitmapFields, m);
  else
    WriteFields(VolumeFields, m);
  WriteTextLine(BlockEnd.tag);
}

// ---- The list ----------------------------------------------------------------------

namespace {
constexpr const char* ListEnd = ">ENDMATLST";
}  // namespace

void WriteMaterialListBlock(int mode) {
  // Mode 1 writes the whole list and mode 2 the saved selection; in any other mode there is no
  // list, not even an empty one.
  if (mode != 1 && mode != 2) return;
  WriteTextLine(">MATLST");
  if (mode == 1) {
    WriteIntLine(MaterialCount);
    for (int material = 1; material <= MaterialCount; ++material) WriteMaterialBlock(material);
  } else {
    WriteIntLine(SavedMaterialCount);
    // SavedMaterials is used from index 1. The order written here becomes the numbering in the
    // file, and WriteObjectMaterialLayers names materials by their place in this same list, so the
    // two must see it unchanged.
    for (int i = 1; i <= SavedMaterialCount && std::size_t(i) < SavedMaterials.size(); ++i)
      WriteMaterialBlock(SavedMaterials[std::size_t(i)]);
  }
  WriteTextLine(ListEnd);
}

// Each begin tag adds a material, and the tags after it fill the newest one until the next begin
// tag. The count line is not used here: the list ends at its end tag or at the end of the file.
void ReadMaterialListBlock() {
  // Must be in place before the first ReadMaterialTag call. In a file before 11.01 a ">COLOR_1"
  // within a list would otherwise make a second material instead of filling the open one.
  const ReadingListScope scope;
  std::int16_t landscapeLayer = -1;
  // Until a material was made, tags have no material to fill: those before
  // the first ">MATVOL" or ">MATBMP", and those of a material that the
  // table had no room for, are passed over.
  bool open = false;
  for (;;) {
    // Remembered so that ">EOF" can be handed back: after the seek the caller's next read finds it
    // again and can end in its own way.
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ListEnd) break;
    if (tag == ">EOF") {
      DataFileSeek(at);
      break;
    }
    if (tag == VolumeBegin.tag || tag == BitmapBegin.tag) {
      open = AddMaterial(tag == BitmapBegin.tag ? 1 : 0);
      // The layer counter belongs to one material. Left standing, the next material's first layer
      // would be stored as its second or be dropped.
      landscapeLayer = -1;
      continue;
    }
    // Object -1 says that these materials belong to no object, so none gets a layer from them.
    // When no material is open, the tag is not even tried.
    const bool handled = open && ReadMaterialTag(-1, MaterialCount, tag, landscapeLayer);
    if (!handled) {
      // A raw block announces itself by a header line that arrives here like a tag. Its bytes must
      // be jumped over, or the search for the next tag would run through binary data.
      const BlockType type = BlockTypeOfLine(tag);
      if (type != BlockType::None) SkipTypedBlock(type);
    }
  }
  // The layers of the objects just read name materials of this list.
  DropInvalidMaterialLayers(ReplaceScene ? 1 : MergeOldObjectCount + 1);
}

// ---- Layers of objects ----------------------------------------------------------------

void WriteObjectMaterialLayers(int object, int mode) {
  if (object < 1 || object > ObjectCount) return;
  for (int slot = 0; slot < MaterialSlotCount; ++slot) {
    const void* block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
    const int layers = MaterialLayerCount(block);
    // An empty slot leaves no trace in the file, which is why the slot number is written with each
    // one that has layers.
    if (layers == 0) continue;
    WriteTextLine(">OMDEF");
    WriteIntLine(slot);
    for (int k = 0; k < layers; ++k) {
      const MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
      std::int32_t material = entry.Material;
      // Example: with saved materials 4, 7 and 9, a layer of material 7 is written as 2. A
      // material that is not in the selection gives 0, and one listed twice gives its later place.
      if (mode == 2) {
        // The file holds only the saved materials; layers name their place
        // in that list.
        std::int32_t position = 0;
        for (int i = 1; i <= SavedMaterialCount && std::size_t(i) < SavedMaterials.size(); ++i)
          if (SavedMaterials[std::size_t(i)] == material) position = i;
        material = position;
      }
      // The first tag of a layer entry. The values up to ">OMBSC" are separate tags, and
      // ReadMaterialLayerEntry receives them as arguments together with the slot.
      WriteIntTag(">OMREF", material);
      WriteRealTag(">OMALPHA", entry.Alpha);
      WriteRealTag(">OMSC", entry.Scale);
      WriteTextLine(">OMBSC");
      WriteRealPairLine(entry.BitmapScale1, entry.BitmapScale2);
      // Must stay the last tag of an entry: ReadMaterialLayerEntry reads the four lines after it
      // and appends the layer at once, with whatever values were gathered before.
      WriteTextLine(">OMAXIS");
      for (const Coords3* v : {&entry.Origin, &entry.Axis1, &entry.Axis2, &entry.Axis3})
        WriteReal3Line((*v)[0], (*v)[1], (*v)[2]);
    }
  }
}

void ReadMaterialLayerEntry(int object, int slot, int material, double alpha, double scale,
                            double bumpScale1, double bumpScale2) {
  MaterialLayerEntry entry;
  // Read ahead of all checks, so that the four lines are used up even when the object or slot is
  // out of range and the entry is dropped.
  for (Coords3* v : {&entry.Origin, &entry.Axis1, &entry.Axis2, &entry.Axis3})
    ReadReal3Line((*v)[0], (*v)[1], (*v)[2]);
  if (object < 1 || object > ObjectCount || slot < 0 || slot >= MaterialSlotCount) return;
  // More layers than the off bits can switch are dropped; so is an entry
  // that memory refuses, its lines read all the same.
  if (MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)]) >= MaterialLayerMax) return;
  entry.Material = material;
  entry.Alpha = float(alpha);
  entry.Scale = float(scale);
  entry.BitmapScale1 = float(bumpScale1);
  entry.BitmapScale2 = float(bumpScale2);
  AppendMaterialLayerEntry(object, slot, entry);
}

// ---- Mapping conversions ----------------------------------------------------------------

void ConvertLegacyMappingMode(int material) {
  // ReadMaterialTag and SetOldProjection call this straight after storing a code read from the
  // file.
  if (!ValidMaterial(material)) return;
  BitmapMappingRecord& map = MaterialBitmapMapping[std::size_t(material)];
  // Splits the old single code into a projection and a sub-mode: 5 becomes projection 2 with
  // sub-mode 5, and 0 or a code above 7 stays as it is. It must run once per value read, since old
  // and new codes overlap: 4 becomes 2, and a second run would turn that into 0 with sub-mode 8.
  switch (map.Projection) {
    case 1: map.Projection = 0; map.ProjectionSubMode = 0; break;
    case 2:
    case 3: map.Projection = 0; map.ProjectionSubMode = 8; break;
    case 4: map.Projection = 2; map.ProjectionSubMode = 2; break;
    case 5: map.Projection = 2; map.ProjectionSubMode = 5; break;
    case 6: map.Projection = 2; map.ProjectionSubMode = 8; break;
    case 7: map.Projection = 3; map.ProjectionSubMode = 2; break;
    default: break;
  }
}

// Old files kept the mapping frame with the object, as an origin and three axes. It goes into the
// last layer of slot 0, the slot where MakeLegacyMaterial puts an old object's materials. Without
// an object or a layer the lines are read and dropped.
void ReadLegacyMappingAxes(int object) {
  Coords3 v[4]{};
  for (Coords3& line : v) ReadReal3Line(line[0], line[1], line[2]);
  if (object < 1 || object > ObjectCount) return;
  void* block = ObjectMaterialLayers[std::size_t(object)][0];
  const int layers = MaterialLayerCount(block);
  if (layers == 0) return;
  MaterialLayerEntry entry = GetMaterialLayerEntry(block, layers - 1);
  const Coords3& centre = ObjectCentre[std::size_t(object)];
  // The file's origin is relative to the object's centre: a line of 1, 0, 0 with the centre at 10,
  // 5, 0 gives 11, 5, 0. The centre is taken as it stands now, so the object must have its
  // position before this tag is read.
  entry.Origin = {v[0][0] + centre[0], v[0][1] + centre[1], v[0][2] + centre[2]};
  entry.Axis1 = v[1];
  entry.Axis2 = v[2];
  entry.Axis3 = v[3];
  SetMaterialLayerEntry(block, layers - 1, entry);
}

// ---- Reading tags -----------------------------------------------------------------------

namespace {

// Which tag family a tag belongs to, by the versions that wrote it.
bool TagFitsVersion(Tag tag) {
  // A tag refused here makes ReadMaterialTag return false, as an unknown tag does. Version 10
  // takes ">BMP_TILE_ON" and refuses ">BMP_TL_ON"; from 11.01 on it is the other way round.
  const double v = FileVersion;
  if (tag >= Tag::BeginBmp && tag <= Tag::EndBmp) {
    // ">BEGIN_BMP", ">BMP_MIP", ">BMP_SCALE" and ">END_BMP" are shared with
    // the family of 7 up to 11.01.
    if (tag == Tag::BeginBmp || tag == Tag::Mip || tag == Tag::BmpScale || tag == Tag::EndBmp) return v >= 7;
    return v >= 11.01;
  }
  // The boundaries leave no gap and no overlap: below 7, from 7 up to but not including 11.01, and
  // from 11.01 on. Tags outside the bitmap families pass in any version.
  if (tag >= Tag::BitmapOn && tag <= Tag::BumpmapAxis) return v < 7;
  if (tag >= Tag::OldBmpOn && tag <= Tag::OldAxis) return v >= 7 && v < 11.01;
  return true;
}

// LegacyVolumeMaterial after an old inline tag could not make its
// material: the tags that follow have no material of their own and are
// dropped. The project reader sets the value back to -1 at every object,
// which ends the dropping there.
constexpr std::int32_t LegacyMaterialFailed = -2;


// Files of version 8 or older kept a noise scale's size in its three
// values.
void ConvertOldNoiseScale(std::array<float, 3>& xyz, float& scale, double x, double y, double z) {
  // The largest value goes into one scale and the three are divided by it: 0.5, 0.25, 0.1 becomes
  // scale 2 * 0.5 * 0.5 = 0.5 with 1, 0.5, 0.2. The scale grows with the square and is cut at 1.
  // The floor of 0.01 keeps three zeros from dividing by zero; they give zeros throughout.
  const double biggest = std::max({x, y, z});
  double value = 2 * biggest;
  const double divisor = std::max(biggest, 0.01);
  value *= divisor;
  scale = float(std::clamp(value, 0.0, 1.0));
  xyz = {float(x / divisor), float(y / divisor), float(z / divisor)};
}

// Values that follow a tag whose material or layer is missing are read and
// dropped, so that the reader stays in step with the file.
int ValueLinesOf(Tag tag) {
  // A triple or a pair counts as one line. The picture tags, ">TEXTURE_COLORMAP" and
  // ">TEXTURE_PATTERN" have no fixed length, and ReadMaterialTag deals with them before asking
  // here. A new tag falls under the default of one line, so a flag or a longer tag must be added
  // to a case.
  switch (tag) {
    case Tag::MatVol: case Tag::MatBmp: case Tag::ReflectionOn: case Tag::TransparentOn:
    case Tag::GleamOn: case Tag::TextureOn: case Tag::Layer: case Tag::RandomOn: case Tag::SineOn:
    case Tag::BumpOn: case Tag::InterpolationOn: case Tag::WaveOn: case Tag::WaveAnimOn:
    case Tag::HaloOn: case Tag::HaloOverlay: case Tag::BeginBmp: case Tag::ChannelOn:
    case Tag::ChannelSequence: case Tag::ChannelInvert: case Tag::TileOn: case Tag::TileXOn:
    case Tag::TileYOn: case Tag::MaskOn: case Tag::BilinearOn: case Tag::EndBmp:
    case Tag::BitmapOn: case Tag::BitmapTileOn: case Tag::BitmapWhiteTrans: case Tag::BitmapTransOff:
    case Tag::BitmapSequence: case Tag::BitmapGleamOn: case Tag::BumpmapOn: case Tag::BumpmapTileOn:
    case Tag::BumpmapSequence: case Tag::OldBmpOn: case Tag::OldAlphaOn: case Tag::OldSequence:
    case Tag::OldTileOn: case Tag::OldTileXOn: case Tag::OldTileYOn: case Tag::OldMaskOn:
    case Tag::OldTransOff: case Tag::OldGleamOn: case Tag::OldBilinear:
      return 0;
    // The mapping frame: origin and three axes, a line each.
    case Tag::TextureAxis: case Tag::BitmapAxis: case Tag::BumpmapAxis: case Tag::OldAxis:
      return 4;
    default:
      return 1;
  }
}

// The landscape layer a layer tag fills, or null outside 0..2.
LandscapeColourLayer* LayerOf(std::size_t m, std::int16_t counter) {
  if (counter < 0 || counter >= LandscapeLayerCount) return nullptr;
  return &MaterialLandscapeLayers[m][std::size_t(counter)];
}

bool ReadLandscapeTag(Tag tag, std::size_t m, std::int16_t counter) {
  LandscapeColourLayer* layer = LayerOf(m, counter);
  // The counter is -1 until the first ">TEXTURE_LSLAYER" and LandscapeLayerCount after too many of
  // them. Each layer tag has one value line, so dropping one keeps the reader in step, and true
  // tells the caller that the tag is dealt with.
  if (!layer) {
    ReadLineView();
    return true;
  }
  const double v = FileVersion;
  switch (tag) {
    case Tag::LayerOn: layer->On = ReadByteLine(); break;
    case Tag::LayerColour: layer->Colour = ReadColourLineF(); break;
    case Tag::LayerColour2: layer->SecondColour = ReadColourLineF(); break;
    case Tag::LayerSnow: layer->Snow = ReadByteLine(); break;
    case Tag::LayerHeight: layer->Height = ReadRealLine(); break;
    case Tag::LayerAngle: layer->Angle = float(ReadRealLine()); break;
    case Tag::LayerHeightBlend: layer->HeightBlend = float(ReadRealLine()); break;
    case Tag::LayerAngleBlend: layer->AngleBlend = float(ReadRealLine()); break;
    case Tag::LayerRandomOn: layer->RandomOn = ReadByteLine(); break;
    case Tag::LayerRandomScale: layer->RandomScale = float(ReadRealLine()); break;
    case Tag::LayerMixOn: layer->ColourMixOn = ReadByteLine(); break;
    case Tag::LayerMixScale: layer->ColourMixScale = float(ReadRealLine()); break;
    case Tag::LayerMixIterations: layer->ColourMixIterations = ReadByteLine(); break;
    case Tag::LayerPatchy: layer->PatchyOn = ReadByteLine(); break;
    case Tag::LayerPatchiness: layer->Patchiness = float(ReadRealLine()); break;
    case Tag::LayerPatchBlend: layer->PatchBlend = float(ReadRealLine()); break;
    case Tag::LayerDistortOn:
      layer->NoiseDistortionOn = ReadByteLine();
      // Fixed values for files before 11.02. They are set at the switch tag, so a tag for either
      // value that comes later in the layer still wins.
      if (v < 11.02) {
        layer->NoiseAdd = 0;
        layer->NoiseIterations = 2;
      }
      break;
    case Tag::LayerNoiseAdd: layer->NoiseAdd = ReadByteLine(); break;
    case Tag::LayerDistortScale: layer->NoiseDistortionScale = float(ReadRealLine()); break;
    case Tag::LayerNoiseIterations: layer->NoiseIterations = ReadByteLine(); break;
    case Tag::LayerDistort: {
      double value = ReadRealLine();
      // Before 11.02 noise strengths were on a scale 1.5 times as large: 0.3 in the file becomes
      // 0.2. The same factor is applied to roughness, bump scale, bump noise and the vertical wave
      // scale.
      if (v < 11.02) value /= 1.5;
      layer->NoiseDistortion = float(value);
      break;
    }
    case Tag::LayerDistortXyz: {
      double x = 0, y = 0, z = 0;
      ReadReal3Line(x, y, z);
      // Up to version 8 the triple also carries the overall size, so the conversion overwrites
      // NoiseDistortionScale, even one read from its own tag before.
      if (v <= 8)
        ConvertOldNoiseScale(layer->NoiseDistortionXyz, layer->NoiseDistortionScale, x, y, z);
      else
        layer->NoiseDistortionXyz = {float(x), float(y), float(z)};
      break;
    }
    default: return false;
  }
  return true;
}

// A new material for an old inline or bitmap tag, given to the object as a
// layer of slot 0 when an object is given. False when the table is full.
bool MakeLegacyMaterial(int object, int kind) {
  // The mark is what makes ReadMaterialTag drop the tags that follow. Without it they would land
  // in whichever material the caller's number points to.
  if (!AddMaterial(kind)) {
    LegacyVolumeMaterial = LegacyMaterialFailed;
    return false;
  }
  // A success ends an earlier failure. The value becomes "none" and not the new number, as only
  // the caller knows whether this material is the object's volume material.
  if (LegacyVolumeMaterial == LegacyMaterialFailed) LegacyVolumeMaterial = -1;
  if (object >= 1 && object <= ObjectCount) AddMaterialLayer(object, MaterialCount, 0, false, false);
  return true;
}

// Copies base values of the volume material of an old object into the
// bitmap material that follows it.
void CopyFromLegacyVolume(std::size_t m, bool surface, bool transparency) {
  // With no volume material, or a failed one, the bitmap material keeps the values it was made
  // with.
  if (!ValidMaterial(LegacyVolumeMaterial)) return;
  const MaterialRecord& from = MaterialRecords[std::size_t(LegacyVolumeMaterial)];
  MaterialRecord& to = MaterialRecords[m];
  if (surface) {
    to.SpecularColour = from.SpecularColour;
    to.ReflectionOn = from.ReflectionOn;
    to.Reflection = from.Reflection;
    to.Shininess = from.Shininess;
  }
  if (transparency) {
    to.TransparentOn = from.TransparentOn;
    to.Transparency = from.Transparency;
    to.Density = from.Density;
  }
}

// Stores an old projection code in its new form. With fiveIsSeven code 5 ends as projection 3 with
// sub-mode 2, without it as projection 2 with sub-mode 5. Codes outside a byte are clamped first:
// 300 becomes 255, which the conversion leaves alone.
void SetOldProjection(std::size_t m, std::int32_t code, bool fiveIsSeven) {
  if (fiveIsSeven && code == 5) code = 7;
  MaterialBitmapMapping[m].Projection = ByteOf(code);
  ConvertLegacyMappingMode(int(m));
}

// The old bitmap tags (files before 11.01), working on LegacyBitmapChannel.
bool ReadOldBitmapTag(Tag tag, int object, std::size_t m) {
  // The open channel decides whether a tag counts: ">BITMAP_" tags need channel 0, ">BUMPMAP_"
  // tags channel 1, and the family from 7 on takes any open channel for most values. Value lines
  // are read before that test, so a tag that does not count still uses up its lines.
  std::int16_t& channel = LegacyBitmapChannel;
  BitmapMappingRecord& map = MaterialBitmapMapping[m];
  MaterialRecord& record = MaterialRecords[m];
  auto& bitmaps = MaterialBitmaps[m];
  const bool inChannel = channel >= 0 && channel < MaterialBitmapChannelCount;
  const std::size_t c = inChannel ? std::size_t(channel) : 0;
  switch (tag) {
    case Tag::BitmapTileOn: if (channel == 0) map.TilingOn = 1; break;
    case Tag::BitmapWhiteTrans: if (channel == 0) map.MaskOn = 1; break;
    case Tag::BitmapTransOff: if (channel == 0) record.TransparentOn = 0; break;
    case Tag::BitmapSequence: if (channel == 0) bitmaps[BitmapColour].Sequence = 1; break;
    case Tag::BitmapGleamOn: if (channel == 0) record.GleamOn = 1; break;
    case Tag::BitmapProjection: {
      const std::int32_t code = ReadIntLine();
      // Files before 7 use the meaning of code 5 in which it equals 7, hence the fixed true.
      if (channel == 0) SetOldProjection(m, code, true);
      break;
    }
    case Tag::BitmapScale: {
      double a = 0, b = 0;
      ReadRealPairLine(a, b);
      if (channel == 0) {
        map.ScaleA = float(a);
        map.ScaleB = float(b);
      }
      break;
    }
    case Tag::BitmapFile: {
      std::string file = ReadTextLine();
      if (channel == 0) MaterialBitmapFiles[m][BitmapColour] = std::move(file);
      break;
    }
    case Tag::BitmapAxis:
      // A material file has no object whose layer could take the frame, so there the four lines
      // are dropped.
      if (channel == 0 && !MaterialFileLoading)
        ReadLegacyMappingAxes(object);
      else
        DropLines(4);
      break;
    case Tag::BumpmapTileOn: if (channel == 1) map.TilingOn = 1; break;
    case Tag::BumpmapSequence: if (channel == 1) bitmaps[BitmapBump].Sequence = 1; break;
    case Tag::BumpmapProjection: {
      const std::int32_t code = ReadIntLine();
      if (channel == 1) SetOldProjection(m, code, true);
      break;
    }
    case Tag::BumpmapScale: {
      double a = 0, b = 0;
      ReadRealPairLine(a, b);
      if (channel == 1) {
        map.ScaleA = float(a);
        map.ScaleB = float(b);
      }
      break;
    }
    case Tag::BumpmapFile: {
      std::string file = ReadTextLine();
      if (channel == 1) MaterialBitmapFiles[m][BitmapBump] = std::move(file);
      break;
    }
    case Tag::BumpmapAxis:
      if (channel == 1 && !MaterialFileLoading)
        ReadLegacyMappingAxes(object);
      else
        DropLines(4);
      break;
    case Tag::OldFile: {
      std::string file = ReadTextLine();
      if (inChannel) MaterialBitmapFiles[m][c] = std::move(file);
      break;
    }
    // The alpha channel is part of the colour bitmap here, not a mapping of its own, so it counts
    // only while channel 0 is open. Old alpha pictures are switched to inverted along with it.
    case Tag::OldAlphaOn:
      if (channel == 0) {
        bitmaps[BitmapAlpha].On = 1;
        bitmaps[BitmapAlpha].Invert = 1;
      }
      break;
    case Tag::OldAlphaFile: {
      std::string file = ReadTextLine();
      if (channel == 0) MaterialBitmapFiles[m][BitmapAlpha] = std::move(file);
      break;
    }
    case Tag::OldSequence: if (inChannel) bitmaps[c].Sequence = 1; break;
    // The mapping record belongs to the material and not to the channel, so tiling, projection and
    // filtering set while any channel is open hold for the whole material.
    case Tag::OldTileOn: if (inChannel) map.TilingOn = 1; break;
    case Tag::OldTileXOn: if (inChannel) map.TilingXOn = 1; break;
    case Tag::OldTileYOn: if (inChannel) map.TilingYOn = 1; break;
    case Tag::OldTilesX: {
      const std::int16_t tiles = ReadWordLine();
      if (inChannel) map.TilesX = tiles;
      break;
    }
    case Tag::OldTilesY: {
      const std::int16_t tiles = ReadWordLine();
      if (inChannel) map.TilesY = tiles;
      break;
    }
    // A mask is kept for the colour channel only. In any other open channel the tag clears it, and
    // channels 2 and 3 are switched off again, undoing what ">BMP_MAPPING" did when it opened
    // them.
    case Tag::OldMaskOn:
      if (channel == 0) {
        map.MaskOn = 1;
      } else if (inChannel) {
        map.MaskOn = 0;
        if (channel == 2 || channel == 3) bitmaps[c].On = 0;
      }
      break;
    case Tag::OldMaskColour: {
      const std::int32_t colour = ReadIntLine();
      if (channel == 0) map.MaskColour = colour;
      break;
    }
    case Tag::OldMaskTolerance: {
      const std::uint8_t tolerance = ReadByteLine();
      if (channel == 0) map.MaskTolerance = tolerance;
      break;
    }
    // Takes back the transparency that CopyFromLegacyVolume brought over when the channel was
    // opened, so it works only after the tag that opens the channel.
    case Tag::OldTransOff: if (channel == 0) record.TransparentOn = 0; break;
    case Tag::OldGleamOn: if (channel == 0) record.GleamOn = 1; break;
    case Tag::OldGleaming: {
      const double gleaming = ReadRealLine();
      if (channel == 0) record.Gleaming = float(gleaming);
      break;
    }
    case Tag::OldBilinear: if (inChannel) map.Bilinear = 1; break;
    case Tag::OldProjection: {
      const std::int32_t code = ReadIntLine();
      // These tags are accepted from version 7 on, so the other meaning of code 5 applies to files
      // from 7 up to 8.
      if (inChannel) SetOldProjection(m, code, FileVersion < 8);
      break;
    }
    case Tag::OldProjectionAngle: {
      const double angle = ReadRealLine();
      if (inChannel) map.ProjectionAngle = float(angle);
      break;
    }
    case Tag::OldAxis:
      if (inChannel && !MaterialFileLoading)
        ReadLegacyMappingAxes(object);
      else
        DropLines(4);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace

// Returns true when the tag and its lines are used up, even if the values were dropped; on false
// the caller goes on from the line after the tag. landscapeLayer is the caller's counter: it must
// start at -1 for each material and be passed back unchanged between calls.
bool ReadMaterialTag(int object, int material, const std::string& tag, std::int16_t& landscapeLayer) {
  const auto& table = TagTable();
  const auto found = table.find(tag);
  if (found == table.end()) return false;
  const Tag t = found->second.tag;
  if (!TagFitsVersion(t)) return false;
  const double v = FileVersion;
  // True where an old file keeps material values inside an object's own block. There the tags have
  // no begin tag before them, so ">COLOR_1" has to make the material.
  const bool legacyInline = v < 11.01 && !MaterialFileLoading && !g_readingList;

  // Tags that make a material in old files.
  if (legacyInline && t == Tag::Colour1) {
    // On failure the colour line still has to be read here, because the code below that drops
    // values is not reached.
    if (!MakeLegacyMaterial(object, 0)) {
      ReadLineView();
      return true;
    }
    // Kept so that later bitmap materials of the object can copy from it. The tag then goes on
    // through the switch below, which stores the colour in the new material.
    LegacyVolumeMaterial = MaterialCount;
    material = MaterialCount;
  } else if (t == Tag::BitmapOn || t == Tag::BumpmapOn || t == Tag::OldBmpOn) {
    // Here the material exists already and no further one may be made. Closing the channel makes
    // the old bitmap tags that follow read their values without storing them.
    if (MaterialFileLoading || g_readingList) {
      LegacyBitmapChannel = -1;
      return true;
    }
    if (!MakeLegacyMaterial(object, 1)) {
      LegacyBitmapChannel = -1;
      return true;
    }
    const std::size_t m = std::size_t(MaterialCount);
    // Before 7 the tag itself names the channel and opens it. ">BMP_ON" only makes the material:
    // its channel is opened by the ">BMP_MAPPING" that follows.
    if (t == Tag::BitmapOn) {
      MaterialBitmaps[m][BitmapColour].On = 1;
      LegacyBitmapChannel = 0;
      CopyFromLegacyVolume(m, true, true);
    } else if (t == Tag::BumpmapOn) {
      MaterialBitmaps[m][BitmapBump].On = 1;
      LegacyBitmapChannel = 1;
    }
    return true;
  }

  // Without a material to fill (the one this object's tags were for could
  // not be made, or the number lies outside the table) the values go.
  if ((legacyInline && LegacyVolumeMaterial == LegacyMaterialFailed) || !ValidMaterial(material)) {
    if (t == Tag::Thumb || t == Tag::Icon) return false;  // the caller skips the block
    if (t == Tag::ColourMap) return false;                // its lines are untagged
    // The number of parameter lines depends on the pattern number, which has not been read, so
    // they are left to the caller like other untagged lines.
    if (t == Tag::Pattern) return false;
    DropLines(ValueLinesOf(t));
    return true;
  }

  const std::size_t m = std::size_t(material);
  MaterialRecord& r = MaterialRecords[m];
  auto& params = MaterialTextureParams[m];
  const int channel = found->second.channel;

  switch (t) {
    // In a list the begin tags are taken by ReadMaterialListBlock and do not get here. For other
    // callers they only set the kind of the material given.
    case Tag::MatVol: r.Kind = 0; break;
    case Tag::MatBmp: r.Kind = 1; break;
    case Tag::Name: MaterialName[m] = ReadTextLine(); break;
    case Tag::Thumb:
    case Tag::Icon: {
      BlockType type = BlockType::None;
      const std::int64_t count = ReadBlockHeader(&type);
      const bool thumb = t == Tag::Thumb;
      const std::int64_t expected = thumb ? MaterialThumbnailBytes : MaterialIconBytes;
      // Both type and count must match, since the target buffer holds just the expected number of
      // bytes. Otherwise the block is skipped by its own count and element size, which keeps the
      // file position right.
      if (type == BlockType::Byte && count == expected) {
        ReadBlockBytes(thumb ? MaterialThumbnail[m].data() : MaterialIcon[m].data(), std::size_t(count));
        if (thumb) r.HasThumbnail = 1;
      } else {
        SkipFileBytes(count * BlockElementSize(type));
        // A picture of another size is not this material's: it has none.
        if (thumb) {
          r.HasThumbnail = 0;
          MaterialThumbnail[m].fill(0xFF);
        }
      }
      break;
    }
    case Tag::Specular: r.SpecularColour = ReadColourLineF(); break;
    case Tag::ReflectionOn: r.ReflectionOn = 1; break;
    case Tag::Reflection:
      r.Reflection = float(ReadRealLine());
      // Files before 8 get a white specular colour along with the reflection, replacing one copied
      // or read before this tag.
      if (v < 8) r.SpecularColour = {1, 1, 1};
      break;
    case Tag::Shininess:
      // Before 8 this was a whole number: 0 becomes 0.01, 10 becomes 0.406 and 25 becomes 1.
      if (v < 8)
        r.Shininess = float(ReadIntLine() / 25.0 * 0.99 + 0.01);
      else
        r.Shininess = float(ReadRealLine());
      break;
    case Tag::TransparentOn: r.TransparentOn = 1; break;
    // A floor of 0.01, so a zero or negative value in the file is raised to it.
    case Tag::Transparency: r.Transparency = float(std::max(ReadRealLine(), 0.01)); break;
    case Tag::Density: r.Density = float(ReadRealLine()); break;
    case Tag::GleamOn:
      // Before 7 the tag speaks of the object's volume material, whatever material the caller
      // passed. Without one it is ignored.
      if (v < 7) {
        if (ValidMaterial(LegacyVolumeMaterial)) MaterialRecords[std::size_t(LegacyVolumeMaterial)].GleamOn = 1;
      } else {
        r.GleamOn = 1;
      }
      break;
    case Tag::Gleaming: {
      const float gleaming = float(ReadRealLine());
      if (v < 7) {
        if (ValidMaterial(LegacyVolumeMaterial)) MaterialRecords[std::size_t(LegacyVolumeMaterial)].Gleaming = gleaming;
      } else {
        r.Gleaming = gleaming;
      }
      break;
    }
    case Tag::Colour1: MaterialColour1[m] = ReadColourLine(); break;
    case Tag::Colour2: MaterialColour2[m] = ReadColourLine(); break;
    case Tag::Roughness: {
      double value = ReadRealLine();
      if (v < 11.02) value /= 1.5;
      r.Roughness = float(value);
      break;
    }
    case Tag::TextureSmoothing: r.TextureSmoothing = ReadByteLine(); break;
    case Tag::BumpSmoothing: r.BumpSmoothing = ReadByteLine(); break;
    case Tag::TextureOn: MaterialTextureKind[m] = 1; break;
    case Tag::TextureIsColour: r.TextureIsMaterialColour = ReadByteLine(); break;
    case Tag::Pattern: {
      const std::int16_t pattern = ReadWordLine();
      MaterialTextureBytes[m][1] = pattern;
      // Before 8 pattern 1 had four parameters, the first two in the other order. Lines of 1, 2,
      // 3, 4 end up in rows 7 to 11 as 2, 1, 3, 4, 0.
      if (pattern == 1 && v < 8) {
        for (int row = 7; row <= 10; ++row) params[std::size_t(row)] = ReadRealLine();
        std::swap(params[7], params[8]);
        params[11] = 0;
      } else {
        // Must give the same number of rows as the writer's ">TEXTURE_PATTERN" entry. An unknown
        // pattern number is stored as it is and takes no lines.
        const int rows = pattern == 1 ? 5 : pattern == 2 || pattern == 3 ? 3 : pattern == 4 ? 2 : 0;
        for (int row = 7; row < 7 + rows; ++row) params[std::size_t(row)] = ReadRealLine();
      }
      break;
    }
    case Tag::ColourMapHeight: params[7] = ReadRealLine(); break;
    case Tag::Direction: params[9] = ReadIntLine(); break;
    case Tag::ColourMapRepeat: r.ColourMapRepeat = ReadByteLine(); break;
    case Tag::ColourMap:
      // The inline material of an old fire object kept the fire's map.
      if (legacyInline && object >= 1 && object <= ObjectCount && ObjectRecords[std::size_t(object)].FireObject) {
        // Works on a copy that starts as the object's present map, so stops that the file leaves
        // out keep their old bytes. The limit is the one for object maps, not that for materials.
        ColorMap map = ObjectColourMap[std::size_t(object)];
        ReadColorMapLines(map, ObjectColourMapMaxStops);
        ObjectColourMap[std::size_t(object)] = map;
      } else {
        ReadColorMapLines(MaterialColourMap[m], ColorMapMaxStops);
      }
      break;
    case Tag::LayersOn: r.LandscapeLayersOn = ReadByteLine(); break;
    case Tag::Layer:
      // The counter stops one past the last layer: later layer tags are
      // read and dropped.
      if (landscapeLayer < LandscapeLayerCount) ++landscapeLayer;
      // Starts the layer with patches off, so that a layer without a ">TXTLSC_ISPATCHY" tag does
      // not keep the setting of a new material.
      if (LandscapeColourLayer* layer = LayerOf(m, landscapeLayer)) layer->PatchyOn = 0;
      break;
    case Tag::TextureScale: MaterialTextureScale[m] = ReadRealLine(); break;
    case Tag::RandomOn: MaterialTextureBytes[m][2] = 1; break;
    case Tag::RandomSeed: params[3] = ReadRealLine(); break;
    case Tag::RandomScale: params[4] = std::min(ReadRealLine(), 1.0); break;
    case Tag::RandomIterations: r.RandomNoiseIterations = ReadByteLine(); break;
    case Tag::SineOn: MaterialTextureBytes[m][3] = 1; break;
    case Tag::SineHScale:
    case Tag::SineVScale: {
      double value = ReadRealLine();
      // Before 8 the sine scales were ten times as large: 5 becomes 0.5. The floor of 0.01 keeps a
      // 0 from staying 0.
      if (v < 8) value = std::max(value * 0.1, 0.01);
      params[t == Tag::SineHScale ? 5 : 6] = value;
      break;
    }
    case Tag::BumpOn:
      r.BumpOn = 1;
      // Set here for files before 11.02; a ">BUMP_IT" read later replaces it.
      if (v < 11.02) r.BumpIterations = 2;
      break;
    case Tag::BumpColour: r.BumpKind = ReadByteLine(); break;
    case Tag::BumpDistance: {
      // Before 8 the distance was a whole number of fiftieths: 50 becomes 1. Up to version 8 it
      // serves as the noise strength as well, until a ">BUMP_NOISE" tag gives another.
      const double value = v < 8 ? ReadIntLine() * 0.02 : ReadRealLine();
      r.BumpDistance = float(value);
      if (v <= 8) r.BumpNoise = float(value);
      break;
    }
    case Tag::BumpScale: {
      // Clamped before the division, so in files before 11.02 the result lies within about -0.667
      // to 0.667: a 3 is cut to 1 and then becomes 0.667.
      double value = std::clamp(ReadRealLine(), -1.0, 1.0);
      if (v < 11.02) value /= 1.5;
      r.BumpScale = float(value);
      break;
    }
    case Tag::BumpNoiseGsc: r.BumpNoiseGlobalScale = float(ReadRealLine()); break;
    case Tag::BumpIt: r.BumpIterations = ReadByteLine(); break;
    case Tag::BumpNoise: {
      double value = ReadRealLine();
      if (v < 11.02) value /= 1.5;
      r.BumpNoise = float(value);
      break;
    }
    case Tag::BumpNoiseScale: {
      double x = 0, y = 0, z = 0;
      ReadReal3Line(x, y, z);
      if (v <= 8)
        ConvertOldNoiseScale(r.BumpNoiseScale, r.BumpNoiseGlobalScale, x, y, z);
      else
        r.BumpNoiseScale = {float(x), float(y), float(z)};
      break;
    }
    case Tag::InterpolationOn: r.ColourInterpolationOn = 1; break;
    case Tag::InterpolationDistance:
      r.ColourInterpolationDistance = float(v < 8 ? ReadIntLine() * 0.02 : ReadRealLine());
      break;
    case Tag::WaveOn: MaterialWave[m].On = 1; break;
    case Tag::WaveAnimOn: MaterialWave[m].Animated = 1; break;
    case Tag::WaveHScale: MaterialWave[m].HorizontalScale = float(ReadRealLine()); break;
    case Tag::WaveVScale: {
      double value = ReadRealLine();
      if (v < 11.02) value /= 1.5;
      MaterialWave[m].VerticalScale = float(value);
      break;
    }
    case Tag::WaveDs: MaterialWave[m].Distance = float(ReadRealLine()); break;
    case Tag::WavePr: MaterialWave[m].Period = ReadByteLine(); break;
    case Tag::WaveIt: MaterialWave[m].Iterations = ReadByteLine(); break;
    case Tag::WaveFs: MaterialWave[m].FrequencyScale = float(ReadRealLine()); break;
    case Tag::WaveVelocity: MaterialWave[m].Velocity = float(ReadRealLine()); break;
    case Tag::WaveDirection: MaterialWave[m].Direction = float(ReadRealLine()); break;
    case Tag::HaloOn: MaterialHalo[m].On = 1; break;
    case Tag::HaloRadius: MaterialHalo[m].Radius = ReadByteLine(); break;
    case Tag::HaloColour: MaterialHalo[m].Colour = ReadColourLineF(); break;
    case Tag::HaloOverlay: MaterialHalo[m].Overlay = 1; break;
    case Tag::TextureAxis:
      // The frame belongs to an object's layer. In a list or a material file there is none, and
      // newer files keep it under ">OMAXIS", so the four lines are dropped.
      if (legacyInline)
        ReadLegacyMappingAxes(object);
      else
        DropLines(4);
      break;
    case Tag::BeginBmp: break;
    case Tag::ChannelOn: MaterialBitmaps[m][std::size_t(channel)].On = 1; break;
    case Tag::ChannelSequence: MaterialBitmaps[m][std::size_t(channel)].Sequence = 1; break;
    case Tag::ChannelInvert: MaterialBitmaps[m][std::size_t(channel)].Invert = 1; break;
    case Tag::ChannelFile: {
      MaterialBitmapFiles[m][std::size_t(channel)] = ReadTextLine();
      // Before 12 an alpha channel with a picture was always inverted.
      MaterialBitmapChannel& alpha = MaterialBitmaps[m][BitmapAlpha];
      // Relies on ">BMPAON" having been read before the file name, which is the order the writer
      // keeps. An alpha channel that is off or has no picture keeps its Invert as it was.
      if (channel == BitmapAlpha && v < 12 && alpha.On && !MaterialBitmapFiles[m][BitmapAlpha].empty())
        alpha.Invert = 1;
      break;
    }
    case Tag::SequenceStart: MaterialBitmapMapping[m].SequenceStart = ReadIntLine(); break;
    case Tag::SequenceLoop: MaterialBitmapMapping[m].SequenceLoop = ReadByteLine(); break;
    case Tag::TileOn: MaterialBitmapMapping[m].TilingOn = 1; break;
    case Tag::TileXOn: MaterialBitmapMapping[m].TilingXOn = 1; break;
    case Tag::TilesX: MaterialBitmapMapping[m].TilesX = ReadWordLine(); break;
    case Tag::TileYOn: MaterialBitmapMapping[m].TilingYOn = 1; break;
    case Tag::TilesY: MaterialBitmapMapping[m].TilesY = ReadWordLine(); break;
    case Tag::MaskOn: MaterialBitmapMapping[m].MaskOn = 1; break;
    case Tag::MaskColour: MaterialBitmapMapping[m].MaskColour = ReadIntLine(); break;
    case Tag::MaskTolerance: MaterialBitmapMapping[m].MaskTolerance = ReadByteLine(); break;
    case Tag::Mip: {
      const std::uint8_t mip = ReadByteLine();
      // In the family of 7 up to 11.01 the tag belongs to the open channel.
      if (v >= 11.01 || (LegacyBitmapChannel >= 0 && LegacyBitmapChannel < MaterialBitmapChannelCount))
        MaterialBitmapMapping[m].MipMapping = mip;
      break;
    }
    case Tag::BilinearOn: MaterialBitmapMapping[m].Bilinear = 1; break;
    case Tag::Projection:
      MaterialBitmapMapping[m].Projection = ReadByteLine();
      // Versions from 11.01 up to 11.02 still have the old codes under this tag. The conversion
      // also sets the sub-mode, so a ">BMP_PS" read afterwards replaces that part.
      if (v < 11.02) ConvertLegacyMappingMode(material);
      break;
    case Tag::ProjectionSub: MaterialBitmapMapping[m].ProjectionSubMode = ReadByteLine(); break;
    case Tag::ProjectionAngle: MaterialBitmapMapping[m].ProjectionAngle = float(ReadRealLine()); break;
    case Tag::BmpScale: {
      double a = 0, b = 0;
      ReadRealPairLine(a, b);
      if (v >= 11.01 || (LegacyBitmapChannel >= 0 && LegacyBitmapChannel < MaterialBitmapChannelCount)) {
        MaterialBitmapMapping[m].ScaleA = float(a);
        MaterialBitmapMapping[m].ScaleB = float(b);
      }
      break;
    }
    case Tag::EndBmp:
      // Ends the old family's open channel, so that stray bitmap tags after the block change
      // nothing.
      if (v < 11.01) LegacyBitmapChannel = -1;
      break;
    case Tag::OldMapping: {
      const std::int32_t k = ReadIntLine();
      // Material files open no channel here, so the old bitmap tags after this one are read and
      // their values dropped.
      if (MaterialFileLoading) {
        LegacyBitmapChannel = -1;
        break;
      }
      // A channel the material does not have opens none.
      if (k < 0 || k >= MaterialBitmapChannelCount) {
        LegacyBitmapChannel = -1;
        break;
      }
      LegacyBitmapChannel = std::int16_t(k);
      // Opening a channel switches it on, and what the old object's volume material passes on
      // depends on the number: 0 takes surface and transparency, 2 the surface only, 3 the
      // transparency only, and the others nothing.
      MaterialBitmaps[m][std::size_t(k)].On = 1;
      CopyFromLegacyVolume(m, k == 0 || k == 2, k == 0 || k == 3);
      break;
    }
    default:
      // The landscape tags are told apart by their range in the enum. Whatever is left goes to the
      // old bitmap tags, whose own default returns false for a kind that no switch handles.
      if (t >= Tag::LayerOn && t <= Tag::LayerDistortXyz) return ReadLandscapeTag(t, m, landscapeLayer);
      return ReadOldBitmapTag(t, object, m);
  }
  return true;
}

}  // namespace hv
