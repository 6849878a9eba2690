// The calls the scene model makes into the folders above it. Each owner
// fills its entries at start-up (its Install...Hooks procedure); an entry
// left null means nobody installed it, and the call does nothing or answers
// with the neutral value named beside it, so that the scene model's tests
// run without the program around it.
//
// Call the Call... wrappers below rather than the pointers. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// The messages the scene model asks the toolkit to show.
enum class CoreReport {
  OutOfMemory,           // no room for an object's copy
  KeyArraysOutOfMemory,  // the key arrays could not grow
  NoRoomForKeys,         // the key arrays are full for this command
  SelectionGroupLimit,   // an object has its most selection groups
};

struct CoreHooks {
  // ---- Undo ------------------------------------------------------------------
  // Records an undo step titled with the text.
  void (*PushUndoStep)(const std::string& title) = nullptr;

  // ---- Redraw ----------------------------------------------------------------
  // Sets or clears the redraw mark of every viewport.
  void (*SetAllViewportRedrawFlags)(bool on) = nullptr;
  // Sets or clears the redraw marks of the axis views.
  void (*SetAxisViewportRedrawFlags)(bool on) = nullptr;
  // Redraws every viewport at once.
  void (*RedrawAllViewports)() = nullptr;
  // Marks the shaded views and posts them a paint.
  void (*PostPaintToShadedViewports)() = nullptr;

  // ---- The running mode ------------------------------------------------------
  // Refreshes the running mode's panel after an edit (sets ModeRefreshRequest
  // where the mode reads it).
  void (*RefreshRunningMode)() = nullptr;
  // Whether the bone mode runs: the group commands then act on the skin of
  // an active bone. Null: false.
  bool (*BoneModeRunning)() = nullptr;
  // True while the bone mode or the inverse-kinematics edit mode runs: the
  // active object then stays what it is rather than its top selected
  // ancestor.
  bool (*KeepActiveObject)() = nullptr;
  // Which objects a selection group may select from now: 0 none, 1 the
  // selected objects, 2 only the active object, replacing, in facet mode.
  // Null: 1.
  int (*GroupSelectionRule)() = nullptr;

  // ---- Hierarchy box ---------------------------------------------------------
  // Draws the hierarchy box (1: the main one) again.
  void (*DrawHierarchyBox)(int box) = nullptr;
  // Rebuilds the hierarchy box's rows and draws it.
  void (*RefreshHierarchyBox)() = nullptr;
  // Forgets the box's picked layer row when its group is gone.
  void (*DropStaleLayerPick)() = nullptr;

  // ---- Scene evaluation ------------------------------------------------------
  // Evaluates the scene at the current frame again.
  void (*EvaluateCurrentFrame)() = nullptr;
  // Evaluates one object's layer-mask track at the current frame (its off
  // bits and effective alphas).
  void (*EvaluateLayerMaskTrack)(int object) = nullptr;
  // Sets the skin flags of the objects that bones bind.
  void (*UpdateBoneSkinFlags)() = nullptr;
  // Computes the bone weights of a skin again.
  void (*ComputeEffectiveWeights)(int skin) = nullptr;
  // Loads the image maps of the drawn objects' materials again.
  void (*LoadSceneTextureMaps)() = nullptr;

  // ---- Commands --------------------------------------------------------------
  // The delete command with its questions and undo step.
  void (*RunDeleteCommand)() = nullptr;
  // Names selection group `group` of the object after its points and
  // facets (made: a new group).
  void (*NameSelectionGroup)(int object, int group, int points, int facets, bool made) = nullptr;

  // ---- Lights ----------------------------------------------------------------
  // Whether the object is an ambient light. Null: false.
  bool (*IsAmbientLight)(int object) = nullptr;
  // Whether the object is an ambient or a parallel light. Null: false.
  bool (*IsAmbientOrParallelLight)(int object) = nullptr;

  // ---- Texts, reports, pointer -----------------------------------------------
  // Line n of the general texts. Null: empty.
  std::string (*GeneralText)(int n) = nullptr;
  // Shows (or queues) the report, setting the toolkit's last error.
  void (*Report)(CoreReport report) = nullptr;
  // Clears the toolkit's last error.
  void (*ClearLastError)() = nullptr;
  // Shows the busy pointer (true) or the normal one.
  void (*SetBusyPointer)(bool busy) = nullptr;
};

