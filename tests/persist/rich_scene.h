// The rich scene of the project file tests: every value the object blocks
// carry set to something other than its default, beside two materials, a
// spot light, a particle system, render settings and a key.
#pragma once

#include <cstring>

#include "animation/bones.h"
#include "animation/key_conversion.h"
#include "animation/keys.h"
#include "environment/background.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "viewport/viewport_records.h"
#include "project_fixture.h"

namespace hv::testing {

// A scene that sets every value the object blocks carry to something other
// than its default: groups with names, selections, both kinds of texture
// coordinates, a child with its own kind and box, a NURBS patch, a bone with
// points on its skin, a fire object, an area light, folder states and
// object groups.
class RichScene : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    a_ = AddTetra("Mesh A", 0);
    b_ = AddTetra("Child B", 20);
    patch_ = AddMesh("Patch", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 4, 3}});
    bone_ = AddTetra("Bone", 40);
    fire_ = AddTetra("Fire", 60);
    area_ = AddTetra("Area", 80);

    ObjectRecord& ra = ObjectRecords[a_];
    ra.NamedGroupCount = 2;
    ObjectGroupNames[a_][0] = "Front";
    ObjectGroupNames[a_][1] = "Top facets";
    ObjectGroupBits[a_] = 1u << 2;
    ObjectFlagBits[a_] = 2;
    const int p = ObjectFirstPoint[a_];
    const int f = ObjectFirstFacet[a_];
    PointFlags[std::size_t(p)] = 1 | 2;
    PointFlags[std::size_t(p + 3)] = 2;
    FacetFlags[std::size_t(f)] = 4;
    FacetFlags[std::size_t(f + 1)] = 1;
    ObjectHasSubSelection[a_] = 1;
    AnySubSelection = 1;
    ObjectUvFlags[a_] = 1 | 4;
    for (int k = 0; k < 6; ++k)
      for (int i = 0; i < 4; ++i) FacetUvA[std::size_t(k)][std::size_t(f + i)] = 0.125f * float(k + i);
    for (int k = 0; k < 6; ++k) FacetUvB[std::size_t(k)][std::size_t(f)] = 0.5f + 0.0625f * float(k);
    FacetSmoothOff[std::size_t(f + 1)] = 1;
    FacetEdgeLines[std::size_t(f + 2)] = 5;
    ra.SmoothShading = 1;
    ra.SmoothAngle = 30.5f;
    ra.SubdivisionOn = 1;
    ra.SubdivisionHardEdges = 1;
    ra.SubdivisionEditLevel = 3;
    ra.SubdivisionRenderLevel = 1;
    ra.ShadowOff = ra.PointSpheresOn = ra.ParticleReflector = ra.ParticleGround = 1;
    ra.PointSphereRadius = 7.25f;
    ra.InvisibleToCamera = ra.HiddenInViewportRender = ra.HiddenInFinalRender = 1;
    ra.AimOn = ra.AimVerticalAxisOnly = ra.CmpMatOn = 1;
    ra.AimTarget = b_;
    ra.TextureReferenceObject = patch_;
    ra.CausticFocus = 1;
    ra.NoPhotonMap = 1;
    ra.IsNullObject = 1;
    ObjectDeform[a_] = {0.5f, 15.0f, 2.0f, 2, 5, 3, 2};
    ObjectJointAngles[a_] = {10, 20, 30};
    ObjectJointLimits[a_] = {-10, 10, -20, 20, -30, 30};
    ObjectKinLock[a_] = 1;
    ObjectAnchorTexts[a_] = {"https://example.org/a", "Anchor", "target=_blank"};
    ObjectOpen[a_] = 0;
    for (int point = 0; point < 7; ++point) ObjectOwnAxis[a_][std::size_t(point)][1] += 3;
    ObjectCentre[a_] = {1, 2, 3};
    ObjectShownInGroup[a_][3] = 1;
    ObjectSelectedInGroup[a_][3] = 1;
    GroupActiveObject[3] = a_;

    // The child: one level below A with A's sequence number.
    const int pb = ListPositionOfObject(b_);
    ObjectTreeDepth[0][pb] = 1;
    ObjectTreeDepth[1][pb] = ObjectTreeDepth[1][pb - 1];
    for (int q = pb + 1; q <= ObjectCount; ++q) --ObjectTreeDepth[1][q];
    ObjectTreeExpand[pb - 1] = {0, 1, 2, 2, 2};
    ObjectKind[b_] = 3;
    ObjectOpen[b_] = 0;
    ObjectBoxFrame[b_] = {Coords3{20, 10, 0}, Coords3{10, 0, 0}, Coords3{0, -10, 0}, Coords3{0, 0, 10}};

    ObjectKind[patch_] = KindNurbsPatch;
    ObjectNurbs[patch_] = {2, 2, 3, 1};

    ObjectRecord& rb = ObjectRecords[bone_];
    rb.BoneKind = 1;
    rb.BoneInnerRadius = 5;
    rb.BoneOuterRadius = 9;
    rb.BoneFalloff = 2;
    rb.BoneSkin = a_;
    rb.BonePointCount = 3;
    rb.BonePointList = NewBonePointBlock(24);
    auto* block = static_cast<std::uint8_t*>(BonePointBlock(rb.BonePointList));
    const std::int32_t offsets[3] = {0, 2, 3};
    const std::int16_t weights[6] = {100, 100, 200, 150, 32767, 32767};
    std::memcpy(block, offsets, 12);
    std::memcpy(block + 12, weights, 12);

    ObjectRecord& rf = ObjectRecords[fire_];
    rf.FireObject = 1;
    rf.FireScale = 0.5f;
    rf.FireCluster = 0.3f;
    rf.FireIterations = 4;
    rf.FireRandom = 2;
    rf.FireQ = 0.8f;
    rf.FireTurbulence = 0.45f;
    rf.FireFlicker = 0.35f;
    rf.FireV = 0.3f;
    rf.FireShape = 2;
    ObjectColourMap[fire_] = {3, 255, 200, 0, 50, 255, 100, 0, 100, 80, 0, 0};

    ObjectRecords[area_].AreaLightOn = 1;
    ObjectRecords[area_].AreaLightTwoSided = 1;
    LightMode[area_] = LightLamp;
    LightRecord& light = LightRecords[area_];
    light.LightColour = {1.0f, 0.2f, 0.4f};
    light.LightMaxDistance = 1234;
    light.LightContrast = 0.75f;
    light.LightNoShadow = 1;
    light.ShadowFeelers = 7;
    light.LightNoPhotonMap = 1;
    light.PhotonCaustics = 1;
    light.PhotonNumber = 4321;
    light.CausticPhotonFactor = 12;
    light.PhotonEnergyCorrection = 1.5f;
    light.CausticEnergyCorrection = 0.5f;

    // The other blocks: two materials and layers using them, a spot light,
    // the camera's zoom, the background's mode, a particle system, render
    // settings and a position key at frame 10.
    ASSERT_TRUE(AddMaterial(0));
    ASSERT_TRUE(AddMaterial(1));
    const int steel = MaterialCount - 1;
    MaterialName[std::size_t(steel)] = "Steel";
    MaterialRecords[std::size_t(steel)].Reflection = 0.25f;
    MaterialRecords[std::size_t(steel)].ReflectionOn = 1;
    ASSERT_TRUE(AddMaterialLayer(a_, steel, 0, false, false));
    ASSERT_TRUE(AddMaterialLayer(a_, MaterialCount, 2, false, false));
    spot_ = CreateLightObject(LightSpot);
    ASSERT_NE(spot_, 0);
    LightRecords[spot_].LightColour = {0.5f, 0.25f, 1.0f};
    LightRecords[spot_].HaloRadius = 44;
    LightObjectReals[spot_][LightSpotRange] = 30;
    KeyKindShorts(6, spot_ - 1, 0) = 1;
    CameraZoom = 150;
    BackgroundMode = 1;
    BackgroundGradientAngle = 30;
    ParticleSystemCount = 1;
    InitParticleSystem(1);
    ParticleSystemRecords[1].Transparency = 0.5f;
    ParticleReferenceObject[1] = std::int16_t(patch_);
    ShadowsOn = 0;
    RenderWidth = 800;
    StoreAllObjectsBaseState();
    CurrentFrame = 10;
    LastFrame = 10;
    ObjectCentre[a_][0] += 5;
    ASSERT_TRUE(EnsureKeyRoomForObject(a_, 1));
    SetKeysAtCurrentFrame(a_, 1, true);
    StepCurrentFrame(-10);

    HierarchyBoxScroll[1] = {3, 4};
    HierarchyBoxScroll[2] = {5, 6};
    HierarchyBoxScroll[3] = {7, 8};
    ViewCentre = {1.5, -2, 3};
    CurrentObjectGroup = 1;
  }

  int a_ = 0, b_ = 0, patch_ = 0, bone_ = 0, fire_ = 0, area_ = 0, spot_ = 0;
};

}  // namespace hv::testing
