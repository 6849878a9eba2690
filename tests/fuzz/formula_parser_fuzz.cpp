// Feeds arbitrary bytes to the formula keypad and to the coded-formula
// compiler and evaluator: each byte presses a key, and the bytes as text
// are compiled as a coded formula. Whatever comes in, the evaluation gives
// a finite value; the sanitizers watch the rest.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "generators/formula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  std::array<double, 101> slots{};
  for (int i = 0; i < 101; ++i) slots[std::size_t(i)] = (i * 7919 % 23) - 11.5;
  bool error = false;
  const std::string code(reinterpret_cast<const char*>(data), size);
  const double direct = RunFormula(CompileFormula(code), slots, size % 2 == 1, &error);
  if (!std::isfinite(direct)) std::abort();

  ClearFormula();
  for (std::size_t i = 0; i < size; ++i) AppendFormulaKey(data[i] % 45);
  std::string typed = FormulaCode;
  for (int open = FormulaOpenParens; open > 0; --open) typed += ")";
  const CompiledFormula compiled = CompileFormula("(" + typed + ")");
  if (!FormulaCode.empty() && FormulaInputState != 2 && !compiled.valid && !compiled.tooLong) std::abort();
  const double value = RunFormula(compiled, slots, false, &error);
  if (!std::isfinite(value)) std::abort();
  return 0;
}
