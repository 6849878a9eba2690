// Shaping curves of the procedural textures and the atmosphere, and the
// spline through four values that the motion paths and the NURBS patches
// share. Pure functions: any thread.
#pragma once

namespace hv {

// 0 below edge0, 1 at or above edge1, else t*t*(3 - 2t) with
// t = (v - edge0) / (edge1 - edge0).
double SmoothStep(double edge0, double edge1, double v);
// a raised to the power 1 / x.
double NthRoot(double x, double a);
// t raised to the power ln(b) / ln(0.5): b = 0.5 leaves t unchanged.
double BiasCurve(double b, double t);
// With b = 1 - g: BiasCurve(b, 2t) / 2 below t = 0.5, else
// 1 - BiasCurve(b, 2 - 2t) / 2. g = 0.5 is the identity; t = 0.5 stays 0.5.
double GainCurve(double g, double t);

// The Catmull-Rom value from P1 (t = 0) to P2 (t = 1); the caller passes
// the powers of t.
// Inline: a patch's tessellation takes three for each of its points.
inline double CatmullRomValue(const double& t, const double& t2, const double& t3, double p0, double p1,
                              double p2, double p3) {
  return p1 + t * (p2 - p0) / 2 + t2 * (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3) +
         t3 * (1.5 * (p1 - p2) + 0.5 * (p3 - p0));
}

}  // namespace hv
