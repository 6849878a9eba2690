// Saving the stored animation (frame_files.h): every frame as a numbered
// image file, or all of them as an AVI video, as 24-bit colour or the alpha
// or depth channel. Frames are read with the stored size, never the render
// buffer's, into buffers of their own, so the render window keeps showing
// the frame it showed. The stored animation counts as saved
// (AnimationUnsaved cleared) only after a complete sequence or video.
// Main thread only.
//
// Contents: numbered names / image sequences / AVI export
#pragma once

#include <cstdint>
#include <string>

#include "platform/video.h"

namespace hv {

// ---- Numbered names ------------------------------------------------------------

// The name of frame i of a sequence chosen as `path` with `count` frames:
// the same folder, the base name (up to its last ".", cut so that the name
// with c digits stays within 255 bytes), i with c digits (c the digits of
// count, zero-padded), "." and the chosen extension. "anim.png", 120
// frames: "anim001.png" .. "anim120.png". Path pieces are cut at "/" only,
// so a name may hold "\".
std::string NumberedFileName(const std::string& path, std::int32_t i, std::int32_t count);

// ---- Image sequences ---------------------------------------------------------------

// The save dialog (section 87), then WriteImageSequence. type 24, 32 or 8;
// alpha or depth names the channel of types 32 and 8.
void SaveImageSequence(int type, bool alpha, bool depth);
// Writes every stored frame to NumberedFileName(chosen, i). The type is
// checked against the extension before anything is written; each image is
// written beside its name and renamed when complete. A failed image stops
// the sequence (the images before it stay). True when all were written.
bool WriteImageSequence(const std::string& chosen, int type, bool alpha, bool depth);

// ---- AVI export ------------------------------------------------------------------------

// The compression the dialog offered last (kept for the next export).
inline AviOptions LastAviOptions{};
// The compression dialog's answer for tests (nullptr: the dialog). False
// is Cancel.
inline bool (*AviCompressionAnswer)(AviOptions* options) = nullptr;
// Set while an export writes (RenderBusy with it): the windows refuse to
// close meanwhile.
inline std::uint8_t AviExportRunning = 0;

// The command: the file name, the compressor, then WriteAviFile of the
// first channel asked for (rgb, else alpha, else depth). A player that was
// playing plays on from the same place afterwards. True only when the whole
// video was written.
bool ExportAviVideo(bool rgb, bool alpha, bool depth);
// Asks for the compressor (cancel: false, nothing written).
bool ChooseAviCompression(AviOptions* options);
// Writes `count` frames of the stored size from the frame file of the
// channel (FrameChannelRgb as 24 bits, the others as 8-bit grey) into the
// AVI file. Reports section 295 on a failed write and 296 when the
// compressor refuses the format; no file is left behind then and an
// existing one stays as it was. True when complete.
bool WriteAviFile(int channel, const std::string& target, const AviOptions& options);
// Before an animation render replaces a ray-traced animation that was not
// saved (AnimationUnsaved): the question of section 251, Yes / No / Cancel.
// Yes exports the colour frames as an AVI video first. True (render) for
// No, without the question, and for Yes only after a complete video; a
// Cancel, or an export that was cancelled or failed, keeps the frames and
// renders nothing.
bool ConfirmReplaceStoredAnimation();
// The question's answer for tests (AnswerYes, AnswerNo, AnswerCancel;
// nullptr: the message box).
inline int (*ReplaceQuestionAnswer)() = nullptr;

}  // namespace hv
