#include "app/startup/edition.h"

#include "commands/menu_builder.h"
#include "document/preference_file.h"

namespace vel {

bool IsControlEdition() {
#ifdef VEL_CONTROL_EDITION
  return true;
#else
  return false;
#endif
}

void LoadEditionFrameworkMenu(MenuBuilder* builder, bool controlEdition) {
  builder->LoadFrameworkMenu(!controlEdition);
}

std::u16string EditionPreferenceFilePath(bool controlEdition) {
  return DefaultPreferenceFilePath(controlEdition);
}

}  // namespace vel
