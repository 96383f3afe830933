// Tick labels of axes: the label format, the ten templates and the texts
// put into them (plain, m x 10^e, multiples and fractions of pi), the
// label extent and margins, the cache window of measured labels, label
// rectangles and the search for the tick under a point.
#include "constructions/axis_labels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "constructions/axis.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/services/text_node_services.h"

namespace vel {
namespace {

// Size attribute up to which labels count as small.
constexpr int32_t kSmallLabelSize = 48;
// Reduced pi fractions with a denominator from this on are not shown.
constexpr int64_t kPiFractionLimit = 73;
// The sample fraction of the label extent on trig axes has this denominator.
constexpr int64_t kSampleDenominator = 72;
// Labelled ticks beyond this lie outside the cache's 32-bit window.
constexpr int64_t kLabelledLimit = std::numeric_limits<int32_t>::max() - 2 * kTickLabelCacheSize;
// A moved window puts the requested tick at entry 30, which leaves room for 30 labelled ticks
// below it and 29 above.
constexpr int32_t kCacheHalf = kTickLabelCacheSize / 2;
// Pixels per pi over the minor spacing: beyond this the ratio is no count
// of minor steps.
constexpr double kPiStepsLimit = 9.0e15;

// The lower limit sits just under 1e-06, the smallest step six decimals can print, so a value
// rounded slightly below that step still shows as plain.
constexpr TickLabelFormat kSmallFormat{6, 0, 9.9e-07, 9999999.0};
constexpr TickLabelFormat kLargeFormat{3, 0, 0.00099, 9999.0};
constexpr TickLabelFormat kTrigFormat{3, 0, 0.000999, 9999.0};

// The order must match TickLabelTemplateIndex, with each negative variant directly after its
// positive one, because the sign is chosen by adding 1 to the index. Keys 0 and 1 become
// TickLabelTemplate::number and exponentOrDenominator.
constexpr const char16_t* kTemplates[kTickLabelTemplateCount] = {
    u"<%[0<T''>]>",
    u"<H<!103><%[0<T''>]>>",
    u"<H<%[0<T''>]><!B7><+<T'10'><%[1<T''>]>>>",
    u"<H<!103><%[0<T''>]><!B7><+<T'10'><%[1<T''>]>>>",
    u"<H<%[0<T''>]><!70>>",
    u"<H<!103><%[0<T''>]><!70>>",
    u"<H<%[0<T''>]><!B7><+<T'10'><%[1<T''>]>><!70>>",
    u"<H<!103><%[0<T''>]><!B7><+<T'10'><%[1<T''>]>><!70>>",
    u"</<H<%[0<T''>]><!70>><%[1<T''>]>>",
    u"<H<!103></<H<%[0<T''>]><!70>><%[1<T''>]>>>",
};

// AsAxis is an unchecked cast, so the entry points that reach into Axis fields test class and
// allocated size here first.
bool HasAxisLayout(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Axis && obj->allocatedSize >= sizeof(Axis);
}

// Expects an absolute value. The comparisons are strict, so a magnitude equal to either limit
// stays plain.
bool Scientific(double magnitude, const TickLabelFormat& format) {
  return magnitude < format.smallestPlain || magnitude > format.largestPlain;
}

// Widens char by char, which is correct only for ASCII such as the output of to_chars.
std::u16string Widen(const char* text, size_t n) {
  return std::u16string(text, text + n);
}

// The longest 64-bit value takes 20 characters with its sign, so the buffer cannot run out and the
// error code is not examined.
std::u16string Digits(int64_t n) {
  char buffer[24];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, n);
  return Widen(buffer, static_cast<size_t>(r.ptr - buffer));
}

// The number fields of a template while it is read: each becomes a run.
struct TemplateParts {
  TextNode* parts[2] = {nullptr, nullptr};
};

// Parser callback for a number field. The new empty run goes to the parser through out and is also
// remembered in data, so later labels can write into it without searching the tree. Only the first
// character of the key is looked at.
int32_t SubstitutePart(void* data, const char16_t* key, int32_t length, TextNode** out) {
  *out = nullptr;
  if (length < 1 || (key[0] != u'0' && key[0] != u'1')) return 3;
  auto* parts = static_cast<TemplateParts*>(data);
  TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, nullptr, 0);
  if (run == nullptr) return 2;
  parts->parts[key[0] - u'0'] = run;
  *out = run;
  return 0;
}

