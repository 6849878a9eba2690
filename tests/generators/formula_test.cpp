// The formula keypad, the evaluator's precedence and errors, and the
// height-field surface.
#include <cmath>
#include <string>
#include <vector>

#include "generator_fixture.h"
#include "generators/formula.h"
#include "ui/alerts.h"

namespace hv::testing {
namespace {

// Types formulas key by key and checks the shown text, the coded form, the computed value and the
// surface built from it. SetUp clears the formula and sets radians and a 5 by 5 grid of samples
// from 0 in steps of 1. The value tests go through ValueOf, which compiles and runs the code with
// its own slot array. The surface tests press keys and then call BuildFormulaSurface, which reads
// the shared formula globals and reports through AlertQueueCount and LastErrorCode.
class FormulaTest : public GeneratorTest {
 public:
  void SetUp() override {
    GeneratorTest::SetUp();
    ClearFormula();
    FormulaDegrees = 0;
    FormulaXCount = FormulaZCount = 5;
    FormulaStart = 0;
    FormulaStep = 1;
    FormulaFitToWindow = 0;
  }
  // Presses the keys whose texts are given ("x", "+", "sin", ...).
  static void Type(const std::vector<std::string>& keys) {
    // The two names set their id first, which skips the table search. The assertion below leaves
    // only this helper, so a test goes on after an unknown key.
    for (const std::string& key : keys) {
      int id = -1;
      if (key == "floor") id = FormulaKeyFloor;
      if (key == "ceil") id = FormulaKeyCeil;
      for (int k = 0; k <= 32 && id < 0; ++k)
        if (key == FormulaKeyTexts[std::size_t(k)]) id = k;
      ASSERT_GE(id, 0) << key;
      AppendFormulaKey(id);
    }
  }
  // The value of the typed formula at (x, z), as the surface builder reads it.
  static double ValueOf(const std::vector<std::string>& keys, double x = 0, double z = 0, bool* error = nullptr) {
    ClearFormula();
    Type(keys);
    std::string code = FormulaCode;
    // Closes the parentheses still open, on a local copy, so "sin(11" runs as "sin(11)" while
    // FormulaCode stays as typed.
    for (int open = FormulaOpenParens; open > 0; --open) code += ")";
    std::array<double, 101> slots{};
    int slot = 10;
    const std::string& text = FormulaText;
    // The code holds slot numbers instead of values, so the numbers are read back from the shown
    // text in order: the first goes to slot 11, the next to slot 12. For "2/3+4" slots 11 to 13
    // hold 2, 3 and 4.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) continue;
      std::size_t end = i;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
      slots[std::size_t(++slot)] = std::stod(text.substr(i, end - i));
      i = end;
    }
    // Codes 01 and 02 stand for x and z, below the slots of the typed numbers.
    slots[1] = x, slots[2] = z;
    bool mathError = false;
    const double y = RunFormula(CompileFormula("(" + code + ")"), slots, FormulaDegrees == 1, &mathError);
    if (error) *error = mathError;
    return y;
  }
};

// Each operand is coded as a two-digit slot, so "1.5" takes one code however many keys it needed.
// A refused key must leave both strings unchanged.
TEST_F(FormulaTest, KeypadBuildsShownAndCodedFormulas) {
  const struct {
    std::vector<std::string> keys;
    const char* text;
    const char* code;
  } cases[] = {
      {{"x", "+", "1", ".", "5"}, "x+1.5", "01+11"},
      {{"sin", "x"}, "sin(x", "sin(01"},
      {{"2", "/", "3", "+", "4"}, "2/3+4", "11/12+13"},
      {{"x", "7"}, "x", "01"},                       // no implicit product
      {{"-", "x"}, "x", "01"},                       // no unary minus
      {{"1", ".", ".", "5"}, "1.5", "11"},           // one point per number
      {{"+", "."}, "", ""},                          // point needs a digit
      {{")", "x", ")"}, "x", "01"},                  // nothing to close
      {{"floor", "x", ")"}, "floor(x)", "flr(01)"},
      {{"log", "x"}, "log(x", "log(01"},
  };
  for (const auto& c : cases) {
    ClearFormula();
    Type(c.keys);
    EXPECT_EQ(FormulaText, c.text);
    EXPECT_EQ(FormulaCode, c.code);
  }
}

// Equal operators group from the left, powers too: 2^3^2 is 8^2 = 64, where grouping from the
// right would give 512.
TEST_F(FormulaTest, PrecedenceAndFunctions) {
  const struct {
    std::vector<std::string> keys;
    double value;
  } cases[] = {
      {{"2", "-", "3", "+", "4"}, 3},
      {{"8", "/", "4", "*", "2"}, 4},
      {{"2", "^", "3", "^", "2"}, 64},
      {{"2", "+", "3", "*", "4"}, 14},
      {{"1", "0", "-", "2", "-", "3"}, 5},
      {{"(", "2", "+", "3", ")", "*", "4"}, 20},
      {{"neg", "2", ")", "+", "5"}, 3},
      {{"abs", "neg", "3", ")", ")"}, 3},
      {{"sqr", "1", "6", ")"}, 4},
      {{"floor", "2", ".", "7", ")"}, 2},
      {{"ceil", "2", ".", "1", ")"}, 3},
      {{"sgn", "neg", "4"}, -1},
      {{"log", "1", "0", "0", ")"}, 2},
      {{"ln", "1"}, 0},
      {{"cos", "0"}, 1},
  };
  for (const auto& c : cases) {
    // Starts true so that the check below fails unless the evaluation reports success.
    bool error = true;
    EXPECT_DOUBLE_EQ(ValueOf(c.keys, 0, 0, &error), c.value) << FormulaText;
    EXPECT_FALSE(error) << FormulaText;
  }
  FormulaDegrees = 1;
  EXPECT_NEAR(ValueOf({"sin", "3", "0"}), 0.5, 1e-12);
}

// A failing step yields 0 and the rest is still computed: 1+1/0.0000000001 counts as a division by
// zero and gives 1+0 = 1. The sign of that same tiny number is 0 without an error. Only the
// tangent of +90 degrees is refused; -90 gives a huge finite value.
TEST_F(FormulaTest, MathErrorsGiveZeroAndAreReported) {
  const struct {
    std::vector<std::string> keys;
    int degrees;
    bool error;
    double value;
  } cases[] = {
      {{"1", "/", "0"}, 0, true, 0},
      {{"ln", "0"}, 0, true, 0},
      {{"log", "neg", "1"}, 0, true, 0},
      {{"sqr", "neg", "1"}, 0, true, 0},
      {{"tan", "9", "0"}, 1, true, 0},
      {{"tan", "neg", "9", "0"}, 1, false, std::tan(-M_PI / 2)},
      {{"neg", "2", ")", "^", "0", ".", "5"}, 0, true, 0},
      {{"neg", "2", ")", "^", "1", ".", "5"}, 0, true, 0},   // no real value
      {{"1", "0", "^", "9", "9", "9"}, 0, true, 0},           // overflow
      {{"sgn", "0", ".", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}, 0, false, 0},
      {{"1", "+", "1", "/", "0", ".", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}, 0, true, 1},
  };
  for (const auto& c : cases) {
    FormulaDegrees = std::int16_t(c.degrees);
    bool error = false;
    const double value = ValueOf(c.keys, 0, 0, &error);
    EXPECT_EQ(error, c.error) << FormulaText;
    EXPECT_DOUBLE_EQ(value, c.value) << FormulaText;
    EXPECT_TRUE(std::isfinite(value));
  }
}

TEST_F(FormulaTest, EvaluateFormulaSetsTheErrorCode) {
  FormulaCode = "(11/12)";
  FormulaSlots[11] = 1;
  FormulaSlots[12] = 0;
  EXPECT_EQ(EvaluateFormula(), 0);
  EXPECT_EQ(LastErrorCode, 15u);
  // Cleared by hand so that the last check shows the good division, 1/4, raises no error of its
  // own.
  LastErrorCode = 0;
  FormulaSlots[12] = 4;
  EXPECT_EQ(EvaluateFormula(), 0.25);
  EXPECT_EQ(LastErrorCode, 0u);
}

TEST_F(FormulaTest, PlaneRisingAlongX) {
  Type({"x"});
  BuildFormulaSurface();
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectPointCount[1], 25);
  EXPECT_EQ(ObjectFacetCount[1], 32);
  EXPECT_EQ(ObjectKind[1], KindMesh);
  EXPECT_EQ(ObjectName[1], "Object");
  // Even entries are minima and odd ones maxima. The samples run from 0 to 4 and the mesh is
  // centred on the origin, giving -2 to 2, in height as well.
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(ObjectBox[1][k], k % 2 == 0 ? -2 : 2) << k;
  for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p) EXPECT_DOUBLE_EQ(PointY[p], PointX[p]);
  ExpectSoundFacets(1);
  // The builder leaves its outer parentheses in the shared code.
  EXPECT_EQ(FormulaCode, "(01)");
  EXPECT_EQ(LastErrorCode, 0u);
  EXPECT_EQ(AlertQueueCount, 0);
}

