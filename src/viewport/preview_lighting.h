// The lighting of the OpenGL shaded previews: a point's colour from the
// scene's lights shown in the current group, diffuse only, no shadows.
// Positions and normals are in one space (world space for the axis
// views, camera space with the eye at the origin for camera views).
#pragma once

#include "core/scene.h"

namespace hv {

struct PreviewLight {
  int mode = 0;              // LightMode: 0 ambient, 1 parallel, 2 lamp, 3 spot
  Coords3 position{};
  Coords3 direction{};       // the way it shines
  Coords3 colour{};
};

// The lights of the current group that are not switched off at the frame;
// toCamera moves positions and directions into camera space.
void CollectPreviewLights(bool toCamera);
// base x the lights' diffuse terms (only reads the lights collected, so
// the shading workers may call it); the normal is turned to face the
// viewer (towards `towardsViewer`) first. Without lights a head-light.
Coords3 PreviewLitColour(const Coords3& position, Coords3 normal, const Coords3& towardsViewer,
                         const Coords3& base);

// The base colour of the object's facets: its first material layer's
// colour, or interface colour 3 when facets are drawn in one colour.
Coords3 PreviewBaseColour(int object);

}  // namespace hv