// Puts the parts' texts into the template's fields; its root, or null.
TextNode* FillTemplate(Axis* a, const TickLabelParts& parts) {
  // The result is the axis's own template tree, not a copy. The next label that uses the same
  // template overwrites it, so it has to be measured or drawn before then.
  if (parts.templateIndex < 0 || parts.templateIndex >= kTickLabelTemplateCount) return nullptr;
  const TickLabelTemplate& t = a->labelTemplates[static_cast<size_t>(parts.templateIndex)];
  if (t.text == nullptr) return nullptr;
  TextNodeServices& text = TextNodeSvc();
  if (t.number != nullptr) {
    // Empty texts are written as well: without that, a label for pi built after one for 3 pi would
    // keep the 3.
    text.SetRunText(t.number, parts.number.data(), static_cast<int32_t>(parts.number.size()));
  }
  if (t.exponentOrDenominator != nullptr) {
    text.SetRunText(t.exponentOrDenominator, parts.exponentOrDenominator.data(),
                    static_cast<int32_t>(parts.exponentOrDenominator.size()));
  }
  text.MarkTextNodeDirty(t.text);
  return t.text;
}

// The sign moves into the template choice and the digits stay positive: -3/4 gives template 9 with
// "3" and "4", while 1/2 gives template 8 with an empty number. The denominator must be positive.
TickLabelParts FractionParts(int64_t numerator, int64_t denominator) {
  TickLabelParts parts;
  parts.templateIndex = kTickPiFraction + (numerator < 0 ? 1 : 0);
  const int64_t magnitude = numerator < 0 ? -numerator : numerator;
  // A numerator of 1 is pi alone.
  if (magnitude != 1) parts.number = Digits(magnitude);
  parts.exponentOrDenominator = Digits(denominator);
  return parts;
}

// Moves the window so that labelled tick n has an entry: entries that stay
// inside keep their measurements.
void MoveCacheWindow(Axis* a, int64_t base) {
  // Example: with base -30, tick 41 asks for base 11, so shift is 41. Old entries 41 to 59 become
  // 0 to 18, and entries 19 to 59 start blank.
  const int64_t shift = base - a->cacheBase;
  // Value-initialised, so entries without a source have valid 0 and are measured when next asked
  // for.
  std::array<TickLabelCacheEntry, kTickLabelCacheSize> moved{};
  for (int64_t i = 0; i < kTickLabelCacheSize; ++i) {
    const int64_t from = i + shift;
    if (from >= 0 && from < kTickLabelCacheSize) {
      moved[static_cast<size_t>(i)] = a->labelCache[static_cast<size_t>(from)];
    }
  }
  a->labelCache = moved;
  // Fits 32 bits because CachedTickLabel refuses ticks beyond kLabelledLimit before it moves the
  // window.
  a->cacheBase = static_cast<int32_t>(base);
}

}  // namespace

namespace axis {

TickLabelFormat ChooseLabelFormat(const TextStyle& labelStyle, bool trig) {
  if (trig) return kTrigFormat;
  return labelStyle.size <= kSmallLabelSize ? kSmallFormat : kLargeFormat;
}

// Example with precision 6: 1234567890 in scientific form prints as 1.234568e+09 and yields
// mantissa "1.234568" and exponent "9"; 0.5 in fixed form prints as 0.500000 and yields "0.5" with
// an empty exponent.
bool FormatTickNumber(double magnitude, bool scientific, int32_t precision,
                      std::u16string* mantissa, std::u16string* exponent) {
  // Fixed notation of the largest doubles needs a little over 300 digits.
  char buffer[400];
  // At most 40 decimals after some 309 integer digits and the point stay within the 400
  // characters.
  const int32_t digits = std::clamp(precision, 0, 40);
  const std::chars_format form =
      scientific ? std::chars_format::scientific : std::chars_format::fixed;
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, form, digits);
  std::string text = r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
  std::string power;
  // The exponent is cut off before zeros are trimmed; otherwise the trimming would eat the final 0
  // of an exponent such as e+10.
  const size_t e = text.find_first_of("eE");
  if (e != std::string::npos) {
    power = text.substr(e + 1);
    text.resize(e);
  }
  // Zeros are trimmed only behind a decimal point, so with precision 0 the number 100 does not
  // shrink to 1.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  const bool negative = !power.empty() && power.front() == '-';
  if (!power.empty() && (power.front() == '+' || power.front() == '-')) power.erase(0, 1);
  // Turns "07" into "7". An exponent of nothing but zeros becomes "0", while a missing exponent
  // stays empty.
  const size_t firstDigit = power.find_first_not_of('0');
  power = firstDigit == std::string::npos ? (power.empty() ? "" : "0") : power.substr(firstDigit);
  if (negative) power.insert(power.begin(), '-');
  if (mantissa != nullptr) *mantissa = Widen(text.data(), text.size());
  if (exponent != nullptr) *exponent = Widen(power.data(), power.size());
  return e != std::string::npos;
}

