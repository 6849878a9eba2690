// Image sequences and AVI videos of the stored animation
// (animation_output.h).
//
// Contents: helpers / numbered names / image sequences / AVI export
#include "render/animation_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/frame_files.h"
#include "render/hooks.h"
#include "render/image_output.h"
#include "render/render_control.h"
#include "render/render_display.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/gadget_primitives.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

// ---- Helpers ---------------------------------------------------------------------

namespace {

// The threads that encode the frames of one batch.
constexpr int SequenceWriteThreadMax = 8;

int Digits(std::int32_t n) {
  int c = 1;
  for (std::int32_t v = std::max(n, 1); v >= 10; v /= 10) ++c;
  return c;
}

// A frame file read from its first frame on, one frame after the other,
// with the stored size.
struct FrameReader {
  Channel channel = 0;
  std::size_t bytes = 0;
  std::vector<std::uint8_t> frame;

  bool Open(int which) {
    const std::string& file = AnimationFrameFiles[std::size_t(which)];
    if (file.empty() || !FileExists(file)) return false;
    bytes = std::size_t(FrameFileFrameBytes(which, AnimationFrameWidth, AnimationFrameHeight));
    if (bytes == 0) return false;
    channel = OpenFile(file, FileMode::Read);
    if (channel == 0) return false;
    frame.assign(bytes, 0);
    return true;
  }
  bool Next() { return channel != 0 && ReadBytes(channel, frame.data(), bytes) == bytes; }
  ~FrameReader() {
    if (channel != 0) CloseFile(channel);
  }
};

bool WindowUsable() { return RenderWindowOpen != 0 && FormExists(RenderWindowNumber); }

// A name the user chose can be written: not a folder, not read-only, in a
// folder that exists.
bool TargetUsable(const std::string& path) {
  if (path.empty() || FolderExists(path)) return false;
  if (FileIsReadOnly(path)) {
    ReportFileReadOnly(path);
    return false;
  }
  const std::string folder = FolderOf(path);
  return folder.empty() || FolderExists(folder);
}

}  // namespace

// ---- Numbered names ----------------------------------------------------------------

std::string NumberedFileName(const std::string& path, std::int32_t i, std::int32_t count) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int c = Digits(count);
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (dot != std::string::npos) name.resize(dot);
  // The whole name, number and extension included, stays within the 255
  // bytes a file name may have.
  const std::size_t tail = std::size_t(c) + (extension.empty() ? 0 : extension.size() + 1);
  const std::size_t limit = tail < 255 ? 255 - tail : 0;
  if (name.size() > limit) name.resize(limit);
  char number[16];
  std::snprintf(number, sizeof number, "%0*d", c, int(std::max(i, 0)));
  return folder + name + number + (extension.empty() ? std::string() : "." + extension);
}

// ---- Image sequences ---------------------------------------------------------------

bool WriteImageSequence(const std::string& chosen, int type, bool alpha, bool depth) {
  LastErrorCode = 0;
  if (AnimationFramesStored < 1) return false;
  if (!ImageTypeFitsPath(type, chosen)) {
    if (ImageTypeFitsPath(24, chosen) == false) ReportUnknownImageType();
    return false;
  }
  const int w = AnimationFrameWidth, h = AnimationFrameHeight;
  FrameReader rgb, channel;
  const bool needRgb = type != 8;
  const bool needChannel = type != 24;
  const int which = alpha ? FrameChannelAlpha : FrameChannelDepth;
  if ((needRgb && !rgb.Open(FrameChannelRgb)) || (needChannel && ((!alpha && !depth) || !channel.Open(which)))) {
    LastErrorCode = 11;
    return false;
  }
  SetMousePointer(PointerBusy);
  // The frames are read in order a batch at a time and each batch is
  // encoded and written by as many threads as it has frames (compressing
  // a frame is most of the work). The results are then taken in frame
  // order: the first failure is reported as a lone write reports it and
  // ends the sequence; frames after it in the same batch were already
  // written, none after the batch are.
  const int threads = std::clamp(ParallelThreadCount(), 1, SequenceWriteThreadMax);
  const std::size_t slots = static_cast<std::size_t>(threads);
  std::vector<std::vector<std::uint8_t>> rgbFrames(slots), channelFrames(slots);
  std::vector<std::string> names(slots);
  std::vector<ImageWriteResult> results(slots);
  bool complete = true;
  for (std::int32_t start = 1; complete && start <= AnimationFramesStored; start += threads) {
    int batch = 0;
    for (; batch < threads && start + batch <= AnimationFramesStored; ++batch) {
      if ((needRgb && !rgb.Next()) || (needChannel && !channel.Next())) {
        complete = false;
        break;
      }
      if (needRgb) rgbFrames[std::size_t(batch)].swap(rgb.frame);
      if (needChannel) channelFrames[std::size_t(batch)].swap(channel.frame);
      if (needRgb) rgb.frame.resize(rgb.bytes);
      if (needChannel) channel.frame.resize(channel.bytes);
      names[std::size_t(batch)] = NumberedFileName(chosen, start + batch, AnimationFramesStored);
    }
    auto write = [&](int k) {
      results[std::size_t(k)] = WriteImageBuffersQuietly(names[std::size_t(k)], w, h, type,
                                                         needRgb ? rgbFrames[std::size_t(k)].data() : nullptr,
                                                         needChannel ? channelFrames[std::size_t(k)].data() : nullptr);
    };
    ParallelFor(batch, 1, [&](std::int64_t first, std::int64_t last, int) {
      for (std::int64_t k = first; k < last; ++k) write(int(k));
    }, batch);
    for (int f = 0; f < batch; ++f) {
      ImageSavePath = names[std::size_t(f)];
      if (!ReportImageWriteResult(results[std::size_t(f)])) {
        complete = false;
        break;
      }
    }
  }
  SetMousePointer(PointerNormal);
  if (complete) AnimationUnsaved = 0;
  return complete;
}

