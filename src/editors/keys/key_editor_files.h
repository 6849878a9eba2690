// The animation key editor's two kinds of temporary file: its own undo
// history (a snapshot of every key and of the editor's working state per
// step, at most 50 steps) and the key clipboard (the keys of the selected
// tracks inside the edit range, pasted once or several times at the start
// of the range, inserting or replacing).
//
// Both live in this user's private temporary folder (mode 0700), each file
// created exclusively with mode 0600 ("QZO" undo steps, "QZC" the
// clipboard). A file read back is checked before anything is taken from
// it: objects, tracks, key counts and frames that do not fit the scene
// refuse the whole file, and the scene keeps what it had.
//
// Main thread only.
//
// Contents: undo history / key clipboard
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// ---- Undo history ---------------------------------------------------------------

constexpr const char* AnimEditorUndoMagic = "TARQ3D-QZ-ANMUNDO";
constexpr const char* AnimEditorUndoPrefix = "QZO";

// The step files 1..AnimEditorUndoCount ([0] unused).
inline std::vector<std::string> AnimEditorUndoFiles;
inline std::int32_t AnimEditorUndoCount = 0;
// The step that matches the editor's state; 0 when there is none.
inline std::int32_t AnimEditorUndoCurrent = 0;
inline std::int32_t AnimEditorUndoMax = 50;
// Bit 1: the last write or read failed; bit 2: a step file is being
// written or read.
inline std::int32_t AnimEditorUndoFlags = 0;

// Records the editor's state as a new step after the current one (the redo
// steps go; at 50 steps the oldest goes).
void PushAnimEditorUndoStep();
// -1 undo, +1 redo, 0 read the current step again; a failed read empties
// the history.
void StepAnimEditorUndo(int direction);
// Deletes every step file and empties the history (the editor closes).
void DeleteAnimEditorUndoFiles();
bool AnimEditorCanUndo();
bool AnimEditorCanRedo();
// One snapshot; a failure sets bit 1 of AnimEditorUndoFlags while bit 2 is
// set. A refused path counts as a failure. A read that fails leaves every
// key and editor value as it was before the read.
void WriteAnimEditorUndoFile(const std::string& path);
void ReadAnimEditorUndoFile(const std::string& path);

// ---- Key clipboard -----------------------------------------------------------------

constexpr const char* KeyClipboardMagic = "TARQ3D-QZ-ANMCLPBOARD";
constexpr const char* KeyClipboardPrefix = "QZC";

inline std::string KeyClipboardPath;
// The copy options, written into the file; a paste obeys the file's.
inline std::uint8_t PastePositionRelative = 0;
inline std::uint8_t PasteRotationRelative = 0;
// Repetitions of a paste (1..100).
inline std::int16_t PasteCount = 1;

// Writes the taking-part keys of the edit range to a new clipboard file;
// false (the clipboard then empty) when nothing is selected, the path is
// refused or the disk is full.
bool CopyKeysToClipboard();
// Pastes the clipboard at the start of the edit range into the selected
// objects, PasteCount times. Refused before anything changes when a key
// or the range would pass frame 9999 or the key arrays cannot grow.
// Returns whether anything was pasted.
bool PasteKeysFromClipboard(bool replace);
// Deletes the clipboard file and empties the clipboard.
void DeleteKeyClipboard();

}  // namespace hv
