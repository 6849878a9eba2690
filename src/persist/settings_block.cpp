// The render-settings block (settings_block.h).
#include "persist/settings_block.h"

#include <algorithm>
#include <string>
#include <utility>

#include "animation/evaluation.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/background.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"
#include "persist/view_combos.h"
#include "platform/files.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "ui/hooks.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

std::int16_t Word(std::int32_t value, std::int32_t lo, std::int32_t hi) {
  return std::int16_t(std::clamp(value, lo, hi));
}

// The first zoom entry not below the stored zoom, the last when none is.
void SnapViewScale(double stored) {
  const auto& entries = ZoomPercentages;
  std::size_t chosen = entries.size() - 1;
  for (std::size_t e = 0; e < entries.size(); ++e)
    if (entries[e] / 100.0 >= stored) {
      chosen = e;
      break;
    }
  ZoomComboSelection = std::int32_t(chosen);
  ViewScale = entries[chosen] / 100.0;
}

// The switches that a tag without a value line turns on.
std::int16_t* FlagOfTag(const std::string& tag) {
  static const std::pair<const char*, std::int16_t*> flags[] = {
      {">SHADOW_ON", &ShadowsOn},
      {">SOFTSHADOW_ON", &SoftShadowsOn},
      {">REFLECTION_ON", &ReflectionOn},
      {">TRANSPARENT_ON", &TransparencyOn},
      {">ANTIALIAS_ON", &AntiAliasOn},
      {">VOLUMETRICSPOTLIGHT_ON", &VolumetricLightOn},
      {">DEPTH_OF_FOCUS_ON", &DepthOfFieldOn},
      {">DEPTH_OF_FOCUS_ANIM_ON", &DepthOfFieldAnim},
      {">SPARKLE_ON", &SparkleOn},
      {">LENSREFLECTION_ON", &LensFlaresOn},
      {">PARTICLESYSTEM_ON", &ParticleSystemOn},
      {">OBINTERPOL_ON", &SmoothShadingOn},
      {">OBSHINE_ON", &HighlightsOn},
      {">OBTEXTURE_ON", &TexturesOn},
      {">OBJECT_HALO_ON", &ObjectHaloOn},
      {">RENDERBONE_ON", &RenderBonesOn},
      {">STARFIELD_ON", &BackgroundSettings.StarsOn},
      {">ANM_MOTIONBLUR_ON", &MotionBlurOn},
  };
  for (const auto& [name, flag] : flags)
    if (tag == name) return flag;
  return nullptr;
}

// A merge takes no setting: the block is passed over.
void SkipSettingsBlock() {
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_SETTING") return;
    if (tag == ">EOF" || tag.rfind(">BEGIN_OBJECT", 0) == 0) {
      DataFileSeek(at);
      return;
    }
    if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
  }
}

// What a replacing read sets before the block, for the tags a file may
// leave out: the render switches outside undo snapshots, the animation
// range always.
void ResetSettingsForRead() {
  if (!UndoMode) {
    ShadowsOn = SoftShadowsOn = ReflectionOn = TransparencyOn = AntiAliasOn = 0;
    VolumetricLightOn = ParticleSystemOn = DepthOfFieldOn = SparkleOn = LensFlaresOn = 0;
    ObjectHaloOn = RenderBonesOn = SmoothShadingOn = HighlightsOn = TexturesOn = 0;
    FieldsInRenderWindowOn = FieldsInViewportOn = FieldDominance = 0;
    AlphaChannelOn = DepthChannelOn = AnimationChannelsOn = 0;
    PhotonMapOn = PhotonIlluminationOn = PhotonMapStatic = 0;
    CausticMapOn = 1;
    ReflectionDepth = TransparencyDepth = AntiAliasDepth = 1;
    AntiAliasThreshold = 0.08;
    PhotonGatherCount = 400;
    CausticGatherCount = 120;
    if (FileVersion < 10.03) BackgroundSettings.StarsOn = 0;
    if (FileVersion < 11.08) VolumetricShadowsOn = 1;
  }
  FileCurrentFrame = 0;
  RenderStartFrame = 1;
  RenderEndFrame = 1;
  FramesPerSecond = 25;
  LastFrame = 1;
  MotionBlurOn = 0;
  MotionBlurSteps = 2;
  MotionBlurFrames = 2;
}

}  // namespace

