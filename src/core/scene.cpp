// Element access of the animation-key store (scene.h).
#include "core/scene.h"

namespace hv {

namespace {

// Lists grow on write so that the store holds only keys that exist.
template <class Key>
Key& At(std::vector<Key>& keys, int key) {
  // A negative key falls back to key 0, the base state, so key - 1 taken at key 0 edits the base
  // state rather than failing.
  if (key < 0) key = 0;
  // Writing key 5 to a list of two keys resizes it to six, with keys 2 to 4 zero. Growth may move
  // the list, so a reference obtained earlier from the same list must not be used afterwards.
  if (static_cast<std::size_t>(key) >= keys.size()) keys.resize(static_cast<std::size_t>(key) + 1);
  return keys[static_cast<std::size_t>(key)];
}

SceneKey& SceneKeyAt(int key) { return At(SceneKeys, key); }

// The zero keys of the read-only accessors. Constant from before main, so
// that any thread may hand out references to them.
const ObjectKeyTracks NoTracks{};
const PositionKey NoPositionKey{};
const RotationKey NoRotationKey{};
const ScaleKey NoScaleKey{};
const KindKey NoKindKey{};
const OnOffKey NoOnOffKey{};
const DeformKey NoDeformKey{};
const LayerMaskKey NoLayerMaskKey{};
const SceneKey NoSceneKey{};

// The clamp matches the one in At, so reading and writing accessors agree on which key a number
// means. The fallback is returned by reference and must therefore outlive the caller's use, which
// the constants above do.
template <class Key>
const Key& ReadAt(const std::vector<Key>& keys, int key, const Key& none) {
  if (key < 0) key = 0;
  if (static_cast<std::size_t>(key) >= keys.size()) return none;
  return keys[static_cast<std::size_t>(key)];
}

}  // namespace

ObjectKeyTracks& KeyTracksOf(int objectIndex) {
  if (objectIndex < 0) objectIndex = 0;
  // The index is the object number minus 1, so object 3 needs a store of at least three entries.
  // Growing it can move the entries, which ends the validity of track references handed out
  // before.
  if (static_cast<std::size_t>(objectIndex) >= KeyStore.size())
    KeyStore.resize(static_cast<std::size_t>(objectIndex) + 1);
  return KeyStore[static_cast<std::size_t>(objectIndex)];
}

KeyHeader& KeyHeaderOf(int track, int objectIndex, int key) {
  // Each key type derives from KeyHeader, so one reference type can serve all seven lists. The
  // object's entry and the key are both created here if they do not exist yet.
  ObjectKeyTracks& tracks = KeyTracksOf(objectIndex);
  switch (track) {
    case 0: return At(tracks.Position, key);
    case 1: return At(tracks.Rotation, key);
    case 2: return At(tracks.Scale, key);
    case 3: return At(tracks.Kind, key);
    case 4: return At(tracks.OnOff, key);
    case 5: return At(tracks.Deform, key);
    // Takes track 6 and also every number outside 0..5, so a wrong track number lands in the layer
    // masks without an error.
    default: return At(tracks.LayerMask, key);
  }
}

// Even a plain read through this or another writing accessor extends the list. KeyCount is not
// touched, so the caller has to keep the number of keys itself.
std::int32_t& KeyFrame(int track, int objectIndex, int key) {
  return KeyHeaderOf(track, objectIndex, key).Frame;
}
std::int16_t& KeyEase(int component, int track, int objectIndex, int key) {
  // Masking keeps the component at 0 or 1, so 2 wraps to 0 instead of throwing as the at() calls
  // of the other accessors do.
  return KeyHeaderOf(track, objectIndex, key).Ease[component & 1];
}
double& KeyPosition(int coordinate, int objectIndex, int key) {
  // A coordinate outside 0..2 throws std::out_of_range, but only after the key has been created.
  return At(KeyTracksOf(objectIndex).Position, key).Position.at(coordinate);
}
std::uint8_t& KeyPathSpline(int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Position, key).PathSpline;
}
double& KeyRotationFrame(int coordinate, int vector, int objectIndex, int key) {
  // The coordinate (0..2) is the outer index and the vector (0..3) the inner one; swapping them
  // would throw only for vector 3 and otherwise address the wrong element.
  return At(KeyTracksOf(objectIndex).Rotation, key).RotationFrame.at(coordinate).at(vector);
}
double& KeyRotationAngle(int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Rotation, key).RotationAngle;
}
double& KeyJointAngles(int coordinate, int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Rotation, key).JointAngles.at(coordinate);
}
double& KeyScale(int coordinate, int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Scale, key).Scale.at(coordinate);
}
double& KeyKindReals(int component, int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Kind, key).Reals.at(component);
}
std::uint32_t& KeyKindColours(int component, int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Kind, key).Colours.at(component);
}
std::int16_t& KeyKindShorts(int component, int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Kind, key).Shorts.at(component);
}
std::uint8_t& KeyKindBytes(int component, int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Kind, key).Bytes.at(component);
}
std::uint8_t& KeyKindBlock(int component, int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Kind, key).Block.at(component);
}
std::uint8_t& KeyOnOff(int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).OnOff, key).OnOff;
}
float& KeyDeformReals(int component, int objectIndex, int key) {
  return At(KeyTracksOf(objectIndex).Deform, key).Reals.at(component);
}
std::int16_t& KeyDeformValues(int slot, int objectIndex, int key) {
  // These values live in the layer mask track, 6, with slots 0..31; the deformer track, 5, is
  // reached through KeyDeformReals.
  return At(KeyTracksOf(objectIndex).LayerMask, key).Values.at(slot);
}
double& KeyCameraZoom(int key) { return SceneKeyAt(key).CameraZoom; }
double& KeyBackgroundReals(int component, int key) {
  return SceneKeyAt(key).BackgroundReals.at(component);
}
std::uint8_t& KeyBackgroundBytes(int component, int key) {
  return SceneKeyAt(key).BackgroundBytes.at(component);
}
double& KeyCloudLayers(int value, int layer, int key) {
  // The value (0..11) comes before the layer (0..9), matching the nesting of CloudLayers.
  return SceneKeyAt(key).CloudLayers.at(value).at(layer);
}

