// The balls of the render benchmarks' reference scene (diffuse, mirror and
// glass spheres over a floor), made once for our tracer and once in .pov
// syntax for POV-Ray, so that both peers are handed the same materials.
#pragma once

#include <ostream>
#include <vector>

#include "../tests/raytrace/render_fixture.h"
#include "pov_peer.h"

namespace hv::testing {

struct Ball {
  Coords3 centre;
  double radius;
  Coords3 colour;
  int kind;  // 0 diffuse, 1 mirror, 2 glass
};

inline void AddBalls(const std::vector<Ball>& balls) {
  for (const Ball& b : balls) {
    const int o = AddAnalytic(KindSphere, CubeAround(b.centre, b.radius));
    GiveMaterial(o, b.colour, [&](MaterialRecord& r) {
      if (b.kind == 1) {
        r.ReflectionOn = 1;
        r.Reflection = 0.8f;
      } else if (b.kind == 2) {
        r.TransparentOn = 1;
        r.Transparency = 0.9f;
        r.Density = 1.5f;
      }
    });
  }
}

inline void WritePovBalls(std::ostream& pov, const std::vector<Ball>& balls) {
  for (const Ball& b : balls) {
    pov << "sphere { " << PovVector(b.centre) << ", " << b.radius << " ";
    if (b.kind == 2)
      pov << "pigment { rgbf <1,1,1,0.9> } finish { ambient 0.15 diffuse 0.1 } interior { ior 1.5 } }\n";
    else if (b.kind == 1)
      pov << "pigment { rgb " << PovVector(b.colour) << " } finish { ambient 0.15 diffuse 0.2 reflection 0.8 } }\n";
    else
      pov << "pigment { rgb " << PovVector(b.colour) << " } }\n";
  }
}

}  // namespace hv::testing
