// The render-settings block (settings_block.h): one table of its tags in
// their written order, walked by the writer and looked up by the reader.
#include "persist/settings_block.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "animation/evaluation.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/background.h"
#include "persist/block_fields.h"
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

// The range is applied while the value is still 32 bits wide. Narrowing first would turn 70000
// into 4464, which looks like an ordinary number and would pass the clamp. Both bounds must fit in
// 16 bits themselves, with lo not above hi.
std::int16_t Word(std::int32_t value, std::int32_t lo, std::int32_t hi) {
  return std::int16_t(std::clamp(value, lo, hi));
}

// The first zoom entry not below the stored zoom, the last when none is.
void SnapViewScale(double stored) {
  const auto& entries = ZoomPercentages;
  // Starting from the last index covers a stored zoom above the whole table. The table must not be
  // empty, since size() - 1 would wrap round.
  std::size_t chosen = entries.size() - 1;
  for (std::size_t e = 0; e < entries.size(); ++e)
    if (entries[e] / 100.0 >= stored) {
      // Stopping at the first match relies on ascending entries. With neighbours 50 and 75, a
      // stored 0.6 becomes 0.75, never 0.5.
      chosen = e;
      break;
    }
  // The combo row and the scale are set from the same entry, so the percentage shown and the zoom
  // in use cannot differ after a read.
  ZoomComboSelection = std::int32_t(chosen);
  ViewScale = entries[chosen] / 100.0;
}

constexpr const char* EndTag = ">END_SETTING";

// Older files have no end tag: the first object or the end of the file
// closes the block and is left for the project's tag loop.
bool ClosesBlockUnread(const std::string& tag) { return tag == ">EOF" || tag.rfind(">BEGIN_OBJECT", 0) == 0; }

// A merge takes no setting: the block is passed over.
void SkipSettingsBlock() {
  for (;;) {
    // The position is taken before the tag is read, because only the tag tells whether the block
    // has ended. Going back to it lets the caller read the same tag again.
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == EndTag) return;
    if (ClosesBlockUnread(tag)) {
      DataFileSeek(at);
      return;
    }
    // A typed block met on the way is passed over as a whole, so its inner lines are not tested as
    // tags of this loop.
    if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
  }
}

// What a replacing read sets before the block, for the tags a file may
// leave out: the render switches outside undo snapshots, the animation
// range always.
void ResetSettingsForRead() {
  // Snapshots do not carry the render settings. Clearing them here during an undo would switch
  // them off with no tag in the snapshot to bring them back.
  if (!UndoMode) {
    // Switches are bare tags written only when on, so a missing tag has to mean off. Without this
    // reset a switch left on by the previous scene would survive the load.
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
    // Both version tests need FileVersion to be set before the block is read. A ">STARFIELD_ON"
    // tag met later turns the stars back on, so this must run before the first tag.
    if (FileVersion < 10.03) BackgroundSettings.StarsOn = 0;
    if (FileVersion < 11.08) VolumetricShadowsOn = 1;
  }
  // The animation values are reset for snapshots too, because their fields are written there as
  // well and the tags that follow replace these numbers.
  FileCurrentFrame = 0;
  RenderStartFrame = 1;
  RenderEndFrame = 1;
  FramesPerSecond = 25;
  LastFrame = 1;
  MotionBlurOn = 0;
  MotionBlurSteps = 2;
  MotionBlurFrames = 2;
}

using Context = BlockFieldContext;

bool OutsideSnapshots(const Context&) { return !UndoMode; }

// The saved number of the object the focus follows; 0 when the focus
// follows none or its object is not saved, and then neither focus tag is
// written.
int SavedFocusObject(const Context& c) {
  // Zero stands for both "no focus object" and "object not in this save". The two focus tags test
  // this same result, so they are written together or not at all.
  if (DepthOfFieldAnim == 0 || DepthOfFieldObject == 0) return 0;
  return MapObjectToSavedNumber(c.mode, DepthOfFieldObject);
}

BlockField Value(const char* tag, BlockField::Lines write, BlockField::Lines read) {
  return {tag, std::move(write), std::move(read), nullptr, nullptr};
}

// Pairs one variable with a plain integer write and a caller-supplied read, which is where a range
// is applied. The lambdas keep the pointer, so the variable must live as long as the table.
// Callers spell out T because it cannot be deduced from a lambda passed for std::function<T()>.
template <class T>
BlockField Int(const char* tag, T* value, std::function<T()> read) {
  return Value(tag, [value](const Context&) { WriteIntLine(*value); },
               [value, read](const Context&) { *value = read(); });
}

