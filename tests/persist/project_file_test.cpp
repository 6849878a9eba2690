// The project file as a whole: round trips, the header and older files,
// the tag loop's skipping, refused files that keep the scene, merges, and
// saves that fail without harming the old file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <utility>

#include "animation/bones.h"
#include "animation/key_conversion.h"
#include "animation/keys.h"
#include "environment/background.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/camera_block.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "environment/lights.h"
#include "persist/project_file.h"
#include "persist/undo.h"
#include "rich_scene.h"

namespace hv::testing {
namespace {

const char* const WrongFileText = "This file is not a Halvestra project.|";
const char* const DamagedText =
    "This Halvestra project file is damaged or incomplete: it cannot be opened. The scene was left as it was.|";
const char* const OutOfMemoryText = "Not enough memory for this operation!|";
const char* const DiskFullText = "There is not enough free disk space to write the file!|";

using ProjectFile = ProjectTest;

TEST_F(RichScene, WriteReadWriteGivesTheSameBytesAndTheSameScene) {
  const std::string first = Save("first.qzo");
  ASSERT_FALSE(first.empty());
  Open(first);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_TRUE(SameBytes(Save("second.qzo"), first));

  // Spot checks in the scene itself: references follow the block order
  // (here the object order), and values survive that the writer left out
  // when they were defaults.
  EXPECT_EQ(ObjectName[a_], "Mesh A");
  EXPECT_EQ(ObjectRecords[a_].AimTarget, b_);
  EXPECT_EQ(ObjectRecords[a_].TextureReferenceObject, patch_);
  EXPECT_EQ(ObjectRecords[bone_].BoneSkin, a_);
  EXPECT_EQ(ObjectRecords[bone_].BonePointCount, 3);
  EXPECT_EQ(ObjectRecords[a_].IsSkin, 1);
  EXPECT_EQ(ObjectGroupNames[a_][1], "Top facets");
  EXPECT_EQ(PointFlags[std::size_t(ObjectFirstPoint[a_])], 3u);
  EXPECT_EQ(FacetEdgeLines[std::size_t(ObjectFirstFacet[a_] + 2)], 5);
  EXPECT_FLOAT_EQ(FacetUvB[5][std::size_t(ObjectFirstFacet[a_])], 0.8125f);
  EXPECT_EQ(ObjectKind[b_], 3);
  EXPECT_EQ(ObjectTreeDepth[0][ListPositionOfObject(b_)], 1);
  EXPECT_EQ(ObjectTreeExpand[ListPositionOfObject(a_)][1], 1);
  EXPECT_EQ(GroupActiveObject[3], a_);
  EXPECT_EQ(ObjectSelectedInGroup[a_][3], 1);
  EXPECT_EQ(LightRecords[area_].PhotonNumber, 4321);
  EXPECT_EQ(ObjectColourMap[fire_][8], 100);
  EXPECT_EQ(HierarchyBoxScroll[3], (std::array<std::int32_t, 2>{7, 8}));
  EXPECT_EQ(ObjectAnchorTexts[a_][2], "target=_blank");
  EXPECT_EQ(ObjectCentre0[a_], (Coords3{1, 2, 3}));
  EXPECT_EQ(MaterialName[std::size_t(MaterialCount - 1)], "Steel");
  EXPECT_EQ(KeyCount[0][std::size_t(a_ - 1)], 1);
  EXPECT_EQ(ParticleReferenceObject[1], patch_);
  EXPECT_EQ(LightRecords[spot_].HaloRadius, 44);
  EXPECT_EQ(SceneModified, 0);
  EXPECT_EQ(SaveNeedsFileName, 0);
  ASSERT_GE(UndoCount, 1);
  EXPECT_EQ(UndoTitleList().back(), GeneralTexts[78]);
}

TEST_F(RichScene, UndoSnapshotsRoundTripToo) {
  UndoMode = 255;
  const std::string first = Save("step1.tmp");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.find(">THUMBNAIL_RGB"), std::string::npos);
  EXPECT_EQ(first.substr(16, 8), "\rVERSION");
  Open(first);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_TRUE(SameBytes(Save("step2.tmp"), first));
  UndoMode = 0;
  // Snapshots keep the sub-selection even of objects without groups.
  EXPECT_EQ(ObjectHasSubSelection[a_], 1u);
}

// A fresh scene must not change through its first save and open: the base
// keys of its background and lights hold the values the key reader keeps.
TEST_F(ProjectFile, TheDefaultSceneRoundTripsUnchanged) {
  ClearScene();
  CreateDefaultSceneObjects();
  const std::string first = Save("first.qzo");
  ASSERT_FALSE(first.empty());
  Open(first);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_TRUE(SameBytes(Save("second.qzo"), first));
  EXPECT_GE(KeyBackgroundReals(8, 0), 0.01);
  for (int light = 1; light <= ObjectCount; ++light)
    if (ObjectKind[light] == KindLight) {
      EXPECT_EQ(KeyKindShorts(6, light - 1, 0), LightRecords[light].LightRadius);
    }
}

// A grid plane is unbounded: one stored at its modelled size (as older
// files have it) comes back with the world's half-extent in x and z, at its
// own height; one of the world's size comes back as it was.
TEST_F(ProjectFile, GridPlanesComeBackWithTheWorldsSize) {
  const int small = AddMesh("small plane", {{-500, -50, -500}, {500, -50, -500}, {-500, -50, 500}, {500, -50, 500}},
                            {{1, 2, 3}, {2, 4, 3}});
  const double h = WorldHalfLimit;
  const int world =
      AddMesh("world plane", {{-h, 20, -h}, {h, 20, -h}, {-h, 20, h}, {h, 20, h}}, {{1, 2, 3}, {2, 4, 3}});
  for (const int plane : {small, world}) {
    ObjectKind[plane] = KindGridPlane;
    ObjectOpen[plane] = 1;
  }
  Open(Save("planes.qzo"));
  ASSERT_TRUE(LastProjectReadOk);
  for (const auto& [plane, y] : {std::pair{small, -50.0}, std::pair{world, 20.0}}) {
    SCOPED_TRACE(ObjectName[plane]);
    ASSERT_EQ(ObjectKind[plane], KindGridPlane);
    const int p = ObjectFirstPoint[plane];
    EXPECT_NEAR(PointX[p], -h, 1e-6);
    EXPECT_NEAR(PointZ[p], -h, 1e-6);
    EXPECT_NEAR(PointX[p + 3], h, 1e-6);
    EXPECT_NEAR(PointZ[p + 3], h, 1e-6);
    EXPECT_EQ(PointY[p + 3], y);
    const Bounds6 expected{-h, h, y, y, -h, h};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(ObjectBox[plane][k], expected[k], 1e-6) << k;
  }
}

TEST_F(ProjectFile, LayersOfAFileWithoutMaterialListAreDropped) {
  const int mesh = AddTetra("Layered", 0);
  MaterialLayerEntry entry;
  entry.Material = 1;
  ASSERT_TRUE(AppendMaterialLayerEntry(mesh, 0, entry));
  std::string bytes = Save();
  const std::size_t from = bytes.find(">MATLST"), to = bytes.find(">ENDMATLST\n\r");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  bytes.erase(from, to + std::strlen(">ENDMATLST\n\r") - from);
  Open(bytes);
  ASSERT_TRUE(LastProjectReadOk);
  int layered = 0;
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectName[o] == "Layered") layered = o;
  ASSERT_NE(layered, 0);
  EXPECT_EQ(MaterialLayerCount(ObjectMaterialLayers[layered][0]), 0);
}

