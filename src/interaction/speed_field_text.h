#pragma once
// What an expression entry field lets the user type (the motion bar's
// speed field, the dialogs' number fields): a small arithmetic expression
// of digits, the decimal separator, + - * / ^, brackets and pi (typed as
// p), read back with the program's number parser.
#include <cstdint>
#include <string>

namespace vel {

// The most characters a field's text may hold; a longer text is refused
// whole, never cut.
inline constexpr size_t kExpressionFieldRoom = 256;

// The default accepted set: the locale's decimal separator, then
// "01234567890.+-*/^()p", each character as typing maps it (p: pi's
// symbol).
std::u16string ExpressionFieldCharacters();

// A typed character as the field takes it: the symbol shortcuts (p: pi)
// apply, and "." becomes the locale's decimal separator.
char16_t MapExpressionFieldChar(char16_t typed);

// The text without the characters outside `allowed`; *removed (when
// given) tells whether any went.
std::u16string FilterExpressionFieldText(const std::u16string& text, const std::u16string& allowed,
                                         bool* removed);

// The text's value through the number parser: false for a text longer than
// the field's room, with a character outside `allowed`, or that is not a
// finite number (empty, a range, a bad expression). *decimals: as the
// parser reports them.
bool EvaluateExpressionFieldText(const std::u16string& text, const std::u16string& allowed,
                                 double* value, int32_t* decimals);

}  // namespace vel
