// Formula surfaces (formula.h): keypad, evaluator and surface mesh.
#include "generators/formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "generators/hooks.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "mesh/nurbs.h"
#include "ui/alerts.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"

namespace hv {

// Turns key presses into a formula and the formula into a mesh of y over a grid of x and z.
// AppendFormulaKey grows two strings side by side: the text the user sees and a coded form whose
// operands are two-digit slot numbers. BuildFormulaSurface closes open brackets, reads the numbers
// from the text into their slots, compiles the coded form once and runs the steps for each grid
// point; EvaluateFormula runs them once on the current slots. Slots 1 and 2 hold x and z, 11 to 29
// the typed numbers, 30 to 99 intermediate results.
const std::array<const char*, 33> FormulaKeyTexts = {
    "log", "ln", "sqr", "sin", "cos", "tan", "neg", "abs", "sgn", "(", ")", "x", "z", "7", "8", "9", "/",
    "4",   "5",  "6",   "*",   "1",   "2",   "3",   "+",   "0",   ".", "^", "-", "rad", "deg", "clr", "flr"};

namespace {

// The position sets the priority, from 1 for + to 5 for ^, so reordering the characters changes
// how formulas group.
constexpr const char* FormulaOperators = "+-*/^";
// A function's code is the position of its name here, counted from 1: sin is 1, cos 4, ln 13. The
// case labels in ApplyFunction depend on this order, so new names belong at the end.
constexpr const char* FormulaFunctions = "sincostanloglnsqrnegabssgnflrcel";
constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double RadiansToDegrees = 57.29577951308232;

int OperatorPriority(char op) {
  // strchr also finds the terminating zero, hence the test of op against 0.
  const char* at = std::strchr(FormulaOperators, op);
  return at && op != 0 ? int(at - FormulaOperators) + 1 : 0;
}

bool IsDigitKey(int id) {
  return id == 13 || id == 14 || id == 15 || id == 17 || id == 18 || id == 19 || id == 21 || id == 22 ||
         id == 23 || id == 25;
}
bool IsOperatorKey(int id) { return id == 16 || id == 20 || id == 24 || id == 27 || id == 28; }

void EndNumber() {
  FormulaInNumber = 0;
  FormulaPointTyped = 0;
}

// Every opening bracket, plain or with a function name, passes through here, so FormulaOpenParens
// counts them all. The shown and coded names may differ, as floor( and flr( do.
void OpenFunction(const std::string& shown, const std::string& coded) {
  FormulaText += shown;
  FormulaCode += coded;
  FormulaInputState = 2;
  ++FormulaOpenParens;
  EndNumber();
}

// Tokens of a coded formula.
struct Token {
  enum Kind { Ref, Op, Open, Close, Function } kind;
  std::int16_t value = 0;  // slot, operator character or function position
};

bool Tokenise(const std::string& code, std::vector<Token>* tokens) {
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // A reference is exactly two digits, so 1112 reads as slots 11 and 12, and a lone digit
      // fails.
      if (i + 1 >= code.size() || !std::isdigit(static_cast<unsigned char>(code[i + 1]))) return false;
      tokens->push_back({Token::Ref, std::int16_t((c - '0') * 10 + (code[i + 1] - '0'))});
      i += 2;
    } else if (OperatorPriority(c) > 0) {
      tokens->push_back({Token::Op, std::int16_t(c)});
      ++i;
    } else if (c == '(') {
      tokens->push_back({Token::Open, 0});
      ++i;
    } else if (c == ')') {
      tokens->push_back({Token::Close, 0});
      ++i;
    } else if (std::islower(static_cast<unsigned char>(c))) {
      std::size_t end = i;
      while (end < code.size() && std::islower(static_cast<unsigned char>(code[end]))) ++end;
      const std::string name = code.substr(i, end - i);
      const char* at = std::strstr(FormulaFunctions, name.c_str());
      if (at == nullptr || name.size() < 2) return false;
      tokens->push_back({Token::Function, std::int16_t(at - FormulaFunctions + 1)});
      i = end;
    } else {
      return false;
    }
  }
  return true;
}

