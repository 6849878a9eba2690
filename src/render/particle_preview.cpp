// The particle systems in the viewports (particle_preview.h).
#include "render/particle_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/particle_systems.h"
#include "raytrace/face_clip.h"
#include "raytrace/render_buffers.h"
#include "render/particle_dynamics.h"
#include "render/particle_objects.h"
#include "render/particle_emission.h"
#include "render/particle_sprites.h"
#include "render/particles.h"
#include "viewport/camera_projection.h"
#include "viewport/preview_lighting.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

// Whether a system of the kind (sprites, or copies) takes part.
bool AnySystem(bool twoD) {
  if (ParticleSystemOn == 0 || ParticleSystemCount <= 0) return false;
  for (int s = 1; s <= std::min<int>(ParticleSystemCount, ParticleSystemCapacity); ++s)
    if (ParticleSystemRecords[std::size_t(s)].On && (ParticleSystemRecords[std::size_t(s)].TwoD != 0) == twoD &&
        IsPlainObjectIndex(ParticleReferenceObject[std::size_t(s)]))
      return true;
  return false;
}

bool Busy = false;

// Takes the facets of the particle objects into PreviewCopyFacets and
// removes the objects from the scene again.
void TakeParticleObjectsOut() {
  PreviewCopyFacets.clear();
  if (ParticleObjectCount <= 0) return;
  std::vector<int> rows;
  for (int k = 1; k <= ParticleObjectCount; ++k) {
    const ParticleObjectRow& row = ParticleObjectTable[std::size_t(k)];
    rows.push_back(k);
    const int m = row.Object;
    if (m < 1 || m > ObjectCount) continue;
    const Coords3 colour = IsPlainObjectIndex(row.Source) ? PreviewBaseColour(row.Source) : Coords3{0.7, 0.7, 0.7};
    for (std::int32_t f = ObjectFirstFacet[std::size_t(m)]; f <= ObjectLastFacet[std::size_t(m)]; ++f) {
      PreviewCopyFacet c;
      const std::int32_t corner[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      for (int k2 = 0; k2 < 3; ++k2)
        c.Corners[std::size_t(k2)] = {PointDisplayX[corner[k2]], PointDisplayY[corner[k2]], PointDisplayZ[corner[k2]]};
      c.Colour = colour;
      PreviewCopyFacets.push_back(c);
    }
  }
  RemoveParticleObjects(std::move(rows));
  ParticleObjectsRemoved = 0;
}

// One facet of a copy, lit by a head-light, into the current viewport's
// colour and depth buffers (the viewport depth buffer holds negated depths).
void FillCopyFacet(const PreviewCopyFacet& facet, int width, int height) {
  std::array<Coords3, 3> c{};
  std::array<double, 3> sx{}, sy{}, sz{};
  for (int k = 0; k < 3; ++k) {
    c[std::size_t(k)] = WorldToCamera(facet.Corners[std::size_t(k)]);
    const Coords3& p = c[std::size_t(k)];
    if (!(p[2] > 1)) return;  // behind or at the eye: left out
    sx[std::size_t(k)] = View.ProjectionCentreX + p[0] * View.FocalFactor / p[2];
    sy[std::size_t(k)] = View.ProjectionCentreY - p[1] * View.FocalFactor / p[2];
    sz[std::size_t(k)] = -std::min(p[2] * DepthScaleFactor, 2147483647.0);
  }
  Coords3 e1{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
  Coords3 e2{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
  Coords3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const Coords3 mid{(c[0][0] + c[1][0] + c[2][0]) / 3, (c[0][1] + c[1][1] + c[2][1]) / 3, (c[0][2] + c[1][2] + c[2][2]) / 3};
  const double ml = std::sqrt(mid[0] * mid[0] + mid[1] * mid[1] + mid[2] * mid[2]);
  const double light = nl > 0 && ml > 0 ? std::abs(n[0] * mid[0] + n[1] * mid[1] + n[2] * mid[2]) / (nl * ml) : 1.0;
  const double shade = 0.25 + 0.75 * light;
  auto byte = [](double v) { return std::uint8_t(std::clamp(std::nearbyint(v * 255), 0.0, 255.0)); };
  SetRasterColour(byte(facet.Colour[0] * shade), byte(facet.Colour[1] * shade), byte(facet.Colour[2] * shade));
  const double y0 = std::max(0.0, std::ceil(std::min({sy[0], sy[1], sy[2]})));
  const double y1 = std::min(double(height - 1), std::floor(std::max({sy[0], sy[1], sy[2]})));
  for (double y = y0; y <= y1; ++y) {
    // Where the row crosses the three edges: the span between the outer two.
    double xa = 1e300, xb = -1e300, za = 0, zb = 0;
    for (int k = 0; k < 3; ++k) {
      const int j = (k + 1) % 3;
      const double ya = sy[std::size_t(k)], yb = sy[std::size_t(j)];
      if ((y < ya && y < yb) || (y > ya && y > yb) || ya == yb) continue;
      const double t = (y - ya) / (yb - ya);
      const double x = sx[std::size_t(k)] + t * (sx[std::size_t(j)] - sx[std::size_t(k)]);
      const double z = sz[std::size_t(k)] + t * (sz[std::size_t(j)] - sz[std::size_t(k)]);
      if (x < xa) xa = x, za = z;
      if (x > xb) xb = x, zb = z;
    }
    if (xa > xb) continue;
    const double x1 = std::max(0.0, std::ceil(xa)), x2 = std::min(double(width - 1), std::floor(xb));
    if (x1 > x2) continue;
    auto depthAt = [&](double x) { return xb > xa ? za + (x - xa) / (xb - xa) * (zb - za) : za; };
    FillSpanDepth(std::int32_t(y), std::int32_t(x1), std::int32_t(depthAt(x1)), std::int32_t(x2), std::int32_t(depthAt(x2)));
  }
}

}  // namespace

void ResetParticlePreview() {
  if (ParticlePreviewFrame >= 0) {
    ClearParticles();
    ParticlesInUse = 0;
  }
  PreviewCopyFacets.clear();
  ParticlePreviewFrame = -1;
}

void BringParticlesToCurrentFrame() {
  // An animation render runs its own simulation; a nested evaluation
  // below comes back here.
  if (Busy || ParticleSimulationActive) return;
  const int target = CurrentFrame;
  const bool sprites = AnySystem(true), copies = AnySystem(false);
  if (target <= 0 || (!sprites && !copies)) {
    ResetParticlePreview();
    return;
  }
  if (target == ParticlePreviewFrame) return;
  Busy = true;
  // The copies live in particle objects, which are taken out of the scene
  // after each simulation so that nothing else ever meets them; they
  // therefore start again from the pre-roll at every frame. While they
  // exist the simulation counts as running (they share their source's
  // material layers).
  ParticleSpritesOnly = copies ? 0 : 1;
  if (!copies && ParticlePreviewFrame >= 0 && target == ParticlePreviewFrame + 1) {
    StepParticleFrame();
  } else {
    ClearParticles();
    PrepareParticleEmitters();
    ParticleSimulationActive = copies ? 1 : 0;
    const int start = ParticlePreRollStartFrame(target);
    // Particle objects keep their points only where the object mode is
    // forced, as in a render.
    const int derived = copies ? 1 : 0;
    for (int f = start; f < target; ++f) {
      CurrentFrame = f;
      EvaluateAnimationAtCurrentFrame();
      UpdateDerivedGeometry(derived);
      StepParticleFrame();
    }
    CurrentFrame = target;
    if (start < target) {
      EvaluateAnimationAtCurrentFrame();
      UpdateDerivedGeometry(derived);
    }
    StepParticleFrame();
  }
  if (copies) {
    TakeParticleObjectsOut();
    UpdateDerivedGeometry(0);  // the edited scene as its mode shows it
  }
  ParticleSimulationActive = 0;
  ParticleSpritesOnly = 0;
  ParticlePreviewFrame = target;
  Busy = false;
}

void DrawViewportParticles(int v) {
  BringParticlesToCurrentFrame();
  if ((ParticleCount <= 0 && PreviewCopyFacets.empty()) || v < 1 || v > ViewportRecordMax) return;
  ViewportRecord& r = ViewportRecords[std::size_t(v)];
  if (r.ViewKind != 0 || r.ColourBuffer == nullptr || r.DepthBuffer == nullptr) return;
  // The sprite drawer reads camera-space positions and the trace view's
  // projection: both are lent for the drawing.
  const auto savedView = View;
  const std::int16_t savedViewport = CurrentViewport;
  DrawRegion[0] = DrawRegion[std::size_t(v)];
  SetupViewportProjection(0);
  ComputeViewMatrices();
  View.FocalFactor = ProjectionFocalFactor;
  View.ProjectionCentreX = ProjectionCentreX;
  View.ProjectionCentreY = ProjectionCentreY;
  View.ViewConeSlopeX = ViewConeSlopeX;
  View.ViewConeSlopeY = ViewConeSlopeY;
  std::vector<Coords3> world(std::size_t(ParticleCount) + 1);
  for (int i = 1; i <= ParticleCount; ++i) {
    ParticleRecord& p = ParticleRecords[std::size_t(i)];
    world[std::size_t(i)] = {p.X, p.Y, p.Z};
    const Coords3 c = WorldToCamera({p.X, p.Y, p.Z});
    p.X = c[0], p.Y = c[1], p.Z = c[2];
  }
  CurrentViewport = std::int16_t(v);
  ShadedOverlayOn = 0;
  for (const PreviewCopyFacet& f : PreviewCopyFacets) FillCopyFacet(f, r.ClientWidth, r.ClientHeight);
  DrawParticlesInViewport();
  for (int i = 1; i <= ParticleCount; ++i) {
    ParticleRecord& p = ParticleRecords[std::size_t(i)];
    p.X = world[std::size_t(i)][0], p.Y = world[std::size_t(i)][1], p.Z = world[std::size_t(i)][2];
  }
  CurrentViewport = savedViewport;
  View = savedView;
}

}  // namespace hv
