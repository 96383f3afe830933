/*
 * Turns numbers into label text and puts it into text nodes, in plain, infinity, scientific or pi
 * layouts. ComposeNumberText does the string work alone, and the setters write its result into
 * runs found through a table of node pointers. A number starts as one run in its slot; a choice
 * node with four further runs is added beside it the first time a layout needs it, and later calls
 * reuse it and switch its alternative. The slot must therefore hold a run before a setter is
 * called, or the setter does nothing. The table only points at nodes; the text tree holds them.
 */
#include "values/number_display.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/services/text_node_services.h"
#include "values/number_format.h"

namespace vel {

// CreateNumberDisplayNodes relies on this making a choice node and four empty runs, filed by the
// order in which they are created. A change here must keep that order and the key that
// SubstitutePi answers.
const char16_t kNumberChoiceTemplate[] =
    u"<%'P<?4<+<H<!d7><T2x10>><%6xE<T0x>>><!A5><H<T0x><%p>><S+1</<H<T0x><%p>><T0x>>>>'>";

namespace {

constexpr int32_t kSymbolPi = 112;
constexpr char16_t kDash = u'\u2013';
// Runs this long or longer are not number texts; their minus stays.
constexpr int32_t kDashRunLimit = 82;
// Above this magnitude a number gets the scientific layout.
constexpr double kScientificAbove = 1000000.0;
// A negative number above these (by precision 0 to 6) prints as -0.
constexpr std::array<double, 7> kNegativeZero = {-0.5,   -0.05,  -0.005, -0.0005,
                                                 -5e-05, -5e-06, -5e-07};

// Copies char by char, which is right for ASCII digits and signs but does not decode multi-byte
// text.
std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// Callers print the magnitude separately, so the sign comes only from here. For -3 this gives "-"
// alone and " - " as an added term; for 3 it gives nothing or " + ".
std::u16string SignText(bool negative, int32_t context) {
  const bool spaced = context == kNumberAddedTerm || context == kNumberAddedCoefficient;
  if (spaced) return negative ? u" - " : u" + ";
  return negative ? u"-" : u"";
}

// The magnitude in the precision's fixed format.
std::u16string FixedMagnitude(double magnitude, int32_t precision) {
  // A negative precision means six significant digits without trailing zeros: 0.5 prints as "0.5",
  // while precision 2 gives "0.50".
  if (precision < 0) return Widen(PrintDouble("%.*g", 6, magnitude));
  if (precision == 0) return Widen(PrintDouble("%.*f", 0, magnitude));
  return Widen(PrintDouble("%#.*f", precision, magnitude));
}

// The exponent without its plus sign and leading zeros; a minus is kept.
std::u16string CleanExponent(const std::string& exponent) {
  // "+06" becomes "6" and "-05" becomes "-5". The last digit is kept even when it is zero, so
  // "+00" gives "0" and not an empty text.
  size_t i = 0;
  bool negative = false;
  if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) {
    negative = exponent[i] == '-';
    ++i;
  }
  while (i + 1 < exponent.size() && exponent[i] == '0') ++i;
  return (negative ? u"-" : u"") + Widen(exponent.substr(i));
}

// A slot beyond the end of the table reads as null, the same as one not yet filled, so callers
// need a single test for both.
TextNode* At(const LabelParts* parts, int32_t slot) {
  if (parts == nullptr || slot < 0 || static_cast<size_t>(slot) >= parts->size()) return nullptr;
  return (*parts)[static_cast<size_t>(slot)];
}

// Grows the table as needed, with new entries null. The slot must not be negative.
void Put(LabelParts* parts, int32_t slot, TextNode* node) {
  if (static_cast<size_t>(slot) >= parts->size()) parts->resize(static_cast<size_t>(slot) + 1);
  (*parts)[static_cast<size_t>(slot)] = node;
}

void SetRun(TextNode* run, const std::u16string& text) {
  if (run != nullptr) TextNodeSvc().SetRunText(run, text.data(), static_cast<int32_t>(text.size()));
}

// Collects what the choice template makes: the choice node and its empty
// runs in template order (exponent, pi multiple, numerator, denominator).
struct ChoiceBuild {
  TextNode* choice = nullptr;
  std::array<TextNode*, 4> runs{};
  int32_t runCount = 0;
  bool symbolFailed = false;
};

int32_t SubstitutePi(void* data, const char16_t* key, int32_t length, TextNode** out) {
  *out = nullptr;
  // Only the key "p" is answered; other keys leave *out null and return 0. The 2 returned on
  // failure is what CreateNumberDisplayNodes treats as an error.
  if (length == 1 && key[0] == u'p') {
    *out = TextNodeSvc().NewSymbolNode(kSymbolPi);
    if (*out == nullptr) {
      static_cast<ChoiceBuild*>(data)->symbolFailed = true;
      return 2;
    }
  }
  return 0;
}

// Called for the nodes the template makes. The first choice node is kept, and of the runs only
// those without text, up to four; runs with fixed text are passed over so they do not shift the
// order.
void FileCreatedNode(void* data, TextNode* node, TextNodeKind type) {
  auto* build = static_cast<ChoiceBuild*>(data);
  if (node == nullptr) return;
  if (type == TextNodeKind::Choice && build->choice == nullptr) {
    build->choice = node;
  } else if (type == TextNodeKind::Run &&
             build->runCount < static_cast<int32_t>(build->runs.size())) {
    std::array<char16_t, 2> probe{};
    if (TextNodeSvc().GetRunText(node, probe.data(), probe.size()) == 0) {
      build->runs[static_cast<size_t>(build->runCount++)] = node;
    }
  }
}

// The upper limit bounds how far the table can grow and keeps adding the small slot offsets from
// overflowing.
bool SlotUsable(const LabelParts* parts, int32_t slot) {
  return parts != nullptr && slot >= 0 && slot <= (1 << 20) && At(parts, slot) != nullptr;
}

}  // namespace

