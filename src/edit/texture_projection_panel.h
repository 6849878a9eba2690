// The commands of the texture projection panel: choosing the projection
// type and layout, applying and removing a mapping, and the size of the UV
// template image; the panel's controls, which the layer toolbars of the edit
// mode and of the scale and rotate tools show at their foot.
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

// The panel's controls at the foot of a layer toolbar: mode 1 builds them
// in the main window's tool column from row y down, mode 0 removes them.
void BuildUVPanel(int mode, int y);
// The layout buttons the projection type offers, with their pictures and
// the current layout checked.
void UpdateUVVariantButtons();
// Enables the controls by what can be done now: apply on a polygon mesh,
// the template where a mapping exists, removal unless on a NURBS patch.
void UpdateUVPanelState();
// Draws the active object's mapping (or its picked group's) into the render
// image at the template size and shows it in the render window: each facet
// filled in its material colour, then its edges in a contrasting one.
void DrawUVTemplateImage();

}  // namespace hv
