#include "values/number_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/constants.h"
#include "engine/base/string_list.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/services/shell_services.h"
#include "values/expression_eval.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"

namespace vel {
namespace {

// x times 12/pi, with the decimals the engine uses for pi.
constexpr double kTwelveOverPi = 3.81971863420548;

// Writes chunks into a bounded buffer; a chunk that does not fit whole is
// left out so that no half number is shown.
class FittingWriter {
 public:
  FittingWriter(char16_t* out, int32_t capacity) : out_(out), capacity_(capacity) { out_[0] = 0; }
  void Put(std::u16string_view text) {
    if (length_ + static_cast<int64_t>(text.size()) > capacity_ - 1) return;
    for (char16_t c : text) out_[length_++] = c;
    out_[length_] = 0;
  }
  int32_t length() const { return length_; }

 private:
  char16_t* out_;
  int32_t capacity_;
  int32_t length_ = 0;
};

std::u16string DecimalText(int32_t n) {
  std::array<char, 16> buf{};
  std::snprintf(buf.data(), buf.size(), "%i", n);
  return std::u16string(buf.data(), buf.data() + std::char_traits<char>::length(buf.data()));
}

// The C library writes the locale's decimal point; bring it back to '.' so
// the trimming below and the widening see one form.
std::string NormalizePrinted(const char* printed) {
  std::string text;
  bool inMultibytePoint = false;
  for (const char* p = printed; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool plain = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e';
    if (plain) {
      text.push_back(static_cast<char>(c));
      inMultibytePoint = false;
    } else if (c >= 0x80 && inMultibytePoint) {
      continue;
    } else {
      text.push_back('.');
      inMultibytePoint = c >= 0x80;
    }
  }
  return text;
}

// Removes trailing zeros of the fraction (never of an exponent) while more
// than `keep` decimals remain, and a point left without decimals.
void TrimFraction(std::string* text, int32_t keep) {
  const size_t point = text->find('.');
  if (point == std::string::npos) return;
  size_t end = text->find('e', point);
  if (end == std::string::npos) end = text->size();
  size_t last = end;
  while (last > point + 1 && static_cast<int64_t>(last - point - 1) > keep &&
         (*text)[last - 1] == '0') {
    --last;
  }
  if (last == point + 1) last = point;
  text->erase(last, end - last);
}

// A text that shows no nonzero digit before its exponent is a zero; it
// loses its minus sign.
void DropSignOfZero(std::string* text) {
  if (text->empty() || (*text)[0] != '-') return;
  for (char c : *text) {
    if (c == 'e') break;
    if (c >= '1' && c <= '9') return;
  }
  text->erase(0, 1);
}

int32_t WidenInto(const std::string& text, char16_t* out, int32_t capacity) {
  const char16_t separator = ShellSvc().DecimalSeparator();
  int32_t n = 0;
  for (char c : text) {
    if (n >= capacity - 1) break;
    out[n++] = c == '.' ? separator : static_cast<char16_t>(c);
  }
  out[n] = 0;
  return n;
}

// ----- typed numbers -----

constexpr char16_t kDefaultOperators[] = u"+-*/^-";
constexpr char16_t kDefaultLiterals[] = u"0123456789.()πe";

// A vocabulary string of the calculator from the string catalogue, or the
// built-in one when the catalogue has none.
std::u16string Vocabulary(int32_t item, const char16_t* fallback) {
  std::array<char16_t, 64> buf{};
  const int32_t n =
      CommandSvc().LoadListString(StringList::FunctionWord, item, buf.data(), buf.size());
  if (n <= 0) return fallback;
  return std::u16string(buf.data(), static_cast<size_t>(std::min<int32_t>(n, buf.size() - 1)));
}

// Parses the tokens as a calculation without parents and evaluates it.
bool EvaluateTokens(std::vector<uint16_t>* tokens, double* result) {
  if (tokens->empty() || tokens->size() > 0x7FFFFFFF) return false;
  ExpressionSource source;
  source.kind = kExprCalculation;
  source.count = static_cast<int32_t>(tokens->size());
  source.tokens = tokens->data();
  Expression expression;
  HeapHandle parents = 0;
  int32_t errorPosition = 0;
  // No sketch: typed numbers refer to no objects, so no list is made.
  if (ParseExpression(static_cast<Sketch*>(nullptr), nullptr, &parents, &source, 0, &expression,
                      &errorPosition) != kParseOk) {
    return false;
  }
  double value = 0;
  const int32_t defined = EvaluateExpressionWithoutSketch(expression, nullptr, &value);
  FreeExpression(&expression);
  if (defined == 0) return false;
  *result = value;
  return true;
}

}  // namespace

std::string PrintDouble(const char* format, int32_t precision, double x) {
  // Room for the widest fixed-point double (309 digits) and its decimals.
  std::array<char, 400> printed{};
  std::snprintf(printed.data(), printed.size(), format, std::clamp(precision, 0, 40), x);
  return NormalizePrinted(printed.data());
}

bool FindPiFraction(double x, int32_t* numerator, int32_t* denominator, bool* negative) {
  if (!std::isfinite(x) || x == std::floor(x)) return false;
  const double a = x * kTwelveOverPi;
  // Beyond this the multiple is no fraction anyone would read.
  if (std::fabs(a) >= 2147483647.0) return false;
  const double rounded = std::floor(a + 0.5);
  const int32_t k = static_cast<int32_t>(rounded);
  if (k == 0 || std::fabs(a - rounded) >= 0.001) return false;
  int32_t n = k < 0 ? -k : k;
  int32_t d = 12;
  while (n % 2 == 0 && d % 2 == 0) {
    n /= 2;
    d /= 2;
  }
  if (n % d == 0) {
    n /= d;
    d = 1;
  }
  if (d % n != 0) {
    for (int32_t f = 2; f < d; ++f) {
      while (n % f == 0 && d % f == 0) {
        n /= f;
        d /= f;
      }
    }
  } else {
    d /= n;
    n = 1;
  }
  if (numerator != nullptr) *numerator = n;
  if (denominator != nullptr) *denominator = d;
  if (negative != nullptr) *negative = k < 0;
  return true;
}

int32_t FormatNumber(char16_t* out, double x, int32_t capacity, int32_t decimals) {
  if (out == nullptr || capacity <= 0) return 0;
  int32_t n = 0;
  int32_t d = 0;
  bool negative = false;
  if (FindPiFraction(x, &n, &d, &negative)) {
    FittingWriter writer(out, capacity);
    if (negative) writer.Put(u"-");
    if (n > 1) writer.Put(DecimalText(n));
    writer.Put(u"π");
    if (d >= 2) {
      writer.Put(u"/");
      writer.Put(DecimalText(d));
    }
    return writer.length();
  }
  if (!std::isfinite(x)) {
    return WidenInto(std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf"), out, capacity);
  }
  const double magnitude = std::fabs(x);
  int32_t places = 3;
  if (magnitude < 0.01) places = 4;
  if (magnitude < 0.001) places = 5;
  if (decimals < 10 && decimals > places) places = decimals;
  const int32_t integerDigits = static_cast<int32_t>(std::log10(magnitude + 0.1) + 2);
  const bool general = integerDigits + places >= capacity;
  std::string text = PrintDouble(general ? "%#.*g" : "%#.*f", places, x);
  TrimFraction(&text, decimals);
  DropSignOfZero(&text);
  return WidenInto(text, out, capacity);
}

int32_t ParseNumberText(const char16_t* text, double* value, int32_t* decimals) {
  if (text == nullptr) return 0;
  const std::u16string operators = Vocabulary(27, kDefaultOperators);
  const std::u16string literals = Vocabulary(26, kDefaultLiterals);
  const char16_t separator = ShellSvc().DecimalSeparator();
  std::vector<uint16_t> tokens;
  bool plain = true;
  int32_t mostDecimals = 0;
  int32_t runDecimals = -1;  // digits since a decimal point, -1 outside one
  for (const char16_t* p = text; *p != 0; ++p) {
    const char16_t c = *p;
    if (c == u' ' || c == u'\t') continue;
    uint16_t token = 0xFFFF;
    const size_t op = operators.find(c);
    const size_t literal = literals.find(c);
    if (op != std::u16string::npos && op <= kOpNegate) {
      token = static_cast<uint16_t>(kTokenOperator | op);
      if (op == kOpDivide) plain = false;
    } else if (literal != std::u16string::npos && literal <= kTokenE) {
      token = static_cast<uint16_t>(literal);
    } else if ((c == u'p' || c == u'P') && (p[1] == u'i' || p[1] == u'I')) {
      token = kTokenPi;
      ++p;
    } else if (c == separator) {
      token = kTokenDecimalPoint;
    } else {
      return 0;
    }
    if (token == kTokenPi || token == kTokenE) plain = false;
    if (IsDigitToken(token) && runDecimals >= 0) {
      ++runDecimals;
      if (runDecimals > mostDecimals) mostDecimals = runDecimals;
    } else if (token == kTokenDecimalPoint) {
      runDecimals = 0;
    } else if (token > 9) {
      runDecimals = -1;
    }
    tokens.push_back(token);
  }
  double result = 0;
  if (!EvaluateTokens(&tokens, &result) || !std::isfinite(result)) return 0;
  if (value != nullptr) *value = result;
  if (decimals != nullptr) *decimals = plain ? mostDecimals : -1;
  return 1;
}

}  // namespace vel