// Only the first minus changes, so mantissa and exponent are passed in separately to have both
// converted.
void DashFirstMinus(std::u16string* text) {
  if (text == nullptr || static_cast<int32_t>(text->size()) >= kDashRunLimit) return;
  const size_t minus = text->find(u'-');
  if (minus != std::u16string::npos) (*text)[minus] = kDash;
}

void ReplaceMinusWithDash(TextNode* run) {
  if (run == nullptr) return;
  std::array<char16_t, kDashRunLimit + 1> buf{};
  const int32_t n = TextNodeSvc().GetRunText(run, buf.data(), buf.size());
  // Empty, failed and overlong reads return before anything is written back, so such runs keep
  // their text.
  if (n <= 0 || n >= kDashRunLimit) return;
  std::u16string text(buf.data(), static_cast<size_t>(n));
  const size_t minus = text.find(u'-');
  if (minus == std::u16string::npos) return;
  text[minus] = kDash;
  SetRun(run, text);
}

// Works without touching nodes. Precision is limited to -1 to 9 and an unknown context counts as a
// number alone. NaN fails all the comparisons below and ends up as whatever FixedMagnitude prints
// for it.
NumberDisplayText ComposeNumberText(double x, int32_t precision, int32_t context) {
  const int32_t p = std::clamp(precision, -1, 9);
  if (context < kNumberAlone || context > kNumberAddedCoefficient) context = kNumberAlone;
  NumberDisplayText out;
  bool zero = x == 0;
  // Keeps a small negative number from showing as a negative zero. At precision 2, -0.004 is above
  // -0.005 and prints "0.00", while -0.006 keeps its sign and prints as 0.01 with a minus. The
  // table ends at precision 6, whose limit also serves the negative precision.
  if (!zero && context == kNumberAlone && x < 0 && p <= 6 &&
      x > kNegativeZero[static_cast<size_t>(p < 0 ? 6 : p)]) {
    zero = true;
  }
  if (zero) {
    // A zero term in a sum leaves the text empty, so it disappears together with its sign.
    if (context != kNumberAddedTerm) out.plain = SignText(false, context) + FixedMagnitude(0, p);
    return out;
  }
  const bool negative = x < 0;
  const double magnitude = std::fabs(x);
  // Only the sign goes into the plain text; the layout supplies the infinity symbol.
  if (std::isinf(x)) {
    out.layout = kLayoutInfinity;
    out.plain = SignText(negative, context);
    DashFirstMinus(&out.plain);
    return out;
  }
  if (magnitude > kScientificAbove) {
    std::string printed;
    if (p < 0) {
      printed = PrintDouble("%.*g", 6, magnitude);
    } else if (p == 0) {
      printed = PrintDouble("%.*g", 0, magnitude);
    } else {
      // p + 1 significant digits leave p after the point: 1234567 at precision 2 prints
      // "1.23e+06", which splits into "1.23" and "6". The # flag keeps zeros, so 2000000 gives
      // "2.00".
      printed = PrintDouble("%#.*g", p + 1, magnitude);
    }
    const size_t e = printed.find('e');
    // The format writes an exponent only when the digits do not suffice. 1234567 at precision 6
    // asks for seven digits, has no e, and goes on to the fixed format below.
    if (e != std::string::npos) {
      out.layout = kLayoutScientific;
      out.plain = SignText(negative, context) + Widen(printed.substr(0, e));
      out.exponent = CleanExponent(printed.substr(e + 1));
      DashFirstMinus(&out.plain);
      DashFirstMinus(&out.exponent);
      return out;
    }
  }
  const bool elideOne = context == kNumberCoefficient || context == kNumberAddedCoefficient;
  out.plain = SignText(negative, context);
  // A coefficient of exactly 1 or -1 shows only its sign. 1.001 at precision 2 is not exactly 1
  // and still prints "1.00".
  if (!(elideOne && magnitude == 1)) out.plain += FixedMagnitude(magnitude, p);
  DashFirstMinus(&out.plain);
  return out;
}