// The star values of an old star-field block belong to the file that had
// it: neither a later New nor a later read keeps them.
TEST_F(ProjectFile, AStarFieldBlockCountsForItsOwnFileOnly) {
  BackgroundMode = 0;  // a gradient writes no star values of its own
  std::string bytes = Save();
  const std::size_t at = bytes.find(">BEGIN_OBJECT_BACKGROUND");
  ASSERT_NE(at, std::string::npos);
  bytes.insert(at, ">BEGIN_OBJECT_STARFIELD\n\r>STARFIELD_VELOCITY\n\r0.7\n\r>END_OBJECT_STARFIELD\n\r");
  Open(bytes);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_DOUBLE_EQ(BackgroundSettings.StarVelocity, 0.7);
  EXPECT_EQ(StarfieldBlockRead, 0);
  ClearScene();
  CreateDefaultSceneObjects();
  EXPECT_DOUBLE_EQ(BackgroundSettings.StarVelocity, 0.3);
}

TEST_F(ProjectFile, TheCamerasBaseStateKeepsItsAnglesInReverse) {
  CameraAngle1 = 10, CameraAngle2 = 20, CameraAngle3 = 30;
  StoreAllObjectsBaseState();
  EXPECT_EQ(CameraAngle0, (std::array<double, 3>{30, 20, 10}));
}

TEST_F(ProjectFile, TheFileHoldsTheFrameZeroState) {
  const int mesh = AddTetra("Tetra", 0);
  CurrentFrame = 5;
  PointX[std::size_t(ObjectFirstPoint[mesh])] = 99;  // an animated position
  const std::string atFrame5 = Save("f5.qzo");
  Open(atFrame5);
  EXPECT_EQ(CurrentFrame, 5);
  CurrentFrame = 0;
  StepCurrentFrame(0);
  EXPECT_EQ(PointX[std::size_t(ObjectFirstPoint[mesh])], 0);
  PointX[std::size_t(ObjectFirstPoint[mesh])] = 42;  // edited at frame 0
  Save("f0.qzo");
  Open(FileBytes(Path("f0.qzo")));
  EXPECT_EQ(PointX[std::size_t(ObjectFirstPoint[mesh])], 42);
}