// ---- Read-only access --------------------------------------------------------

const ObjectKeyTracks& ReadKeyTracks(int objectIndex) {
  if (objectIndex < 0) objectIndex = 0;
  if (static_cast<std::size_t>(objectIndex) >= KeyStore.size()) return NoTracks;
  return KeyStore[static_cast<std::size_t>(objectIndex)];
}

const KeyHeader& ReadKeyHeader(int track, int objectIndex, int key) {
  switch (track) {
    // Going through the typed readers gives each track its own zero key as the fallback, and the
    // result is that key's header part, not a copy.
    case 0: return ReadPositionKey(objectIndex, key);
    case 1: return ReadRotationKey(objectIndex, key);
    case 2: return ReadScaleKey(objectIndex, key);
    case 3: return ReadKindKey(objectIndex, key);
    case 4: return ReadOnOffKey(objectIndex, key);
    case 5: return ReadDeformKey(objectIndex, key);
    default: return ReadLayerMaskKey(objectIndex, key);
  }
}

const PositionKey& ReadPositionKey(int objectIndex, int key) {
  // For an object index past the store, ReadKeyTracks yields an empty list; key 3 is then not
  // below size 0, and NoPositionKey comes back with frame 0 and position 0, 0, 0.
  return ReadAt(ReadKeyTracks(objectIndex).Position, key, NoPositionKey);
}
const RotationKey& ReadRotationKey(int objectIndex, int key) {
  return ReadAt(ReadKeyTracks(objectIndex).Rotation, key, NoRotationKey);
}
const ScaleKey& ReadScaleKey(int objectIndex, int key) {
  return ReadAt(ReadKeyTracks(objectIndex).Scale, key, NoScaleKey);
}
const KindKey& ReadKindKey(int objectIndex, int key) {
  return ReadAt(ReadKeyTracks(objectIndex).Kind, key, NoKindKey);
}
const OnOffKey& ReadOnOffKey(int objectIndex, int key) {
  return ReadAt(ReadKeyTracks(objectIndex).OnOff, key, NoOnOffKey);
}
const DeformKey& ReadDeformKey(int objectIndex, int key) {
  return ReadAt(ReadKeyTracks(objectIndex).Deform, key, NoDeformKey);
}
const LayerMaskKey& ReadLayerMaskKey(int objectIndex, int key) {
  return ReadAt(ReadKeyTracks(objectIndex).LayerMask, key, NoLayerMaskKey);
}
// Scene keys have no object index, so the only fallback is for a key past the end of SceneKeys.
const SceneKey& ReadSceneKey(int key) { return ReadAt(SceneKeys, key, NoSceneKey); }

}  // namespace hv
