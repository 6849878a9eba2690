// The dialog ids: the number every dialog gives its host when it opens.
// The host keeps the dialog's place under it (0..DialogIdMax), and its
// words CurrentDialogId (form 4) and NestedDialogId (form 8) hold it while
// the dialog is open, so that its handlers are found by it
// (dialog_host.h). Each number is the dialog's for good: the animation keys
// decide by them which tracks a key in an editor may take.
#pragma once

namespace hv {

enum DialogIdNumber : int {
  NameWindowDialogId = 1,         // a new object's name (form 5)
  JoinNameDialogId = 2,           // the joined object's name (form 5)
  LightEditorDialogId = 9,
  RenderSettingsDialogId = 12,
  MaterialEditorDialogId = 13,
  InterfaceColoursDialogId = 14,
  PrimitiveOptionsDialogId = 15,  // cylinder, tube and cone options
  FormulaDialogId = 16,
  BodyDialogId = 17,              // the profile editor's body of revolution
  SpringDialogId = 18,
  ProfileOptionsDialogId = 19,    // the profile editor's pattern options
  AboutDialogId = 24,
  ProjectInfoDialogId = 25,
  BackgroundEditorDialogId = 28,
  AnimKeyEditorDialogId = 35,
  LandscapeDialogId = 37,
  VrmlExportDialogId = 40,
  DxfImportDialogId = 41,
  RawImportDialogId = 42,
  MergeOptionsDialogId = 43,      // form 8
  GroundPlaneDialogId = 44,
  TextToolDialogId = 45,
  ParticleDialogId = 46,
  ObjectPickerDialogId = 47,      // form 8
  AnimLengthDialogId = 48,        // the key editor's animation length (form 8)
  NurbsPatchDialogId = 50,
  OptionsDialogId = 51,
  PropertiesDialogId = 53,        // object properties
  ColourMapEditorDialogId = 54,   // form 8
  FireDialogId = 55,              // form 8 over the light editor, else form 4
  ProjectBrowserDialogId = 56,
};

// The highest id whose place the host remembers.
constexpr int DialogIdMax = 56;

}  // namespace hv