TEST_F(ProjectFile, TheThumbnailComesFromTheRenderOrTheOpenedFile) {
  AddTetra("Tetra", 0);
  EXPECT_EQ(Save().find(">THUMBNAIL_RGB"), std::string::npos);

  // A square render: 60 x 60 centred, 10 black columns on each side.
  std::vector<std::uint8_t> render(120 * 120 * 3, 200);
  RenderImagePixels = render.data();
  RenderImageWidth = RenderImageHeight = 120;
  SceneRenderDone = 255;
  const std::string withRender = Save();
  SceneRenderDone = 0;
  RenderImagePixels = nullptr;
  const std::size_t at = withRender.find(">THUMBNAIL_RGB\n\r80;60\n\r");
  ASSERT_NE(at, std::string::npos);
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(withRender.data() + at + 23);
  EXPECT_EQ(pixels[(30 * 80 + 9) * 3], 0);
  EXPECT_EQ(pixels[(30 * 80 + 10) * 3], 200);
  EXPECT_EQ(pixels[(30 * 80 + 69) * 3], 200);
  EXPECT_EQ(pixels[(30 * 80 + 70) * 3], 0);

  // Opened again, the picture is kept and written by the next save.
  Open(withRender);
  EXPECT_EQ(KeptThumbnailValid, 255);
  EXPECT_TRUE(SameBytes(Save(), withRender));
}

// ---- Header and older files ----------------------------------------------

// Builds a project file by hand, line by line.
struct HandFile {
  std::string bytes;
  explicit HandFile(const char* magic, const char* version, int objects, int points) {
    Line(magic).Line("VERSION").Line(version).Line("DATE").Line("1.1.2001");
    Line("OBJECTS").Line(std::to_string(objects)).Line("POINTS").Line(std::to_string(points));
  }
  HandFile& Line(const std::string& text) {
    bytes += text + "\n\r";
    return *this;
  }
  template <class T>
  HandFile& Block(const char* type, const std::vector<T>& values, std::size_t count = 0) {
    Line(type).Line(std::to_string(count ? count : values.size()));
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return *this;
  }
};

