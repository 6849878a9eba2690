#include "animation/tree_hooks.h"

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "scenetree/hooks.h"

namespace hv {

void InstallAnimationTreeHooks() {
  SceneTreeHookTable.updateBoneSkins = UpdateBoneSkins;
  SceneTreeHookTable.updateBoneSkinFlags = UpdateBoneSkinFlags;
  SceneTreeHookTable.stepCurrentFrame = StepCurrentFrame;
  SceneTreeHookTable.recordKindDataBaseKey = [](int object) { RecordKeyFromObject(object, 0, 1 << 3, 3, false, false); };
}

}  // namespace hv
