#pragma once
// What the motion controller bar's speed field lets the user type: a small
// arithmetic expression (digits, the decimal separator, + - * / ^, brackets
// and pi, typed as p) or the range the field shows, read back with the
// program's number parser.
#include <string>

namespace vel {

// The accepted characters: the locale's decimal separator, then
// "01234567890.+-*/^()p" with p turned into pi's symbol, then the range
// separator.
std::u16string SpeedFieldAllowedCharacters();

// A typed character as the field takes it: the symbol shortcuts (p: pi)
// apply, and "." becomes the locale's decimal separator.
char16_t MapSpeedFieldChar(char16_t typed);

// The text without the characters the field refuses; *removed (when given)
// tells whether any went.
std::u16string FilterSpeedFieldText(const std::u16string& text, bool* removed);

// The text's value through the number parser; false for anything that is
// not a finite number (an empty text, a range, a bad expression).
bool EvaluateSpeedFieldText(const std::u16string& text, double* value);

}  // namespace vel
