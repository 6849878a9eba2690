// The boxes and common dialogs of dialogs.h, shown with Qt's own dialogs.
// The model's windows keep painting while one is up.
//
// Contents: helpers / alert box / question / files and folders / colour
// and font / the handler

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/qt/qt_local.h"

namespace hv::qt {

namespace {

// Turns a dialog request into a modal Qt dialog and the user's choice into a result.
// InstallDialogs registers Answer as the handler, and Answer picks a Show function by the
// request's kind. Each Show function builds its dialog on the stack, fills it from the request and
// runs it through RunModal, so it blocks until the user has closed the box. OwnerWidget picks the
// parent: the form the request names, else the active form, else Qt's active window. It can still
// come out null, and the dialog then has no parent.
QWidget* OwnerWidget(int ownerForm) {
  QWidget* owner = Backend()->Form(ownerForm);
  if (!owner) owner = Backend()->Form(ActiveForm());
  if (!owner) owner = QApplication::activeWindow();
  return owner;
}

// Runs a dialog modally while the model's windows keep painting.
int RunModal(QDialog* dialog) {
  // The two calls must stay paired around exec(), so nothing may return between them. For a
  // QMessageBox the value from exec() is no accept code, which is why ShowQuestion ignores it and
  // asks for the clicked button.
  Backend()->BeginModal();
  int result = dialog->exec();
  Backend()->EndModal();
  return result;
}

// "Projects" + "*.qzo;*.QZO" gives "Projects (*.qzo *.QZO)". A description
// that already ends with its patterns in brackets ("Halvestra  (*.qzo)",
// as the program's lists write them) is used as it stands, so the patterns
// are not shown twice.
QStringList FilterList(const FileFilters& filters) {
  QStringList list;
  for (const auto& [description, patterns] : filters) {
    QString joined = FromCodePage(patterns);
    // Qt wants spaces between the patterns inside the brackets, where the model has semicolons.
    joined.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString bracketed = QStringLiteral("(") + joined.trimmed() + QStringLiteral(")");
    const QString text = FromCodePage(description).trimmed();
    if (text.endsWith(bracketed))
      list << text;
    else
      list << text + QStringLiteral(" ") + bracketed;
  }
  // With no filters at all the dialog still gets one entry, which matches every file.
  if (list.isEmpty()) list << QStringLiteral("* (*)");
  return list;
}

// Sets the folder, and for a file also the name, that the dialog opens with. An empty path leaves
// Qt's own starting folder.
void StartAt(QFileDialog* dialog, const std::string& initialPath) {
  if (initialPath.empty()) return;
  QFileInfo info(FromPath(initialPath));
  // A trailing separator marks a folder even if it does not exist. For "/a/b/" absolutePath()
  // gives "/a/b", and no name is selected. "/a/b.qzo", when it is no folder, goes to the other
  // branch: folder "/a", name "b.qzo".
  if (info.isDir() || initialPath.back() == '/' || initialPath.back() == '\\') {
    dialog->setDirectory(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
  } else {
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
  }
}

// ---- Alert box ---------------------------------------------------------------

// A small box in the program's look: the lines centred, one button per
// caption in a row, the default one focused.
int ShowAlert(const DialogRequest& request) {
  QDialog box(OwnerWidget(request.ownerForm));
  box.setWindowTitle(FromCodePage(request.title.empty() ? std::string("Halvestra") : request.title));
  box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(&box);
  layout->setContentsMargins(24, 18, 24, 14);
  layout->setSpacing(4);
  QString text = FromCodePage(request.text);
  for (const QString& line : text.split(QLatin1Char('|'))) {
    // '|' separates the lines. An empty one becomes a space so that its label keeps the height of
    // a line: "One||Two" shows a blank line between the two.
    auto* label = new QLabel(line.isEmpty() ? QStringLiteral(" ") : line, &box);
    label->setAlignment(Qt::AlignHCenter);
    // Without this a label guesses the format, and text that looks like markup would be rendered
    // instead of shown.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
  }
  layout->addSpacing(10);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  // Stays 0 when the box is closed without a button, by Escape or the window's close button.
  // Buttons count from 1.
  int chosen = 0;
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    auto* button = new QPushButton(FromCodePage(request.buttons[i]), &box);
    button->setMinimumWidth(80);
    int number = int(i) + 1;
    // The references to box and chosen hold because both outlive the modal run below. The number
    // is captured by value, since each button needs its own.
    QObject::connect(button, &QPushButton::clicked, &box, [&box, &chosen, number]() {
      chosen = number;
      box.accept();
    });
    if (number == request.defaultButton) {
      button->setDefault(true);
      button->setFocus();
    }
    row->addWidget(button);
  }
  row->addStretch(1);
  layout->addLayout(row);
  // The box takes exactly the size its lines and buttons need, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  RunModal(&box);
  return chosen;
}

// ---- Question ----------------------------------------------------------------

int ShowQuestion(const DialogRequest& request) {
  QString text = FromCodePage(request.text);
  // The pairs must go first: replacing lone carriage returns before them would turn each "\r\n"
  // into two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(OwnerWidget(request.ownerForm));
  box.setWindowTitle(FromCodePage(request.title));
  box.setText(text);
  switch (request.icon) {
    case IconQuestion: box.setIcon(QMessageBox::Question); break;
    case IconExclamation: box.setIcon(QMessageBox::Warning); break;
    case IconInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct Choice {
    QMessageBox::StandardButton button;
    int answer;
  };
  // The order carries meaning: defaultButton counts along this list from 1, and the last entry is
  // the answer for a closed box.
  std::vector<Choice> choices;
  if (request.questionKind == QuestionYesNoCancel)
    choices = {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo},
               {QMessageBox::Cancel, AnswerCancel}};
  else if (request.questionKind == QuestionYesNo)
    choices = {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}};
  else
    choices = {{QMessageBox::Ok, AnswerOk}, {QMessageBox::Cancel, AnswerCancel}};
  for (const Choice& choice : choices) box.addButton(choice.button);
  // Out of range numbers go to the nearest button. With Yes/No, 0 gives index 0 (Yes) and 3 gives
  // index 1 (No).
  int defaultIndex = std::clamp(request.defaultButton, 1, int(choices.size())) - 1;
  box.setDefaultButton(choices[std::size_t(defaultIndex)].button);
  // Closing the box is its last answer: Cancel, or No for a Yes/No question.
  box.setEscapeButton(choices.back().button);
  RunModal(&box);
  QAbstractButton* clicked = box.clickedButton();
  for (const Choice& choice : choices)
    if (clicked == box.button(choice.button)) return choice.answer;
  return choices.back().answer;
}

// ---- Files and folders -------------------------------------------------------

std::string ShowFileDialog(const DialogRequest& request) {
  QFileDialog dialog(OwnerWidget(request.ownerForm), FromCodePage(request.title));
  // The search for "treeView" below relies on this, as only Qt's own dialog is built from widgets
  // that can be found.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(FilterList(request.filters));
  bool save = request.kind == DialogKind::SaveFile;
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // "*" stands for no particular extension, so a typed name is then left without a suffix.
    if (!request.defaultExtension.empty() && request.defaultExtension != "*")
      dialog.setDefaultSuffix(FromCodePage(request.defaultExtension));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  StartAt(&dialog, request.text);
  // The size, type and date columns show their whole texts.
  dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 440)));
  if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = tree->header();
    // Starts at 1 to leave the name column, 0, as Qt set it up.
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  // The same dialog object runs again after a refused name, so its folder and filter are kept.
  // Cancelling returns an empty path.
  for (;;) {
    if (RunModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
    QString path = dialog.selectedFiles().first();
    QFileInfo info(path);
    // A file that exists but cannot be written is no place to save to.
    if (save && info.exists() && !info.isWritable()) {
      QMessageBox::warning(&dialog, dialog.windowTitle(),
                           QStringLiteral("%1\nis read-only. Choose another name.").arg(path));
      continue;
    }
    return ToPath(path);
  }
}

