// The matrices the shading reads at every hit, made once per frame after
// the move into camera space: for each material layer the inverse of its
// placement axes and the rotation from the object's axes onto them, for
// objects other than traced meshes and for image-projecting lights a matrix
// from camera space into their own axes.
#pragma once

#include <array>

#include "core/scene.h"
#include "materials/layers.h"

namespace hv {

// Element (i, j) at [3i + j]; applied to a camera-space vector v as
// w_i = sum_j (i, j) v_j.
inline PerObject<std::array<double, 9>> ObjectAxisMatrix{};

// Inverts the rows in place; a matrix whose determinant is exactly 0 is left
// as it is.
void InvertMatrix3x3(std::array<Coords3, 3>& rows);

// The object's axis matrix when it is not a traced mesh, then (unless it is
// a fire object) every layer entry of every material slot 0..NamedGroupCount.
void PrepareMappingFramesForRender(int object);
// The layer's rotation from the object's display axes onto its placement.
void PrepareLayerRotation(int object, MaterialLayerEntry& entry);
void PrepareObjectAxisMatrix(int object);
// Parallel and spot lights only: camera space into the light's unit axes.
void PrepareLightFrameForRender(int light);

}  // namespace hv
