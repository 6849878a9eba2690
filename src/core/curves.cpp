/*
 * Stateless shaping curves; gain joins two half-size bias curves at t = 0.5.
 */
#include "core/curves.h"

#include <cmath>

namespace hv {

double SmoothStep(double edge0, double edge1, double v) {
  if (v < edge0) return 0;
  if (v >= edge1) return 1;
  // With equal edges any number v has returned by here, so the zero divisor is not reached.
  const double t = (v - edge0) / (edge1 - edge0);
  return t * t * (3 - 2 * t);
}

double NthRoot(double x, double a) { return std::pow(a, 1 / x); }

double BiasCurve(double b, double t) { return std::pow(t, std::log(b) / std::log(0.5)); }

double GainCurve(double g, double t) {
  const double b = 1 - g;
  if (t < 0.5) return BiasCurve(b, 2 * t) / 2;
  return 1 - BiasCurve(b, 2 - 2 * t) / 2;
}

}  // namespace hv
