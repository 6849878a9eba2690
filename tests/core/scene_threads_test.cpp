// Workers reading the scene beside each other, the way the render pools
// will: keys at frames through the read-only accessors, bounds and frame
// maps by value, light and material records. Their results must equal the
// single-threaded ones, and the key store must not grow under them. Built
// with HV_TSAN the same test shows any write a read path still makes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "animation/keys.h"
#include "core/bounds.h"
#include "core/frames.h"
#include "environment/lights.h"
#include "materials/material_table.h"
#include "render/render_control.h"
#include "scene_fixture.h"

namespace hv::testing {
namespace {

constexpr int WorkerCount = 4;
constexpr int FrameCount = 40;

// Everything one object yields at one frame, flattened.
void EvaluateObject(int object, int frame, std::vector<double>& out) {
  const int index = object - 1;
  // The position between the keys around the frame, linearly.
  const int after = FirstKeyAtOrAfter(0, index, frame);
  const PositionKey& next = ReadPositionKey(index, after);
  if (after > 0 && next.Frame > frame) {
    const PositionKey& previous = ReadPositionKey(index, after - 1);
    const double t = double(frame - previous.Frame) / double(next.Frame - previous.Frame);
    for (int c = 0; c < 3; ++c)
      out.push_back(previous.Position[c] + t * (next.Position[c] - previous.Position[c]));
  } else {
    for (int c = 0; c < 3; ++c) out.push_back(next.Position[c]);
  }
  // The on/off state of the last key at or before the frame; the track's
  // count reaches past the keys written, which read as zero keys.
  int onOff = FirstKeyAtOrAfter(4, index, frame);
  if (onOff > 0 && ReadKeyHeader(4, index, onOff).Frame > frame) --onOff;
  out.push_back(ReadOnOffKey(index, onOff).OnOff);
  out.push_back(ReadScaleKey(index, 1).Scale[1]);
  out.push_back(ReadSceneKey(frame % 3).CameraZoom);

  for (const ObjectBounds& b : {ObjectPointBounds(object), ObjectDisplayBounds(object)}) {
    out.insert(out.end(), {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ, b.Empty ? 1.0 : 0.0});
  }
  const AxisFrame& axes = ObjectAxisFrame[object];
  FrameAxes from, to;
  for (int k = 0; k < 3; ++k) {
    from[k] = {double(k == 0), double(k == 1), double(k == 2)};
    to[k] = {axes[2 * k + 1][0] - axes[2 * k][0], axes[2 * k + 1][1] - axes[2 * k][1],
             axes[2 * k + 1][2] - axes[2 * k][2]};
  }
  const FrameToFrameResult map =
      FrameToFrame(from, to, FrameComputeRotation | FrameComputeScale | FrameWriteMatrix);
  out.push_back(map.RotationAngle);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) out.push_back(map.Matrix[i][j]);
}

std::vector<double> EvaluateScene(int objects, int lights, int materials) {
  std::vector<double> out;
  for (int frame = 0; frame < FrameCount; ++frame) {
    for (int object = 1; object <= objects; ++object) EvaluateObject(object, frame, out);
    // An object index the key store has never held.
    EvaluateObject(MaxObjectCount, frame, out);
  }
  for (int light = objects + 1; light <= objects + lights; ++light) {
    out.push_back(LightRecords[light].GlobalScale);
    out.push_back(LightRecords[light].LightColour[1]);
    out.push_back(LightObjectReals[light][LightSpotRange]);
  }
  for (int m = 1; m <= materials; ++m) {
    out.push_back(MaterialRecords[std::size_t(m)].Shininess);
    out.push_back(double(MaterialName[std::size_t(m)].size()));
  }
  return out;
}

// The lengths of every key list: a read that grows the store changes them.
std::vector<std::size_t> KeyStoreShape() {
  std::vector<std::size_t> shape{KeyStore.size(), SceneKeys.size()};
  for (const ObjectKeyTracks& t : KeyStore)
    shape.insert(shape.end(), {t.Position.size(), t.Rotation.size(), t.Scale.size(), t.Kind.size(),
                               t.OnOff.size(), t.Deform.size(), t.LayerMask.size()});
  return shape;
}

class SceneThreadsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    InitMaterialTables();
  }
};