TEST_F(FormulaTest, ConstantAndErrorSurfaces) {
  Type({"7"});
  BuildFormulaSurface();
  ASSERT_EQ(ObjectCount, 1);
  // Centring takes the constant height 7 down to 0.
  for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p) EXPECT_DOUBLE_EQ(PointY[p], 0);

  ClearFormula();
  // Samples x at -2, -1, 0, 1 and 2, so the logarithm fails in three of five columns, yet a single
  // message is expected.
  FormulaStart = -2;
  Type({"ln", "x"});
  BuildFormulaSurface();
  ASSERT_EQ(ObjectCount, 2);
  EXPECT_EQ(AlertQueueCount, 1);  // the math-error message
  for (int p = ObjectFirstPoint[2]; p <= ObjectLastPoint[2]; ++p) EXPECT_TRUE(std::isfinite(PointY[p]));
  EXPECT_EQ(LastErrorCode, 0u);
}

TEST_F(FormulaTest, RefusedFormulas) {
  // Ends where an operand is expected.
  Type({"x", "+"});
  BuildFormulaSurface();
  EXPECT_EQ(ObjectCount, 0);
  EXPECT_EQ(AlertQueueCount, 1);

  // The 20th number cannot be typed.
  ClearFormula();
  AlertQueueCount = 0;
  for (int n = 0; n < 20; ++n) Type(n == 0 ? std::vector<std::string>{"1"} : std::vector<std::string>{"+", "1"});
  // Counting starts at 10, so nineteen accepted numbers end at slot 29.
  EXPECT_EQ(FormulaSlotCounter, 29);
  EXPECT_EQ(AlertQueueCount, 1);

  // More steps than the result slots hold: refused before sampling.
  ClearFormula();
  AlertQueueCount = 0;
  Type({"x"});
  // Makes 71 additions in 143 characters, short enough to be typed in full, so the refusal comes
  // from the builder.
  for (int n = 0; n < 71; ++n) Type({"+", "x"});
  BuildFormulaSurface();
  EXPECT_EQ(ObjectCount, 0);
  EXPECT_EQ(AlertQueueCount, 1);

  // At 200 shown characters every key is refused.
  ClearFormula();
  AlertQueueCount = 0;
  Type({"x"});
  while (FormulaLength < FormulaTextLimit) Type({"+", "x"});
  const std::string text = FormulaText;
  Type({"+"});
  EXPECT_EQ(FormulaText, text);
  // The filling loop may itself have had a key refused, so the exact number of messages is left
  // open.
  EXPECT_GE(AlertQueueCount, 1);
}

TEST_F(FormulaTest, HugeSurfaceIsScaledIntoTheWorld) {
  // x reaches 400, and 400^9 is about 2.6e23, far too high to keep unscaled. Entry 3 of the box is
  // the top of the surface.
  FormulaStep = 100;
  Type({"x", "^", "9"});
  BuildFormulaSurface();
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_LE(ObjectBox[1][3], WorldHalfLimit);
  EXPECT_EQ(AlertQueueCount, 1);
}

}  // namespace
}  // namespace hv::testing
