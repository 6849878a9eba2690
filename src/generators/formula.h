// Formula surfaces y = f(x, z): the keypad state machine that keeps the
// typed formula a valid prefix of an expression, its coded form (every
// number a two-character reference to a value slot), the evaluator and the
// height-field mesh.
//
// The coded formula holds slot references ("01" x, "02" z, "11".."29" the
// typed numbers), the operators + - * / ^, parentheses and the function
// names sin cos tan log ln sqr neg abs sgn flr cel, each directly before
// its "(". Within a group "^" is applied first, then "/", "*", "-" and "+",
// equal operators from left to right; any operand below 1e-9 in magnitude
// counts as 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// Grid and options, kept for the run.
inline std::int16_t FormulaXCount = 5;
inline std::int16_t FormulaZCount = 5;
inline double FormulaStart = 0;
inline double FormulaStep = 1;
inline std::int16_t FormulaFitToWindow = 1;
// 0 radians, 1 degrees (sin, cos and tan).
inline std::int16_t FormulaDegrees = 0;

// Formula state.
inline std::string FormulaText;
inline std::string FormulaCode;
inline std::int16_t FormulaLength = 0;
// 2 an operand is expected, 3 inside a number, 4 after x or z, 5 after ")".
inline std::uint8_t FormulaInputState = 2;
inline std::uint8_t FormulaOpenParens = 0;
inline std::uint8_t FormulaInNumber = 0;
inline std::uint8_t FormulaPointTyped = 0;
inline std::uint8_t FormulaUsesX = 0, FormulaUsesZ = 0;
inline std::int16_t FormulaSlotCounter = 10;
// 1 x, 2 z, 11..29 the numbers, 30..99 intermediate results.
inline std::array<double, 101> FormulaSlots{};

constexpr int FormulaTextLimit = 200;
constexpr int FormulaNumberLimit = 19;    // slots 11..29
constexpr int FormulaResultLimit = 70;    // slots 30..99
constexpr int FormulaMathError = 15;

// The token text of each key id 0..32.
extern const std::array<const char*, 33> FormulaKeyTexts;

// Keypad ids beyond the table's.
enum FormulaKey : int {
  FormulaKeyOpen = 9,
  FormulaKeyClose = 10,
  FormulaKeyX = 11,
  FormulaKeyZ = 12,
  FormulaKeyPoint = 26,
  FormulaKeyRadians = 29,
  FormulaKeyDegrees = 30,
  FormulaKeyClear = 31,
  FormulaKeyFloor = 42,
  FormulaKeyCeil = 43,
};

// Appends the key when the input state allows it; at 200 characters every
// key is refused with the formula-too-long message.
void AppendFormulaKey(int id);
// Empties the formula (the grid values and angle unit stay).
void ClearFormula();
// Refreshes the dialog's display (nothing while it is closed).
void ShowFormula();
// The display's text gadget while the dialog is open, else 0.
inline std::int32_t FormulaDisplayGadget = 0;

// One evaluation of FormulaCode with FormulaSlots 1..29; LastErrorCode
// becomes 15 on a math error (that step then yields 0).
double EvaluateFormula();

// A coded formula reduced once to the evaluation steps the rewriting rule
// gives, for evaluating many points.
struct FormulaOperation {
  char op = 0;            // + - * / ^, or 0 for a function
  std::int16_t function = 0;  // position of the name in the function text
  std::int16_t left = 0, right = 0, result = 0;
};
struct CompiledFormula {
  std::vector<FormulaOperation> steps;
  std::int16_t resultSlot = 0;
  bool valid = false;
  // More intermediate results than the slots hold.
  bool tooLong = false;
};
CompiledFormula CompileFormula(const std::string& code);
// Runs the steps over the slots (which it writes from 30 on); sets
// *mathError on a math error.
double RunFormula(const CompiledFormula& formula, std::array<double, 101>& slots, bool degrees, bool* mathError);

// Completes the formula, reads its numbers and appends the height field;
// leaves LastErrorCode 0.
void BuildFormulaSurface();

}  // namespace hv