TEST_F(SceneThreadsTest, WorkersReadTheSameSceneTheMainThreadDoes) {
  constexpr int cubes = 6;
  for (int n = 1; n <= cubes; ++n) {
    const int cube = AddCube("cube", -n, n, 0, 2 * n, n, 3 * n);
    const int i = cube - 1;
    // Position keys at frames 0, 10 and 10 + 5n; on/off keys at 0 and 7,
    // with a count that reaches two keys further than those written.
    KeyCount[0][i] = 2;
    for (int k = 0; k <= 2; ++k) {
      KeyFrame(0, i, k) = k == 0 ? 0 : k == 1 ? 10 : 10 + 5 * n;
      for (int c = 0; c < 3; ++c) KeyPosition(c, i, k) = n * 100 + k * 10 + c;
    }
    KeyCount[4][i] = 3;
    KeyFrame(4, i, 1) = 7;
    KeyOnOff(i, 0) = 1;
    // Points moved away from the display copies, and a turned axis frame.
    for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) PointDisplayX[p] += n;
    ObjectAxisFrame[cube][1] = {ObjectAxisFrame[cube][6][0] + 1, ObjectAxisFrame[cube][6][1] + n, 0};
  }
  AddMesh("no points", {}, {});
  const int objects = ObjectCount;
  for (int l = 0; l < 2; ++l) {
    const int light = AddLight("light", LightSpot);
    LightRecords[light].GlobalScale = 1.5 + l;
    LightObjectReals[light][LightSpotRange] = 30 + l;
  }
  ASSERT_TRUE(AddMaterial(0));
  MaterialName[MaterialRecords.size() - 1] = "chrome";
  KeyCameraZoom(1) = 2.5;
  const int materials = int(MaterialRecords.size()) - 1;

  const std::vector<std::size_t> shape = KeyStoreShape();
  const std::vector<double> expected = EvaluateScene(objects, 2, materials);
  EXPECT_EQ(KeyStoreShape(), shape) << "a read grew the key store";

  std::vector<std::vector<double>> results(WorkerCount);
  std::vector<std::thread> workers;
  for (int w = 0; w < WorkerCount; ++w)
    workers.emplace_back([&, w] { results[std::size_t(w)] = EvaluateScene(objects, 2, materials); });
  for (std::thread& worker : workers) worker.join();

  for (int w = 0; w < WorkerCount; ++w) EXPECT_EQ(results[std::size_t(w)], expected) << "worker " << w;
  EXPECT_EQ(KeyStoreShape(), shape);
  // What they agree on is the evaluation: cube 1 at frame 12 lies two
  // fifths of the way from its key at 10 to its key at 15, and is off.
  std::vector<double> cube1;
  EvaluateObject(1, 12, cube1);
  EXPECT_DOUBLE_EQ(cube1[0], 114);
  EXPECT_DOUBLE_EQ(cube1[2], 116);
  EXPECT_EQ(cube1[3], 0);
  EXPECT_EQ(cube1[5], 0);  // zoom of scene key 0
}

TEST_F(SceneThreadsTest, EveryWorkerSeesTheStopRequest) {
  ClearRenderStop();
  std::atomic<int> running{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < WorkerCount; ++w)
    workers.emplace_back([&] {
      running.fetch_add(1);
      while (!RenderStopPending()) std::this_thread::yield();
    });
  while (running.load() < WorkerCount) std::this_thread::yield();
  RequestRenderStop();
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(RenderStopText, "Q");
  ClearRenderStop();
  EXPECT_FALSE(RenderStopPending());
  EXPECT_TRUE(RenderStopText.empty());
}

}  // namespace
}  // namespace hv::testing