TEST_F(ProjectFile, OlderMagicsAreReadWithTheirOwnLayouts) {
  struct Case {
    const char* name;
    HandFile file;
    std::function<void(int object)> check;
  };
  std::vector<Case> cases;
  // Before version 8: points and facets as text lines, facet lines with
  // their edge and smooth bytes, long tag names.
  cases.push_back({"text points and facets",
                   HandFile("TARQ3D-QZ-OBJECT", "7.5", 1, 3)
                       .Line(">BEGIN_OBJECT").Line(">NAME").Line("Old")
                       .Line(">OBTREE_POSITION").Line("0;0")
                       .Line(">OBJECT_SELECTION").Line("1").Line("0").Line("0").Line("0")
                       .Line("0").Line("0").Line("0").Line("0")
                       .Line(">POINTS").Line("3").Line(">POINTSTART")
                       .Line("0;0;0").Line("1;0;0").Line("0;1;0")
                       .Line(">FACETS").Line("1").Line(">FACETSTART").Line("1;2;3;6;1")
                       .Line(">INTERPOLATION_ON").Line(">OB_CENTER").Line("0.5;0.5;0")
                       .Line(">END_OBJECT").Line(">EOF"),
                   [](int object) {
                     const std::size_t f = std::size_t(ObjectFirstFacet[object]);
                     EXPECT_EQ(PointX[std::size_t(ObjectFirstPoint[object] + 1)], 1);
                     EXPECT_EQ(FacetV3[f], ObjectFirstPoint[object] + 2);
                     EXPECT_EQ(FacetEdgeLines[f], 6);
                     EXPECT_EQ(FacetSmoothOff[f], 1);
                     EXPECT_EQ(ObjectRecords[object].SmoothShading, 1);
                     EXPECT_EQ(ObjectCentre[object], (Coords3{0.5, 0.5, 0}));
                   }});
  // Version 9 (binary blocks), older long names and seven-point frames,
  // 16-bit texture coordinates.
  cases.push_back({"binary blocks and long names",
                   HandFile("TARQ3D-QZ-BINOBJ", "9.02", 1, 3)
                       .Line(">BEGIN_OBJECT").Line(">NAME").Line("Nine")
                       .Line(">POINTS").Line("3").Line(">POINTSTART")
                       .Block(">DOUBLE", std::vector<double>{0, 0, 0, 2, 0, 0, 0, 2, 0})
                       .Line(">FACETS").Line("1").Line(">FACETSTART")
                       .Block(">INTEGER", std::vector<std::int32_t>{1, 2, 3})
                       .Line(">FACETLINEFLAG").Block(">BYTE", std::vector<std::uint8_t>{3})
                       .Line(">UVSEL").Line("0")
                       .Block(">WORD", std::vector<std::uint16_t>{0, 65535, 65535, 0, 0, 0})
                       .Line(">ANALYTICAL_OBJECT").Line("6")
                       .Line(">OB_AXIS").Line("-1;0;0").Line("1;0;0").Line("0;-1;0").Line("0;1;0")
                       .Line("0;0;-1").Line("0;0;1").Line("0;0;0")
                       .Line(">KINEMATIC_LOCK").Line("1").Line(">END_OBJECT").Line(">EOF"),
                   [](int object) {
                     const std::size_t f = std::size_t(ObjectFirstFacet[object]);
                     EXPECT_EQ(PointY[std::size_t(ObjectLastPoint[object])], 2);
                     EXPECT_EQ(FacetEdgeLines[f], 3);
                     EXPECT_FLOAT_EQ(FacetUvA[1][f], 1.0f);
                     EXPECT_EQ(ObjectUvFlags[object] & 1u, 1u);
                     EXPECT_EQ(ObjectKind[object], 6);
                     EXPECT_EQ(ObjectOpen[object], 0);
                     EXPECT_EQ(ObjectAxisFrame[object][1][0], 1);
                     EXPECT_EQ(ObjectKinLock[object], 1);
                     // No ">INTERPOLATION_ON": flat although new objects are smooth.
                     EXPECT_EQ(ObjectRecords[object].SmoothShading, 0);
                   }});
  // Before 11.01 an area light's shadow feelers follow its points.
  cases.push_back({"area light of version 10",
                   HandFile("TARQ3D-QZ-BIN010", "10.06", 1, 3)
                       .Line(">BEGIN_OBJECT").Line(">NAME").Line("Panel")
                       .Line(">POINTS").Line("3").Line(">POINTSTART")
                       .Block(">DOUBLE", std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0})
                       .Line(">AREALIGHT_ON").Line(">ALGT_SHF").Line("35")
                       .Line(">END_OBJECT").Line(">EOF"),
                   [](int object) {
                     EXPECT_EQ(LightRecords[object].ShadowFeelers, 3);
                     EXPECT_EQ(LightMode[object], LightLamp);
                   }});
  // Before 11.01 materials stood inside each object: equal ones become one.
  cases.push_back({"equal inline materials of version 10",
                   HandFile("TARQ3D-QZ-BIN010", "10.06", 1, 3)
                       .Line(">BEGIN_OBJECT").Line(">NAME").Line("Twice")
                       .Line(">POINTS").Line("3").Line(">POINTSTART")
                       .Block(">DOUBLE", std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0})
                       .Line(">COLOR_1").Line("255;0;0").Line(">COLOR_1").Line("255;0;0")
                       .Line(">END_OBJECT").Line(">EOF"),
                   [](int object) {
                     const void* block = ObjectMaterialLayers[std::size_t(object)][0];
                     ASSERT_EQ(MaterialLayerCount(block), 2);
                     EXPECT_EQ(GetMaterialLayerEntry(block, 0).Material, GetMaterialLayerEntry(block, 1).Material);
                   }});
  // Before 10.05 one key list with world frames, converted per object; the
  // frames are gone after the read.
  cases.push_back({"one key list of version 10",
                   HandFile("TARQ3D-QZ-BIN010", "10.0", 1, 3)
                       .Line(">BEGIN_OBJECT").Line(">NAME").Line("Keyed")
                       .Line(">POINTS").Line("3").Line(">POINTSTART")
                       .Block(">DOUBLE", std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0})
                       .Line(">BEGIN_ANIMATION_DATA").Line(">KEY_NO").Line("1")
                       .Line(">BEGIN_KEY").Line(">KEY_FRAMEPOINTER").Line("0").Line(">KEY_OBJECT_DATA")
                       .Line("0;0;0").Line("2;0;0").Line("0;2;0").Line("0;0;2").Line(">END_KEY")
                       .Line(">BEGIN_KEY").Line(">KEY_FRAMEPOINTER").Line("10").Line(">KEY_OBJECT_DATA")
                       .Line("5;0;0").Line("2;0;0").Line("0;2;0").Line("0;0;2").Line(">END_KEY")
                       .Line(">END_ANIMATION_DATA").Line(">END_OBJECT").Line(">EOF"),
                   [](int object) {
                     EXPECT_EQ(KeyCount[0][std::size_t(object - 1)], 2);
                     EXPECT_DOUBLE_EQ(KeyPosition(0, object - 1, 2), 5);
                     EXPECT_TRUE(LoadedKeyFrames.empty());
                   }});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlertQueueCount = 0;
    Open(c.file.bytes);
    ASSERT_TRUE(LastProjectReadOk);
    EXPECT_EQ(AlertQueueCount, 0);
    // The file had no camera, background or ambient light: defaults are
    // made for it.
    EXPECT_NE(CurrentCamera, 0);
    EXPECT_NE(BackgroundObject, 0);
    int object = 0;
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectKind[o] < KindLight) object = o;
    ASSERT_NE(object, 0);
    c.check(object);
  }
}

