#pragma once
// The number inside a value label: a plain text run and, made on first
// need, a choice node whose alternatives show the number in scientific
// form, as an infinity, or as a multiple or fraction of pi.
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct TextNode;

// Node references of a value label by slot. The number's nodes start at a
// slot s: s the plain run (sign, number or mantissa), s + 1 the choice
// node, s + 2 the exponent run, s + 3 the number before a lone pi, s + 4
// and s + 5 the numerator and denominator of a pi fraction.
using LabelParts = std::vector<TextNode*>;

inline constexpr int32_t kNumberPlainSlot = 0;
inline constexpr int32_t kNumberChoiceSlot = 1;
inline constexpr int32_t kNumberExponentSlot = 2;
inline constexpr int32_t kNumberPiMultipleSlot = 3;
inline constexpr int32_t kNumberNumeratorSlot = 4;
inline constexpr int32_t kNumberDenominatorSlot = 5;
inline constexpr int32_t kNumberSlotCount = 6;

// How a number stands in the surrounding text.
enum NumberContext : int32_t {
  kNumberAlone = 0,             // "-3"
  kNumberAddedTerm = 1,         // " + 3", " - 3"; zero shows nothing
  kNumberCoefficient = 2,       // as alone, but 1 and -1 show "" and "-"
  kNumberAddedCoefficient = 3,  // as an added term, 1 and -1 show only the sign
};

// Alternatives of the choice node.
enum NumberLayout : int32_t {
  kLayoutPlain = 0,
  kLayoutScientific = 1,
  kLayoutInfinity = 2,
  kLayoutPiMultiple = 3,
  kLayoutPiFraction = 4,
};

// The choice node's template in the formatted-text language.
extern const char16_t kNumberChoiceTemplate[];

// What SetNumberText shows, without nodes: the layout, the plain run's text
// and, for the scientific layout, the exponent. A minus is shown as a dash.
struct NumberDisplayText {
  int32_t layout = kLayoutPlain;
  std::u16string plain;
  std::u16string exponent;
};
// precision: -1 general format, 0 to 9 decimals.
NumberDisplayText ComposeNumberText(double x, int32_t precision, int32_t context);

// The first minus of a text shorter than 82 characters becomes U+2013.
void DashFirstMinus(std::u16string* text);
void ReplaceMinusWithDash(TextNode* run);

// An empty run under parent, stored in the slot; false when it could not be made.
bool NewNumberRunInSlot(TextNode* parent, TextNode** out, LabelParts* parts, int32_t slot);
// Makes the choice node after the plain run of the slot unless it exists.
bool CreateNumberDisplayNodes(LabelParts* parts, int32_t slot);
void SetNumberText(double x, int32_t slot, LabelParts* parts, int32_t precision, int32_t context);
void SetPlainNumberText(int32_t slot, LabelParts* parts, const char16_t* text);
void SetPiFractionText(int32_t slot, LabelParts* parts, bool negative, int32_t numerator,
                       int32_t denominator);
// A group node showing the number (a pi fraction when allowed and possible);
// null when it could not be made.
TextNode* FormatNumberAsText(double x, int32_t precision, bool piAllowed);

}  // namespace vel
