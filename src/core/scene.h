// The scene: global arrays that every subsystem reads and writes directly.
// There are no scene objects with methods; an object is a slice across the
// arrays below, and the operations of objects.h keep the slices consistent.
//
// Indexing
// - Objects are numbered 1..ObjectCount (at most 5000). Per-object arrays
//   have the slots 0..5000 and are never grown; slot 0 belongs to no object
//   (the render set-up may borrow it as a scratch box).
// - Per-object arrays are indexed by the object FIRST, then by their own
//   components: ObjectAxisFrame[object][point][coordinate],
//   ObjectBox[object][k], ObjectShownInGroup[object][group]. A whole frame
//   or box of one object is therefore contiguous and moves as one value.
// - Points and facets are numbered globally from 1; element 0 of every point
//   and facet array is never used. Each object owns one contiguous range of
//   each, in object order, without gaps (see "Geometry ranges").
// - The key arrays and KeyCount are indexed by object number MINUS 1.
// - Flag bytes hold 0 for false and non-zero for true; the object-group flags
//   hold exactly 0 or 1.
//
// Threads
// The main thread owns this state. While a render or a threaded viewport
// drawing runs, up to RenderWorkerCount - 1 workers read it beside the main
// thread, and the main thread changes nothing a worker reads. The rules:
// - Work is shared out by the loops of core/parallel.h, which give each
//   worker its index and keep its thread rule.
// - Workers only read. Every growth (the Ensure... checks of capacity.h, the
//   writing key accessors) happens on the main thread while no worker runs;
//   workers read keys through the Read...Key accessors, which never allocate.
// - The stop request every render loop tests is the atomic
//   RenderStopRequested (render/render_control.h).
// - Results a worker needs come back by value (ObjectPointBounds and its
//   kin, FrameToFrame), never in result globals such as ObjectBoundsMinX.
// - A worker's scratch is its own, per call or in its context; the work
//   arrays below are the main thread's, except its own column of
//   FacetThreadMarks.
// - Alerts, language texts and reports are made on the main thread only
//   (OnMainThread, platform/threads.h).
// - Workers write pixels through the rows of a bitmap they own
//   (SurfaceRow, platform/surface.h), never through drawing calls.
//
// Contents: limits / object record / per-object arrays / geometry ranges /
// point and facet arrays / object frames / object groups / hierarchy /
// animation keys
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry_array.h"