// Formats the absolute value and expresses the sign through the template: -2.5 gives template 1
// with "2.5", and -1 as a multiple of pi gives template 5 with an empty number.
TickLabelParts TickLabelText(double value, bool scientific, bool pi, int32_t precision) {
  TickLabelParts parts;
  const bool negative = value < 0.0;
  std::u16string mantissa;
  std::u16string exponent;
  if (FormatTickNumber(std::fabs(value), scientific, precision, &mantissa, &exponent)) {
    parts.templateIndex = pi ? kTickScientificPi : kTickScientific;
    parts.number = mantissa;
    parts.exponentOrDenominator = exponent;
  } else {
    parts.templateIndex = pi ? kTickPi : kTickPlain;
    // The test is on the printed text, so a value that rounds to 1 at this precision also shows as
    // pi alone.
    if (!(pi && mantissa == u"1")) parts.number = mantissa;
  }
  if (negative) parts.templateIndex += 1;
  return parts;
}

// Example: 100 pixels per pi and a minor spacing of 12.5 make 8 steps, so tick 6 reduces to 3/4
// and tick -6 to -3/4. The outputs are written only on success.
bool RecognisePiFraction(int64_t tick, double pixelsPerPi, double minorSpacing, int64_t* numerator,
                         int64_t* denominator) {
  if (!(minorSpacing > 0.0)) return false;
  // Adding 0.25 lets a ratio up to a quarter below a whole number count as that number: 7.8
  // becomes 8, but 7.7 becomes 7.
  const double steps = std::floor(pixelsPerPi / minorSpacing + 0.25);
  if (!(steps > 0.0 && steps < kPiStepsLimit)) return false;
  const auto d = static_cast<int64_t>(steps);
  // The gcd is positive because d is at least 1, so the division is defined and the sign stays in
  // the numerator. Tick 0 reduces to 0/1.
  const int64_t g = std::gcd(tick, d);
  const int64_t n = tick / g;
  const int64_t m = d / g;
  if (m >= kPiFractionLimit) return false;
  *numerator = n;
  *denominator = m;
  return true;
}

// Tries the forms in order: a plain number on ordinary axes; on trig axes a decimal multiple of pi
// when one minor step is longer than pi, then a fraction or whole multiple of pi, and last the
// plain value.
bool TickLabelPartsOf(const GObj* obj, int64_t tick, bool absolute, TickLabelParts* out) {
  if (!HasAxisLayout(obj) || out == nullptr) return false;
  const Axis* a = AsAxis(obj);
  // Pixels per unit of the tick base: per axis unit on ordinary axes, per pi when tickBase is pi.
  const double perBase = a->tickBase * a->unitLength;
  if (!(a->minorSpacing > 0.0) || !std::isfinite(a->minorSpacing) || !std::isfinite(perBase) ||
      !(perBase > 0.0)) {
    return false;
  }
  const TickLabelFormat& format = a->labelFormat;
  // Measured in tick bases. Tick 10 with a minor spacing of 5 and a unit length of 50 gives 1.
  double v = static_cast<double>(tick) * a->minorSpacing / perBase;
  if (absolute) v = std::fabs(v);
  const bool scientific = Scientific(std::fabs(v), format);
  if (a->trig == 0) {
    *out = TickLabelText(v, scientific, false, format.precision);
    return true;
  }
  // When a minor step exceeds pi, no whole number of steps makes up pi, so the tick is shown as a
  // decimal multiple instead of a fraction.
  if (perBase < a->minorSpacing && !scientific) {
    *out = TickLabelText(v, false, true, format.precision);
    return true;
  }
  int64_t n = 0;
  int64_t d = 0;
  if (RecognisePiFraction(tick, perBase, a->minorSpacing, &n, &d)) {
    // The numerator comes from the tick, not from v, so the sign has to be dropped again here.
    if (absolute && n < 0) n = -n;
    // Whole multiples go through TickLabelText, so that large counts can switch to scientific form
    // and 1 shows as pi alone.
    if (d == 1) {
      const auto count = static_cast<double>(n);
      *out = TickLabelText(count, Scientific(std::fabs(count), format), true, format.precision);
    } else {
      *out = FractionParts(n, d);
    }
    return true;
  }
  // Not a simple part of pi: the plain value.
  double w = static_cast<double>(tick) * a->minorSpacing / a->unitLength;
  // This value was recomputed from the signed tick, in axis units instead of multiples of pi, so
  // absolute applies once more.
  if (absolute) w = std::fabs(w);
  *out = TickLabelText(w, Scientific(std::fabs(w), format), false, format.precision);
  return true;
}

