/*
 * Builds the set of characters an expression field accepts, maps keystrokes into it, strips
 * foreign characters from a text and evaluates what is left. The set comes back in as `allowed`,
 * so filter and evaluation agree only while callers hand both the same one.
 */
#include "interaction/speed_field_text.h"

#include <cmath>

#include "engine/services/shell_services.h"
#include "interaction/sketch_keyboard.h"
#include "values/number_format.h"

namespace vel {
namespace {

// The digit 0 appears twice, as the field has always listed it.
constexpr char16_t kExpressionCharacters[] = u"01234567890.+-*/^()p";

}  // namespace

std::u16string ExpressionFieldCharacters() {
  std::u16string allowed(1, ShellSvc().DecimalSeparator());
  for (const char16_t* p = kExpressionCharacters; *p != 0; ++p) {
    char16_t c = *p;
    MapGreekShortcutChar(&c);
    // Only the shortcut mapping applies here, so under a comma locale the set holds both ',' and
    // '.'.
    allowed.push_back(c);
  }
  return allowed;
}

char16_t MapExpressionFieldChar(char16_t typed) {
  MapGreekShortcutChar(&typed);
  if (typed == u'.') typed = ShellSvc().DecimalSeparator();
  return typed;
}

std::u16string FilterExpressionFieldText(const std::u16string& text, const std::u16string& allowed,
                                         bool* removed) {
  std::u16string kept;
  kept.reserve(text.size());
  for (char16_t c : text) {
    if (allowed.find(c) != std::u16string::npos) kept.push_back(c);
  }
  // Characters are only ever dropped, so a shorter result proves a removal.
  if (removed != nullptr) *removed = kept.size() != text.size();
  return kept;
}

bool EvaluateExpressionFieldText(const std::u16string& text, const std::u16string& allowed,
                                 double* value, int32_t* decimals) {
  // Only the field's own characters reach the parser.
  if (text.size() > kExpressionFieldRoom) return false;
  if (text.find_first_not_of(allowed) != std::u16string::npos) return false;
  double result = 0;
  int32_t places = -1;
  // Both outputs stay untouched on failure, so a caller's previous value survives bad input.
  if (ParseNumberText(text.c_str(), &result, &places) == 0 || !std::isfinite(result)) return false;
  if (value != nullptr) *value = result;
  if (decimals != nullptr) *decimals = places;
  return true;
}

}  // namespace vel
