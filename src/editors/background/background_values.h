// The value controls of the background editor as one table: every slider,
// field, dial, check box and colour swatch with the value it edits, its
// range and decimals, whether the value is animated (track 3 of the
// background object), and when a change re-renders the preview. The pages
// are built from the same rows, so what a page shows is what it edits.
//
// The edit rules of every row (those of ui/value_rows.h first): a slider's
// number is used as it comes (or rounded where the row says so), a
// field's is first brought into the row's range (the lower fog heights'
// range ends 1 below their upper heights); an unchanged value changes nothing but the field's text; an
// animated value first needs room for a key (no room: the edit is
// dropped), is stored, and then keyed at the current frame; a change marks
// the scene modified and requests the preview when the row's condition
// holds. Values that seed the cloud and sky noise also ask for the noise
// tables to be rebuilt.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/value_rows.h"

namespace hv {

enum class BackgroundControl { Check, Slider, Field, Number, Dial, Colour, Radio };
enum class StoredType { F64, F32, I16, I32, U8 };

// A row is a value row (ui/value_rows.h): its slider and field commands
// (the field's command is also the check box's, swatch's or radio's), its
// range, decimals (0: a whole number) and step, with the sliders held to
// the range; the rest is the background's own.
struct BackgroundValueRow : ValueRow {
  int Page = 0;     // 0..6 the sky pages, -1 the colour-range angle of mode 0
  int Dial = 0;     // the dial's command (0: none)
  BackgroundControl Kind = BackgroundControl::Field;  // of field
  int Caption = 0;  // the line of the page's language section
  StoredType Type = StoredType::F64;
  void* (*Where)() = nullptr;   // the value (the first of three for colours)
  bool Keyed = false;
  bool Noise = false;           // seeds the noise tables
  bool SliderRounds2 = false;   // the slider's number rounded to 2 decimals
  bool WholeFloor = false;      // a whole row whose field takes the whole part, rounded down
  bool Wrap = false;            // an angle wrapped into (-180, 180]
  bool DensityScale = false;    // shown on 0.01..1, stored on 0.5..5
  bool (*PreviewWhen)() = nullptr;  // null: always
};

// Every row, in page order.
const std::vector<BackgroundValueRow>& BackgroundValueRows();
// The row that owns the command id (slider, field, dial, check box, swatch
// or radio), or null.
const BackgroundValueRow* BackgroundRowOf(int id);

// The value of a row as its controls show it (the density on its shown
// scale).
double ShownBackgroundValue(const BackgroundValueRow& row);
std::string BackgroundValueText(const BackgroundValueRow& row);

// What an edit did.
struct BackgroundEditResult {
  bool Handled = false;   // the id belongs to a value control
  bool Changed = false;   // a value was stored
  bool Preview = false;   // the preview was requested
  bool RebuildPage = false;  // the page's controls must be built again
  std::vector<int> Refresh;  // ids whose controls show values that changed
};

// One edit of the value control id with the number of a slider, dial or
// field (a check box: 1 checked, 0 not), through the rules above. Sets
// SceneModified, and PreviewRefreshPending or NoiseRebuildRequest
// (core/requests.h) as the row says. Colour swatches take the chosen
// colour packed as 0x00BBGGRR in the number.
BackgroundEditResult ApplyBackgroundValue(int id, double number);

// The commands of the pages that are not single values: the colour-range
// mode radios (177, 178), the precipitation kind (228, 229) and presets
// (230..232), the star classes' on buttons (244 + 4k), the night sky
// (274), the lowest-point buttons (92, 121). Returns Handled = false for
// other ids.
BackgroundEditResult ApplyBackgroundCommand(int id);

// The lowest y of the boxes of the objects shown in the current group that
// are not lights, cameras or the background; 0 when none qualifies.
double LowestSceneLevel();

// Request flags of the editor loop.
inline std::uint8_t PreviewRefreshPending = 0;
inline std::uint8_t NoiseRebuildRequest = 0;

}  // namespace hv