namespace hv {

// ---- Limits ----------------------------------------------------------------

constexpr int MaxObjectCount = 5000;       // objects 1..5000
constexpr int ObjectSlotCount = 5001;      // per-object slots 0..5000
constexpr int ObjectGroupCount = 8;        // object groups 1..8 ("S0".."S7")
constexpr int NamedGroupMax = 31;          // named point/facet groups 1..31
constexpr int MaterialSlotCount = 32;      // material slots 0..31 per object
constexpr int TrackCount = 7;              // animation tracks 0..6
constexpr int KeyObjectIndexMax = 4999;    // key arrays: object index 0..4999
constexpr int HierarchyPositionMax = 10002;
constexpr int BackupPositionMax = 5001;

// The coordinate bound of the scene; moves of the camera and of selections
// stay within plus or minus half of it.
constexpr std::int32_t WorldLimit = 16777216;
constexpr std::int32_t WorldHalfLimit = 8388608;

// Memory estimates of the capacity checks (bytes).
constexpr int ObjectBytesPerSlot = 3361;
constexpr int KeyBytesPerKey = 1392;
constexpr int KeyBytesPerObjectKey = 411;

// Object kinds with a meaning of their own; 1..110 other than 5 and 7 are
// analytic objects.
enum ObjectKindValue : std::int16_t {
  KindMesh = 0,
  KindGridPlane = 5,
  KindNurbsPatch = 7,
  KindLight = 111,
  KindCamera = 222,
  KindBackground = 333,
};

// ---- Object record ---------------------------------------------------------

// The attribute record of one object, copied and moved as a whole. The field
// order and widths give the 116-byte layout that stored undo steps and
// record dumps rely on (the u8 fields sit at bytes 82..112). Defaults are the
// creators' defaults; fields marked render-time are set and read during a
// render only and are never stored.
struct ObjectRecord {
  float PointSphereRadius = 10.0f;   //  1 ">P2SR" (meshes and patches)
  float SmoothAngle = 40.0f;         //  2 ">IPA" auto-smooth angle, degrees
  float BoneInnerRadius = 15.0f;     //  3 ">BONE_R1"
  float BoneOuterRadius = 20.0f;     //  4 ">BONE_R2"
  float FireRandom = 1.0f;           //  5 ">FIRE_RND"
  float FireScale = 0.4f;            //  6 ">FIRE_SC"
  float FireQ = 0.75f;               //  7 ">FIRE_Q" quality
  float FireTurbulence = 0.4f;       //  8 ">FIRE_TURB"
  float FireFlicker = 0.25f;         //  9 ">FIRE_FLICKER"
  float FireV = 0.25f;               // 10 ">FIRE_V" velocity
  float FireCluster = 0.25f;         // 11 ">FIRE_CLUST"
  std::int32_t ShownTrackMask = 0;     // 12 bit t: track t has a row in the key editor
  std::int32_t SelectedTrackMask = 0;  // 13 bit t: track t selected in the key editor
  std::int32_t SourceObject = 0;       // 14 particle object: the object it was copied from
  std::int32_t BoneSkin = 0;           // 15 ">BONE_SKIN" bone: its skin object
  std::int32_t BonePointCount = 0;     // 16 ">BONE_SP" bone: bound skin points
  // 17 bone: handle of its point block (a heap block: per bound point 4
  // bytes of offset, then per point two i16, weight and effective weight).
  std::int32_t BonePointList = 0;
  std::int32_t TextureReferenceObject = 0;  // 18 ">TEXTURE_REFERENCE"
  std::int32_t RandomSlot = 0;         // 19 render-time
  std::int32_t AimTarget = 0;          // 20 ">FO" aim target object
  std::int16_t ParticleSystemIndex = 0;  // 21 render-time, particle objects
  std::uint8_t ShownTrackCount = 0;    // 22 track rows open in the key editor
  std::uint8_t CausticFocus = 0;       // 23 ">PHM_CAUSTFOC"
  std::uint8_t NoPhotonMap = 0;        // 24 ">PHM_NOPHMAP" (1 for grid planes)
  std::uint8_t AreaLightOn = 0;        // 25 ">AREALIGHT_ON"
  std::uint8_t AreaLightTwoSided = 0;  // 26 ">AREALIGHT_TWOSIDED"
  std::uint8_t PointSpheresOn = 0;     // 27 ">POINT2SPHERE_ON"
  std::uint8_t SmoothShading = 1;      // 28 ">IPON"
  std::uint8_t ShadowOff = 0;          // 29 ">SHADOW_OFF"
  std::uint8_t InvisibleToCamera = 0;  // 30 ">CINVIS_ON"
  std::uint8_t HiddenInViewportRender = 0;  // 31 ">HV_ON"
  std::uint8_t HiddenInFinalRender = 0;     // 32 ">HR_ON"
  std::uint8_t CmpMatOn = 0;           // 33 ">CMPMAT_ON"
  std::uint8_t ParticleReflector = 0;  // 34 ">PARTICLE_REFLECTOR_ON"
  std::uint8_t ParticleGround = 0;     // 35 ">PARTICLE_GROUND_ON"
  std::uint8_t FireObject = 0;         // 36 ">ISFIRE" fire (volume) object
  std::uint8_t IsFireChild = 0;        // 37 ">LIGHT_ISFIRECHILD" light of a fire object
  std::uint8_t FireIterations = 3;     // 38 ">FIRE_IT"
  std::uint8_t FireShape = 1;          // 39 ">FIRE_SHAPE"
  std::uint8_t BoneKind = 0;           // 40 ">BONE" 0 none, 1 bone, 2 jointed at the centre
  std::uint8_t BoneFalloff = 0;        // 41 ">BONE_F" 0..3
  std::uint8_t IsSkin = 0;             // 42 the object is the skin of a bone
  std::uint8_t IsNullObject = 0;       // 43 ">NILLOB" group marker
  std::uint8_t SubdivisionOn = 0;      // 44 ">SDO"
  std::uint8_t SubdivisionHardEdges = 0;    // 45 ">SDHE"
  std::uint8_t SubdivisionEditLevel = 2;    // 46 ">SDOL"
  std::uint8_t SubdivisionRenderLevel = 2;  // 47 ">SDOLV"
  std::uint8_t SubdivisionCachedLevels = 0; // 48
  std::uint8_t AimOn = 0;              // 49 ">FO_ON"
  std::uint8_t AimVerticalAxisOnly = 0;  // 50 ">FOY_ON" turn about the vertical axis only
  std::uint8_t RenderTransparent = 0;  // 51 render-time
  std::uint8_t NamedGroupCount = 0;    // 52 ">OSELS" named groups 0..31
};
static_assert(sizeof(ObjectRecord) == 116, "the record layout is stored");
static_assert(offsetof(ObjectRecord, ShownTrackCount) == 82);
static_assert(offsetof(ObjectRecord, NamedGroupCount) == 112);

// Deformer values of an object (">DFA" .. ">DFCS").
struct ObjectDeformRecord {
  float BendScale = 0.0f;
  float TwistAngle = 0.0f;
  float CurveScale = 1.0f;
  std::uint8_t Axis = 1;
  std::uint8_t BendOptions = 12;  // a bit set
  std::uint8_t CurveMode = 1;
  std::uint8_t TwistMode = 1;
};

// NURBS patch layout (">NURBS_COLUMNS" .. ">NURBS_TYPE").
struct ObjectNurbsRecord {
  std::int16_t Columns = 0;
  std::int16_t Rows = 0;
  std::uint8_t Resolution = 0;
  std::uint8_t Type = 0;
};

// ---- Per-object arrays (slots 0..5000) -------------------------------------

template <class T>
using PerObject = std::array<T, ObjectSlotCount>;

inline int ObjectCount = 0;

// 0 mesh, 5 grid plane, 7 NURBS patch, 1..110 analytic, 111 light,
// 222 camera, 333 background. One slot more than the others (0..5001).
inline std::array<std::int16_t, ObjectSlotCount + 1> ObjectKind{};
inline PerObject<std::string> ObjectName;                 // ">NAME"
inline PerObject<ObjectRecord> ObjectRecords;
// Row length of regular meshes made by the generators; 0 for free meshes.
inline PerObject<std::int32_t> ObjectRowLength{};
// Link address, description, parameter (">VRML_ANURL" ...).
inline PerObject<std::array<std::string, 3>> ObjectAnchorTexts;
// Bit 0: the object has FacetUvA coordinates; bit g: named group g has its
// own in FacetUvB.
inline PerObject<std::uint32_t> ObjectUvFlags{};
// Non-zero: the object is not closed (no back-face culling).
inline PerObject<std::uint8_t> ObjectOpen{};
// Bit k (1..4): hierarchy box k shows the object's group rows collapsed.
inline PerObject<std::uint8_t> ObjectFlagBits{};
// The names of one object's named groups, an array of 31 strings that is
// made when a name is first written. Most objects have no named group, and
// 5,001 arrays of strings built in place would be written page by page
// (4.8 MB) before the program's entry; a list never written reads as 31
// empty names. Reading through a const list never makes the array.
class GroupNameList {
 public:
  using Names = std::array<std::string, NamedGroupMax>;
  GroupNameList() = default;
  GroupNameList(const GroupNameList& other) : names_(Copy(other)) {}
  GroupNameList(GroupNameList&&) noexcept = default;
  GroupNameList& operator=(const GroupNameList& other) {
    if (this != &other) names_ = Copy(other);
    return *this;
  }
  GroupNameList& operator=(GroupNameList&&) noexcept = default;