// A few hundred bytes that claim millions of points or facets get room for
// what they can hold: the tables are not grown (and cleared) for the claim,
// so with a quarter gigabyte free the claim costs nothing.
TEST_F(ProjectFile, CountsBeyondTheFileReserveOnlyWhatItCanHold) {
  const auto mesh = [](HandFile file, const char* facets, bool facetList) {
    file.Line(">BEGIN_OBJECT").Line(">NAME").Line("Claim")
        .Line(">POINTS").Line("3").Line(">POINTSTART")
        .Block(">DOUBLE", std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0})
        .Line(">FACETS").Line(facets).Line(">FACETSTART");
    if (facetList) file.Block(">INTEGER", std::vector<std::int32_t>{1, 2, 3});
    return file.Line(">END_OBJECT").Line(">EOF").bytes;
  };
  SetAvailableMemoryOverride(std::int64_t{1} << 28);
  // The header claims 7.7 million points (about 900 MB of tables); the one
  // mesh is whole and opens.
  AlertQueueCount = 0;
  Open(mesh(HandFile(ProjectMagic, ProjectVersionText, 1, 7777777), "1", true));
  EXPECT_TRUE(LastProjectReadOk);
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
  int meshes = 0;
  for (int o = 1; o <= ObjectCount; ++o) meshes += ObjectKind[o] < KindLight && ObjectPointCount[o] == 3;
  EXPECT_EQ(meshes, 1);

  // A count of 99 million facets with no list behind it is a damaged file,
  // not a request for 23 GB.
  AlertQueueCount = 0;
  Open(mesh(HandFile(ProjectMagic, ProjectVersionText, 1, 3), "99999999", false));
  EXPECT_FALSE(LastProjectReadOk);
  EXPECT_EQ(Alerts(), std::vector<std::string>{DamagedText});
}

TEST_F(ProjectFile, ThePrescanCountsLightsKeysAndFacetsAndReturnsToItsStart) {
  struct Case {
    double version;
    const char* keyNumber;
    int maxKey;
  };
  // Old files (before 10.05) count one key more; a number beyond 16 bits is
  // held at the cap, the old files' extra key too.
  for (const Case c : {Case{10.01, "12", 13}, Case{12.01, "12", 12}, Case{10.01, "2147483647", 32767},
                       Case{12.01, "99999999999", 32767}}) {
    std::string body;
    const auto line = [&](const std::string& text) { body += text + "\n\r"; };
    for (int mode : {0, 2, 0, 2, 2}) {
      line(">BEGIN_OBJECT_LIGHT");
      line(">LIGHT_MODE");
      line(std::to_string(mode));
      line(">END_OBJECT_LIGHT");
    }
    line(">BEGIN_OBJECT_CAMERA");
    line(">END_OBJECT_CAMERA");
    line(">THUMBNAIL_RGB");
    line("80;60");
    body += std::string(14400, '>');
    line(">BEGIN_OBJECT");
    line(">FACETS");
    line("7");
    line(">UNKNOWN");
    line(">DOUBLE");
    line("1");
    body += "\r>EOF\n\r>\r";
    line(">KEY_NO");
    line(c.keyNumber);
    line(">AOB");
    line("5");
    line(">EOF");
    FileVersion = c.version;
    ReplaceScene = 0;
    OpenDataMemoryForReading(std::string_view(body));
    std::int64_t facets = 0;
    ASSERT_TRUE(CatchFileReadFailure([&] { facets = PrescanProjectFile(); }));
    ReplaceScene = 255;
    EXPECT_EQ(facets, 7);
    EXPECT_EQ(FileLightCount, 3);
    EXPECT_EQ(FileAmbientPosition, 3);
    EXPECT_EQ(FileCameraPosition, 6);
    EXPECT_EQ(FileHasGridPlane, 255);
    EXPECT_EQ(FileHasParallelLight, 0);
    EXPECT_EQ(FileMaxKey, c.maxKey);
    EXPECT_EQ(SkippedCameraTree, (std::array<std::int16_t, 2>{-1, -1}));
    EXPECT_EQ(DataFileTell(), 0);
    CloseDataFile(1);
  }
}

// ---- The tag loop skips what it does not know ----------------------------