bool NewNumberRunInSlot(TextNode* parent, TextNode** out, LabelParts* parts, int32_t slot) {
  // Cleared first, so the caller sees null on each failure path.
  if (out != nullptr) *out = nullptr;
  if (parts == nullptr || slot < 0 || slot > (1 << 20)) return false;
  TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, parent, 0);
  if (run == nullptr) return false;
  Put(parts, slot, run);
  if (out != nullptr) *out = run;
  return true;
}

bool CreateNumberDisplayNodes(LabelParts* parts, int32_t slot) {
  if (!SlotUsable(parts, slot)) return false;
  // An existing choice node means the work is done, so the call can be repeated freely.
  if (At(parts, slot + kNumberChoiceSlot) != nullptr) return true;
  TextNode* parent = TextNodeSvc().ParentTextNode(At(parts, slot));
  if (parent == nullptr) return false;
  ChoiceBuild build;
  TextTemplateContext context;
  context.substitute = SubstitutePi;
  context.nodeCreated = FileCreatedNode;
  context.data = &build;
  TextNode* node = nullptr;
  const int32_t result = TextNodeSvc().ParseTextTemplate(context, &node, kNumberChoiceTemplate);
  // The four runs and the choice node must all be there before the label or the table changes.
  // Otherwise the parsed tree is freed and the label stays as it was.
  if (result >= 2 || node == nullptr || build.choice == nullptr ||
      build.runCount < static_cast<int32_t>(build.runs.size())) {
    if (node != nullptr) TextNodeSvc().FreeTextNode(node);
    return false;
  }
  TextNodeSvc().AppendTextNode(parent, node);
  // The table gets the choice node itself, not the parsed root, because the setters switch
  // alternatives on it.
  Put(parts, slot + kNumberChoiceSlot, build.choice);
  Put(parts, slot + kNumberExponentSlot, build.runs[0]);
  Put(parts, slot + kNumberPiMultipleSlot, build.runs[1]);
  Put(parts, slot + kNumberNumeratorSlot, build.runs[2]);
  Put(parts, slot + kNumberDenominatorSlot, build.runs[3]);
  return true;
}

