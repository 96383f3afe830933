#include "view/view_text_input.h"

namespace vel {
namespace {
ViewTextInput g_input;
}

void SetViewTextInput(ViewTextInput input) {
  g_input = std::move(input);
}

const ViewTextInput& TheViewTextInput() {
  return g_input;
}

}  // namespace vel