double ApplyFunction(int function, double v, bool degrees, bool* error) {
  const double angle = degrees ? v * DegreesToRadians : v;
  switch (function) {
    case 1: return std::sin(angle);
    case 4: return std::cos(angle);
    case 7: {
      // The tangent of a rounded right angle comes out as a huge finite number, not an error, so
      // 90 and 270 are tested in degrees whatever the unit.
      const double inDegrees = degrees ? v : v * RadiansToDegrees;
      if (inDegrees == 90 || inDegrees == 270) {
        *error = true;
        return 0;
      }
      return std::tan(angle);
    }
    case 10:
      // Arguments outside the domain break out of the switch to the shared error exit.
      if (v <= 0) break;
      return std::log10(v);
    case 13:
      if (v <= 0) break;
      return std::log(v);
    case 15:
      if (v < 0) break;
      return std::sqrt(v);
    case 18: return -v;
    case 21: return std::fabs(v);
    case 24: return v > 0 ? 1 : (v < 0 ? -1 : 0);
    case 27: return std::floor(v);
    case 30: return std::ceil(v);
    default: break;
  }
  *error = true;
  return 0;
}

double ApplyOperator(char op, double l, double m, bool* error) {
  switch (op) {
    case '+': return l + m;
    case '-': return l - m;
    case '*': return l * m;
    case '/':
      if (m == 0) break;
      return l / m;
    case '^':
      // Some powers without a real value pass this test, such as -2 to the power 1.5; pow then
      // returns NaN, which RunFormula turns into an error.
      if (l < 0 && m < 1) break;
      return std::pow(l, m);
    default: break;
  }
  *error = true;
  return 0;
}

// Snaps rounding residue to zero before a step uses it, so dividing by 1e-10 counts as division by
// zero and not as a huge result.
double Operand(double v) { return std::fabs(v) < 1e-9 ? 0 : v; }

}  // namespace

// ---- Keypad ---------------------------------------------------------------------------

void ClearFormula() {
  // The angle unit is not part of the formula and survives a clear.
  FormulaSlots.fill(0);
  FormulaText.clear();
  FormulaCode.clear();
  FormulaLength = 0;
  FormulaInputState = 2;
  FormulaOpenParens = 0;
  // The counter is raised before use, so the first number typed gets slot 11.
  FormulaSlotCounter = 10;
  FormulaPointTyped = FormulaInNumber = FormulaUsesX = FormulaUsesZ = 0;
}

// Accepts a key only where the grammar allows it; a key out of place changes nothing. For
// functions, digits and operators the id is also the index into FormulaKeyTexts.
void AppendFormulaKey(int id) {
  if (FormulaLength >= FormulaTextLimit) {
    ReportFormulaError(3);
    return;
  }
  // State 2 expects an operand, 3 is inside a number, 4 follows a variable and 5 follows a closing
  // bracket.
  const int state = FormulaInputState;
  const bool afterOperand = state == 3 || state == 4 || state == 5;
  if (id >= 0 && id <= 8) {
    if (state == 2) OpenFunction(std::string(FormulaKeyTexts[std::size_t(id)]) + "(", std::string(FormulaKeyTexts[std::size_t(id)]) + "(");
  } else if (id == FormulaKeyFloor) {
    if (state == 2) OpenFunction("floor(", "flr(");
  } else if (id == FormulaKeyCeil) {
    if (state == 2) OpenFunction("ceil(", "cel(");
  } else if (id == FormulaKeyOpen) {
    if (state == 2) OpenFunction("(", "(");
  } else if (id == FormulaKeyClose) {
    if (afterOperand && FormulaOpenParens > 0) {
      FormulaText += ")";
      FormulaCode += ")";
      FormulaInputState = 5;
      --FormulaOpenParens;
      EndNumber();
    }
  } else if (id == FormulaKeyX || id == FormulaKeyZ) {
    if (state == 2) {
      FormulaText += id == FormulaKeyX ? "x" : "z";
      FormulaCode += id == FormulaKeyX ? "01" : "02";
      (id == FormulaKeyX ? FormulaUsesX : FormulaUsesZ) = 255;
      FormulaInputState = 4;
      EndNumber();
    }
  } else if (IsDigitKey(id)) {
    if (state == 2 || state == 3) {
      // Only the first digit of a number takes a slot and writes to the code: typing 2.5*x gives
      // the text 2.5*x but the code 11*01.
      if (!FormulaInNumber) {
        // Slots 11..29 hold the numbers; a 20th would need a slot the
        // two-character references cannot name.
        if (FormulaSlotCounter >= 10 + FormulaNumberLimit) {
          ReportFormulaError(1);
          return;
        }
        ++FormulaSlotCounter;
        FormulaCode += std::to_string(FormulaSlotCounter);
      }
      FormulaText += FormulaKeyTexts[std::size_t(id)];
      FormulaInputState = 3;
      FormulaInNumber = 255;
    }
  } else if (id == FormulaKeyPoint) {
    // A point needs a digit before it, and a number takes only one.
    if (state == 3 && !FormulaPointTyped) {
      FormulaText += ".";
      FormulaPointTyped = 255;
    }
  } else if (IsOperatorKey(id)) {
    // An operator must follow an operand, so a minus cannot start a value; the neg function does
    // that job.
    if (afterOperand) {
      FormulaText += FormulaKeyTexts[std::size_t(id)];
      FormulaCode += FormulaKeyTexts[std::size_t(id)];
      FormulaInputState = 2;
      EndNumber();
    }
  } else if (id == FormulaKeyRadians) {
    FormulaDegrees = 0;
  } else if (id == FormulaKeyDegrees) {
    FormulaDegrees = 1;
  } else if (id == FormulaKeyClear) {
    ClearFormula();
  }
  FormulaLength = std::int16_t(FormulaText.size());
  ShowFormula();
}