std::string ShowFolderDialog(const DialogRequest& request) {
  QFileDialog dialog(OwnerWidget(request.ownerForm), FromCodePage(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  if (!request.text.empty()) dialog.setDirectory(FromPath(request.text));
  if (RunModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
  std::string path = ToPath(dialog.selectedFiles().first());
  // The caller gets a folder ending in a slash: "/a/b" becomes "/a/b/", while the root "/" is left
  // alone.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// ---- Colour and font ---------------------------------------------------------

DialogResult ShowColourDialog(const DialogRequest& request) {
  DialogResult result;
  // Qt keeps the custom colours in one list for the whole process, with 16 places. They are set
  // before the dialog is made so that it shows them; places the request does not fill keep their
  // earlier colours.
  for (std::size_t i = 0; i < request.customColours.size() && i < 16; ++i)
    QColorDialog::setCustomColor(int(i), ToQColor(request.customColours[i]));
  QColorDialog dialog(ToQColor(request.colour), OwnerWidget(request.ownerForm));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (RunModal(&dialog) != QDialog::Accepted) return result;
  result.ok = true;
  result.colour = FromQColor(dialog.selectedColor());
  // All 16 are read back, since the user may have changed them in the dialog. On Cancel this is
  // not reached and customColours stays empty.
  for (int i = 0; i < 16; ++i) result.customColours.push_back(FromQColor(QColorDialog::customColor(i)));
  return result;
}

DialogResult ShowFontDialog(const DialogRequest& request) {
  DialogResult result;
  // The request's text is the family to start with. The size of 24 is only the dialog's starting
  // size: the family alone is returned, in the path field.
  QFont initial(request.text.empty() ? QStringLiteral("Liberation Sans") : FromPath(request.text), 24);
  QFontDialog dialog(initial, OwnerWidget(request.ownerForm));
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setOption(QFontDialog::ScalableFonts);
  if (RunModal(&dialog) != QDialog::Accepted) return result;
  result.ok = true;
  result.path = ToPath(dialog.selectedFont().family());
  return result;
}

// ---- Video compression ---------------------------------------------------------

DialogResult ShowVideoCompressionDialog(const DialogRequest& request) {
  DialogResult result;
  QDialog dialog(OwnerWidget(request.ownerForm));
  dialog.setWindowTitle(FromCodePage(request.title));
  auto* form = new QFormLayout;
  auto* compressor = new QComboBox;
  for (const std::string& name : request.buttons) compressor->addItem(FromCodePage(name));
  // The model counts compressors from 1, the combo box from 0. A 0 gives index -1, which selects
  // nothing and, if left so, comes back as 0 through the + 1 below.
  compressor->setCurrentIndex(request.compression.compressor - 1);
  auto spin = [](int low, int high, int value, const char* suffix) {
    auto* box = new QSpinBox;
    // The range must come before the value: a new spin box ends at 99 and would cut a quality of
    // 100 down to that.
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(QString::fromLatin1(suffix));
    return box;
  };
  QSpinBox* quality = spin(1, 100, request.compression.quality, "");
  QSpinBox* keyframes = spin(1, 1000, request.compression.keyframeEvery, "");
  QSpinBox* rate = spin(0, 1000000, request.compression.kbitsPerSecond, " kbit/s");
  // Qt shows this text in place of the number at the minimum, so a rate of 0 reads "by quality".
  rate->setSpecialValueText(QStringLiteral("by quality"));
  form->addRow(QStringLiteral("Compressor:"), compressor);
  form->addRow(QStringLiteral("Quality:"), quality);
  form->addRow(QStringLiteral("Key frame every:"), keyframes);
  form->addRow(QStringLiteral("Data rate:"), rate);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  // The fields were made without a parent. Adding the form to the dialog's layout makes the dialog
  // their owner, and it deletes them when it goes.
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (RunModal(&dialog) != QDialog::Accepted) return result;
  result.ok = true;
  result.compression.compressor = compressor->currentIndex() + 1;
  result.compression.quality = quality->value();
  result.compression.keyframeEvery = keyframes->value();
  result.compression.kbitsPerSecond = rate->value();
  return result;
}

// ---- The handler -------------------------------------------------------------

DialogResult Answer(const DialogRequest& request) {
  // Alert, question, file and folder answers fill one field and leave ok as it was constructed, so
  // a cancelled file or folder dialog shows only as an empty path. The other kinds set ok
  // themselves.
  DialogResult result;
  switch (request.kind) {
    case DialogKind::Alert: result.button = ShowAlert(request); break;
    case DialogKind::Question: result.button = ShowQuestion(request); break;
    case DialogKind::OpenFile:
    case DialogKind::SaveFile: result.path = ShowFileDialog(request); break;
    case DialogKind::Folder: result.path = ShowFolderDialog(request); break;
    case DialogKind::Colour: return ShowColourDialog(request);
    case DialogKind::Font: return ShowFontDialog(request);
    case DialogKind::VideoCompression: return ShowVideoCompressionDialog(request);
  }
  return result;
}

}  // namespace

// On an invisible screen nobody could answer a real box: the model's default
// answers stay.
void InstallDialogs() {
  // Backend() must already exist here, as it is asked at once whether the screen is real.
  if (!Backend()->Offscreen()) SetDialogBackend(Answer);
}

}  // namespace hv::qt
