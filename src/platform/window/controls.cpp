// Controls: the table of controls by id, their place and visibility, and the
// values of each kind. Setters change the record and tell the backend;
// none of them fires an event.
//
// Contents: state / life / place / values by kind

#include <algorithm>

#include "platform/window/window_local.h"

namespace hv {
namespace win {

namespace {
// Owns the records. Ids only climb, so the map's id order is also creation order, which the
// lookups and lists below inherit. Map entries stay put, so a ControlRecord pointer or reference
// survives the creation or destruction of other controls and dies only with its own entry.
std::map<WindowId, ControlRecord> g_controls;
// ResetControls leaves this counter alone, so an id kept from before a reset finds no record
// instead of a newer control.
WindowId g_nextControl = FirstControlId;

// A wrong kind gives the same null as an unknown id. The setters built on this therefore ignore
// such a call, and the getters return their fallback value.
ControlRecord* OfKind(WindowId id, std::initializer_list<int> kinds) {
  ControlRecord* control = FindControlRecord(id);
  if (!control) return nullptr;
  for (int kind : kinds)
    if (control->kind == kind) return control;
  return nullptr;
}

// Called after the record is written, so a backend that looks the control up by id finds the new
// values. Without a backend the record alone changes.
void Changed(WindowId id) {
  if (CurrentBackend()) CurrentBackend()->ControlChanged(id);
}

bool IsScrollKind(int kind) {
  return kind == ControlHScroll || kind == ControlVScroll || kind == ControlSlider;
}

// The order matters: the maximum is raised to the minimum first, because std::clamp needs its low
// bound no higher than its high one. With minimum 10, maximum 5 and value 7, the maximum becomes
// 10 and then the value 10.
void ClampScroll(ScrollSettings* s) {
  s->maximum = std::max(s->maximum, s->minimum);
  s->smallStep = std::max(s->smallStep, 1);
  s->largeStep = std::max(s->largeStep, 1);
  s->value = std::clamp(s->value, s->minimum, s->maximum);
}
}  // namespace

// The pointer leads into g_controls and holds until DestroyControl erases this id, so look it up
// again after any call that may destroy controls.
ControlRecord* FindControlRecord(WindowId id) {
  auto it = g_controls.find(id);
  return it == g_controls.end() ? nullptr : &it->second;
}

const std::map<WindowId, ControlRecord>& Controls() { return g_controls; }

// Starts again from the first entry each round, since DestroyControl also erases the children and
// a kept iterator could point at one of them.
void ResetControls() {
  while (!g_controls.empty()) DestroyControl(g_controls.begin()->first);
}

}  // namespace win

using namespace win;

// ---- Life --------------------------------------------------------------------

WindowId CreateControl(WindowId parent, int kind, const std::string& name, int index, int x,
                       int y, int width, int height, unsigned style) {
  // The range test relies on ControlSurface being the lowest kind and ControlButton the highest; a
  // new kind outside these two would be refused here. A failed check returns 0 before an id is
  // used up.
  if (kind < ControlSurface || kind > ControlButton || !WindowExists(parent)) return 0;
  // Only a form or a surface control can hold other controls.
  if (!IsFormId(parent)) {
    ControlRecord* parentControl = FindControlRecord(parent);
    if (!parentControl || parentControl->kind != ControlSurface) return 0;
  }
  WindowId id = g_nextControl++;
  ControlRecord& control = g_controls[id];
  control.id = id;
  control.kind = kind;
  control.name = name;
  control.index = index;
  control.parent = parent;
  // The form is stored even for a control nested in surfaces, so FindControl and FormControls need
  // not climb the parents.
  control.form = FormOfWindow(parent);
  // The rectangle holds edges, not sizes, and a negative size counts as zero: x 10 with width -5
  // gives left 10 and right 10.
  control.rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  control.style = style;
  control.visible = !(style & ControlHidden);
  // The parent's background is copied once, at creation. A later SetSurfaceBackground on the
  // parent does not reach the children.
  Canvas* parentCanvas = CanvasOf(parent);
  Colour background = parentCanvas ? parentCanvas->background : 0;
  control.labelBackground = background;
  if (kind == ControlSurface) {
    // The size is asked for by id, so the record must already be in the table with its rectangle
    // and style filled in.
    SizeI size = ClientSize(id);
    CreateCanvas(&control.canvas, size.width, size.height);
    control.canvas.background = background;
    Invalidate(id, nullptr, true);
  }
  if (kind == ControlSlider) control.scroll.largeStep = 1;
  // The backend hears of the control last, when its record and canvas are complete.
  if (CurrentBackend()) CurrentBackend()->ControlCreated(id);
  return id;
}

// Replaces the whole set, so handlers missing from the new one are gone. A handler may do this to
// its own control, because the event loop runs a copy of it.
void SetControlEvents(WindowId id, ControlEvents events) {
  if (ControlRecord* control = FindControlRecord(id)) control->events = std::move(events);
}

// Works depth first: the children, and theirs in turn, are gone before the control itself, so the
// backend is told of a child's end before its parent's.
void DestroyControl(WindowId id) {
  if (!FindControlRecord(id)) return;
  // The ids are gathered first because each recursive call erases entries from the map this loop
  // walks.
  std::vector<WindowId> children;
  for (auto& [childId, child] : g_controls)
    if (child.parent == id) children.push_back(childId);
  for (WindowId child : children) DestroyControl(child);
  // Looked up again, since destroying the children runs backend code and this record may have gone
  // meanwhile.
  ControlRecord* control = FindControlRecord(id);
  if (!control) return;
  // The record stays findable while the window state is dropped and the backend is told. The
  // canvas must be freed before the erase, which ends the record that holds it.
  DropWindowState(id);
  if (CurrentBackend()) CurrentBackend()->ControlDestroyed(id);
  FreeCanvas(&control->canvas);
  g_controls.erase(id);
}

// Nothing stops two controls from sharing form, name and index; the one created first is then
// found. Names must match in case too, and 0 means no match.
WindowId FindControl(int form, const std::string& name, int index) {
  for (auto& [id, control] : g_controls)
    if (control.form == form && control.name == name && control.index == index) return id;
  return 0;
}

int ControlKindOf(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return control ? control->kind : 0;
}

std::string ControlName(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return control ? control->name : std::string();
}

// An unknown id also gives 0, so that answer does not prove the control exists.
int ControlIndex(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return control ? control->index : 0;
}

// The result is a form's id or that of a surface control, and 0 for an id not in the table.
WindowId ParentWindow(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return control ? control->parent : 0;
}

// Includes controls nested in surfaces. The list is a copy, so the caller may destroy controls
// while walking it.
std::vector<WindowId> FormControls(int form) {
  std::vector<WindowId> ids;
  for (auto& [id, control] : g_controls)
    if (control.form == form) ids.push_back(id);
  return ids;
}

// ---- Place -------------------------------------------------------------------

void MoveControl(WindowId id, int x, int y, int width, int height) {
  ControlRecord* control = FindControlRecord(id);
  if (!control) return;
  RectI rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // Compared before the old rectangle is overwritten. A move without a change of size keeps the
  // canvas and its pixels and queues no Resize.
  bool resized = rect.Width() != control->rect.Width() || rect.Height() != control->rect.Height();
  control->rect = rect;
  if (control->kind == ControlSurface && resized) {
    SizeI size = ClientSize(id);
    ResizeCanvas(&control->canvas, size.width, size.height);
    // The event is only queued, so the resize handler runs later from the loop, when the record,
    // canvas and backend already agree on the new size.
    Event event;
    event.kind = EventKind::Resize;
    event.window = id;
    QueueEvent(event);
    Invalidate(id, nullptr, true);
  }
  Changed(id);
}

RectI ControlRect(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return control ? control->rect : RectI{};
}

void ShowControl(WindowId id, bool visible) {
  ControlRecord* control = FindControlRecord(id);
  if (!control || control->visible == visible) return;
  control->visible = visible;
  // The event loop holds back paints of windows that are not showing, so a surface is painted
  // afresh when it appears.
  if (visible && control->kind == ControlSurface) Invalidate(id, nullptr, true);
  // Focus goes to the form, so that keys do not keep going to a control just hidden.
  if (!visible && FocusWindow() == id) SetFocus(control->form);
  Changed(id);
}

// Tells the control's own flag only: a visible control inside a hidden surface still gives true.
bool ControlVisible(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return control && control->visible;
}

void SetControlTooltip(WindowId id, const std::string& text) {
  ControlRecord* control = FindControlRecord(id);
  if (!control || control->tooltip == text) return;
  control->tooltip = text;
  Changed(id);
}

std::string ControlTooltip(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return control ? control->tooltip : std::string();
}

// ---- Surface controls --------------------------------------------------------

void SetSurfaceBackground(WindowId id, Colour colour) {
  ControlRecord* control = OfKind(id, {ControlSurface});
  // Only stores the colour, with no repaint and no word to the backend. It shows at the next paint
  // that erases, which fills the area with it.
  if (control) control->canvas.background = colour;
}

int ControlBorderWidth(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  // The border bit counts for surfaces alone; other kinds give 0 even when it is set.
  return (control && control->kind == ControlSurface && (control->style & ControlBorder)) ? 1
                                                                                         : 0;
}

// ---- Edit box ----------------------------------------------------------------

// A number starts wholly selected, so typing replaces it; a text keeps
// its caret at the end.
void SetEditText(WindowId id, const std::string& text) {
  ControlRecord* control = OfKind(id, {ControlEdit});
  if (!control) return;
  control->text = text;
  // Positions count the string's bytes. For "120" a numeric box gets start 0 and length 3, a text
  // box start 3 and length 0.
  int length = int(text.size());
  if (control->style & ControlNumeric) {
    control->selectionStart = 0;
    control->selectionLength = length;
  } else {
    control->selectionStart = length;
    control->selectionLength = 0;
  }
  Changed(id);
}

std::string EditText(WindowId id) {
  ControlRecord* control = OfKind(id, {ControlEdit});
  return control ? control->text : std::string();
}

void SetEditMaxLength(WindowId id, int length) {
  ControlRecord* control = OfKind(id, {ControlEdit});
  if (!control) return;
  // A negative limit becomes 0. Text already in the box is not cut to the new limit.
  control->maxLength = std::max(length, 0);
  Changed(id);
}

int EditMaxLength(WindowId id) {
  ControlRecord* control = OfKind(id, {ControlEdit});
  return control ? control->maxLength : 0;
}

void SetEditSelection(WindowId id, int start, int length) {
  ControlRecord* control = OfKind(id, {ControlEdit});
  if (!control) return;
  int size = int(control->text.size());
  control->selectionStart = std::clamp(start, 0, size);
  // The length is limited to what remains after the clamped start: in a text of 5, start 3 and
  // length 9 become 3 and 2.
  control->selectionLength = std::clamp(length, 0, size - control->selectionStart);
  Changed(id);
}

// Either pointer may be null. For an unknown id or another kind the outputs are set to 0, not left
// as they were.
void GetEditSelection(WindowId id, int* start, int* length) {
  ControlRecord* control = OfKind(id, {ControlEdit});
  if (start) *start = control ? control->selectionStart : 0;
  if (length) *length = control ? control->selectionLength : 0;
}

// ---- Combo and list box ------------------------------------------------------

void ClearItems(WindowId id) {
  ControlRecord* control = OfKind(id, {ControlCombo, ControlList});
  if (!control) return;
  control->items.clear();
  // Must go with the items, or SelectedIndex would name an item that no longer exists.
  control->selected = -1;
  Changed(id);
}

void AddItem(WindowId id, const std::string& text) {
  ControlRecord* control = OfKind(id, {ControlCombo, ControlList});
  if (!control) return;
  // Items are only added at the end, so the selected index keeps naming the same item.
  control->items.push_back(text);
  Changed(id);
}

int ItemCount(WindowId id) {
  ControlRecord* control = OfKind(id, {ControlCombo, ControlList});
  return control ? int(control->items.size()) : 0;
}

std::string ItemText(WindowId id, int index) {
  ControlRecord* control = OfKind(id, {ControlCombo, ControlList});
  if (!control || index < 0 || index >= int(control->items.size())) return "";
  return control->items[std::size_t(index)];
}

// An index outside the list clears the selection.
void SetSelectedIndex(WindowId id, int index) {
  ControlRecord* control = OfKind(id, {ControlCombo, ControlList});
  if (!control) return;
  // On an empty list every index, even 0, ends as -1.
  if (index < 0 || index >= int(control->items.size())) index = -1;
  control->selected = index;
  Changed(id);
}

int SelectedIndex(WindowId id) {
  ControlRecord* control = OfKind(id, {ControlCombo, ControlList});
  return control ? control->selected : -1;
}

void SetComboListHeight(WindowId id, int items) {
  ControlRecord* control = OfKind(id, {ControlCombo});
  if (!control) return;
  control->listHeight = std::max(items, 1);
  Changed(id);
}

// ---- Scroll bars and sliders -------------------------------------------------

void SetScrollSettings(WindowId id, const ScrollSettings& settings) {
  ControlRecord* control = FindControlRecord(id);
  if (!control || !IsScrollKind(control->kind)) return;
  // The value is taken from the new settings too, so a caller that changes only the range must
  // pass the current value along, for instance from GetScrollSettings.
  control->scroll = settings;
  ClampScroll(&control->scroll);
  Changed(id);
}

ScrollSettings GetScrollSettings(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return (control && IsScrollKind(control->kind)) ? control->scroll : ScrollSettings{};
}

void SetScrollValue(WindowId id, int value) {
  ControlRecord* control = FindControlRecord(id);
  if (!control || !IsScrollKind(control->kind)) return;
  control->scroll.value = value;
  // Keeps the value within the stored range: 150 in a range of 0 to 100 becomes 100.
  ClampScroll(&control->scroll);
  Changed(id);
}

int ScrollValue(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  return (control && IsScrollKind(control->kind)) ? control->scroll.value : 0;
}

void SetSliderSelection(WindowId id, int start, int length) {
  ControlRecord* control = OfKind(id, {ControlSlider});
  if (!control) return;
  // Only the length is corrected; the start is stored as given and not compared with the slider's
  // range.
  control->sliderSelectionStart = start;
  control->sliderSelectionLength = std::max(length, 0);
  Changed(id);
}

void GetSliderSelection(WindowId id, int* start, int* length) {
  ControlRecord* control = OfKind(id, {ControlSlider});
  if (start) *start = control ? control->sliderSelectionStart : 0;
  if (length) *length = control ? control->sliderSelectionLength : 0;
}

void SetSliderTickFrequency(WindowId id, int frequency) {
  ControlRecord* control = OfKind(id, {ControlSlider});
  if (!control) return;
  control->tickFrequency = std::max(frequency, 0);
  Changed(id);
}

int SliderTickFrequency(WindowId id) {
  ControlRecord* control = OfKind(id, {ControlSlider});
  return control ? control->tickFrequency : 0;
}

// ---- Labels, progress bars and buttons ---------------------------------------

void SetControlText(WindowId id, const std::string& text) {
  ControlRecord* control = OfKind(id, {ControlLabel, ControlButton});
  if (!control) return;
  control->text = text;
  Changed(id);
}

std::string ControlText(WindowId id) {
  // Reads edit boxes as well, though SetControlText refuses them: their text is set through
  // SetEditText, which places the selection along with it.
  ControlRecord* control = OfKind(id, {ControlLabel, ControlButton, ControlEdit});
  return control ? control->text : std::string();
}

void SetLabelColours(WindowId id, Colour text, Colour background) {
  ControlRecord* control = OfKind(id, {ControlLabel});
  if (!control) return;
  control->textColour = text;
  control->labelBackground = background;
  // Tells colours set here from the background copied off the parent at creation. No setter here
  // clears it again.
  control->labelColoursSet = true;
  Changed(id);
}

void SetLabelAlignment(WindowId id, int alignment) {
  ControlRecord* control = OfKind(id, {ControlLabel});
  if (!control) return;
  // Relies on LabelAlignLeft being the lowest alignment value and LabelAlignCentre the highest.
  control->alignment = std::clamp(alignment, int(LabelAlignLeft), int(LabelAlignCentre));
  Changed(id);
}

void SetProgressMaximum(WindowId id, int maximum) {
  ControlRecord* control = OfKind(id, {ControlProgress});
  if (!control) return;
  control->progressMaximum = std::max(maximum, 0);
  // Lowering the maximum pulls the value down: 80 of 100 becomes 50 of 50. Raising it again does
  // not bring the 80 back.
  control->progressValue = std::min(control->progressValue, control->progressMaximum);
  Changed(id);
}

void SetProgressValue(WindowId id, int value) {
  ControlRecord* control = OfKind(id, {ControlProgress});
  if (!control) return;
  // Clamped to the maximum of the moment, so a caller setting both must set the maximum first.
  control->progressValue = std::clamp(value, 0, control->progressMaximum);
  Changed(id);
}

int ProgressValue(WindowId id) {
  ControlRecord* control = OfKind(id, {ControlProgress});
  return control ? control->progressValue : 0;
}

int ProgressMaximum(WindowId id) {
  ControlRecord* control = OfKind(id, {ControlProgress});
  return control ? control->progressMaximum : 0;
}

}  // namespace hv
