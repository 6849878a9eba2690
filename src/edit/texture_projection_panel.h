// The commands of the texture projection panel: choosing the projection
// type and layout, applying and removing a mapping, and the size of the UV
// template image. The panel's gadgets call these from the layer toolbars
// of the edit mode and of the scale and rotate tools.
//
// Main thread only.
#pragma once

namespace hv {

// Command ids of the panel.
enum UvPanelCommand : int {
  UvApplyCommand = 206,
  UvTemplateCommand = 207,
  UvWidthCommand = 208,
  UvHeightCommand = 209,
  UvAutoSizeCommand = 210,
  UvVariantCommand0 = 211,  // 211..213: layouts 0..2
  UvRemoveCommand = 214,
  UvAllEdgesCommand = 217,
};

// The layouts the type offers: 3 for cylindrical, else 2.
int UvVariantCount(int type);
// Chooses the projection type (0..3); a layout the type lacks becomes 1.
void SetUvProjectionType(int type);
// Whether Apply can run (the active object is a polygon mesh), whether the
// mapping the panel names exists, and whether it can be removed (not on a
// NURBS patch).
bool UvCanApply();
bool UvHasMapping();
bool UvCanRemove();
// Apply: projects, records the undo step and repaints the textured views.
void ApplyUVProjectionCommand();
// Remove: clears the mapping's bit (the current layer's group slot, else the
// picked group, else the active object's own), records the undo step.
void RemoveUVProjectionCommand();
// A typed template width or height, rounded and kept within 32..12000;
// returns the value kept.
int SetUvTemplateSize(bool width, double value);
// The panel's commands (206..217) as its gadgets send them.
void HandleUVPanelCommand(int command, double number, bool checked);

}  // namespace hv