void WriteSettingsBlock(int mode) {
  WriteTextLine(">SETTING");
  if (UndoMode) WriteIntTag(">UOSELM", SelectionMode);
  WriteIntTag(">OBJECT_GROUP", CurrentObjectGroup);
  if (!UndoMode) WriteRealTag(">WINDOW_SCALE", ViewScale);
  WriteTextLine(">WINDOW_POSITION");
  WriteReal3Line(ViewCentre[0], ViewCentre[1], ViewCentre[2]);
  if (!UndoMode) {
    WriteTextLine(">RESOLUTION");
    WriteIntPairLine(RenderWidth, RenderHeight);
  }
  WriteRealTag(">COORDMAPPING", CoordMapping);
  WriteIntTag(">PTLFMAX", MaxParticles3D);
  WriteIntTag(">PTL2DMAX", MaxParticles2D);
  if (!UndoMode) {
    WriteIntTag(">PROSCAN", RenderScanMode);
    WriteFlagTag(">SHADOW_ON", ShadowsOn);
    WriteFlagTag(">SOFTSHADOW_ON", SoftShadowsOn);
    WriteFlagTag(">REFLECTION_ON", ReflectionOn);
    WriteIntTag(">REFLECTION_DEPTH", ReflectionDepth);
    WriteFlagTag(">TRANSPARENT_ON", TransparencyOn);
    WriteIntTag(">TRANSPARENT_DEPTH", TransparencyDepth);
    WriteFlagTag(">ANTIALIAS_ON", AntiAliasOn);
    WriteIntTag(">ANTIALIAS_DEPTH", AntiAliasDepth);
    WriteRealTag(">ANTIALIAS_THRESHOLD", AntiAliasThreshold);
    WriteIntTag(">RFIELDF", FieldsInRenderWindowOn);
    WriteIntTag(">RFIELDSC", FieldsInViewportOn);
    WriteIntTag(">FIELDDOM", FieldDominance);
    WriteIntTag(">RALPHACH", AlphaChannelOn);
    WriteIntTag(">RDEPTHCH", DepthChannelOn);
    WriteIntTag(">RANMCH", AnimationChannelsOn);
    WriteIntTag(">ISPHOTONMAP", PhotonMapOn);
    WriteIntTag(">ISPHMAPSTAT", PhotonMapStatic);
    WriteIntTag(">PHMAPILLUM", PhotonIlluminationOn);
    WriteIntTag(">ISPHMAPCAUSTIC", CausticMapOn);
    WriteIntTag(">PHMAPPOOLNO", PhotonGatherCount);
    WriteIntTag(">CPHMAPPOOLNO", CausticGatherCount);
    WriteFlagTag(">VOLUMETRICSPOTLIGHT_ON", VolumetricLightOn);
    WriteIntTag(">VSS", VolumetricShadowsOn);
    WriteIntTag(">VSQ", VolumetricQuality);
    WriteFlagTag(">DEPTH_OF_FOCUS_ON", DepthOfFieldOn);
    WriteIntTag(">DEPTH_OF_FOCUS", RoundToInt32(DepthOfField));
    WriteRealTag(">DEPTH_OF_FOCUS_RANGE", DepthOfFieldRange);
    if (DepthOfFieldAnim != 0 && DepthOfFieldObject != 0) {
      const int saved = MapObjectToSavedNumber(mode, DepthOfFieldObject);
      if (saved != 0) {
        WriteTextLine(">DEPTH_OF_FOCUS_ANIM_ON");
        WriteIntTag(">DEPTH_OF_FOCUS_OBJECT", saved);
      }
    }
    WriteFlagTag(">SPARKLE_ON", SparkleOn);
    WriteIntTag(">SPARKLE_HEIGHT", SparkleSize);
    WriteRealTag(">SPARKLE_THRESHOLD", SparkleThreshold);
    WriteFlagTag(">LENSREFLECTION_ON", LensFlaresOn);
    WriteFlagTag(">PARTICLESYSTEM_ON", ParticleSystemOn);
    WriteFlagTag(">OBINTERPOL_ON", SmoothShadingOn);
    WriteFlagTag(">OBSHINE_ON", HighlightsOn);
    WriteFlagTag(">OBTEXTURE_ON", TexturesOn);
    WriteFlagTag(">OBJECT_HALO_ON", ObjectHaloOn);
    WriteFlagTag(">RENDERBONE_ON", RenderBonesOn);
    WriteTextLine(">EXTRUDE_BITMAP");
    WriteTextLine(ExtrudeBitmap);
  }
  WriteIntTag(">ANM_FRAME_NO", LastFrame);
  WriteIntTag(">ANM_FRAME_POINTER", CurrentFrame);
  if (CurrentFrame == 0) WriteIntTag(">ANM_FRAME_ANMP", ReturnFrame);
  WriteIntTag(">ANM_START_FRAME", RenderStartFrame);
  WriteIntTag(">ANM_END_FRAME", RenderEndFrame);
  WriteIntTag(">ANM_FRAMESPERSECOND", FramesPerSecond);
  WriteFlagTag(">ANM_MOTIONBLUR_ON", MotionBlurOn);
  WriteIntTag(">ANM_MOTIONBLUR_FRAMES", MotionBlurFrames);
  WriteIntTag(">ANM_MOTIONBLUR_INBETWEENS", MotionBlurSteps);
  WriteTextLine(">END_SETTING");
}