inline CoreHooks CoreHookTable;

// ---- Calls -------------------------------------------------------------------

inline void CallPushUndoStep(const std::string& title) {
  if (CoreHookTable.PushUndoStep) CoreHookTable.PushUndoStep(title);
}
inline void CallSetAllViewportRedrawFlags(bool on) {
  if (CoreHookTable.SetAllViewportRedrawFlags) CoreHookTable.SetAllViewportRedrawFlags(on);
}
inline void CallSetAxisViewportRedrawFlags(bool on) {
  if (CoreHookTable.SetAxisViewportRedrawFlags) CoreHookTable.SetAxisViewportRedrawFlags(on);
}
inline void CallRedrawAllViewports() {
  if (CoreHookTable.RedrawAllViewports) CoreHookTable.RedrawAllViewports();
}
inline void CallPostPaintToShadedViewports() {
  if (CoreHookTable.PostPaintToShadedViewports) CoreHookTable.PostPaintToShadedViewports();
}
inline void CallRefreshRunningMode() {
  if (CoreHookTable.RefreshRunningMode) CoreHookTable.RefreshRunningMode();
}
inline bool CallBoneModeRunning() { return CoreHookTable.BoneModeRunning && CoreHookTable.BoneModeRunning(); }
inline int CallGroupSelectionRule() {
  return CoreHookTable.GroupSelectionRule ? CoreHookTable.GroupSelectionRule() : 1;
}
inline void CallDrawHierarchyBox(int box) {
  if (CoreHookTable.DrawHierarchyBox) CoreHookTable.DrawHierarchyBox(box);
}
inline void CallRefreshHierarchyBox() {
  if (CoreHookTable.RefreshHierarchyBox) CoreHookTable.RefreshHierarchyBox();
}
inline void CallDropStaleLayerPick() {
  if (CoreHookTable.DropStaleLayerPick) CoreHookTable.DropStaleLayerPick();
}
inline void CallEvaluateCurrentFrame() {
  if (CoreHookTable.EvaluateCurrentFrame) CoreHookTable.EvaluateCurrentFrame();
}
inline void CallEvaluateLayerMaskTrack(int object) {
  if (CoreHookTable.EvaluateLayerMaskTrack) CoreHookTable.EvaluateLayerMaskTrack(object);
}
inline void CallUpdateBoneSkinFlags() {
  if (CoreHookTable.UpdateBoneSkinFlags) CoreHookTable.UpdateBoneSkinFlags();
}
inline void CallComputeEffectiveWeights(int skin) {
  if (CoreHookTable.ComputeEffectiveWeights) CoreHookTable.ComputeEffectiveWeights(skin);
}
inline void CallLoadSceneTextureMaps() {
  if (CoreHookTable.LoadSceneTextureMaps) CoreHookTable.LoadSceneTextureMaps();
}
inline void CallRunDeleteCommand() {
  if (CoreHookTable.RunDeleteCommand) CoreHookTable.RunDeleteCommand();
}
inline void CallNameSelectionGroup(int object, int group, int points, int facets, bool made) {
  if (CoreHookTable.NameSelectionGroup) CoreHookTable.NameSelectionGroup(object, group, points, facets, made);
}
inline bool CallIsAmbientLight(int object) {
  return CoreHookTable.IsAmbientLight && CoreHookTable.IsAmbientLight(object);
}
inline bool CallIsAmbientOrParallelLight(int object) {
  return CoreHookTable.IsAmbientOrParallelLight && CoreHookTable.IsAmbientOrParallelLight(object);
}
inline std::string CallGeneralText(int n) {
  return CoreHookTable.GeneralText ? CoreHookTable.GeneralText(n) : std::string();
}
inline void CallReport(CoreReport report) {
  if (CoreHookTable.Report) CoreHookTable.Report(report);
}
inline void CallClearLastError() {
  if (CoreHookTable.ClearLastError) CoreHookTable.ClearLastError();
}
inline void CallSetBusyPointer(bool busy) {
  if (CoreHookTable.SetBusyPointer) CoreHookTable.SetBusyPointer(busy);
}

}  // namespace hv