void SetNumberText(double x, int32_t slot, LabelParts* parts, int32_t precision, int32_t context) {
  if (!SlotUsable(parts, slot)) return;
  const NumberDisplayText text = ComposeNumberText(x, precision, context);
  // Extra nodes are made only for a layout that needs them, so a number that stays plain keeps its
  // single run.
  if (text.layout != kLayoutPlain && !CreateNumberDisplayNodes(parts, slot)) {
    // Without the choice node the number still shows, on one line.
    std::u16string line = text.plain;
    if (text.layout == kLayoutInfinity) line += u"∞";
    if (text.layout == kLayoutScientific) line += u"e" + text.exponent;
    SetRun(At(parts, slot), line);
    return;
  }
  SetRun(At(parts, slot), text.plain);
  if (text.layout == kLayoutScientific)
    SetRun(At(parts, slot + kNumberExponentSlot), text.exponent);
  TextNode* choice = At(parts, slot + kNumberChoiceSlot);
  if (choice == nullptr) return;
  // A slot that showed an exponent before must be switched back when its number turns plain, or
  // the old layout would stay selected. The plain case switches only if the choice is not already
  // plain.
  if (text.layout != kLayoutPlain) {
    TextNodeSvc().SelectChoiceAlternative(choice, text.layout);
  } else if (TextNodeSvc().ChoiceAlternative(choice) != kLayoutPlain) {
    TextNodeSvc().SelectChoiceAlternative(choice, kLayoutPlain);
  }
}

// Puts given text in place of a number, with no sign or dash handling. Null empties the run, and
// the choice goes back to plain so that no earlier layout stays selected.
void SetPlainNumberText(int32_t slot, LabelParts* parts, const char16_t* text) {
  if (!SlotUsable(parts, slot)) return;
  SetRun(At(parts, slot), text != nullptr ? std::u16string(text) : std::u16string());
  TextNode* choice = At(parts, slot + kNumberChoiceSlot);
  if (choice != nullptr && TextNodeSvc().ChoiceAlternative(choice) != kLayoutPlain) {
    TextNodeSvc().SelectChoiceAlternative(choice, kLayoutPlain);
  }
}

// The sign is passed apart, so the numerator is a plain count. A numerator of 1 is left out,
// giving π/2 rather than 1π/2. Negative with 3 and 4 puts "-" in the plain run, "3" in the
// numerator and "4" in the denominator.
void SetPiFractionText(int32_t slot, LabelParts* parts, bool negative, int32_t numerator,
                       int32_t denominator) {
  if (!SlotUsable(parts, slot)) return;
  const std::u16string sign = negative ? u"-" : u"";
  const std::u16string count = numerator == 1 ? std::u16string() : Widen(std::to_string(numerator));
  if (!CreateNumberDisplayNodes(parts, slot)) {
    // If the extra nodes cannot be made, the same value is written on one line, such as "-3π/4".
    std::u16string line = sign + count + u"π";
    if (denominator != 1) line += u"/" + Widen(std::to_string(denominator));
    SetRun(At(parts, slot), line);
    return;
  }
  SetRun(At(parts, slot), sign);
  TextNode* choice = At(parts, slot + kNumberChoiceSlot);
  if (denominator == 1) {
    SetRun(At(parts, slot + kNumberPiMultipleSlot), count);
    TextNodeSvc().SelectChoiceAlternative(choice, kLayoutPiMultiple);
  } else {
    SetRun(At(parts, slot + kNumberNumeratorSlot), count);
    SetRun(At(parts, slot + kNumberDenominatorSlot), Widen(std::to_string(denominator)));
    TextNodeSvc().SelectChoiceAlternative(choice, kLayoutPiFraction);
  }
}

// Returns a new row that the caller must free, or null if a node could not be created.
TextNode* FormatNumberAsText(double x, int32_t precision, bool piAllowed) {
  TextNode* group = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (group == nullptr) return nullptr;
  LabelParts parts(3, nullptr);
  if (!NewNumberRunInSlot(group, nullptr, &parts, 0)) {
    TextNodeSvc().FreeTextNode(group);
    return nullptr;
  }
  int32_t numerator = 0;
  int32_t denominator = 0;
  bool negative = false;
  // The pi form is tried first, and precision plays no part in it. The ordinary number form is
  // used when pi is not allowed or no fraction is found.
  if (piAllowed && FindPiFraction(x, &numerator, &denominator, &negative)) {
    SetPiFractionText(0, &parts, negative, numerator, denominator);
  } else {
    SetNumberText(x, 0, &parts, precision, kNumberAlone);
  }
  return group;
}

}  // namespace vel
