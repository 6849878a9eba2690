// What the particle systems dialog's two halves share: the gadget of each
// command (fixed commands 1..100, page commands 101..175) and the small
// helpers that show values in them.
#pragma once

#include <array>
#include <string>

#include "platform/window.h"

namespace hv {

constexpr int ParticleCommandSlots = 176;
// The gadget of each command while it exists, else 0.
inline std::array<int, ParticleCommandSlots> ParticleGadget{};
// The list box of the systems and the page's drop-down lists (0 none).
inline WindowId ParticleSystemList = 0;

// The gadget of a command (0 outside the table or while none).
int ParticleGadgetOf(int command);
// Shows text in the command's field when it exists.
void ShowParticleField(int command, const std::string& text);
// Checks the command's box when it exists.
void ShowParticleCheck(int command, bool checked);
// The check state a check box command reports: its gadget's state, or the
// reported number while it has no gadget.
bool ParticleCheckedOf(int command);
// The value shown as a whole number, or with `decimals` places (-1: the
// shortest plain decimal).
std::string ParticleNumberText(double value, int decimals);

}  // namespace hv