BlockField Real(const char* tag, double* value) {
  return Value(tag, [value](const Context&) { WriteRealLine(*value); },
               [value](const Context&) { *value = ReadRealLine(); });
}

template <class T>
BlockField WordValue(const char* tag, T* value) {
  return Int<T>(tag, value, [] { return T(ReadWordLine()); });
}

// An integer read as 16 bits and held to lo..hi.
BlockField Clamped(const char* tag, std::int16_t* value, std::int32_t lo, std::int32_t hi) {
  return Int<std::int16_t>(tag, value, [lo, hi] { return Word(ReadIntLine(), lo, hi); });
}

BlockField ClampedInt(const char* tag, std::int32_t* value, std::int32_t lo, std::int32_t hi) {
  return Int<std::int32_t>(tag, value, [lo, hi] { return std::clamp(ReadIntLine(), lo, hi); });
}

// The render settings, written outside undo snapshots only; their reads
// apply to snapshots too, as they always did.
void AddRenderSettings(std::vector<BlockField>& f) {
  // Every field added through this helper gets the same write condition, so a new render setting
  // placed here stays out of undo snapshots without further care. It does not limit reading.
  const auto add = [&f](BlockField field) { f.push_back(WrittenWhen(std::move(field), OutsideSnapshots)); };
  add(WordValue(">PROSCAN", &RenderScanMode));
  add(SwitchField(">SHADOW_ON", &ShadowsOn));
  add(SwitchField(">SOFTSHADOW_ON", &SoftShadowsOn));
  add(SwitchField(">REFLECTION_ON", &ReflectionOn));
  // The depth bounds the recursion of the tracer, so it is held at the read: 0 becomes 1 and 90
  // becomes 25.
  add(Clamped(">REFLECTION_DEPTH", &ReflectionDepth, 1, MaxTraceDepth));
  add(SwitchField(">TRANSPARENT_ON", &TransparencyOn));
  add(Clamped(">TRANSPARENT_DEPTH", &TransparencyDepth, 1, MaxTraceDepth));
  add(SwitchField(">ANTIALIAS_ON", &AntiAliasOn));
  // Negative depths are a setting of their own and all collapse to -1, so the plain clamp cannot
  // be used here. Examples: -7 gives -1, 0 gives 1, 3 stays 3 and 9 gives 4.
  add(Int<std::int16_t>(">ANTIALIAS_DEPTH", &AntiAliasDepth, [] {
    const std::int32_t depth = ReadIntLine();
    return depth < 0 ? std::int16_t(-1) : Word(depth, 1, MaxAntiAliasDepth);
  }));
  add(Real(">ANTIALIAS_THRESHOLD", &AntiAliasThreshold));
  add(WordValue(">RFIELDF", &FieldsInRenderWindowOn));
  add(WordValue(">RFIELDSC", &FieldsInViewportOn));
  // The field order picks rows 0 or 1 first.
  add(Clamped(">FIELDDOM", &FieldDominance, 0, 1));
  add(Int<std::int32_t>(">RALPHACH", &AlphaChannelOn, ReadIntLine));
  add(Int<std::int32_t>(">RDEPTHCH", &DepthChannelOn, ReadIntLine));
  add(Int<std::int32_t>(">RANMCH", &AnimationChannelsOn, ReadIntLine));
  add(WordValue(">ISPHOTONMAP", &PhotonMapOn));
  add(WordValue(">ISPHMAPSTAT", &PhotonMapStatic));
  add(WordValue(">PHMAPILLUM", &PhotonIlluminationOn));
  add(WordValue(">ISPHMAPCAUSTIC", &CausticMapOn));
  add(ClampedInt(">PHMAPPOOLNO", &PhotonGatherCount, MinGatherCount, MaxGatherCount));
  add(ClampedInt(">CPHMAPPOOLNO", &CausticGatherCount, MinGatherCount, MaxGatherCount));
  add(SwitchField(">VOLUMETRICSPOTLIGHT_ON", &VolumetricLightOn));
  add(WordValue(">VSS", &VolumetricShadowsOn));
  add(Clamped(">VSQ", &VolumetricQuality, 1, 32767));
  add(SwitchField(">DEPTH_OF_FOCUS_ON", &DepthOfFieldOn));
  // The file keeps this distance as a whole number although the variable can hold a fraction: 12.6
  // is written as 13 and comes back as 13.
  add(Value(">DEPTH_OF_FOCUS", [](const Context&) { WriteIntLine(RoundToInt32(DepthOfField)); },
            [](const Context&) { DepthOfField = ReadIntLine(); }));
  add(Real(">DEPTH_OF_FOCUS_RANGE", &DepthOfFieldRange));
  // A bare tag: there is no value to write, and its presence alone sets the flag on reading. The
  // condition asks for a saved object, not just the flag, so a focus on an unsaved object leaves
  // no trace in the file.
  add({">DEPTH_OF_FOCUS_ANIM_ON", nullptr, [](const Context&) { DepthOfFieldAnim = 1; },
       [](const Context& c) { return SavedFocusObject(c) != 0; }, nullptr});
  // The saved number: the reader numbers loaded objects by their saved
  // position, and the post-load check drops one that does not exist.
  add(WrittenWhen(Value(">DEPTH_OF_FOCUS_OBJECT", [](const Context& c) { WriteIntLine(SavedFocusObject(c)); },
                        [](const Context&) { DepthOfFieldObject = ReadWordLine(); }),
                  [](const Context& c) { return SavedFocusObject(c) != 0; }));
  add(SwitchField(">SPARKLE_ON", &SparkleOn));
  add(WordValue(">SPARKLE_HEIGHT", &SparkleSize));
  add(Real(">SPARKLE_THRESHOLD", &SparkleThreshold));
  add(SwitchField(">LENSREFLECTION_ON", &LensFlaresOn));
  add(SwitchField(">PARTICLESYSTEM_ON", &ParticleSystemOn));
  add(SwitchField(">OBINTERPOL_ON", &SmoothShadingOn));
  add(SwitchField(">OBSHINE_ON", &HighlightsOn));
  add(SwitchField(">OBTEXTURE_ON", &TexturesOn));
  add(SwitchField(">OBJECT_HALO_ON", &ObjectHaloOn));
  add(SwitchField(">RENDERBONE_ON", &RenderBonesOn));
  add(Value(">EXTRUDE_BITMAP", [](const Context&) { WriteTextLine(ExtrudeBitmap); },
            [](const Context&) {
              // The name is joined to the image folders: a file must not
              // steer it to another folder, so only the bare name is taken.
              const std::string name = FileNameOf(ReadTextLine());
              // A rejected name leaves ExtrudeBitmap as it was; the line has been read by then, so
              // reading goes on at the next one.
              if (!name.empty() && name != "." && name != "..") ExtrudeBitmap = name;
            }));
}

