// Boxes and common dialogs: alerts, questions, file, folder, colour and font
// choice. Each runs modally over its owner form and keeps the other windows
// painting. The windowing backend shows them; without one (headless tests)
// the answer comes from the test responder, or is the default answer.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/surface.h"

namespace hv {

// Return values of the questions, as the program compares them.
enum DialogAnswer : int {
  AnswerOk = 1,
  AnswerCancel = 2,
  AnswerYes = 6,
  AnswerNo = 7,
};

// Alert box: the lines of text are joined by "|"; one button per caption.
// Returns the 1-based number of the button pressed, 0 when the box was
// closed without one.
int AlertBox(const std::string& text, const std::vector<std::string>& buttons,
             int defaultButton = 1, const std::string& title = "");

enum QuestionKind : int {
  QuestionYesNo = 4,
  QuestionYesNoCancel = 3,
  QuestionOkCancel = 1,
};
enum QuestionIcon : int { IconNone = 0, IconQuestion = 1, IconExclamation = 2, IconInformation = 3 };
// Lines of text are separated by "\r" or "\n". defaultButton is 1-based.
// Returns AnswerYes, AnswerNo, AnswerCancel or AnswerOk; closing the box
// gives AnswerCancel (AnswerNo for a Yes/No question).
int QuestionBox(const std::string& text, const std::string& title, int kind, int icon,
                int defaultButton);

// Filters are (description, patterns) pairs, the patterns joined by ";"
// ("Projects", "*.qzo"). Return the chosen path, or "" on cancel.
using FileFilters = std::vector<std::pair<std::string, std::string>>;
// The file must exist.
std::string OpenFileDialog(int ownerForm, const std::string& title, const FileFilters& filters,
                           const std::string& initialPath);
// Asks before overwriting; defaultExtension (no dot) is added to a bare name.
std::string SaveFileDialog(int ownerForm, const std::string& title, const FileFilters& filters,
                           const std::string& defaultExtension, const std::string& initialPath);
// A folder, with a trailing "/".
std::string FolderDialog(int ownerForm, const std::string& title, const std::string& initialFolder);

// The colour chooser starts from *colour; on OK it stores the choice in
// *colour and true is returned. The 16 custom colours are read and kept.
bool ColourDialog(int ownerForm, Colour* colour, Colour customColours[16]);
// Chooses a font family; on OK it is stored in *family.
bool FontDialog(int ownerForm, std::string* family);

// The compression dialog of a video export: the compressor (1-based into
// the names), its quality 1..100, the frames from one key frame to the
// next and the data rate in kbit/s (0: by quality). Starts from *choice
// and stores the answer there on OK; false on Cancel.
struct VideoCompressionChoice {
  int compressor = 1;
  int quality = 75;
  int keyframeEvery = 25;
  int kbitsPerSecond = 0;
};
bool VideoCompressionDialog(int ownerForm, const std::string& title, const std::vector<std::string>& names,
                            VideoCompressionChoice* choice);

// ---- Test and backend seams ------------------------------------------------

enum class DialogKind { Alert, Question, OpenFile, SaveFile, Folder, Colour, Font, VideoCompression };

struct DialogRequest {
  DialogKind kind = DialogKind::Alert;
  int ownerForm = 0;
  std::string title;
  std::string text;                  // alert and question text; initial path of file dialogs
  std::vector<std::string> buttons;  // alert captions
  int questionKind = 0;
  int icon = 0;
  int defaultButton = 1;
  FileFilters filters;
  std::string defaultExtension;
  Colour colour = 0;
  std::vector<Colour> customColours;  // colour dialog: the 16 custom colours
  VideoCompressionChoice compression;  // video compression: the names are the buttons
};

struct DialogResult {
  int button = 0;    // alert button number, or the question's answer
  std::string path;  // file, folder or font family; "" is cancel
  Colour colour = 0;
  bool ok = false;   // colour and font dialogs
  std::vector<Colour> customColours;  // colour dialog: as the user left them (empty: unchanged)
  VideoCompressionChoice compression;  // video compression, with ok
};

using DialogHandler = std::function<DialogResult(const DialogRequest&)>;
// The backend installs the handler that shows real dialogs.
void SetDialogBackend(DialogHandler handler);
// A test responder answers in place of the backend while it is set.
void SetDialogResponder(DialogHandler handler);
// Every request made since the last call (tests read what was asked).
std::vector<DialogRequest> TakeDialogLog();

}  // namespace hv