  static constexpr std::size_t size() { return NamedGroupMax; }
  std::string& operator[](std::size_t i) { return Made()[i]; }
  const std::string& operator[](std::size_t i) const { return Read()[i]; }
  std::string* begin() { return Made().data(); }
  std::string* end() { return Made().data() + size(); }
  const std::string* begin() const { return Read().data(); }
  const std::string* end() const { return Read().data() + size(); }

 private:
  static std::unique_ptr<Names> Copy(const GroupNameList& other) {
    return other.names_ ? std::make_unique<Names>(*other.names_) : nullptr;
  }
  Names& Made() {
    if (!names_) names_ = std::make_unique<Names>();
    return *names_;
  }
  const Names& Read() const {
    static const Names none;
    return names_ ? *names_ : none;
  }
  std::unique_ptr<Names> names_;
};
// Name of named group g (1..31) at index g - 1 (">OSELS").
inline PerObject<GroupNameList> ObjectGroupNames;
// Bit g set: named group g is a facet group; clear: a point group.
inline PerObject<std::uint32_t> ObjectGroupBits{};
// 1 when the object has selected points or facets.
inline PerObject<std::uint32_t> ObjectHasSubSelection{};
// Derived geometry must be rebuilt (1 for a new object).
inline PerObject<std::uint8_t> ObjectChanged{};
inline PerObject<ObjectDeformRecord> ObjectDeform;
inline PerObject<ObjectNurbsRecord> ObjectNurbs{};
// Up to 30 stops of 4 bytes (position %, red, green, blue); the position
// byte of the first stop holds the number of stops (">FIREMAP").
inline PerObject<std::array<std::uint8_t, 120>> ObjectColourMap{};
inline PerObject<std::array<double, 3>> ObjectJointAngles{};   // ">KINA"
// Minimum and maximum per axis: [min x, max x, min y, max y, min z, max z]
// (">KINDF"); creators set -180 and 180.
inline PerObject<std::array<double, 6>> ObjectJointLimits{};
inline PerObject<std::int16_t> ObjectKinLock{};                // ">KINL"
// 1 for a particle instance object (core/particle_systems.h).
inline PerObject<std::uint8_t> ObjectIsParticleInstance{};
// Scratch list of the duplicate, delete and save operations.
inline PerObject<std::int16_t> ObjectWorkList{};

// Object-number references outside the object arrays (fixed on delete).
inline std::int16_t CurrentCamera = 0;

// ---- Geometry ranges -------------------------------------------------------
// For n = 1..ObjectCount: first(n) = last(n-1) + 1 (last(0) = 0) and
// last(n) = first(n) + count(n) - 1, so an object without points has
// last = first - 1. The last object's last values are the points and facets
// in use. Facet corners are global point numbers inside the facet's own
// object's range.

inline PerObject<std::int32_t> ObjectPointCount{};
inline PerObject<std::int32_t> ObjectFirstPoint{};
inline PerObject<std::int32_t> ObjectLastPoint{};
inline PerObject<std::int32_t> ObjectFacetCount{};
inline PerObject<std::int32_t> ObjectFirstFacet{};
inline PerObject<std::int32_t> ObjectLastFacet{};

// ---- Point and facet arrays ------------------------------------------------
// Sized by EnsureGeometryCapacity (capacity.h): the point arrays to 0..P, the
// facet arrays to 0..F and the work arrays to 0..max(P, F). A point's ten
// values and its flag word always move together.
//
// Growth keeps every element below the old bound. Beyond it the flag words,
// edge and shading bytes, texture coordinates and thread marks read 0; the
// coordinates, corners and work arrays are undefined until written: every
// creator of points and facets writes their coordinates and corners, and
// every operation writes the work elements it reads.

// Current frame: what the editing tools change.
inline GeometryArray<double> PointX, PointY, PointZ;
// Frame 0: the modelling state the project file stores (">POINTSTART").
inline GeometryArray<double> PointFrame0X, PointFrame0Y, PointFrame0Z;
// After deformers, bones and aim: display, picking and rendering.
inline GeometryArray<double> PointDisplayX, PointDisplayY, PointDisplayZ;
// Bit 0 selected; bit g (1..31) member of the object's named group g.
inline GeometryArray<std::uint32_t> PointFlags;

inline GeometryArray<std::int32_t> FacetV1, FacetV2, FacetV3;
// Bit 0 edge corner 1-2, bit 1 edge 2-3, bit 2 edge 3-1 (">FLNF").
inline GeometryArray<std::uint8_t> FacetEdgeLines;
// Bit 0: shaded flat (">FACIP"); bit 1 is a temporary mark.
inline GeometryArray<std::uint8_t> FacetSmoothOff;
// Bit 0 selected; bit g member of named group g (">OFSEL").
inline GeometryArray<std::uint32_t> FacetFlags;
// u and v of corner 1, corner 2 and corner 3: FacetUvA[0..5][facet] holds the
// object's own texture coordinates, FacetUvB those of the group mappings.
inline std::array<GeometryArray<float>, 6> FacetUvA, FacetUvB;

// Work arrays of the renderer, the viewports and the mesh operations, sized
// with the facets; their contents mean something only inside one operation
// (and after a growth only where that operation wrote them).
inline GeometryArray<std::int32_t> FacetCellLink;
inline std::array<GeometryArray<float>, 9> FacetCornerNormals;  // x,y,z of corners 1..3
// A facet's bounding ball: centroid and radius. The ray tracer's walks test
// many balls for each facet they test, so the four numbers of a ball lie
// together, in single precision, and four balls share a line; the radius
// is rounded up.
struct alignas(16) FacetBall {
  float X, Y, Z, Radius;
};
inline GeometryArray<FacetBall> FacetBalls;
// Element (facet f, render thread column t) at f * FacetThreadColumns + t;
// column t belongs to render thread t + 1.
inline GeometryArray<std::int32_t> FacetThreadMarks;  // workers: own column only
inline int FacetThreadColumns = 1;
// A facet's plane: the normal (not always of unit length) and the offset,
// the normal's dot product with any point of the plane. Every facet test of
// the ray tracer reads all four, so they lie together in one record, whole
// in one line: one miss a facet where four arrays cost four.
struct alignas(32) FacetPlane {
  double NormalX, NormalY, NormalZ, Offset;
};
inline GeometryArray<FacetPlane> FacetPlanes;
inline GeometryArray<std::int32_t> FacetRemap;
inline GeometryArray<std::uint8_t> FacetMarkA, FacetMarkB;
inline GeometryArray<std::int16_t> FacetTreeWorkA, FacetTreeWorkB, FacetTreeWorkC;

// Work arrays sized 0..max(P, F).
inline GeometryArray<std::uint8_t> PointMark, PointVisibleMark;
inline GeometryArray<std::int32_t> IndexMapA, IndexMapB, IndexMapC;
inline GeometryArray<std::uint64_t> CellMasks;
inline GeometryArray<double> WorkRealX, WorkRealY, WorkRealZ;
inline GeometryArray<std::int32_t> IndexList;

// Render threads including the main thread, min(processors, 8); set at
// start-up before the geometry arrays are first sized. FacetThreadMarks has
// one column per render thread.
inline int RenderWorkerCount = 1;

// ---- Object frames ---------------------------------------------------------
// Axis frames are seven points: 0 and 1 the -x and +x ends, 2 and 3 the -y
// and +y ends, 4 and 5 the -z and +z ends, 6 the origin.

using Coords3 = std::array<double, 3>;
using AxisFrame = std::array<Coords3, 7>;
// One corner (min x, max y, min z) and the edge vectors along x, y and z.
using BoxFrame = std::array<Coords3, 4>;
// min x, max x, min y, max y, min z, max z.
using Bounds6 = std::array<double, 6>;

// The normal of facet f's plane (FacetPlanes).
inline Coords3 FacetNormal(std::size_t f) {
  const FacetPlane& p = FacetPlanes[f];
  return {p.NormalX, p.NormalY, p.NormalZ};
}

inline PerObject<AxisFrame> ObjectAxisFrame{};         // current frame
inline PerObject<AxisFrame> ObjectAxisFrameDisplay{};  // after animation/deformers
inline PerObject<AxisFrame> ObjectAxisFrame0{};        // frame 0 (">OAX")
inline PerObject<AxisFrame> ObjectOwnAxis{};           // own (pivot) axis
inline PerObject<AxisFrame> ObjectOwnAxis0{};          // its frame-0 copy (">OSAX")
// The reference frame of the object's position and rotation keys: the axis
// frame of its parent at the base state, the unit frame at the top level;
// the evaluation starts every frame from the frame-0 copy.
inline PerObject<AxisFrame> ObjectRestAxisFrame{};
inline PerObject<AxisFrame> ObjectRestAxisFrame0{};
inline PerObject<Coords3> ObjectCentre{};
inline PerObject<Coords3> ObjectCentreDisplay{};
inline PerObject<Coords3> ObjectCentre0{};             // ">OBC"
inline PerObject<Bounds6> ObjectBox{};
inline PerObject<Bounds6> ObjectBoxDisplay{};
inline PerObject<BoxFrame> ObjectBoxFrame{};
inline PerObject<BoxFrame> ObjectBoxFrameDisplay{};
inline PerObject<BoxFrame> ObjectBoxFrame0{};          // ">BBX"
inline PerObject<BoxFrame> ObjectBoxFrameRender{};

// ---- Object groups ---------------------------------------------------------
// [object][group 1..8] holding exactly 0 or 1; selected implies shown.

inline std::int16_t CurrentObjectGroup = 1;
inline PerObject<std::array<std::uint8_t, ObjectGroupCount + 1>> ObjectShownInGroup{};
inline PerObject<std::array<std::uint8_t, ObjectGroupCount + 1>> ObjectSelectedInGroup{};
// Per group 1..8 the active object, 0 for none.
inline std::array<std::int32_t, ObjectGroupCount + 1> GroupActiveObject{};

// ---- Hierarchy -------------------------------------------------------------
// Positions 1..ObjectCount of ObjectTreeOrder list the objects in hierarchy
// order. ObjectTreeDepth[0][p] is the depth of position p (children follow
// their parent one level deeper), ObjectTreeDepth[1][p] its line key: 0 for
// the first row, the key of the row above for a first child, the key of the
// row above plus 1 otherwise, so that (key, depth) orders the rows and names
// each one. TreeBlockCount is one more than the last row's key.
// ObjectTreeExpand[p][box] (box 1..4): 0 leaf, otherwise expanded or
// collapsed. The backup arrays are the duplicate command's working copy.
// The scene tree (scenetree/hierarchy.h) maintains all of them.

inline std::array<std::int16_t, HierarchyPositionMax + 1> ObjectTreeOrder{};
inline std::array<std::array<std::int16_t, HierarchyPositionMax + 1>, 2> ObjectTreeDepth{};
inline std::array<std::array<std::uint8_t, 5>, HierarchyPositionMax + 1> ObjectTreeExpand{};
inline std::int32_t TreeBlockCount = 0;
inline std::array<std::int16_t, BackupPositionMax + 1> BackupTreeOrder{};
inline std::array<std::array<std::int16_t, BackupPositionMax + 1>, 2> BackupTreeDepth{};
inline std::array<std::array<std::uint8_t, 5>, BackupPositionMax + 1> BackupTreeExpand{};

// ---- Animation keys --------------------------------------------------------
// Seven tracks per object: 0 position, 1 rotation, 2 scale, 3 kind values
// (lights, camera zoom, background), 4 on/off, 5 deformer values, 6 material
// layer masks. Keys of a track are numbered 0..count, key 0 the base state.
// Everything here is indexed by object index = object number - 1.
//
// KeyCapacity and KeyObjectCapacity are the highest key and object index the
// key arrays are dimensioned for (EnsureKeyCapacity, capacity.h); callers
// ask for room before they add keys, exactly as if the arrays had those
// bounds. The storage itself holds one list per object and track and grows
// with the keys written, so a scene pays for the keys it has, not for
// objects x capacity.

// Number of keys of each track, [track][object index]; never re-dimensioned.
inline std::array<std::array<std::int16_t, KeyObjectIndexMax + 1>, TrackCount> KeyCount{};
inline std::int16_t KeyCapacity = 20;
inline std::int32_t KeyObjectCapacity = 49;

struct KeyHeader {
  std::int32_t Frame = 0;               // ascending within a track (">KFP")
  std::array<std::int16_t, 2> Ease{};   // hundredths (">K_A")
};
struct PositionKey : KeyHeader {        // track 0
  Coords3 Position{};                   // ">K_P"
  std::uint8_t PathSpline = 0;          // ">K_B"
};
struct RotationKey : KeyHeader {        // track 1
  std::array<std::array<double, 4>, 3> RotationFrame{};  // [coordinate][vector] ">K_R"
  double RotationAngle = 0;             // ">KRA"
  Coords3 JointAngles{};                // ">KKD"
};
struct ScaleKey : KeyHeader {           // track 2
  Coords3 Scale{};                      // ">K_S"
};
struct KindKey : KeyHeader {            // track 3
  std::array<double, 4> Reals{};
  std::array<std::uint32_t, 4> Colours{};
  std::array<std::int16_t, 7> Shorts{};
  std::array<std::uint8_t, 3> Bytes{};
  std::array<std::uint8_t, 40> Block{};  // ">KEY_LGT_FCMAP"
};
struct OnOffKey : KeyHeader {           // track 4
  std::uint8_t OnOff = 0;               // 0: off from this key on
};
struct DeformKey : KeyHeader {          // track 5
  std::array<float, 3> Reals{};         // ">KDD"
};
struct LayerMaskKey : KeyHeader {       // track 6
  std::array<std::int16_t, MaterialSlotCount> Values{};  // ">KEY_M"
};

// The keys of one object index, one list per track; a list may be shorter
// than its key count + 1 only where nothing was written yet (reads as zero).
struct ObjectKeyTracks {
  std::vector<PositionKey> Position;
  std::vector<RotationKey> Rotation;
  std::vector<ScaleKey> Scale;
  std::vector<KindKey> Kind;
  std::vector<OnOffKey> OnOff;
  std::vector<DeformKey> Deform;
  std::vector<LayerMaskKey> LayerMask;
};

// Keys that belong to the scene, not to an object index: the camera zoom and
// the background values of each key.
struct SceneKey {
  double CameraZoom = 0;                          // ">KEY_CAMFOCUS"
  std::array<double, 36> BackgroundReals{};
  std::array<std::uint8_t, 120> BackgroundBytes{};
  std::array<std::array<double, 10>, 12> CloudLayers{};  // [value][layer]
};

// Object indices 0..KeyObjectCapacity; keys 0..KeyCapacity.
inline std::vector<ObjectKeyTracks> KeyStore;
inline std::vector<SceneKey> SceneKeys;
// Work array of the motion-path display, keys 0..KeyCapacity.
inline std::vector<Coords3> KeyPathPoints;

// The tracks of one object index (grown when it lies beyond the store).
// Main thread: every writing accessor below may grow the store.
ObjectKeyTracks& KeyTracksOf(int objectIndex);
// Frame and ease of key `key` of a track, whatever the track's data.
KeyHeader& KeyHeaderOf(int track, int objectIndex, int key);

// Element accessors under the arrays' names: component(s) first, then object
// index, then key. A write extends the object's list to the key; keys never
// written read as zero.
std::int32_t& KeyFrame(int track, int objectIndex, int key);
std::int16_t& KeyEase(int component, int track, int objectIndex, int key);
double& KeyPosition(int coordinate, int objectIndex, int key);
std::uint8_t& KeyPathSpline(int objectIndex, int key);
double& KeyRotationFrame(int coordinate, int vector, int objectIndex, int key);
double& KeyRotationAngle(int objectIndex, int key);
double& KeyJointAngles(int coordinate, int objectIndex, int key);
double& KeyScale(int coordinate, int objectIndex, int key);
double& KeyKindReals(int component, int objectIndex, int key);
std::uint32_t& KeyKindColours(int component, int objectIndex, int key);
std::int16_t& KeyKindShorts(int component, int objectIndex, int key);
std::uint8_t& KeyKindBytes(int component, int objectIndex, int key);
std::uint8_t& KeyKindBlock(int component, int objectIndex, int key);
std::uint8_t& KeyOnOff(int objectIndex, int key);
float& KeyDeformReals(int component, int objectIndex, int key);
std::int16_t& KeyDeformValues(int slot, int objectIndex, int key);
double& KeyCameraZoom(int key);
double& KeyBackgroundReals(int component, int key);
std::uint8_t& KeyBackgroundBytes(int component, int key);
double& KeyCloudLayers(int value, int layer, int key);

// Read-only access, for any thread: the key as stored, or a zero key (the
// value the writing accessors would read) for an object index, track or key
// that the store does not hold. Nothing is allocated. A reference holds
// until the main thread next writes keys.
const ObjectKeyTracks& ReadKeyTracks(int objectIndex);
const KeyHeader& ReadKeyHeader(int track, int objectIndex, int key);
const PositionKey& ReadPositionKey(int objectIndex, int key);
const RotationKey& ReadRotationKey(int objectIndex, int key);
const ScaleKey& ReadScaleKey(int objectIndex, int key);
const KindKey& ReadKindKey(int objectIndex, int key);
const OnOffKey& ReadOnOffKey(int objectIndex, int key);
const DeformKey& ReadDeformKey(int objectIndex, int key);
const LayerMaskKey& ReadLayerMaskKey(int objectIndex, int key);
const SceneKey& ReadSceneKey(int key);

}  // namespace hv