// Builds the table in the order the tags are written. Moving an entry changes the layout of new
// files, while reading finds an entry by its tag.
std::vector<BlockField> MakeFields() {
  std::vector<BlockField> f;
  // The selection mode is written in undo snapshots only, the reverse of the render settings. The
  // read fills FileSelectionMode and leaves the live SelectionMode alone.
  f.push_back(WrittenWhen(Value(">UOSELM", [](const Context&) { WriteIntLine(SelectionMode); },
                                [](const Context&) { FileSelectionMode = ReadWordLine(); }),
                          [](const Context&) { return UndoMode != 0; }));
  f.push_back(Value(">OBJECT_GROUP", [](const Context&) { WriteIntLine(CurrentObjectGroup); },
                    [](const Context&) {
                      CurrentObjectGroup = Word(ReadIntLine(), 1, ObjectGroupCount);
                      // The combo counts from 0 and the groups from 1, so group 3 selects row 2.
                      // The clamp before it keeps the row from going below 0.
                      SetComboSelection = CurrentObjectGroup - 1;
                    }));
  f.push_back(WrittenWhen(Value(">WINDOW_SCALE", [](const Context&) { WriteRealLine(ViewScale); },
                                [](const Context&) { SnapViewScale(ReadRealLine()); }),
                          OutsideSnapshots));
  f.push_back(Value(">WINDOW_POSITION",
                    [](const Context&) { WriteReal3Line(ViewCentre[0], ViewCentre[1], ViewCentre[2]); },
                    [](const Context&) {
                      ReadReal3Line(ViewCentre[0], ViewCentre[1], ViewCentre[2]);
                      // An offset still waiting belongs to the view centre just replaced; left in
                      // place it would be applied to the new one.
                      PendingOffset = {0, 0, 0};
                      if (RunningEditorMode() == 2) ViewCentreFieldsRequest = 3;
                    }));
  f.push_back(WrittenWhen(Value(">RESOLUTION", [](const Context&) { WriteIntPairLine(RenderWidth, RenderHeight); },
                                [](const Context&) {
                                  // The sides are read into 32-bit variables and clamped before
                                  // they are narrowed. A width of 70000 therefore becomes 12000,
                                  // and a height of 0 becomes 32.
                                  std::int32_t width = 0, height = 0;
                                  ReadIntPairLine(width, height);
                                  RenderWidth = Word(width, MinImageSide, MaxImageWidth);
                                  RenderHeight = Word(height, MinImageSide, MaxImageHeight);
                                }),
                          OutsideSnapshots));
  f.push_back(Value(">COORDMAPPING", [](const Context&) { WriteRealLine(CoordMapping); },
                    [](const Context&) {
                      // The lower bound keeps the value above zero, so a stored 0 or a negative
                      // number becomes 0.001.
                      CoordMapping = std::clamp(ReadRealLine(), MinCoordMapping, MaxCoordMapping);
                    }));
  // The particle limits carry no write condition, so undo snapshots hold them as well as project
  // files.
  f.push_back(ClampedInt(">PTLFMAX", &MaxParticles3D, MinParticleLimit, MaxParticleLimit));
  f.push_back(ClampedInt(">PTL2DMAX", &MaxParticles2D, MinParticleLimit, MaxParticleLimit));
  // The place of this call fixes where the render settings stand in the file: after the particle
  // limits and before the animation range.
  AddRenderSettings(f);
  f.push_back(Clamped(">ANM_FRAME_NO", &LastFrame, 1, 9999));
  // The frame goes to FileCurrentFrame, not CurrentFrame, so reading the tag does not itself move
  // the scene to another frame.
  f.push_back(Value(">ANM_FRAME_POINTER", [](const Context&) { WriteIntLine(CurrentFrame); },
                    [](const Context&) { FileCurrentFrame = ReadIntLine(); }));
  // Written only while the current frame is 0. When the tag is missing, ReturnFrame keeps the
  // value it had, since the reset before the read does not touch it.
  f.push_back(WrittenWhen(Value(">ANM_FRAME_ANMP", [](const Context&) { WriteIntLine(ReturnFrame); },
                                [](const Context&) { ReturnFrame = ReadIntLine(); }),
                          [](const Context&) { return CurrentFrame == 0; }));
  // Start and end frames are raised to at least 1 but not compared with each other or with the
  // last frame here.
  f.push_back(Int<std::int32_t>(">ANM_START_FRAME", &RenderStartFrame, [] { return std::max(ReadIntLine(), 1); }));
  f.push_back(Int<std::int32_t>(">ANM_END_FRAME", &RenderEndFrame, [] { return std::max(ReadIntLine(), 1); }));
  f.push_back(Clamped(">ANM_FRAMESPERSECOND", &FramesPerSecond, 1, 50));
  f.push_back(SwitchField(">ANM_MOTIONBLUR_ON", &MotionBlurOn));
  f.push_back(Clamped(">ANM_MOTIONBLUR_FRAMES", &MotionBlurFrames, 1, MaxMotionBlurFrames));
  f.push_back(Clamped(">ANM_MOTIONBLUR_INBETWEENS", &MotionBlurSteps, 0, MaxMotionBlurSteps));

  // Tags of older files, read only: the background's star-field switch
  // and the volumetric light's settings of before 11.08.
  f.push_back(ReadOnlyField(">STARFIELD_ON", [](const Context&) { BackgroundSettings.StarsOn = 1; }));
  f.push_back(ReadOnlyField(">VOLUMETRICSPOTLIGHT_REFLECTION",
                            [](const Context&) { VolumetricReflection = ReadRealLine(); }));
  f.push_back(ReadOnlyField(">VOLUMETRICSPOTLIGHT_ITERATION", [](const Context&) {
    // Older iteration counts share the variable of ">VSQ". Small ones are lifted first, so 20
    // becomes 80, 200 stays and 40000 ends at 32767.
    VolumetricQuality = Word(std::max(ReadIntLine(), 80), 1, 32767);
  }));
  return f;
}

const BlockFieldTable& Fields() {
  // The table is built on the first call and shared by every later read and write. Its entries
  // hold addresses of the settings, not copies, so it never goes stale.
  static const BlockFieldTable table(MakeFields());
  return table;
}

}  // namespace

void WriteSettingsBlock(int mode) {
  WriteTextLine(">SETTING");
  // The mode travels in the context to the fields that need it; the focus object uses it to find
  // its saved number.
  Fields().Write({mode, 0});
  WriteTextLine(EndTag);
}

void ReadSettingsBlock() {
  if (!ReplaceScene) {
    SkipSettingsBlock();
    return;
  }
  // The reset must come before the first tag is read; run later, it would wipe values just taken
  // from the file.
  ResetSettingsForRead();
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == EndTag) return;
    if (ClosesBlockUnread(tag)) {
      DataFileSeek(at);
      return;
    }
    // The context is empty because no read function of this table looks at it. A tag the table
    // does not know falls through to the test for a typed block, and if it is none the loop goes
    // on.
    if (Fields().Read(tag, {})) continue;
    if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
  }
}

}  // namespace hv