void ShowFormula() {
  // The emptiness test below reads FormulaLength and not the text, so callers update the length
  // first. A text over 50 characters shows its last 50.
  if (FormulaDisplayGadget == 0) return;
  std::string shown = FormulaLength == 0 ? std::string(50, ' ')
                                         : FormulaText.substr(FormulaText.size() > 50 ? FormulaText.size() - 50 : 0);
  SetTextGadgetTextAndSize(FormulaDisplayGadget, shown);
}

// ---- Evaluator --------------------------------------------------------------------------

CompiledFormula CompileFormula(const std::string& code) {
  // Each pass reduces the innermost bracket group by one operator or strips its brackets, and so
  // removes two tokens. For (11+12*01) it emits 12*01 into slot 30, then 11+30 into slot 31, then
  // strips the brackets and leaves 31 as the result. A formula with operators needs an outer pair
  // of brackets; without one it stays invalid.
  CompiledFormula compiled;
  std::vector<Token> w;
  if (!Tokenise(code, &w) || w.empty()) return compiled;
  int r = 30;
  while (!(w.size() == 1 && w[0].kind == Token::Ref)) {
    // The first closing bracket and the nearest opening one before it enclose a group with no
    // brackets inside.
    std::size_t e = 0;
    while (e < w.size() && w[e].kind != Token::Close) ++e;
    if (e == w.size()) return compiled;
    std::size_t s = e;
    while (s > 0 && w[s - 1].kind != Token::Open) --s;
    if (s == 0) return compiled;
    const std::size_t open = s - 1;
    // The operator of highest priority, its leftmost occurrence first.
    std::size_t chosen = 0;
    int best = 0;
    // The strict comparison keeps the leftmost of equal operators, so 8-3-2 groups as (8-3)-2 and
    // 2^3^2 as (2^3)^2.
    for (std::size_t i = open + 1; i < e; ++i)
      if (w[i].kind == Token::Op && OperatorPriority(char(w[i].value)) > best)
        best = OperatorPriority(char(w[i].value)), chosen = i;
    // Tested before a slot is handed out, so no step writes beyond slot 99.
    if (r > 99) {
      compiled.tooLong = true;
      return compiled;
    }
    if (best > 0) {
      if (chosen == open + 1 || chosen + 1 >= e || w[chosen - 1].kind != Token::Ref || w[chosen + 1].kind != Token::Ref)
        return compiled;
      compiled.steps.push_back({char(w[chosen].value), 0, w[chosen - 1].value, w[chosen + 1].value, std::int16_t(r)});
      // The result takes the left operand's place; the operator and the right operand go.
      w[chosen - 1].value = std::int16_t(r++);
      w.erase(w.begin() + std::ptrdiff_t(chosen), w.begin() + std::ptrdiff_t(chosen) + 2);
      continue;
    }
    // With no operator left, the group must be a single reference; empty brackets fail here.
    if (e != open + 2 || w[open + 1].kind != Token::Ref) return compiled;
    const Token ref = w[open + 1];
    w.erase(w.begin() + std::ptrdiff_t(open), w.begin() + std::ptrdiff_t(e) + 1);
    w.insert(w.begin() + std::ptrdiff_t(open), ref);
    // A function name before the brackets becomes a step of its own, and its result replaces the
    // name.
    if (open > 0 && w[open - 1].kind == Token::Function) {
      compiled.steps.push_back({0, w[open - 1].value, ref.value, 0, std::int16_t(r)});
      w[open - 1] = {Token::Ref, std::int16_t(r++)};
      w.erase(w.begin() + std::ptrdiff_t(open));
    }
  }
  compiled.resultSlot = w[0].value;
  compiled.valid = true;
  return compiled;
}

