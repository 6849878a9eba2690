// Light objects: creation, defaults, names, markers and directions.
#include "environment/lights.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/objects.h"
#include "core/state_owners.h"
#include "environment/colour_maps.h"
#include "environment/markers.h"

namespace hv {

namespace {

// Creates light objects, fills in their defaults and keeps their direction vectors and marker
// sizes in line with their values. CreateLightObject drives the rest: it appends the marker
// object, sets the defaults, enters the light in the render list and then picks its direction and
// name. The defaults must come before those last two, since both read LightMode. The per-object
// arrays and the scene values from lights.h are the shared state, and CreatingFireLight, set by
// the caller, switches several defaults and the lamp name.
bool ValidSlot(int object) { return object >= 0 && object < ObjectSlotCount; }

void StoreDirection(Coords3& direction, double angle1, double angle2) {
  constexpr double DegreesToRadians = 0.017453292519943295;
  const double a1 = angle1 * DegreesToRadians;
  const double a2 = angle2 * DegreesToRadians;
  // The result has unit length for any pair of angles; (0, 90) gives +z, up to rounding in the
  // cosine.
  direction = {std::cos(a1) * std::cos(a2), std::sin(a1), std::cos(a1) * std::sin(a2)};
}

}  // namespace

// ---- Creation and defaults ---------------------------------------------------

int CreateLightObject(int mode) {
  if (mode < LightAmbient || mode > LightSpot) mode = LightLamp;
  const int light = AppendMarkerObject(KindLight, mode == LightSpot ? SpotMarkerSegments : 1);
  if (light == 0) return 0;
  SetLightDefaults(light, mode);
  // Entries start at 1, hence the increment before the store; the array has one element more than
  // ObjectSlotCount to hold the last entry.
  if (RenderLightCount < ObjectSlotCount) RenderLightList[std::size_t(++RenderLightCount)] = std::int16_t(light);
  int position = 0;
  // Counts area-light objects too, so this can differ from RenderLightCount: with a lamp as object
  // 1, an area-light mesh as 2 and the new light as 3, the position is 3 while the render list
  // holds 2.
  for (int object = 1; object <= light; ++object)
    if (ObjectKind[object] == KindLight || ObjectRecords[object].AreaLightOn) ++position;
  CurrentLightListEntry = position;
  CurrentLight = std::int16_t(light);
  SetNewLightDirection(light);
  ObjectName[light] = MakeLightName(light);
  ObjectPlaced(light);
  return light;
}

void SetLightDefaults(int object, int mode) {
  if (!ValidSlot(object)) return;
  if (mode < LightAmbient || mode > LightSpot) mode = LightLamp;
  LightRecord& light = LightRecords[object];
  const std::uint8_t bilinear = light.MapBilinear;  // the defaults leave it alone
  // Replacing the whole record also clears the render-time fields and gives the struct defaults to
  // what is not set below, such as a LightMaxDistance of 0 for a parallel light.
  light = LightRecord{};
  light.MapBilinear = bilinear;
  LightMode[object] = std::int16_t(mode);
  auto& reals = LightObjectReals[object];

  light.LightNoShadow = 0;
  light.ShadowFeelers = 1;
  if (mode == LightLamp || mode == LightSpot) light.LightMaxDistance = CreatingFireLight ? 1600 : 3200;
  light.LightContrast = 0.5f;
  if (mode == LightSpot) {
    light.SpotInterpolation = 0.35f;
    // Only a spot writes its opening angle; for another mode the slot keeps the value it had.
    reals[LightSpotRange] = 45;
  }
  if (mode == LightAmbient) {
    light.LightColour = {0.25f, 0.25f, 0.25f};
    // These two are scene-wide, so giving defaults to any ambient light switches the sky dome off
    // for the whole scene.
    SkyDomeOn = SkyDomeColourMode = 0;
    light.LightNoShadow = 1;
    light.ShadowFeelers = 35;
    light.LightMaxDistance = 30;
    ObjectColourMap[object] = SkyDomeColourMapDefault;
  } else if (CreatingFireLight) {
    light.LightColour = {1.0f, 0.975f, 0.75f};
    ObjectColourMap[object] = DefaultFireColourMap;
    // The lamp of a fire object: its visibility and copies go with the fire.
    ObjectRecords[std::size_t(object)].IsFireChild = 1;
  } else {
    light.LightColour = {1.0f, 1.0f, 1.0f};
  }

  light.HaloColour = {1.0f, 0.5f, 0.0f};
  const float second = mode == LightAmbient ? 0.125f : 0.0f;
  light.SecondColour = {second, second, second};
  light.MapOn = 0;
  if (mode == LightParallel) {
    light.MapTile = 1;
  } else {
    light.MapTile = 0;
    light.ImageDistance = 100;
  }
  light.MapProjection = 0;
  LightBitmapFile[object] = "Shades.tga";
  light.ImagePixels = nullptr;
  light.LightNoPhotonMap = 0;
  light.PhotonCaustics = 1;
  light.PhotonNumber = mode == LightParallel ? 100000 : 50000;
  light.CausticPhotonFactor = 10;
  light.PhotonEnergyCorrection = 1.0f;
  light.CausticEnergyCorrection = 1.0f;
  light.LightIsSun = light.LightVisible = light.VolumetricOn = light.VolumetricShadows = 0;
  light.VolumetricIntensity = 0.5f;
  light.VisibleBehindObjects = 0;
  light.LightRadius = 1;
  light.HaloRadius = 30;
  light.HaloColourType = 0;
  light.StarOn = 0;
  light.StarCount = 4;
  light.StarIterations = 1;
  light.StarRandomOn = 0;
  light.StarSize = 35;
  light.StarAngle = 0;
  light.StarSeed = 100;
  light.StarWidth = 5;
  light.RingOn = 0;
  light.RingColourType = 0;
  light.RingRadius = 25;
  light.RingWidth = 5;
  light.LensFlareIntensity = 100;
  light.FlareSpotType = 0;
  light.FlareSpotSize = 30;
  // In FlareSpotIndex order: spots off, 10 spots, seed 100, intensity 25.
  LightFlareSpots[object] = {0, 10, 100, 25};
  light.GlobalScale = 1.0;
}

void SetNewLightDirection(int light) {
  if (!ValidSlot(light)) return;
  int others = 0;
  // The new light may already be in the list, so it is left out of the count. The other lights
  // count whatever their mode.
  for (int entry = 1; entry <= RenderLightCount; ++entry) {
    const int listed = RenderLightList[std::size_t(entry)];
    if (listed != light && listed >= 1 && listed < ObjectSlotCount) ++others;
  }
  double angle1 = 0, angle2 = 90;
  if (others <= 1 && LightMode[light] == LightParallel) {
    // These angles give about (-0.433, -0.5, 0.75), a direction that points downwards.
    angle1 = -30;
    angle2 = 120;
  }
  auto& reals = LightObjectReals[light];
  // Frame 0 and the current frame start out equal, in the angles here and in the vectors below.
  reals[LightAngle1] = reals[LightAngle1Display] = angle1;
  reals[LightAngle2] = reals[LightAngle2Display] = angle2;
  SetLightDirection(light, angle1, angle2);
  SetDerivedLightDirection(light, angle1, angle2);
}

// Unlike SetLightDefaults this sets just the fields named here and leaves the rest of the record,
// such as halo and star values, as it finds them.
void SetAreaLightDefaults(int object) {
  if (!ValidSlot(object)) return;
  LightRecord& light = LightRecords[object];
  light.LightMaxDistance = 3200;
  light.LightContrast = 0.5f;
  light.LightColour = {1.0f, 1.0f, 1.0f};
  light.SecondColour = {0.0f, 0.0f, 0.0f};
  light.LightNoPhotonMap = 0;
  light.PhotonCaustics = 1;
  light.PhotonNumber = 50000;
  light.CausticPhotonFactor = 10;
  light.PhotonEnergyCorrection = 1.0f;
  light.CausticEnergyCorrection = 1.0f;
  light.LightNoShadow = 0;
  light.ShadowFeelers = 1;
  LightMode[object] = LightLamp;
}

std::string MakeLightName(int object) {
  if (!ValidSlot(object)) return std::string();
  std::string base;
  switch (LightMode[object]) {
    case LightAmbient: base = "AMBIENT"; break;
    case LightParallel: base = "PARALLEL"; break;
    case LightLamp: base = CreatingFireLight ? "FIRE_LAMP" : "LAMP"; break;
    case LightSpot: base = "SPOT"; break;
    default: return std::string();
  }
  // Only the objects before this one are compared, so its own earlier name cannot force a new one;
  // object 1 has none before it and gets an empty list.
  const int last = std::min(object - 1, ObjectCount);
  std::vector<std::string> names;
  if (last >= 1) names.assign(ObjectName.begin() + 1, ObjectName.begin() + 1 + last);
  return MakeUniqueName(base, names);
}

// ---- Markers -----------------------------------------------------------------

void ResizeLightMarker(int object) {
  if (object < 1 || object > ObjectCount) return;
  const LightRecord& light = LightRecords[object];
  Bounds6& box = ObjectBox[object];
  const double width = box[1] - box[0];
  // A marker without width cannot be scaled to a width.
  if (!(width > 0)) return;
  // With LightRadius 1 and HaloRadius 30 a marker 30 wide gets t = 60 / 30 = 2. A second call then
  // finds a width of 60 and t = 1, and returns without marking the object changed.
  const double t = std::max(2.0 * light.LightRadius, 2.0 * light.HaloRadius) / width;
  if (t == 1) return;
  const Coords3 c = ObjectCentre[object];
  // The box holds a low and a high value for each axis in turn, so k / 2 is the axis. Scaling
  // about the centre leaves ObjectCentre valid.
  for (int k = 0; k < 6; ++k) box[std::size_t(k)] = c[std::size_t(k / 2)] + t * (box[std::size_t(k)] - c[std::size_t(k / 2)]);
  BoxFrame& frame = ObjectBoxFrame[object];
  for (int axis = 0; axis < 3; ++axis) {
    // Row 0 of the frame is a position and is scaled about the centre; rows 1 to 3 are edge
    // vectors, so only their length changes.
    frame[0][std::size_t(axis)] = c[std::size_t(axis)] + t * (frame[0][std::size_t(axis)] - c[std::size_t(axis)]);
    for (int edge = 1; edge <= 3; ++edge) frame[std::size_t(edge)][std::size_t(axis)] *= t;
  }
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    const std::size_t i = std::size_t(p);
    PointX[i] = c[0] + t * (PointX[i] - c[0]);
    PointY[i] = c[1] + t * (PointY[i] - c[1]);
    PointZ[i] = c[2] + t * (PointZ[i] - c[2]);
  }
  ObjectChanged[object] = 1;
}

// ---- Direction ---------------------------------------------------------------

void SetLightDirection(int light, double angle1, double angle2) {
  if (!ValidSlot(light)) return;
  // Only the vector is written; a caller that changes the angles stores them in LightObjectReals
  // itself, as SetNewLightDirection does.
  StoreDirection(LightDirection[light], angle1, angle2);
}

void SetDerivedLightDirection(int light, double angle1, double angle2) {
  if (!ValidSlot(light)) return;
  StoreDirection(LightDirectionDisplay[light], angle1, angle2);
}

}  // namespace hv