TEST_F(ProjectFile, UnknownTagsAndTheirBlocksArePassedOver) {
  AddTetra("Tetra", 0);
  const std::string plain = Save("plain.qzo");
  std::string extended = plain;
  // A text tag with values, and a binary block whose bytes hold CRs and
  // ">", inside the object block and between blocks.
  const std::string unknown = ">FUTURE_VALUE\n\r17\n\rtext\n\r>FUTURE_BLOCK\n\r>DOUBLE\n\r3\n\r" +
                              std::string("\r>EOF\n\r\r>>>>\r\r>EOF\n\r\r>>>\r\r\r\r", 24);
  extended.insert(extended.find(">FACETS\n\r"), unknown);
  extended.insert(extended.find(">MATLST\n\r"), unknown);
  Open(extended);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_TRUE(SameBytes(Save("again.qzo"), plain));
}

// ---- Refused files keep the scene -----------------------------------------

class RefusedFiles : public RichScene {};

TEST_F(RefusedFiles, EveryBadFileIsRefusedAndTheSceneKept) {
  const std::string good = Save("good.qzo");
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string bytes = good;
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
  };
  // The first corner of the first mesh's first facet, as stored.
  const auto withCorner = [&](std::int32_t corner) {
    std::string bytes = good;
    const std::string list = ">FACETSTART\n\r>INTEGER\n\r12\n\r";
    const std::size_t at = bytes.find(list);
    std::memcpy(bytes.data() + at + list.size(), &corner, 4);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const std::string objects = "OBJECTS\n\r" + std::to_string(ObjectCount) + "\n\r";
  std::vector<Case> cases = {
      {"other magic", replaced("TARQ3D-QZ-BIN011", "TARQ3D-QZ-BIN012"), WrongFileText},
      {"no VERSION", replaced("VERSION", "VERSIOM"), WrongFileText},
      {"negative object count", replaced(objects, "OBJECTS\n\r-1\n\r"), WrongFileText},
      {"more objects than the header says", replaced(objects, "OBJECTS\n\r3\n\r"), DamagedText},
      {"over 5000 objects", replaced(objects, "OBJECTS\n\r5001\n\r"), OutOfMemoryText},
      {"no end tag", replaced(">EOF\n\r", ">FOE\n\r"), DamagedText},
      {"negative point count", replaced(">POINTS\n\r4\n\r", ">POINTS\n\r-4\n\r"), DamagedText},
      {"point count beyond the header's", replaced(">POINTS\n\r4\n\r", ">POINTS\n\r400\n\r"),
       DamagedText},
      {"point block shorter than the count", replaced(">DOUBLE\n\r12\n\r", ">DOUBLE\n\r9\n\r"),
       DamagedText},
      {"negative block count", replaced(">DOUBLE\n\r12\n\r", ">DOUBLE\n\r-12\n\r"), DamagedText},
      {"block count past the end", replaced(">DOUBLE\n\r12\n\r", ">DOUBLE\n\r99999999\n\r"),
       DamagedText},
      {"facet corner beyond the object's points", withCorner(5), DamagedText},
      {"facet corner before the object's points", withCorner(0), DamagedText},
      {"facet count beyond the facet list", replaced(">FACETS\n\r4\n\r", ">FACETS\n\r5\n\r"),
       DamagedText},
      {"too many named groups", replaced(">OSELS\n\r2\n\r", ">OSELS\n\r40\n\r"), DamagedText},
      {"texture group beyond 31", replaced(">UVSEL_S\n\r2\n\r", ">UVSEL_S\n\r33\n\r"), DamagedText},
      {"flag words for other points", replaced(">OPSEL\n\r>INTEGER\n\r4\n\r", ">OPSEL\n\r>INTEGER\n\r3\n\r"),
       DamagedText},
      {"negative bone point count", replaced(">BONE_SP\n\r3\n\r", ">BONE_SP\n\r-3\n\r"), DamagedText},
      {"material slot beyond 31", replaced(">BBX", ">OMDEF\n\r40\n\r>BBX"), DamagedText},
      {"object kind of a light in a mesh block", replaced(">AOB\n\r3\n\r", ">AOB\n\r111\n\r"),
       DamagedText},
      {"negative thumbnail size", replaced(">SETTING", ">THUMBNAIL_RGB\n\r-80;60\n\r>SETTING"),
       DamagedText},
      {"line over the buffer", replaced(">NAME\n\rMesh A", ">NAME\n\r" + std::string(5000, 'A')),
       DamagedText},
      {"points count given twice", replaced(">POINTSTART", ">POINTS\n\r4\n\r>POINTSTART"), DamagedText},
  };
  // The bone's points must lie on its skin.
  {
    std::string bytes = good;
    const std::string list = ">BONE_SP\n\r3\n\r>INTEGER\n\r3\n\r";
    const std::size_t at = bytes.find(list);
    ASSERT_NE(at, std::string::npos);
    const std::int32_t beyond = 4;
    std::memcpy(bytes.data() + at + list.size() + 8, &beyond, 4);
    cases.push_back({"bone point beyond its skin", bytes, DamagedText});
  }
  // A second background block, the header counting it: a scene has one.
  {
    std::string bytes = good;
    const std::size_t begin = bytes.find(">BEGIN_OBJECT_BACKGROUND");
    const std::string endTag = ">END_OBJECT_BACKGROUND\n\r";
    const std::size_t end = bytes.find(endTag, begin);
    ASSERT_NE(end, std::string::npos);
    bytes.insert(end + endTag.size(), bytes.substr(begin, end + endTag.size() - begin));
    const std::size_t at = bytes.find(objects);
    bytes.replace(at, objects.size(), "OBJECTS\n\r" + std::to_string(ObjectCount + 1) + "\n\r");
    cases.push_back({"second background", bytes, DamagedText});
  }
  // Truncated anywhere: before the whole magic it is no project, after it
  // a project cut short.
  for (std::size_t length = 0; length + 1 < good.size(); length += 101)
    cases.push_back({"truncated", good.substr(0, length), length < 18 ? WrongFileText : DamagedText});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.bytes.size()) + " bytes)");
    AlertQueueCount = 0;
    const int undoSteps = UndoCount;
    Open(c.bytes);
    EXPECT_FALSE(LastProjectReadOk);
    ASSERT_EQ(AlertQueueCount, 1);
    EXPECT_EQ(AlertQueue[1], c.message);
    EXPECT_EQ(UndoCount, undoSteps);
    EXPECT_TRUE(SameBytes(Save("after.qzo"), good));
  }
}

