// What the render benchmarks share when they compare with POV-Ray run as a
// program: the camera at the origin looking along +z (which POV-Ray's
// default camera matches), vectors in .pov syntax and a timed command.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/install.h"
#include "core/camera_angles.h"
#include "core/maths.h"
#include "core/scene.h"
#include "environment/lights.h"
#include "platform/threads.h"
#include "ui/language.h"
#include "viewport/camera_projection.h"

namespace hv {
void InitInterfaceTables();
}

namespace hv::testing {

// The program's tables, hooks and English texts, as the program starts.
inline void StartBenchProgram() {
  RecordMainThread();
  InitInterfaceTables();
  InstallAllHooks();
  LanguageCode = "GB";
  LanguageFilePath = LanguageFileOf("GB");
  ReadLanguageIndex();
}

// No camera object: the view from the origin, unturned, image distance 2000.
inline void UseOriginCamera() {
  CurrentCamera = 0;
  ViewPosition = {0, 0, 0};
  for (MatrixTable& m : CameraRotationDisplay) {
    m = MatrixTable{};
    for (int k = 0; k < 4; ++k) m[k][k] = 1;
  }
  CameraImageDistance = 2000;
  CameraZoom = 100;
  BackgroundObject = 0;
}

inline std::string PovVector(const Coords3& p) {
  char text[96];
  std::snprintf(text, sizeof text, "<%.4f,%.4f,%.4f>", p[0], p[1], p[2]);
  return text;
}

// Seconds the command took, -1 when it failed.
inline double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? s : -1;
}

}  // namespace hv::testing