// Steps run in order and each writes its slot before a later one reads it, so leftovers from the
// previous sample do no harm. A failed step yields 0 and the run goes on: 5+ln(0) gives 5 with
// mathError set. The flag is never cleared here, so it collects over many calls.
double RunFormula(const CompiledFormula& formula, std::array<double, 101>& slots, bool degrees, bool* mathError) {
  if (!formula.valid) return 0;
  for (const FormulaOperation& step : formula.steps) {
    bool error = false;
    double value = step.op != 0
                       ? ApplyOperator(step.op, Operand(slots[std::size_t(step.left)]), Operand(slots[std::size_t(step.right)]), &error)
                       : ApplyFunction(step.function, Operand(slots[std::size_t(step.left)]), degrees, &error);
    // Overflow and powers without a real value are math errors too.
    if (!std::isfinite(value)) error = true;
    if (error) {
      value = 0;
      *mathError = true;
    }
    slots[std::size_t(step.result)] = value;
  }
  return slots[std::size_t(formula.resultSlot)];
}

double EvaluateFormula() {
  static std::string cachedCode;
  static CompiledFormula cached;
  // Slot values and the angle unit matter only when running, so the code string alone is the cache
  // key.
  if (cachedCode != FormulaCode || !cached.valid) {
    cached = CompileFormula(FormulaCode);
    cachedCode = FormulaCode;
  }
  bool error = false;
  const double y = RunFormula(cached, FormulaSlots, FormulaDegrees == 1, &error);
  if (error) LastErrorCode = FormulaMathError;
  return y;
}

// ---- Surface ------------------------------------------------------------------------------