TEST_F(RefusedFiles, UndoModeFailuresAreRecorded) {
  UndoMode = 255;
  const std::string good = Save("good.tmp");
  UndoStepFailed = 0;
  Open(good.substr(0, good.size() / 2));
  EXPECT_FALSE(LastProjectReadOk);
  EXPECT_EQ(UndoStepFailed, 255);
  EXPECT_TRUE(SameBytes(Save("after.tmp"), good));
}

// ---- Merging -----------------------------------------------------------------

TEST_F(ProjectFile, AMergeThatLeavesTheFilesCameraMapsReferencesToIt) {
  // The file: camera, background, ambient, parallel, then a mesh aiming at
  // the camera and one aiming at the mesh after it.
  const int first = AddTetra("Aims at camera", 0);
  const int second = AddTetra("Aims at first", 20);
  ObjectRecords[first].AimTarget = CurrentCamera;
  ObjectRecords[second].AimTarget = first;
  ObjectRecords[second].TextureReferenceObject = BackgroundObject;
  const std::string file = Save("merge.qzo");

  ClearScene();
  CreateDefaultSceneObjects();
  const int before = ObjectCount;
  const int camera = CurrentCamera;
  PutFile(Path("merge.qzo"), file);
  CurrentFilePath = Path("merge.qzo");
  ReplaceScene = 0;
  MergeTakeCamera = MergeTakeBackground = MergeTakeAmbientLight = 0;
  MergeTakeParallelLights = MergeTakeGridPlanes = 0;
  ReadProjectFile();
  ReplaceScene = 255;
  ASSERT_TRUE(LastProjectReadOk);
  // The two meshes are new; the file's camera, background, ambient light
  // and (untaken) parallel light are not.
  ASSERT_EQ(ObjectCount, before + 2);
  EXPECT_EQ(CurrentCamera, camera);
  int aimsAtCamera = 0, aimsAtFirst = 0;
  for (int o = before + 1; o <= ObjectCount; ++o) {
    if (ObjectName[o] == "Aims at camera") aimsAtCamera = o;
    if (ObjectName[o] == "Aims at first") aimsAtFirst = o;
  }
  ASSERT_NE(aimsAtCamera, 0);
  EXPECT_EQ(ObjectRecords[aimsAtCamera].AimTarget, 0);
  EXPECT_EQ(ObjectRecords[aimsAtFirst].AimTarget, aimsAtCamera);
  EXPECT_EQ(ObjectRecords[aimsAtFirst].TextureReferenceObject, 0);
  EXPECT_EQ(SceneModified, 255);
  EXPECT_EQ(UndoTitleList().back(), GeneralTexts[43]);
  // The merged rows come after the scene's own.
  EXPECT_EQ(ObjectTreeOrder[ObjectCount - 1], aimsAtCamera);
}

