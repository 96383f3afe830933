#pragma once
// Numbers as plain text for dialogs, menus, tables and captions, the pi
// fractions they may be shown as, and numbers typed back in.
#include <cstdint>
#include <string>

namespace vel {

// Whether x is a nonzero multiple of pi/12 that is not a whole number; the
// reduced fraction |x| = numerator pi / denominator and the sign.
bool FindPiFraction(double x, int32_t* numerator, int32_t* denominator, bool* negative);

// Plain text of x into out (capacity counts the terminator): a pi fraction
// when x is one, else a fixed-point text with at least `decimals` decimals
// kept (trailing zeros beyond them removed), the general format when the
// fixed one would not fit. The decimal point is the locale's separator.
// Returns the number of characters written.
int32_t FormatNumber(char16_t* out, double x, int32_t capacity, int32_t decimals);

// A typed number or small expression (+ - * / ^, parentheses, pi, e, either
// decimal separator). 1 with *value when it gives a finite number, else 0.
// *decimals (when given) is the most digits typed after a decimal point for
// a plain number, -1 when the text used division, pi or e.
int32_t ParseNumberText(const char16_t* text, double* value, int32_t* decimals);

// printf of one double with a "*" precision, written with '.' as the
// decimal point whatever the C library's locale says.
std::string PrintDouble(const char* format, int32_t precision, double x);

}  // namespace vel
