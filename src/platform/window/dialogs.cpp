// Boxes and common dialogs: every request is logged, then answered by the
// test responder when one is set, else by the backend's real dialogs, else
// with the default answer.

#include "platform/dialogs.h"

#include <algorithm>
#include <deque>

#include "platform/window/window_local.h"

namespace hv {

namespace {

DialogHandler g_backendHandler;
DialogHandler g_responder;
// Oldest request first. Ask appends and trims the front; TakeDialogLog empties it.
std::deque<DialogRequest> g_log;
// A long run shows many boxes; the tests read a few at a time.
constexpr std::size_t MaxLoggedRequests = 256;

// The file, folder, colour and font kinds fall to the default branch and return an untouched
// result, apart from the colour, which echoes the request.
DialogResult DefaultAnswer(const DialogRequest& request) {
  DialogResult result;
  switch (request.kind) {
    case DialogKind::Alert:
      result.button = request.buttons.empty() ? 0 : request.defaultButton;
      break;
    case DialogKind::Question: {
      // The default button's answer.
      int kind = request.questionKind;
      // Buttons count from 1. An index the box does not have falls back to its first button: 3 in
      // a yes/no box gives AnswerYes.
      int index = request.defaultButton;
      if (kind == QuestionYesNoCancel)
        result.button = index == 2 ? AnswerNo : index == 3 ? AnswerCancel : AnswerYes;
      else if (kind == QuestionYesNo)
        result.button = index == 2 ? AnswerNo : AnswerYes;
      else
        result.button = index == 2 ? AnswerCancel : AnswerOk;
      break;
    }
    case DialogKind::VideoCompression:
      // Nobody to ask: the settings offered are taken.
      result.ok = !request.buttons.empty();
      result.compression = request.compression;
      break;
    default:
      break;
  }
  result.colour = request.colour;
  return result;
}

DialogResult Ask(const DialogRequest& request) {
  // Logged before anyone is asked, so a box opened from inside the handler comes after this one in
  // the log.
  g_log.push_back(request);
  while (g_log.size() > MaxLoggedRequests) g_log.pop_front();
  // The backend grabs the mouse for its box; a capture of ours would only
  // send the release elsewhere.
  ReleaseCapture();
  if (g_responder) {
    // Run from a copy, because the handler may replace itself through SetDialogResponder while it
    // is still running.
    DialogHandler responder = g_responder;
    return responder(request);
  }
  if (g_backendHandler) {
    DialogHandler handler = g_backendHandler;
    return handler(request);
  }
  return DefaultAnswer(request);
}

// An answer the box does not offer becomes its refusal: AnswerCancel from a yes/no box turns into
// AnswerNo. Unlisted kinds count as OK/Cancel, as in DefaultAnswer.
int ClampAnswer(int kind, int answer) {
  switch (kind) {
    case QuestionYesNoCancel:
      return (answer == AnswerYes || answer == AnswerNo) ? answer : AnswerCancel;
    case QuestionYesNo:
      return answer == AnswerYes ? AnswerYes : AnswerNo;
    default:
      return answer == AnswerOk ? AnswerOk : AnswerCancel;
  }
}

}  // namespace

int AlertBox(const std::string& text, const std::vector<std::string>& buttons, int defaultButton,
             const std::string& title) {
  DialogRequest request;
  request.kind = DialogKind::Alert;
  request.ownerForm = ActiveForm();
  request.title = title;
  request.text = text;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  int button = Ask(request).button;
  // Buttons count from 1, so with three of them 1 to 3 pass and 4 becomes 0. Without buttons the
  // result is 0 whatever was answered.
  return (button >= 1 && button <= int(buttons.size())) ? button : 0;
}

int QuestionBox(const std::string& text, const std::string& title, int kind, int icon,
                int defaultButton) {
  DialogRequest request;
  request.kind = DialogKind::Question;
  request.ownerForm = ActiveForm();
  request.title = title;
  request.text = text;
  request.questionKind = kind;
  request.icon = icon;
  request.defaultButton = defaultButton;
  return ClampAnswer(kind, Ask(request).button);
}

std::string OpenFileDialog(int ownerForm, const std::string& title, const FileFilters& filters,
                           const std::string& initialPath) {
  DialogRequest request;
  request.kind = DialogKind::OpenFile;
  request.ownerForm = ownerForm;
  request.title = title;
  request.text = initialPath;
  request.filters = filters;
  // The result's ok flag is not looked at; an empty path is the only sign that no file was chosen.
  return Ask(request).path;
}

std::string SaveFileDialog(int ownerForm, const std::string& title, const FileFilters& filters,
                           const std::string& defaultExtension, const std::string& initialPath) {
  DialogRequest request;
  request.kind = DialogKind::SaveFile;
  request.ownerForm = ownerForm;
  request.title = title;
  request.text = initialPath;
  request.filters = filters;
  request.defaultExtension = defaultExtension;
  return Ask(request).path;
}

std::string FolderDialog(int ownerForm, const std::string& title,
                         const std::string& initialFolder) {
  DialogRequest request;
  request.kind = DialogKind::Folder;
  request.ownerForm = ownerForm;
  request.title = title;
  request.text = initialFolder;
  std::string path = Ask(request).path;
  // Callers can append a file name directly: "/home/a" becomes "/home/a/". An empty path stays
  // empty, or no choice would turn into the root folder.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool ColourDialog(int ownerForm, Colour* colour, Colour customColours[16]) {
  DialogRequest request;
  request.kind = DialogKind::Colour;
  request.ownerForm = ownerForm;
  request.colour = colour ? *colour : 0;
  // The caller's array must hold 16 entries, as all of them are read here.
  if (customColours) request.customColours.assign(customColours, customColours + 16);
  DialogResult result = Ask(request);
  // When refused, neither the colour nor the custom colours are touched.
  if (!result.ok) return false;
  // Keeps the low 24 bits: 0xFF123456 becomes 0x123456. The custom colours get the same mask, and
  // a shorter list in the answer leaves the remaining entries as they were.
  if (colour) *colour = result.colour & 0xFFFFFFu;
  if (customColours)
    for (std::size_t i = 0; i < 16 && i < result.customColours.size(); ++i)
      customColours[i] = result.customColours[i] & 0xFFFFFFu;
  return true;
}

bool FontDialog(int ownerForm, std::string* family) {
  DialogRequest request;
  request.kind = DialogKind::Font;
  request.ownerForm = ownerForm;
  request.text = family ? *family : std::string();
  DialogResult result = Ask(request);
  // The chosen family comes back in the path field; an empty one counts as no choice.
  if (!result.ok || result.path.empty()) return false;
  if (family) *family = result.path;
  return true;
}

void SetDialogBackend(DialogHandler handler) { g_backendHandler = std::move(handler); }
// An empty handler removes the responder, and requests go to the backend again.
void SetDialogResponder(DialogHandler handler) { g_responder = std::move(handler); }

// Hands over the log and empties it, so each request is returned once at most.
std::vector<DialogRequest> TakeDialogLog() {
  std::vector<DialogRequest> requests(g_log.begin(), g_log.end());
  g_log.clear();
  return requests;
}

bool VideoCompressionDialog(int ownerForm, const std::string& title, const std::vector<std::string>& names,
                            VideoCompressionChoice* choice) {
  // Returns before Ask, so such a call is not logged. The later clamps also need at least one
  // name, as their upper bound would otherwise lie below 1.
  if (choice == nullptr || names.empty()) return false;
  DialogRequest request;
  request.kind = DialogKind::VideoCompression;
  request.ownerForm = ownerForm;
  request.title = title;
  request.buttons = names;
  request.compression = *choice;
  // The compressor is a position in names counted from 1: with three names, 0 becomes 1 and 7
  // becomes 3.
  request.compression.compressor = std::clamp(choice->compressor, 1, int(names.size()));
  const DialogResult result = Ask(request);
  if (!result.ok) return false;
  // The answer is corrected in a copy, and the caller's choice is written only after an accepted
  // box. A quality of 150 becomes 100 and a keyframe interval of 0 becomes 1, while a bit rate of
  // 0 is kept.
  VideoCompressionChoice c = result.compression;
  c.compressor = std::clamp(c.compressor, 1, int(names.size()));
  c.quality = std::clamp(c.quality, 1, 100);
  c.keyframeEvery = std::clamp(c.keyframeEvery, 1, 1000);
  c.kbitsPerSecond = std::clamp(c.kbitsPerSecond, 0, 1000000);
  *choice = c;
  return true;
}

}  // namespace hv