void BuildFormulaSurface() {
  const std::int16_t rememberedCounter = FormulaSlotCounter;
  // Every exit must pass through this. The slots can be zeroed because the next build reads the
  // numbers from the text again.
  auto finish = [&] {
    FormulaBuildActive = 0;
    FormulaSlotCounter = rememberedCounter;
    FormulaSlots.fill(0);
  };
  while (FormulaOpenParens > 0) {
    FormulaText += ")";
    FormulaCode += ")";
    --FormulaOpenParens;
  }
  FormulaLength = std::int16_t(FormulaText.size());
  ShowFormula();
  if (FormulaInputState == 2) {
    ReportFormulaError(2);
    finish();
    return;
  }
  // CompileFormula works on bracket groups, so the whole formula needs a pair of its own.
  FormulaCode = "(" + FormulaCode + ")";
  FormulaSlotCounter = 10;
  // Numbers are met in the order they were typed, so the first lands in slot 11 again and matches
  // the code. Function names contain no digits or points to confuse the scan.
  for (std::size_t i = 0; i < FormulaText.size(); ++i) {
    const char c = FormulaText[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) continue;
    std::size_t end = i;
    while (end < FormulaText.size() && (std::isdigit(static_cast<unsigned char>(FormulaText[end])) || FormulaText[end] == '.')) ++end;
    ++FormulaSlotCounter;
    // Counting goes on past 29 without storing, so the check below can see the excess.
    if (FormulaSlotCounter <= 29) FormulaSlots[std::size_t(FormulaSlotCounter)] = std::strtod(FormulaText.substr(i, end - i).c_str(), nullptr);
    i = end;
  }
  const CompiledFormula compiled = CompileFormula(FormulaCode);
  // More than 19 numbers, or more intermediate results than slots 30..99.
  if (FormulaSlotCounter >= 30 || compiled.tooLong || !compiled.valid) {
    // Error 1 means too many numbers or steps, 2 a malformed formula.
    ReportFormulaError(compiled.valid || compiled.tooLong || FormulaSlotCounter >= 30 ? 1 : 2);
    finish();
    return;
  }
  if (ObjectCount >= MaxObjectCount) {
    finish();
    return;
  }
  // Reserved before ObjectCount is raised, so a failure leaves no half-made object. A 3 by 3 grid
  // needs 9 points and 8 facets.
  if (!EnsureGeometryCapacity(std::int32_t(FormulaXCount) * FormulaZCount,
                              2 * std::int32_t(FormulaXCount - 1) * (FormulaZCount - 1))) {
    ReportOutOfMemory();
    finish();
    return;
  }
  const int n = ++ObjectCount;
  ResetObjectSlot(n);
  FormulaBuildActive = 1;
  ObjectOpen[n] = 1;
  const int xs = FormulaXCount, zs = FormulaZCount;
  ObjectSegments[n] = xs - 1;
  ObjectFirstPoint[n] = LastPointBefore(n) + 1;
  ObjectPointCount[n] = xs * zs;
  bool mathError = false;
  const bool degrees = FormulaDegrees == 1;
  auto sample = [&](double x, double z) {
    if (FormulaUsesX) FormulaSlots[1] = x;
    if (FormulaUsesZ) FormulaSlots[2] = z;
    return RunFormula(compiled, FormulaSlots, degrees, &mathError);
  };
  double x = FormulaStart;
  // Starting from a real sample keeps a surface that lies wholly above or below 0 from stretching
  // its bounds to 0.
  double minY = sample(FormulaStart, FormulaStart), maxY = minY;
  std::int32_t p = ObjectFirstPoint[n];
  double lastX = x, lastZ = x;
  // Points run along z within each x row, so sample a, b is point first + a * zs + b.
  for (int a = 0; a < xs; ++a) {
    double z = FormulaStart;
    for (int b = 0; b < zs; ++b) {
      const double y = sample(x, z);
      maxY = std::max(maxY, y);
      minY = std::min(minY, y);
      PointX[p] = x, PointY[p] = y, PointZ[p] = z;
      PointFlags[p] = 0;
      ++p;
      // Kept before the step is added, as z ends one step beyond the last sample.
      lastZ = z;
      z += FormulaStep;
    }
    lastX = x;
    x += FormulaStep;
  }
  ObjectLastPoint[n] = p - 1;
  if (mathError) LastErrorCode = FormulaMathError;
  double bounds[6] = {FormulaStart, lastX, minY, maxY, FormulaStart, lastZ};
  const double centre[3] = {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2, (bounds[4] + bounds[5]) / 2};
  // After centring, each minimum is the negative of its maximum, so the three maxima are enough to
  // find the largest half extent.
  for (int k = 0; k < 6; ++k) bounds[k] -= centre[k / 2];
  const double largest = std::max({bounds[1], bounds[3], bounds[5]});
  // With a limit of 10000 and a half extent of 19000, the scale is 9500 / 19000 = 0.5.
  const double scale = largest > WorldHalfLimit ? (WorldHalfLimit - 500) / largest : 1;
  // Code 16 stands for an earlier 15 together with scaling, and 1 for scaling alone; the tests at
  // the end give 16 both reports.
  if (scale != 1) LastErrorCode = LastErrorCode == 15 ? 16 : 1;
  for (std::int32_t q = ObjectFirstPoint[n]; q <= ObjectLastPoint[n]; ++q) {
    PointX[q] = PointFrame0X[q] = PointDisplayX[q] = (PointX[q] - centre[0]) * scale;
    PointY[q] = PointFrame0Y[q] = PointDisplayY[q] = (PointY[q] - centre[1]) * scale;
    PointZ[q] = PointFrame0Z[q] = PointDisplayZ[q] = (PointZ[q] - centre[2]) * scale;
  }
  ObjectBoundsMinX = bounds[0] * scale, ObjectBoundsMaxX = bounds[1] * scale;
  ObjectBoundsMinY = bounds[2] * scale, ObjectBoundsMaxY = bounds[3] * scale;
  ObjectBoundsMinZ = bounds[4] * scale, ObjectBoundsMaxZ = bounds[5] * scale;
  if (FormulaFitToWindow && GeneratorsHookTable.fitObjectsToWindow) {
    GeneratorsHookTable.fitObjectsToWindow(n, n);
    // The fit moves the modelling points only: the frame-0 and shown copies
    // follow, or the views would draw the surface at its unfitted size.
    for (std::int32_t q = ObjectFirstPoint[n]; q <= ObjectLastPoint[n]; ++q) {
      PointFrame0X[q] = PointDisplayX[q] = PointX[q];
      PointFrame0Y[q] = PointDisplayY[q] = PointY[q];
      PointFrame0Z[q] = PointDisplayZ[q] = PointZ[q];
    }
    // The bounds set above describe the surface before the fit, so they are taken again.
    ComputeObjectBounds(n);
  }
  SetNewObjectBoxAndAxes();
  ObjectFirstFacet[n] = LastFacetBefore(n) + 1;
  WritePatchFacets(ObjectFirstFacet[n], ObjectFirstPoint[n], xs, zs, false);
  // Two facets for each grid cell.
  ObjectFacetCount[n] = 2 * (xs - 1) * (zs - 1);
  ObjectLastFacet[n] = ObjectFirstFacet[n] + ObjectFacetCount[n] - 1;
  if (LastErrorCode > 14) ReportFormulaEvaluationError();
  if (LastErrorCode == 16 || LastErrorCode == 1) ReportSurfaceScaledToWorldBound();
  LastErrorCode = 0;
  ProfileCreatorKind = 0;
  FinishNewObject();
  finish();
}

}  // namespace hv
