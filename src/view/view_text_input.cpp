/*
 * Fetches the text input from the program's modules on every call.
 */
#include "view/view_text_input.h"

#include "engine/services/modules.h"

namespace vel {

const ViewTextInput& TheViewTextInput() {
  return ProgramModules().Hooks<ViewTextInput>().Get();
}

}  // namespace vel