void ReadSettingsBlock() {
  if (!ReplaceScene) {
    SkipSettingsBlock();
    return;
  }
  ResetSettingsForRead();
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_SETTING") return;
    // Older files have no end tag: the first object or the end of the
    // file closes the block and is left for the project's tag loop.
    if (tag == ">EOF" || tag.rfind(">BEGIN_OBJECT", 0) == 0) {
      DataFileSeek(at);
      return;
    }
    if (std::int16_t* flag = FlagOfTag(tag)) {
      *flag = 1;
    } else if (tag == ">UOSELM") {
      FileSelectionMode = ReadWordLine();
    } else if (tag == ">OBJECT_GROUP") {
      CurrentObjectGroup = Word(ReadIntLine(), 1, ObjectGroupCount);
      SetComboSelection = CurrentObjectGroup - 1;
    } else if (tag == ">WINDOW_SCALE") {
      SnapViewScale(ReadRealLine());
    } else if (tag == ">WINDOW_POSITION") {
      ReadReal3Line(ViewCentre[0], ViewCentre[1], ViewCentre[2]);
      PendingOffset = {0, 0, 0};
      if (RunningEditorMode() == 2) ViewCentreFieldsRequest = 3;
    } else if (tag == ">RESOLUTION") {
      std::int32_t width = 0, height = 0;
      ReadIntPairLine(width, height);
      RenderWidth = Word(width, MinImageSide, MaxImageWidth);
      RenderHeight = Word(height, MinImageSide, MaxImageHeight);
    } else if (tag == ">COORDMAPPING") {
      CoordMapping = std::clamp(ReadRealLine(), MinCoordMapping, MaxCoordMapping);
    } else if (tag == ">PTLFMAX") {
      MaxParticles3D = std::clamp(ReadIntLine(), MinParticleLimit, MaxParticleLimit);
    } else if (tag == ">PTL2DMAX") {
      MaxParticles2D = std::clamp(ReadIntLine(), MinParticleLimit, MaxParticleLimit);
    } else if (tag == ">PROSCAN") {
      RenderScanMode = ReadWordLine();
    } else if (tag == ">REFLECTION_DEPTH") {
      ReflectionDepth = Word(ReadIntLine(), 1, MaxTraceDepth);
    } else if (tag == ">TRANSPARENT_DEPTH") {
      TransparencyDepth = Word(ReadIntLine(), 1, MaxTraceDepth);
    } else if (tag == ">ANTIALIAS_DEPTH") {
      const std::int32_t depth = ReadIntLine();
      AntiAliasDepth = depth < 0 ? std::int16_t(-1) : Word(depth, 1, MaxAntiAliasDepth);
    } else if (tag == ">ANTIALIAS_THRESHOLD") {
      AntiAliasThreshold = ReadRealLine();
    } else if (tag == ">RFIELDF") {
      FieldsInRenderWindowOn = ReadWordLine();
    } else if (tag == ">RFIELDSC") {
      FieldsInViewportOn = ReadWordLine();
    } else if (tag == ">FIELDDOM") {
      // The field order picks rows 0 or 1 first.
      FieldDominance = Word(ReadIntLine(), 0, 1);
    } else if (tag == ">RALPHACH") {
      AlphaChannelOn = ReadIntLine();
    } else if (tag == ">RDEPTHCH") {
      DepthChannelOn = ReadIntLine();
    } else if (tag == ">RANMCH") {
      AnimationChannelsOn = ReadIntLine();
    } else if (tag == ">ISPHOTONMAP") {
      PhotonMapOn = ReadWordLine();
    } else if (tag == ">ISPHMAPSTAT") {
      PhotonMapStatic = ReadWordLine();
    } else if (tag == ">PHMAPILLUM") {
      PhotonIlluminationOn = ReadWordLine();
    } else if (tag == ">ISPHMAPCAUSTIC") {
      CausticMapOn = ReadWordLine();
    } else if (tag == ">PHMAPPOOLNO") {
      PhotonGatherCount = std::clamp(ReadIntLine(), MinGatherCount, MaxGatherCount);
    } else if (tag == ">CPHMAPPOOLNO") {
      CausticGatherCount = std::clamp(ReadIntLine(), MinGatherCount, MaxGatherCount);
    } else if (tag == ">VSS") {
      VolumetricShadowsOn = ReadWordLine();
    } else if (tag == ">VSQ") {
      VolumetricQuality = Word(ReadIntLine(), 1, 32767);
    } else if (tag == ">VOLUMETRICSPOTLIGHT_REFLECTION") {
      VolumetricReflection = ReadRealLine();
    } else if (tag == ">VOLUMETRICSPOTLIGHT_ITERATION") {
      VolumetricQuality = Word(std::max(ReadIntLine(), 80), 1, 32767);
    } else if (tag == ">DEPTH_OF_FOCUS") {
      DepthOfField = ReadIntLine();
    } else if (tag == ">DEPTH_OF_FOCUS_RANGE") {
      DepthOfFieldRange = ReadRealLine();
    } else if (tag == ">DEPTH_OF_FOCUS_OBJECT") {
      // The saved number: the reader numbers loaded objects by their saved
      // position, and the post-load check drops one that does not exist.
      DepthOfFieldObject = ReadWordLine();
    } else if (tag == ">SPARKLE_HEIGHT") {
      SparkleSize = ReadWordLine();
    } else if (tag == ">SPARKLE_THRESHOLD") {
      SparkleThreshold = ReadRealLine();
    } else if (tag == ">EXTRUDE_BITMAP") {
      // The name is joined to the image folders: a file must not steer it
      // to another folder, so only the bare name is taken.
      const std::string name = FileNameOf(ReadTextLine());
      if (!name.empty() && name != "." && name != "..") ExtrudeBitmap = name;
    } else if (tag == ">ANM_FRAME_NO") {
      LastFrame = Word(ReadIntLine(), 1, 9999);
    } else if (tag == ">ANM_FRAME_POINTER") {
      FileCurrentFrame = ReadIntLine();
    } else if (tag == ">ANM_FRAME_ANMP") {
      ReturnFrame = ReadIntLine();
    } else if (tag == ">ANM_START_FRAME") {
      RenderStartFrame = std::max(ReadIntLine(), 1);
    } else if (tag == ">ANM_END_FRAME") {
      RenderEndFrame = std::max(ReadIntLine(), 1);
    } else if (tag == ">ANM_FRAMESPERSECOND") {
      FramesPerSecond = Word(ReadIntLine(), 1, 50);
    } else if (tag == ">ANM_MOTIONBLUR_FRAMES") {
      MotionBlurFrames = Word(ReadIntLine(), 1, MaxMotionBlurFrames);
    } else if (tag == ">ANM_MOTIONBLUR_INBETWEENS") {
      MotionBlurSteps = Word(ReadIntLine(), 0, MaxMotionBlurSteps);
    } else if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) {
      SkipTypedBlock(type);
    }
  }
}

}  // namespace hv
