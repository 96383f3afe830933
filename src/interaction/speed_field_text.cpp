#include "interaction/speed_field_text.h"

#include "engine/services/shell_services.h"
#include "interaction/motion_bar_state.h"
#include "interaction/sketch_keyboard.h"
#include "values/number_format.h"

namespace vel {
namespace {

// The digit 0 appears twice, as the field has always listed it.
constexpr char16_t kExpressionCharacters[] = u"01234567890.+-*/^()p";

}  // namespace

std::u16string SpeedFieldAllowedCharacters() {
  std::u16string allowed(1, ShellSvc().DecimalSeparator());
  for (const char16_t* p = kExpressionCharacters; *p != 0; ++p) {
    char16_t c = *p;
    MapGreekShortcutChar(&c);
    allowed.push_back(c);
  }
  allowed.push_back(kRangeSeparator);
  return allowed;
}

char16_t MapSpeedFieldChar(char16_t typed) {
  MapGreekShortcutChar(&typed);
  if (typed == u'.') typed = ShellSvc().DecimalSeparator();
  return typed;
}

std::u16string FilterSpeedFieldText(const std::u16string& text, bool* removed) {
  const std::u16string allowed = SpeedFieldAllowedCharacters();
  std::u16string kept;
  kept.reserve(text.size());
  for (char16_t c : text) {
    if (allowed.find(c) != std::u16string::npos) kept.push_back(c);
  }
  if (removed != nullptr) *removed = kept.size() != text.size();
  return kept;
}

bool EvaluateSpeedFieldText(const std::u16string& text, double* value) {
  double result = 0;
  if (ParseNumberText(text.c_str(), &result, nullptr) == 0) return false;
  if (value != nullptr) *value = result;
  return true;
}

}  // namespace vel
