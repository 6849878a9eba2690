// The start-up the window-less tools share: the interface tables, every
// hook, the English texts, and a new scene with its default objects.
#pragma once

#include "animation/evaluation.h"
#include "app/install.h"
#include "persist/scene_reset.h"
#include "platform/threads.h"
#include "render/render_display.h"
#include "ui/language.h"

namespace hv {
void InitInterfaceTables();

inline void StartHeadlessScene() {
  RecordMainThread();
  InitInterfaceTables();
  InstallAllHooks();
  LanguageCode = "GB";
  LanguageFilePath = LanguageFileOf("GB");
  ReadLanguageIndex();
  RenderHeadless = 1;
  ClearScene();
  CreateDefaultSceneObjects();
}

// Carries object o, made at the origin, to `at` (points, axes and box) and
// makes the new place its base state.
inline void MoveNewObjectTo(int o, const Coords3& at) {
  for (std::int32_t p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    PointX[p] = PointFrame0X[p] = PointDisplayX[p] = PointX[p] + at[0];
    PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = PointY[p] + at[1];
    PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = PointZ[p] + at[2];
  }
  for (AxisFrame* frame : {&ObjectAxisFrame[o], &ObjectAxisFrame0[o], &ObjectAxisFrameDisplay[o], &ObjectOwnAxis[o]})
    for (Coords3& point : *frame)
      for (int c = 0; c < 3; ++c) point[std::size_t(c)] += at[std::size_t(c)];
  RebuildObjectBoxFromPoints(o);
  // The box gives the centre of the point kinds only; lights and the
  // analytic kinds carry theirs along.
  if (ObjectKind[o] > 110) {
    for (int c = 0; c < 3; ++c) ObjectCentre[o][std::size_t(c)] += at[std::size_t(c)];
    ObjectCentreDisplay[o] = ObjectCentre[o];
  }
  // The box frame of a mesh comes from its points; other kinds move its corner.
  if (ObjectKind[o] != KindMesh && ObjectKind[o] != KindNurbsPatch)
    for (BoxFrame* box : {&ObjectBoxFrame[o], &ObjectBoxFrameDisplay[o], &ObjectBoxFrame0[o]})
      for (int c = 0; c < 3; ++c) (*box)[0][std::size_t(c)] += at[std::size_t(c)];
  StoreObjectBaseState(o);
  RecordBaseKeys(o);
}

}  // namespace hv
