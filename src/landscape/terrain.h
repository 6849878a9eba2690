// Terrain generation: fills LandscapeHeights from the parameter block with
// fractal lattice noise shaped by height, dune rows and a central peak,
// scaled to GROUNDLEVEL .. HEIGHT, then in order a plateau, craters, the
// border fall-off or pedestal rings, terraces and cracks. Every random
// choice derives from NOISEINIT and each step reseeds its own generator, so
// one parameter set always gives the same terrain, and craters and cracks
// stay where they are when unrelated values (such as HEIGHT) change.
//
// Main thread only.
#pragma once

namespace hv {

// Regenerates the whole grid; sets GRIDDX, GRIDDZ, LandscapeBounds and
// PlanetRadius and clears LandscapeEdited.
void GenerateTerrain();

// The steps, over the grid or one point. v is the point's noise value, u and
// w its normalised coordinates, s the normalising factor.
double ApplyDunes(double v, double u, double w, double s);
double ApplyPeak(double v, double u, double w, double s);
void CarveCraters();
void ApplyTerraces();
void CarveCracks();
void CarveCrackLine(int x0, int z0, int x1, int z1);
void DeepenCrackCell(int x, int z, double weight);

// The octave weights of the noise pass: entry j (2..12) = 2^-(j-1).
double LandscapeOctaveWeight(int j);

}  // namespace hv