// Only the root is freed, since the number fields point into its tree. Clearing the entries makes
// EnsureLabelTemplates parse again on the next request.
void FreeLabelTemplates(GObj* obj) {
  if (!HasAxisLayout(obj)) return;
  for (TickLabelTemplate& t : AsAxis(obj)->labelTemplates) {
    if (t.text != nullptr) TextNodeSvc().FreeTextNode(t.text);
    t = TickLabelTemplate{};
  }
}

// Relies on labelFormat and labelStyle being up to date. The samples are written into the shared
// templates, so a label built earlier may no longer show its own text.
void MeasureLabelExtent(GObj* obj) {
  if (!HasAxisLayout(obj)) return;
  Axis* a = AsAxis(obj);
  a->labelExtentWidth = 0;
  a->labelExtentHeight = 0;
  if (!EnsureLabelTemplates(obj)) return;
  const TickLabelFormat& f = a->labelFormat;
  const bool trig = a->trig != 0;
  // The added third fills the decimals, so the sample has as many digits as a plain label can
  // reach: 9999.333 for three decimals.
  const double big = f.largestPlain + 1.0 / 3.0;
  TickLabelParts samples[7];
  int32_t count = 0;
  for (const double v : {-f.smallestPlain, -big}) {
    samples[count++] = TickLabelText(v, false, trig, f.precision);
    samples[count++] = TickLabelText(v, true, false, f.precision);
  }
  // The extreme doubles supply three-digit exponents, 308 and -308.
  samples[count++] = TickLabelText(std::numeric_limits<double>::max(), true, trig, f.precision);
  samples[count++] = TickLabelText(std::numeric_limits<double>::min(), true, trig, f.precision);
  // 72 is the largest denominator RecognisePiFraction accepts, so this sample stands for the
  // widest fractions.
  if (trig) samples[count++] = FractionParts(static_cast<int64_t>(-big), kSampleDenominator);
  // Samples are filled and measured one at a time because several share a template; the two
  // negative plain ones, for instance, use the same tree.
  for (int32_t i = 0; i < count; ++i) {
    TextNode* node = FillTemplate(a, samples[i]);
    int32_t width = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    if (node == nullptr ||
        !TextNodeSvc().MeasureTextNode(node, a->labelStyle, &width, &ascent, &descent)) {
      continue;
    }
    // Width and height are maximised separately and may come from different samples.
    a->labelExtentWidth = std::max(a->labelExtentWidth, width);
    a->labelExtentHeight = std::max(a->labelExtentHeight, ascent + descent);
  }
}

bool EnsureLabelTemplates(GObj* obj) {
  if (!HasAxisLayout(obj)) return false;
  Axis* a = AsAxis(obj);
  // Template 0 answers for all ten, because a failure at any index frees the whole set.
  if (a->labelTemplates[0].text != nullptr) return true;
  for (int32_t i = 0; i < kTickLabelTemplateCount; ++i) {
    TemplateParts parts;
    TextTemplateContext context;
    context.substitute = &SubstitutePart;
    context.data = &parts;
    TextNode* root = nullptr;
    const int32_t r = TextNodeSvc().ParseTextTemplate(context, &root, kTemplates[i]);
    TickLabelTemplate& t = a->labelTemplates[static_cast<size_t>(i)];
    // Stored before the check, so FreeLabelTemplates also releases a tree that was read but has no
    // number field.
    t.text = root;
    t.number = parts.parts[0];
    t.exponentOrDenominator = parts.parts[1];
    // A template that does not read leaves the axis without labels.
    // (The reader frees what it built when it fails.)
    if (r >= 2 || root == nullptr || parts.parts[0] == nullptr) {
      FreeLabelTemplates(obj);
      return false;
    }
  }
  return true;
}

