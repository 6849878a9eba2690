// The lattice deformer: an object whose bend, twist or taper differs from
// neutral pushes the display geometry of its whole subtree through a
// 4x4x4 cubic Bezier lattice laid over the subtree's box in a frame aligned
// with the object's axes. Only the display copies change; the deformation
// is computed afresh from the reset display copies every time.
//
// Main thread only: the lattice and its box are shared work areas.
#pragma once

#include <array>

#include "core/scene.h"

namespace hv {

// The lattice, [z][y][x] control points; layer j = the points with y index
// j, layer 0 at the lower (negative) end of the deform axis.
using DeformLatticePoints = std::array<std::array<std::array<Coords3, 4>, 4>, 4>;
inline DeformLatticePoints DeformLattice{};

// Bend, twist or taper differ from neutral by more than 1e-9.
bool HasActiveDeform(int object);
// Every changed deformer, outer ones first, on the display copies (nothing
// while deformations are not shown).
void ApplyDeformers();
// One deformer over the list positions first..last.
void DeformSubtree(int object, int firstPosition, int lastPosition);
// The lattice point at normalised coordinates (u across x, v along the
// deform axis, w across z).
Coords3 EvaluateLattice(double u, double v, double w);

}  // namespace hv
