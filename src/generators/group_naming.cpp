// Group naming. The small name window joins with the toolkit; until then the
// default name is taken as entered.
#include "generators/group_naming.h"

#include <algorithm>
#include <string>

#include "core/scene.h"
#include "ui/language.h"

namespace hv {

void NameSelectionGroup(int object, int group, int /*points*/, int /*facets*/, bool isNew) {
  if (object < 1 || object >= ObjectSlotCount || group < 1 || group > NamedGroupMax) return;
  auto& names = ObjectGroupNames[object];
  std::string name = names[group - 1];
  if (isNew || name.empty()) {
    const std::string stem = LanguageCode == "D" ? "Selektion" : "Selection";
    for (int number = 1;; ++number) {
      name = stem + std::to_string(number);
      if (std::find(names.begin(), names.end(), name) == names.end()) break;
    }
  }
  names[group - 1] = name;
}

}  // namespace hv