// The order matters: the format decides the samples, the samples give the extent, and the extent
// widens the margin on the label side. With half-length 5, gap 2 and extent height 14, a
// horizontal axis gets margins -5, -5, 5, 21.
void LayoutLabels(GObj* obj) {
  if (!HasAxisLayout(obj)) return;
  Axis* a = AsAxis(obj);
  a->labelFormat = ChooseLabelFormat(a->labelStyle, a->trig != 0);
  MeasureLabelExtent(obj);
  const AxisMetrics& m = CurrentAxisMetrics();
  const auto t = static_cast<int32_t>(std::lround(m.tickHalfLength));
  const auto g = static_cast<int32_t>(std::lround(m.labelGap));
  int32_t margins[4] = {-t, -t, t, t};
  if (a->horizontal != 0) {
    margins[3] += a->labelExtentHeight + g;
  } else {
    margins[0] -= a->labelExtentWidth + g;
  }
  // The margins are stored in 16 bits, so very large extents are limited before the narrowing.
  for (int32_t i = 0; i < 4; ++i) {
    a->labelMargins[i] = static_cast<int16_t>(std::clamp(margins[i], -30000, 30000));
  }
}

// Returns the filled template, owned by the axis and valid as this label only until the template
// is filled again. Ticks are brought up to date first because the value depends on the spacing.
TextNode* BuildTickLabel(bool* centred, GObj* obj, int64_t tick, bool absolute) {
  if (centred != nullptr) *centred = false;
  if (!HasAxisLayout(obj)) return nullptr;
  EnsureTicksCurrent(obj);
  TickLabelParts parts;
  if (!EnsureLabelTemplates(obj) || !TickLabelPartsOf(obj, tick, absolute, &parts)) {
    return nullptr;
  }
  // The two fraction templates have the highest indexes, so one comparison covers both signs.
  if (centred != nullptr) *centred = parts.templateIndex >= kTickPiFraction;
  return FillTemplate(AsAxis(obj), parts);
}

// The returned pointer refers to a slot in the axis's cache. A later request that moves the window
// puts another tick in that slot, so the caller should read it before asking for more labels.
const TickLabelCacheEntry* CachedTickLabel(const Sketch& sketch, GObj* obj, int64_t labelled) {
  if (!HasAxisLayout(obj) || labelled == 0 || labelled > kLabelledLimit ||
      labelled < -kLabelledLimit) {
    return nullptr;
  }
  EnsureTicksCurrent(obj);
  Axis* a = AsAxis(obj);
  if (!(a->minorSpacing > 0.0) || !EnsureLabelTemplates(obj)) return nullptr;
  if (labelled - a->cacheBase < 0 || labelled - a->cacheBase >= kTickLabelCacheSize) {
    MoveCacheWindow(a, labelled - kCacheHalf);
  }
  TickLabelCacheEntry& entry = a->labelCache[static_cast<size_t>(labelled - a->cacheBase)];
  if (entry.valid != 0) return &entry;
  // Converts labelled ticks to minor steps: with a label period of 5, labelled tick 3 is tick 15.
  // Axes used only by polar systems show absolute values on both sides.
  TextNode* node =
      BuildTickLabel(nullptr, obj, labelled * a->labelPeriod, IsPolarOnly(sketch, obj));
  // The entry stays invalid here, so the label is tried again on the next request.
  if (node == nullptr) return nullptr;
  int32_t width = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  TextNodeSvc().MeasureTextNode(node, a->labelStyle, &width, &ascent, &descent);
  entry.width = width;
  entry.ascent = ascent;
  entry.descent = descent;
  // Below a horizontal axis the text is centred on the tick. Beside a vertical one it ends at the
  // tick side, and the baseline is lowered so that ascent 10 and descent 4, offset by 3, reach 7
  // pixels either way.
  if (a->horizontal != 0) {
    entry.offsetX = static_cast<int16_t>(std::clamp(-width / 2, -30000, 30000));
    entry.offsetY = static_cast<int16_t>(std::clamp(ascent, -30000, 30000));
  } else {
    entry.offsetX = static_cast<int16_t>(std::clamp(-width, -30000, 30000));
    entry.offsetY = static_cast<int16_t>(std::clamp((ascent - descent) / 2, -30000, 30000));
  }
  entry.valid = 1;
  return &entry;
}

