/*
 * Points three scene tree hooks at the bone skin and frame stepping functions, so the tree can
 * call them.
 */
#include "animation/tree_hooks.h"

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "scenetree/hooks.h"

namespace hv {

void InstallAnimationTreeHooks() {
  SceneTreeHookTable.updateBoneSkins = UpdateBoneSkins;
  SceneTreeHookTable.updateBoneSkinFlags = UpdateBoneSkinFlags;
  SceneTreeHookTable.stepCurrentFrame = StepCurrentFrame;
}

}  // namespace hv