void SaveImageSequence(int type, bool alpha, bool depth) {
  LastErrorCode = 0;
  if (AnimationFramesStored < 1 || AnimationFrameFiles[FrameChannelRgb].empty() ||
      !RenderHookTable.askImageSavePath)
    return;
  LoadLanguageSection(87, 1, 2);
  const std::string path = RenderHookTable.askImageSavePath(RenderWindowNumber, LanguageTexts[2], type);
  PumpEvents();
  if (!TargetUsable(path)) return;
  WriteImageSequence(path, type, alpha, depth);
  // The image writer has reported what failed.
  LastErrorCode = 0;
}

// ---- AVI export -----------------------------------------------------------------------

bool ChooseAviCompression(AviOptions* options) {
  if (AviCompressionAnswer != nullptr) return AviCompressionAnswer(options);
  const std::vector<AviCodecInfo> codecs = AviCodecs();
  std::vector<std::string> names;
  VideoCompressionChoice choice;
  for (std::size_t i = 0; i < codecs.size(); ++i) {
    names.push_back(codecs[i].name);
    if (codecs[i].codec == options->codec) choice.compressor = int(i) + 1;
  }
  choice.quality = options->quality;
  choice.keyframeEvery = options->keyframeEvery;
  choice.kbitsPerSecond = options->kbitsPerSecond;
  LoadLanguageSection(87, 1, 1);
  if (!VideoCompressionDialog(RenderWindowNumber, LanguageTexts[1], names, &choice)) return false;
  options->codec = codecs[std::size_t(choice.compressor - 1)].codec;
  options->quality = choice.quality;
  options->keyframeEvery = choice.keyframeEvery;
  options->kbitsPerSecond = choice.kbitsPerSecond;
  return true;
}

bool WriteAviFile(int channel, const std::string& target, const AviOptions& options) {
  FrameReader frames;
  if (AnimationFramesStored < 1 || !frames.Open(channel)) {
    ReportAviWriteFailed();
    return false;
  }
  int error = AviOk;
  const AviWriter writer = OpenAviWriter(target, AnimationFrameWidth, AnimationFrameHeight,
                                         channel == FrameChannelRgb ? 24 : 8, std::max(AnimationFrameRate, 1),
                                         options, &error);
  if (writer == 0) {
    if (error == AviFormatRefused) ReportAviFormatFailed();
    else ReportAviWriteFailed();
    return false;
  }
  SetMousePointer(PointerBusy);
  bool ok = true;
  for (std::int32_t i = 0; i < AnimationFramesStored && ok; ++i) {
    PumpEvents();
    // The window draws the progress over the player's slider.
    AviExportFrame = i + 1;
    RefreshRenderDisplay(DisplayExport);
    ok = frames.Next() && WriteAviFrame(writer, frames.frame.data());
  }
  if (ok) ok = FinishAviWriter(writer, &error);
  else AbandonAviWriter(writer);
  AviExportFrame = 0;
  SetMousePointer(PointerNormal);
  if (!ok) ReportAviWriteFailed();
  return ok;
}

bool ExportAviVideo(bool rgb, bool alpha, bool depth) {
  const bool wasPlaying = FramePlaybackRunning != 0;
  if (wasPlaying) StopFramePlayback();
  // The player plays on from the same frame; its play button stayed
  // selected.
  auto resume = [wasPlaying](bool result) {
    if (wasPlaying && OpenPlayerFile()) FramePlaybackRunning = 1;
    return result;
  };
  const int channel = rgb ? FrameChannelRgb : alpha ? FrameChannelAlpha : depth ? FrameChannelDepth : -1;
  if (channel < 0 || AnimationFramesStored < 1 || AnimationFrameFiles[std::size_t(channel)].empty() ||
      !RenderHookTable.askVideoSavePath)
    return resume(false);
  LoadLanguageSection(87, 1, 1);
  const std::string path = RenderHookTable.askVideoSavePath(RenderWindowNumber, LanguageTexts[1]);
  if (!TargetUsable(path) || !FileExists(AnimationFrameFiles[std::size_t(channel)])) return resume(false);
  // The compressor is chosen before anything is written: a Cancel leaves
  // no file and an existing one as it was.
  AviOptions options = LastAviOptions;
  if (!ChooseAviCompression(&options)) return resume(false);
  LastAviOptions = options;
  EnableMainMenu(false);
  RenderBusy = AviExportRunning = 1;
  UpdateRenderMenuState();
  const bool written = WriteAviFile(channel, path, options);
  RenderBusy = AviExportRunning = 0;
  // The slider and the player's strip come back.
  RefreshRenderDisplay(DisplayStrip | DisplayMenu);
  EnableMainMenu(true);
  if (written) AnimationUnsaved = 0;
  return resume(written);
}

bool ConfirmReplaceStoredAnimation() {
  if (!AnimationUnsaved) return true;
  LoadLanguageSection(251, 1, 1);
  if (WindowUsable() && !FormIsMinimised(RenderWindowNumber)) ShowForm(RenderWindowNumber, ShowMinimised);
  const int answer = ReplaceQuestionAnswer != nullptr
                         ? ReplaceQuestionAnswer()
                         : QuestionBox(LanguageTexts[1], ProgramTitleText, QuestionYesNoCancel, IconQuestion, 2);
  if (answer == AnswerNo) return true;
  if (answer != AnswerYes) return false;
  // The frames go only once they are safe in the video.
  return ExportAviVideo(true, false, false);
}

}  // namespace hv