int32_t TickLabelRect(const Sketch& sketch, GObj* obj, int64_t labelled, ShortRect* out) {
  const TickLabelCacheEntry* e = CachedTickLabel(sketch, obj, labelled);
  if (e == nullptr) return 0;
  const Axis* a = AsAxis(obj);
  const AxisMetrics& m = CurrentAxisMetrics();
  // The tick position is rounded to a whole pixel: labelled tick 2, period 5 and spacing 4.25 give
  // 42.5, which becomes 43.
  const double p =
      std::floor(static_cast<double>(labelled) * a->labelPeriod * a->minorSpacing + 0.5);
  const double h = m.tickHalfLength + m.labelGap;
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  if (a->horizontal != 0) {
    left = a->origin.x + p + e->offsetX;
    top = a->origin.y + h;
    right = left + e->width;
    bottom = top + e->ascent + e->descent;
  } else {
    right = a->origin.x - h;
    left = right - e->width;
    // Screen y grows downward, so a positive tick is subtracted. With origin 200, p 43, offset 3,
    // ascent 10 and descent 4 the label spans 150 to 164, centred on 157.
    top = a->origin.y - p + e->offsetY - e->ascent;
    bottom = a->origin.y - p + e->offsetY + e->descent;
  }
  if (out != nullptr) {
    *out = ShortRect{ToScreenCoordinate(left), ToScreenCoordinate(top), ToScreenCoordinate(right),
                     ToScreenCoordinate(bottom)};
  }
  return 1;
}

// The offset and value are written before the label is looked up, so they may be set even when the
// result is 0, as it is at the origin.
int32_t NearestTick(const Sketch& sketch, GObj* obj, double* offset, PointD point, double* value,
                    ShortRect* rect) {
  if (!HasAxisLayout(obj)) return 0;
  EnsureTicksCurrent(obj);
  const Axis* a = AsAxis(obj);
  if (!(a->labelSpacing > 0.0) || !std::isfinite(a->labelSpacing)) return 0;
  const double along = a->horizontal != 0 ? point.x - a->origin.x : point.y - a->origin.y;
  if (offset != nullptr) *offset = along;
  // Rounds to the nearest labelled tick: 130 pixels along with a label spacing of 50 gives 3.
  const double n = std::floor(along / a->labelSpacing + 0.5);
  // NaN fails both tests.
  if (!(n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())) {
    return 0;
  }
  // Counted in tick bases, hence in multiples of pi on trig axes. On a vertical axis the sign
  // follows the screen offset, not the label.
  if (value != nullptr) *value = n * a->labelSpacing / (a->tickBase * a->unitLength);
  // Screen offsets of a vertical axis grow downward, its labels upward.
  const auto labelled = static_cast<int64_t>(a->horizontal != 0 ? n : -n);
  ShortRect r;
  if (!TickLabelRect(sketch, obj, labelled, &r)) return 0;
  if (rect != nullptr) *rect = r;
  return 1;
}

bool HitTestTickLabel(const Sketch& sketch, double* value, GObj* obj, PointD point) {
  double along = 0.0;
  double v = 0.0;
  ShortRect r;
  if (!NearestTick(sketch, obj, &along, point, &v, &r)) return false;
  const Axis* a = AsAxis(obj);
  // The label reaches over the gap to the axis line.
  if (a->horizontal != 0) {
    // With the origin at 200, half-length 5 and gap 2, the label starts at 207 and the hit area is
    // stretched up to 200.
    r.top = std::min(r.top, ToScreenCoordinate(a->origin.y));
  } else {
    r.right = std::max(r.right, ToScreenCoordinate(a->origin.x));
  }
  const ScreenPoint p = ToScreenPoint(point);
  if (!ShortRect::ContainsPoint(r, p.x, p.y)) return false;
  if (value != nullptr) *value = v;
  return true;
}

bool TickLabelDragFrame(const Sketch& sketch, GObj* obj, PointD point, double* scale,
                        double* offset) {
  double value = 0.0;
  if (!HitTestTickLabel(sketch, &value, obj, point)) return false;
  const Axis* a = AsAxis(obj);
  // NearestTick divided by the tick base, so it is multiplied back in before dividing by the unit
  // length: value 3 at 50 pixels per unit gives 0.06.
  const double s = value * a->tickBase / a->unitLength;
  if (!std::isfinite(s) || s == 0.0) return false;
  if (scale != nullptr) *scale = s;
  if (offset != nullptr) {
    *offset = a->horizontal != 0 ? point.x - a->origin.x : point.y - a->origin.y;
  }
  return true;
}

}  // namespace axis
}  // namespace vel