TEST_F(ProjectFile, AMergeThatWouldPass5000ObjectsIsRefused) {
  AddTetra("Tetra", 0);
  const std::string file = Save("big.qzo");
  const std::string before = Save("before.qzo");
  for (int i = ObjectCount; i < 4998; ++i) AppendSceneObject(KindMesh, "filler");
  const std::string full = Save("full.qzo");
  PutFile(Path("big.qzo"), file);
  CurrentFilePath = Path("big.qzo");
  ReplaceScene = 0;
  AlertQueueCount = 0;
  ReadProjectFile();
  ReplaceScene = 255;
  EXPECT_FALSE(LastProjectReadOk);
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(AlertQueue[1], OutOfMemoryText);
  EXPECT_TRUE(SameBytes(Save("full.qzo"), full));
}

// ---- Saves that fail -----------------------------------------------------------

TEST_F(ProjectFile, AFullDiskLeavesTheOldFileAndTheModifiedFlag) {
  AddTetra("Tetra", 0);
  PutFile(Path("kept.qzo"), "OLD PROJECT");
  SceneModified = 255;
  SetFreeSpaceQueryForTests([](const std::string&) { return std::int64_t(100); });
  AlertQueueCount = 0;
  UndoStepFailed = 0;
  CurrentFilePath = Path("kept.qzo");
  WriteProjectFile(1);
  EXPECT_EQ(FileBytes(Path("kept.qzo")), "OLD PROJECT");
  EXPECT_EQ(LastUndoFileSize, 0);
  EXPECT_EQ(UndoStepFailed, 255);
  EXPECT_EQ(SceneModified, 255);
  EXPECT_EQ(SaveNeedsFileName, 255);
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(AlertQueue[1], DiskFullText);

  // The disk fills up although the budget allowed the file.
  SetFreeSpaceQueryForTests(nullptr);
  SetWriteFaultForTests(300);
  AlertQueueCount = 0;
  WriteProjectFile(1);
  EXPECT_EQ(FileBytes(Path("kept.qzo")), "OLD PROJECT");
  EXPECT_EQ(AlertQueue[1], DiskFullText);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 1u);

  // A save that works clears the flags and reports its size.
  WriteProjectFile(1);
  EXPECT_EQ(LastUndoFileSize, std::int32_t(FileBytes(Path("kept.qzo")).size()));
  EXPECT_EQ(SceneModified, 0);
}

TEST_F(ProjectFile, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  PutFile(Path("ro.qzo"), "READ ONLY");
  std::filesystem::permissions(Path("ro.qzo"), std::filesystem::perms(0444));
  AlertQueueCount = 0;
  CurrentFilePath = Path("ro.qzo");
  WriteProjectFile(1);
  EXPECT_EQ(FileBytes(Path("ro.qzo")), "READ ONLY");
  EXPECT_EQ(UndoStepFailed, 255);
  EXPECT_EQ(AlertQueueCount, 1);
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {

// ---- State of an earlier read --------------------------------------------------

// A file whose blocks carry no tree position and no animation block, as a
// hand-written one may: every object gets its hierarchy row and a base key
// from its own state, however the previous project left the reader's
// per-object flags.
std::string WithoutTreePositionsOrKeys(std::string text) {
  for (std::size_t at; (at = text.find(">OTP\n\r")) != std::string::npos;) {
    const std::size_t value = text.find("\n\r", at + 6);
    text.erase(at, value + 2 - at);
  }
  for (std::size_t at; (at = text.find(">A_BEGIN_ANIM\n\r")) != std::string::npos;) {
    const std::string end = ">END_ANIMATION_DATA\n\r";
    const std::size_t last = text.find(end, at);
    if (last == std::string::npos) break;
    text.erase(at, last + end.size() - at);
  }
  return text;
}

TEST_F(ProjectFile, AFileWithoutTreePositionsReadAfterAnotherProjectKeepsItsLights) {
  ClearScene();
  CreateDefaultSceneObjects();
  const std::string plain = WithoutTreePositionsOrKeys(Save("default.qzo"));
  ASSERT_EQ(plain.find(">OTP\n\r"), std::string::npos);
  ASSERT_EQ(plain.find(">A_BEGIN_ANIM"), std::string::npos);

  AddTetra("Earlier", 0);
  Open(Save("earlier.qzo"), "earlier-open.qzo");
  ASSERT_TRUE(LastProjectReadOk);

  Open(plain);
  ASSERT_TRUE(LastProjectReadOk);
  const int objects = ObjectCount;
  ASSERT_EQ(objects, 4);
  Open(Save("again.qzo"), "again-open.qzo");
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_EQ(ObjectCount, objects);
  int lights = 0;
  for (int object = 1; object <= ObjectCount; ++object) {
    EXPECT_NE(ListPositionOfObject(object), 0) << ObjectName[object];
    if (ObjectKind[object] != KindLight) continue;
    ++lights;
    EXPECT_EQ(KeyKindShorts(6, object - 1, 0), LightRecords[object].LightRadius) << ObjectName[object];
  }
  EXPECT_EQ(lights, 2);
  EXPECT_GE(KeyBackgroundReals(8, 0), 0.01);
}

}  // namespace hv::testing
