// The progress window of the photon-map build ("PhotonProgress"): the light
// being shot, a bar, the stored global and caustic photons, the elapsed
// time and a Cancel button that asks the render's stop question. The
// tracer calls it through PhotonProgress (raytrace/photon_shooting.h).
// Main thread only; a headless render opens nothing.
#pragma once

namespace hv {

constexpr int PhotonProgressFormNumber = 268;

// Fills PhotonProgress with the window's calls.
void InstallPhotonProgressWindow();
// Whether the window is open (tests).
bool PhotonProgressWindowOpen();

}  // namespace hv
