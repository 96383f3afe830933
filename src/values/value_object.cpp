/*
 * Builds the label text of measurements and calculations and keeps it current as values, units and
 * display modes change. RebuildLabel parses a small template; the parser calls back into
 * MeasurementValueText for each placeholder, which may parse a nested template, and the nodes
 * worth finding again are recorded in labelParts. RefreshValueText then writes the number into
 * those recorded nodes and rebuilds the tree only when the name slot is empty or a displayed unit
 * has changed. The slots point into the tree held by labelNode, so they must be cleared whenever
 * that tree is about to be replaced. The functions at the end serve single pieces of a label to
 * other texts, and hand functions over to their own versions.
 */
#include "values/value_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "constructions/analytic_text.h"
#include "constructions/class_access.h"
#include "constructions/point.h"
#include "engine/base/string_list.h"
#include "engine/objects/placement.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"
#include "values/measurement.h"
#include "values/number_format.h"

namespace vel {
namespace {

constexpr int32_t kValueTextCategory = 2;
constexpr int32_t kAutomaticLabel = 2;

// Built-in copies of the string-list entries the value labels use, for
// when the catalogue is not loaded.
constexpr std::array<const char16_t*, 34> kNameTemplates = {
    u"<%2xM1>",
    u"<H<%1><%3x-12><%2>>",
    u"<H<%1><T'到'><%2><T'的距离'>>",
    u"<H<%1><T'的周长'>>",
    u"<H<%1><T'的周长'>>",
    u"<H<%m><!D0><%1><%4x-123><%2><%4x-123><%3>>",
    u"<%2xm1>",
    u"<H<%1><T'的面积'>>",
    u"<%2xM1>",
    u"<%[R<H<%M><SO5<H<%2x12><%3>>><T'在'><%1><T'上'>>]>",
    u"<H<%M><SO5<H<%2x12><%3><%4>>><T'在'><%1><T'上'>>",
    u"<H<%1><T'的长度'>>",
    u"<H<T'在'><%1><T'上'><SO5<H<%2x12><%3>>><T'的长度'>>",
    u"<H<T'在'><%1><T'上'><SO5<H<%2x12><%3><%4>>><T'的长度'>>",
    u"<H<%1><T'的斜率'>>",
    u"<H<%1><T'的半径'>>",
    u"</<H<%M><%1>><H<%M><%2>>>",
    u"</<H<%1><%3x-13><%2x23>><H<%1><%3x-12><%2>>>",
    kAnalyticTemplates[0],
    kAnalyticTemplates[1],
    kAnalyticTemplates[2],
    kAnalyticTemplates[3],
    kAnalyticTemplates[4],
    kAnalyticTemplates[5],
    kAnalyticTemplates[6],
    kAnalyticTemplates[7],
    kAnalyticTemplates[8],
    kAnalyticTemplates[9],
    u"<-<%2xX2><%1>>",
    u"<-<%2xY2><%1>>",
    u"<-<%[I<T'r'>]><%1>>",
    u"<-<%[I<T'θ'>]><%1>>",
    u"<%2x+0>",
    u"<H<%2x21><T'在'><%2><T'上'>>",
};
constexpr std::array<const char16_t*, 22> kValueVocabulary = {
    u" = ",  u" ",      u" ",    u"未定义", u"像素", u"厘米", u"英寸", u"弧度",
    u"度",   u"方向度", u"像素", u"厘米",   u"英寸", u"弧度", u"°",    u"°",
    u"像素", u"厘米",   u"英寸", u"弧度",   u"度",   u"度",
};
constexpr std::array<const char16_t*, 5> kFunctionTemplates = {
    u"<%[R<H<%2xN0><T' = '><%2x+0>>]>",
    u"<%[R<H<%2xN0><T' ≈ '><%2x+0>>]>",
    u"<%[R<H<%2xN0><T': '><%2xL1>>]>",
    u"<%[R<%2xL1>]>",
    u"<%[R<%2x+0>]>",
};

// A pure length power picks entry 0 and a pure angle power entry 1; everything else, with or
// without units, picks entry 2. So (2, 0) gives entry 0, (0, 1) gives entry 1, and both (0, 0) and
// (1, 1) give entry 2.
int32_t PrecisionIn(const SketchDefaults& defaults, int32_t lengthPower, int32_t anglePower) {
  const auto& precisions = defaults.precisions;
  if (lengthPower != 0 && anglePower == 0) return precisions[0];
  if (anglePower != 0 && lengthPower == 0) return precisions[1];
  return precisions[2];
}

// Returns null when the allocation fails, so callers must check. An existing shorter vector is
// grown with null slots and keeps the entries it has.
LabelParts* EnsureParts(ValueObject* v) {
  if (v->labelParts == nullptr) {
    v->labelParts = new (std::nothrow) LabelParts(kLabelPartCount, nullptr);
  } else if (v->labelParts->size() < static_cast<size_t>(kLabelPartCount)) {
    v->labelParts->resize(kLabelPartCount, nullptr);
  }
  return v->labelParts;
}

// Without a parts vector the node is simply not recorded; it still belongs to the tree being
// built, but later refreshes cannot find it.
void SetPart(ValueObject* v, int32_t slot, TextNode* node) {
  LabelParts* parts = EnsureParts(v);
  if (parts != nullptr) (*parts)[static_cast<size_t>(slot)] = node;
}

TextNode* NewRun(const std::u16string& text, TextNode* parent) {
  TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, parent, 0);
  if (run != nullptr) TextNodeSvc().SetRunText(run, text.data(), static_cast<int32_t>(text.size()));
  return run;
}

int32_t ParseWith(Sketch& sketch, ValueObject* v, const char16_t* text, TextNode** out) {
  // Scope and context live on this stack frame, so the resolver can use them only while the parse
  // runs. MeasurementValueText comes back here for nested templates, each call with its own pair.
  ValueTextScope scope{&sketch, v};
  TextTemplateContext context;
  context.substitute = &MeasurementValueText;
  context.data = &scope;
  context.sketch = &sketch;
  *out = nullptr;
  return TextNodeSvc().ParseTextTemplate(context, out, text);
}

bool ParseOk(int32_t code) {
  return code == 0 || code == 1;
}

// The label text of the parent (1-based) of the value object.
std::u16string ParentLabel(Sketch& sketch, GObj* obj, int32_t index) {
  GObj* parent = ParentAt(sketch, obj, index - 1);
  if (parent == nullptr) return std::u16string();
  char16_t buffer[256];
  const int32_t n = TemplateFieldSvc().GetLabelText(&sketch, parent, kAutomaticLabel, buffer, 256);
  // The clamp turns a negative length into an empty string and keeps the copy inside the
  // 256-character buffer.
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, 255)));
}

// Decides whether a reference to the parent gets the measure word in front: yes for an
// automatically labelled parent, otherwise only for an angle marker whose class hook asks for it.
// The hook may be absent, which counts as no.
bool NeedsMeasurePrefix(const Sketch& sketch, GObj* parent) {
  if (parent == nullptr) return false;
  if (parent->label.level == kAutomaticLabel) return true;
  if (ClassOf(parent) != ObjectClass::AngleMarker) return false;
  const auto needsSign = Access(sketch).markerNeedsAngleSign;
  return needsSign != nullptr && needsSign(parent);
}

bool AllDigits(const char16_t* key, int32_t from, int32_t length) {
  // An empty range is not a number, so a key such as "-" with nothing behind it is not taken for a
  // label comparison.
  if (from >= length) return false;
  for (int32_t i = from; i < length; ++i) {
    if (key[i] < u'0' || key[i] > u'9') return false;
  }
  return true;
}

int32_t ResolveValueGroup(Sketch& sketch, ValueObject* v, TextNode** out) {
  // The unit placeholder goes in only for an unmixed value with a nonzero power. A value without
  // units therefore leaves the unit slot null, which is how RefreshValueText knows that a change
  // of units does not touch its label.
  const UnitPowers units = ValueObject::GetUnits(v);
  const bool hasUnit = units.mixed == 0 && (units.length != 0 || units.angle != 0);
  const int32_t code =
      ParseWith(sketch, v, hasUnit ? u"<?1<H<%=><%V><%u>>>" : u"<?1<H<%=><%V>>>", out);
  if (!ParseOk(code)) return code;
  SetPart(v, kLabelPartValueGroup, *out);
  return code;
}

int32_t ResolveName(Sketch& sketch, ValueObject* v, TextNode** out) {
  int32_t mode = v->displayMode;
  // An object with a givenIndex is named by its label whatever its own displayMode says.
  if (v->givenIndex != -1) mode = kDisplayLabel;
  int32_t code = 0;
  switch (mode) {
    case kDisplayDescription: {
      const std::u16string text = ValueListString(StringList::ValueTemplate, v->templateIndex);
      // A template index from kTemplateByParents up, or one without text, yields an empty row
      // instead of an error, so the label can still be built.
      if (v->templateIndex >= kTemplateByParents || text.empty()) {
        *out = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
      } else {
        code = ParseWith(sketch, v, text.c_str(), out);
      }
      break;
    }
    case kDisplayValueOnly:
      *out = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
      break;
    // The custom name is cloned because the label tree is freed on every rebuild, while customName
    // must outlive it.
    case kDisplayCustomName:
      *out = v->customName != nullptr ? TextNodeSvc().CloneTextNode(v->customName)
                                      : TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
      break;
    case kDisplayLabel:
      *out = TextNodeSvc().BuildNameText(sketch, v, nullptr, 3, 0);
      break;
    default:
      return 3;
  }
  if (!ParseOk(code)) return code;
  if (*out == nullptr) return 2;
  // Even an empty name has a node in this slot. RefreshValueText reads a null name slot as "label
  // not built", so leaving it null would force a rebuild at each refresh.
  SetPart(v, kLabelPartName, *out);
  return code;
}

// Makes only the place for the number: a holder with a run registered from kLabelPartNumber on.
// The value is not read here; RefreshValueText fills in the digits afterwards. A parameter that
// can be edited in place gets a Custom holder, recorded in its own slot as well.
int32_t ResolveNumber(ValueObject* v, TextNode** out) {
  const bool editable = ClassOf(v) == ObjectClass::Calculation && IsParameterObject(v) &&
                        AsCalculation(v)->editableInPlace != 0;
  TextNode* holder =
      TextNodeSvc().CreateTextNode(editable ? TextNodeKind::Custom : TextNodeKind::Row, nullptr, 0);
  if (holder == nullptr) return 2;
  LabelParts* parts = EnsureParts(v);
  TextNode* run = nullptr;
  if (parts == nullptr || !NewNumberRunInSlot(holder, &run, parts, kLabelPartNumber)) {
    TextNodeSvc().FreeTextNode(holder);
    return 2;
  }
  if (editable) SetPart(v, kLabelPartEditable, holder);
  *out = holder;
  return 0;
}

// "%M" / "%m" with or without the digits of a parent reference.
int32_t ResolveMeasurePrefix(Sketch& sketch, ValueObject* v, const char16_t* key, int32_t length,
                             TextNode** out) {
  const std::u16string prefix = ValueListString(StringList::ValueWord, key[0] == u'M' ? 1 : 2);
  // Without digits there is no parent to name, so the result is the measure word alone.
  if (length == 1) {
    TextNode* run = NewRun(prefix, nullptr);
    if (run == nullptr) return 2;
    *out = TextNodeSvc().ItalicizeIfPreferred(&sketch, run);
    return 0;
  }
  TextNode* group = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (group == nullptr) return 2;
  // The reference first: naming the parent is what may give it its
  // automatic label, and the prefix depends on that label (asked before,
  // a first build and a later one would read differently).
  TextNode* reference = nullptr;
  const int32_t code =
      TextNodeSvc().SubstituteObjectKey(sketch, v, key + 1, length - 1, &reference);
  if (!ParseOk(code)) {
    TextNodeSvc().FreeTextNode(group);
    return code;
  }
  // The last digit of the key is the 1-based number of the parent that is tested. For "M3" the
  // reference is built from "3" and the test looks at ParentAt index 2.
  const int32_t last = key[length - 1] - u'0';
  if (NeedsMeasurePrefix(sketch, ParentAt(sketch, v, last - 1)) &&
      NewRun(prefix, group) == nullptr) {
    if (reference != nullptr) TextNodeSvc().FreeTextNode(reference);
    TextNodeSvc().FreeTextNode(group);
    return 2;
  }
  // The prefix run was created inside the group before this, so appending the reference now puts
  // it behind the prefix.
  if (reference != nullptr) TextNodeSvc().AppendTextNode(group, reference);
  *out = group;
  return 0;
}

// "-12": a "|" when two consecutive named parents have equal labels.
int32_t ResolveSameLabelBar(Sketch& sketch, ValueObject* v, const char16_t* digits, int32_t length,
                            TextNode** out) {
  bool same = false;
  // Only neighbours are compared: "-123" checks parents 1 and 2, then 2 and 3, but not 1 and 3.
  // Two empty labels do not count as equal. When nothing matches, the caller gets an empty row,
  // since a null node would be reported as out of memory.
  for (int32_t i = 0; i + 1 < length && !same; ++i) {
    const std::u16string a = ParentLabel(sketch, v, digits[i] - u'0');
    const std::u16string b = ParentLabel(sketch, v, digits[i + 1] - u'0');
    same = !a.empty() && a == b;
  }
  *out = same ? NewRun(u"|", nullptr) : TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
  return *out != nullptr ? 0 : 2;
}

}  // namespace

// The catalogue comes first and the built-in tables stand in when it returns nothing. Of the
// ShortText list only items 58 to 62 have a built-in copy, so item 60 reads kFunctionTemplates[2].
// Negative or unlisted items give an empty string, which callers treat as "no template".
std::u16string ValueListString(StringList list, int32_t item) {
  char16_t buffer[512];
  const int32_t n = CommandSvc().LoadListString(list, item, buffer, 512);
  if (n > 0) return std::u16string(buffer, static_cast<size_t>(std::min(n, 511)));
  if (item < 0) return std::u16string();
  const auto i = static_cast<size_t>(item);
  if (list == StringList::ValueTemplate && i < kNameTemplates.size()) return kNameTemplates[i];
  if (list == StringList::ValueWord && i < kValueVocabulary.size()) return kValueVocabulary[i];
  if (list == StringList::ShortText && item >= 58 && item <= 62) return kFunctionTemplates[i - 58];
  return std::u16string();
}

bool IsValueObject(const GObj* obj) {
  return obj != nullptr &&
         (ClassOf(obj) == ObjectClass::Measurement || ClassOf(obj) == ObjectClass::Calculation);
}

TextNode* ValueObject::LabelPart(const GObj* obj, int32_t slot) {
  const ValueObject* v = AsValueObject(obj);
  if (v->labelParts == nullptr || slot < 0 || static_cast<size_t>(slot) >= v->labelParts->size()) {
    return nullptr;
  }
  return (*v->labelParts)[static_cast<size_t>(slot)];
}

// Forgets the pointers without freeing the nodes, because those belong to the label tree and go
// with labelNode.
void ValueObject::ClearLabelParts(GObj* obj) {
  ValueObject* v = AsValueObject(obj);
  if (v->labelParts != nullptr) std::fill(v->labelParts->begin(), v->labelParts->end(), nullptr);
}

// Deleting labelParts drops just the array of pointers; the nodes it names are freed with
// labelNode. All three pointers end up null, so a second call does nothing.
void ValueObject::FreeTextData(GObj* obj) {
  ValueObject* v = AsValueObject(obj);
  if (v->customName != nullptr) TextNodeSvc().FreeTextNode(v->customName);
  v->customName = nullptr;
  delete v->labelParts;
  v->labelParts = nullptr;
  if (v->labelNode != nullptr) TextNodeSvc().FreeTextNode(v->labelNode);
  v->labelNode = nullptr;
}

UnitPowers ValueObject::GetUnits(const GObj* obj) {
  if (obj == nullptr) return {};
  if (ClassOf(obj) == ObjectClass::Calculation) {
    const Expression& e = AsCalculation(obj)->expression;
    // The angle power comes first here, while PrecisionForUnits takes the length power first; both
    // are plain integers, so the compiler will not catch a swap.
    return UnitPowers{e.anglePower, e.lengthPower, e.mixed};
  }
  const MeasurementKind* kind = GetMeasurementKind(MeasurementKindOf(obj));
  if (kind == nullptr) return {};
  return UnitPowers{kind->anglePower, kind->lengthPower, 0};
}

int32_t PrecisionForUnits(const Sketch& sketch, int32_t lengthPower, int32_t anglePower) {
  return PrecisionIn(sketch.defaults, lengthPower, anglePower);
}

// Overwrites the record without freeing nodes it may hold, so a used record has to go through
// Release first. An unknown kind gets the precision of a value without units. Returns 0 for a null
// record or when the label node could not be made; the other fields are filled in the latter case.
int32_t ValueDisplaySettings::Init(Sketch* sketch, int32_t kind,
                                   ValueDisplaySettings* displaySettings) {
  if (displaySettings == nullptr) return 0;
  *displaySettings = ValueDisplaySettings{};
  const ScreenPoint at = sketch != nullptr
                             ? ChooseNewObjectPosition(*sketch, ObjectClass::Measurement)
                             : FirstNewObjectPosition(ObjectClass::Measurement);
  displaySettings->x = at.x;
  displaySettings->y = at.y;
  const MeasurementKind* row = GetMeasurementKind(kind);
  const SketchDefaults& defaults =
      sketch != nullptr ? sketch->defaults : DocumentSvc().CurrentSketchDefaults();
  displaySettings->precision = row != nullptr
                                   ? PrecisionIn(defaults, row->lengthPower, row->anglePower)
                                   : PrecisionIn(defaults, 0, 0);
  displaySettings->displayMode = kDisplayDescription;
  GetTextStyle(sketch, &displaySettings->style, kValueTextCategory);
  displaySettings->labelNode = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
  return displaySettings->labelNode != nullptr ? 1 : 0;
}

// Clears both pointers after freeing, so releasing twice is harmless. Code that takes over one of
// the nodes must null its field first, or the node is freed here.
void ValueDisplaySettings::Release(ValueDisplaySettings* displaySettings) {
  if (displaySettings == nullptr) return;
  if (displaySettings->labelNode != nullptr) TextNodeSvc().FreeTextNode(displaySettings->labelNode);
  if (displaySettings->customName != nullptr)
    TextNodeSvc().FreeTextNode(displaySettings->customName);
  displaySettings->labelNode = nullptr;
  displaySettings->customName = nullptr;
}

int32_t MeasurementValueText(void* data, const char16_t* key, int32_t length, TextNode** out) {
  const auto* scope = static_cast<const ValueTextScope*>(data);
  *out = nullptr;
  if (scope == nullptr || scope->sketch == nullptr || scope->object == nullptr || key == nullptr ||
      length <= 0) {
    return 3;
  }
  Sketch& sketch = *scope->sketch;
  ValueObject* v = AsValueObject(scope->object);
  // A "3x" in front of a key of this resolver is a format prefix.
  int32_t at = 0;
  while (at < length && key[at] >= u'0' && key[at] <= u'9') ++at;
  const char16_t* k = key;
  int32_t n = length;
  // The prefix is dropped only when what follows is a key handled below. "1xC" becomes "C",
  // "3x-12" becomes "-12" and "2xM1" becomes "M1", whereas "2x12" stays whole because "12" is an
  // object reference.
  if (at > 0 && at + 1 < length && key[at] == u'x') {
    const char16_t c = key[at + 1];
    const bool single =
        at + 2 == length && std::u16string_view(u"=CNUuV").find(c) != std::u16string_view::npos;
    const bool bar = c == u'-' && AllDigits(key, at + 2, length);
    const bool measure =
        (c == u'M' || c == u'm') && (at + 2 == length || AllDigits(key, at + 2, length));
    if (single || bar || measure) {
      k = key + at + 1;
      n = length - at - 1;
    }
  }
  if (n == 1) {
    switch (k[0]) {
      case u'=':
        *out = v->displayMode == kDisplayValueOnly
                   ? TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0)
                   : NewRun(ValueListString(StringList::ValueWord, 0), nullptr);
        return *out != nullptr ? 0 : 2;
      case u'C':
        return ResolveValueGroup(sketch, v, out);
      case u'N':
        return ResolveName(sketch, v, out);
      case u'U': {
        const UnitPowers units = ValueObject::GetUnits(v);
        *out = TextNodeSvc().BuildUnitText(sketch, units.angle, units.length, nullptr);
        // A value without a unit text still needs a node, so an empty row replaces the null.
        if (*out == nullptr) *out = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
        return *out != nullptr ? 0 : 2;
      }
      case u'u': {
        const int32_t code = ParseWith(sketch, v, u"<?1<%U>>", out);
        // Recording the unit lets RefreshValueText hide it while the value is undefined and show
        // it again later.
        if (ParseOk(code)) SetPart(v, kLabelPartUnit, *out);
        return code;
      }
      case u'V':
        return ResolveNumber(v, out);
      default:
        break;
    }
  }
  if ((k[0] == u'M' || k[0] == u'm') && (n == 1 || AllDigits(k, 1, n))) {
    return ResolveMeasurePrefix(sketch, v, k, n, out);
  }
  if (k[0] == u'-' && AllDigits(k, 1, n)) return ResolveSameLabelBar(sketch, v, k + 1, n - 1, out);
  // Passes on the original key and length, not the shortened ones, so the object resolver still
  // sees any format prefix.
  return TextNodeSvc().SubstituteObjectKey(sketch, v, key, length, out);
}

// Builds the new tree completely before the old one is freed. If the parse fails, the old
// labelNode stays, but its slots are cleared, so RefreshValueText finds no name part and leaves
// the old text alone. The new tree has no digits yet; RefreshValueText writes them after this
// returns.
void ValueObject::RebuildLabel(Sketch& sketch, GObj* obj) {
  const SketchDefaults& d = sketch.defaults;
  ValueObject* v = AsValueObject(obj);
  v->busy = 1;
  EnsureParts(v);
  ClearLabelParts(v);
  TextNode* node = nullptr;
  const int32_t code = ParseWith(sketch, v, u"<H<%N><%1xC>>", &node);
  if (ParseOk(code) && node != nullptr) {
    if (v->labelNode != nullptr) TextNodeSvc().FreeTextNode(v->labelNode);
    TextNodeSvc().NormalizeTextNode(node, v->labelStyle);
    v->labelNode = node;
    v->formatLengthUnit = d.lengthUnit;
    v->formatAngleUnit = d.angleUnit;
    const UnitPowers units = GetUnits(v);
    // Fractions of pi are considered only for a plain angle, that is angle power 1 with no length
    // and nothing mixed, and only under angle unit 0. The flag is set at rebuild, so it depends on
    // RefreshValueText noticing a change of units.
    v->piFormAllowed =
        d.angleUnit == 0 && units.length == 0 && units.angle == 1 && units.mixed == 0 ? 1 : 0;
  } else {
    if (node != nullptr) TextNodeSvc().FreeTextNode(node);
    // A parse that failed halfway may already have filled some slots with nodes of the tree just
    // freed, so they are emptied again.
    ClearLabelParts(v);
  }
  v->busy = 0;
  EditorSvc().RefreshEditorOf(v);
}

void ValueObject::RefreshValueText(Sketch& sketch, GObj* obj) {
  const SketchDefaults& d = sketch.defaults;
  ValueObject* v = AsValueObject(obj);
  // SetDisplayMode relies on this test: it empties the slots, and the missing name triggers the
  // rebuild here.
  bool rebuild = LabelPart(v, kLabelPartName) == nullptr;
  if (!rebuild && (v->formatLengthUnit != d.lengthUnit || v->formatAngleUnit != d.angleUnit)) {
    if (LabelPart(v, kLabelPartUnit) != nullptr) {
      rebuild = true;
    } else {
      // No unit is displayed, so the existing text stays valid and it is enough to note the new
      // units.
      v->formatLengthUnit = d.lengthUnit;
      v->formatAngleUnit = d.angleUnit;
    }
  }
  if (rebuild) {
    RebuildLabel(sketch, v);
    if (LabelPart(v, kLabelPartName) == nullptr) {
      v->refreshPending = 0;
      return;
    }
  }
  TextNode* unit = LabelPart(v, kLabelPartUnit);
  if (v->valueDefined) {
    int32_t numerator = 0;
    int32_t denominator = 0;
    bool negative = false;
    v->piFormShown = 0;
    // The pi form is tried first; when the value is no such fraction, it falls back to a decimal
    // number at the object's precision.
    if (v->piFormAllowed && FindPiFraction(v->value, &numerator, &denominator, &negative)) {
      v->piFormShown = 1;
      SetPiFractionText(kLabelPartNumber, v->labelParts, negative, numerator, denominator);
    } else {
      SetNumberText(v->value, kLabelPartNumber, v->labelParts, v->precision, kNumberAlone);
    }
    if (unit != nullptr && !TextNodeSvc().TextNodeShown(unit)) {
      TextNodeSvc().ShowTextNode(unit, true);
      TextNodeSvc().MarkTextNodeDirty(unit);
    }
  } else {
    v->piFormShown = 0;
    // An undefined value shows the vocabulary word in the number's place, and the unit is hidden
    // rather than removed, so it can return without a rebuild.
    const std::u16string undefined = ValueListString(StringList::ValueWord, 3);
    SetPlainNumberText(kLabelPartNumber, v->labelParts, undefined.c_str());
    if (unit != nullptr && TextNodeSvc().TextNodeShown(unit))
      TextNodeSvc().ShowTextNode(unit, false);
  }
  TextNode* group = LabelPart(v, kLabelPartValueGroup);
  if (group != nullptr && TextNodeSvc().TextNodeShown(group))
    TextNodeSvc().MarkTextNodeDirty(group);
  if (v->givenIndex == -1) UpdateBounds(v);
  if (rebuild) {
    TextStyle style;
    if (TextNodeSvc().TextStyleAtStart(v->labelNode, &style)) {
      v->textStyle = style;
      // Style components are stored one higher than the colour byte, and 0 in any of them leaves
      // the object's colour as it was. For example red 256, green 129 and blue 1 give the bytes
      // 255, 128 and 0, packed with red lowest as 0x0080FF.
      if (style.red > 0 && style.green > 0 && style.blue > 0) {
        v->color = static_cast<uint32_t>(style.red - 1) |
                   (static_cast<uint32_t>(style.green - 1) << 8) |
                   (static_cast<uint32_t>(style.blue - 1) << 16);
      }
    }
  }
  v->refreshPending = 0;
}

// The top left corner stays fixed and the right and bottom edges follow the text. With left 100,
// width 50 and a margin of 4 the right edge is 100 + 50 + 8 = 158. Without a label node only the
// margins remain.
void ValueObject::UpdateBounds(GObj* obj) {
  ValueObject* v = AsValueObject(obj);
  int32_t width = 0;
  int32_t height = 0;
  if (v->labelNode != nullptr) {
    TextNodeSvc().MarkTextNodeDirty(v->labelNode);
    TextNodeSvc().LayoutTextNode(v->labelNode, v->labelStyle, &width, &height);
  }
  const int32_t right = v->screenRect.left + width + 2 * TextNodeSvc().TextMargin(0);
  const int32_t bottom = v->screenRect.top + height + 2 * TextNodeSvc().TextMargin(1);
  // The edges are 16-bit, so they are limited to 30000 either way before the cast; a very long
  // label would otherwise wrap to the other side.
  v->screenRect.right = static_cast<int16_t>(std::clamp(right, -30000, 30000));
  v->screenRect.bottom = static_cast<int16_t>(std::clamp(bottom, -30000, 30000));
}

// On return customName is null in every case, even when the mode does not change, so a caller has
// to store a new custom name after this call, not before.
void ValueObject::SetDisplayMode(Sketch& sketch, GObj* obj, int32_t mode) {
  ValueObject* v = AsValueObject(obj);
  if (v->displayMode == kDisplayCustomName && v->customName != nullptr) {
    TextNodeSvc().FreeTextNode(v->customName);
  }
  v->customName = nullptr;
  if (v->displayMode == mode) return;
  v->displayMode = mode;
  ClearLabelParts(v);
  if (v->givenIndex == -1) {
    // Invalidated before and after, because recomputing may change the rectangle and both the old
    // and the new area need repainting.
    InvalidateObject(sketch, v);
    GObj::Recompute(sketch, v, nullptr, true);
    InvalidateObject(sketch, v);
  }
  LabelSvc().PropagateNameChange(&sketch, v);
}

// Resolving the name writes the new node into the name slot, although that node is not part of
// this object's label. The slot is therefore saved and put back; otherwise it would point into a
// foreign tree. If no label was built yet it returns to null, so the next refresh still builds
// one. Without a style node the result belongs to the caller.
TextNode* ValueObject::BuildNameNode(Sketch& sketch, GObj* obj, TextNode* styleNode) {
  ValueObject* v = AsValueObject(obj);
  TextNode* keep = LabelPart(v, kLabelPartName);
  TextNode* node = nullptr;
  const int32_t code = ParseWith(sketch, v, u"<%N>", &node);
  if (v->labelParts != nullptr) SetPart(v, kLabelPartName, keep);
  if (!ParseOk(code)) {
    if (node != nullptr) TextNodeSvc().FreeTextNode(node);
    return nullptr;
  }
  if (node != nullptr && styleNode != nullptr) TextNodeSvc().AppendTextNode(styleNode, node);
  return node;
}

TextNode* ValueObject::NameNode(Sketch& sketch, GObj* obj, TextNode* styleNode) {
  // In value-only mode the name template would resolve to an empty row, so other texts get the
  // object's label text instead.
  if (AsValueObject(obj)->displayMode != kDisplayValueOnly) {
    return BuildNameNode(sketch, obj, styleNode);
  }
  char16_t buffer[256];
  const int32_t n = TemplateFieldSvc().GetLabelText(&sketch, obj, 3, buffer, 256);
  return NewRun(std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, 255))), styleNode);
}

// The defined state is copied in any case, the value only from a defined source and between value
// objects. The label, precision and display mode of the destination are left alone.
void ValueObject::CopyComputedState(Sketch&, const GObj* source, GObj* destination) {
  destination->defined = source->defined;
  if (source->defined != 1 || !IsValueObject(source) || !IsValueObject(destination)) return;
  AsValueObject(destination)->valueDefined = AsValueObject(source)->valueDefined;
  AsValueObject(destination)->value = AsValueObject(source)->value;
}

// Live references to value labels.
int32_t LabelLayout(const GObj* obj, LabelPartEntry* out, int32_t capacity) {
  if (IsFunctionObject(obj)) return FunctionLabelLayout(out, capacity);
  LabelPartEntry entries[4] = {{10, 27, 0}, {0, 27, 2}, {13, 27, 3}, {11, 27, 4}};
  int32_t count = 4;
  // Parameters are tested first because they also have the Calculation class. They offer the first
  // three entries; other calculations offer kind 14 as the fourth, measurements kind 11.
  if (IsParameterObject(obj)) {
    count = 3;
  } else if (ClassOf(obj) == ObjectClass::Calculation) {
    entries[3] = {14, 27, 8};
  }
  for (int32_t i = 0; i < count && i < capacity && out != nullptr; ++i) out[i] = entries[i];
  // Returns the full count even when capacity is smaller or out is null, so a caller can ask for
  // the size first.
  return count;
}

// Reduces the requested kind to what BuildLabelPart can make: 1 the whole label, 10 the label
// text, 11 the name template, 12 the value with its unit, 13 the value with a leading sign. Kind
// 11 becomes 10 and kind 14 becomes 12 for a parameter, while both give 11 for other objects.
int32_t LabelPartKind(const GObj* obj, int32_t kind) {
  if (IsFunctionObject(obj)) return FunctionLabelPartKind(kind);
  const bool parameter = IsParameterObject(obj);
  switch (kind) {
    case 1:
      return 1;
    case 2:
      return 11;
    case 3:
    case 10:
      return 10;
    case 4:
    case 13:
      return 13;
    case 11:
      return parameter ? 10 : 11;
    case 14:
      return parameter ? 12 : 11;
    default:
      return 12;
  }
}

void LabelPartFlags(const GObj* obj, int32_t kind, int32_t* a, int32_t* b, int32_t* c) {
  if (IsFunctionObject(obj)) {
    FunctionLabelPartFlags(kind, a, b, c);
    return;
  }
  int32_t fa = 1;
  int32_t fb = 0;
  int32_t fc = 0;
  // The two name kinds give 0, 1, 0 and the whole label 1, 1, 0. The value kinds give 1, 0 and a
  // third flag that is 1 while the object or its value is undefined. Any of the output pointers
  // may be null.
  switch (LabelPartKind(obj, kind)) {
    case 10:
    case 11:
      fa = 0;
      fb = 1;
      break;
    case 1:
      fb = 1;
      break;
    default:
      fc = obj->defined == 0 || AsValueObject(obj)->valueDefined == 0 ? 1 : 0;
      break;
  }
  if (a != nullptr) *a = fa;
  if (b != nullptr) *b = fb;
  if (c != nullptr) *c = fc;
}

TextNode* BuildLabelPart(Sketch& sketch, GObj* obj, int32_t kind) {
  if (IsFunctionObject(obj)) return BuildFunctionLabelPart(sketch, obj, kind);
  ValueObject* v = AsValueObject(obj);
  const int32_t mapped = LabelPartKind(obj, kind);
  switch (mapped) {
    case 10:
      return TextNodeSvc().BuildNameText(sketch, obj, nullptr, 3, 1);
    case 11: {
      const std::u16string text = ValueListString(StringList::ValueTemplate, v->templateIndex);
      if (text.empty()) return TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
      TextNode* node = nullptr;
      TextNode* keep[kLabelPartCount] = {};
      // Parsing may record nodes in the label slots, so they are saved and restored as in
      // BuildNameNode, here all of them. If the parse itself creates the vector, the null copies
      // empty it again.
      if (v->labelParts != nullptr) std::copy(v->labelParts->begin(), v->labelParts->end(), keep);
      const int32_t code = ParseWith(sketch, v, text.c_str(), &node);
      if (v->labelParts != nullptr) std::copy(keep, keep + kLabelPartCount, v->labelParts->begin());
      if (!ParseOk(code) && node != nullptr) {
        TextNodeSvc().FreeTextNode(node);
        node = nullptr;
      }
      return node;
    }
    case 12:
    case 13: {
      TextNode* group = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
      if (group == nullptr) return nullptr;
      if (obj->defined == 0 || v->valueDefined == 0) {
        NewRun(ValueListString(StringList::ValueWord, 3), group);
        return group;
      }
      const UnitPowers units = ValueObject::GetUnits(v);
      const bool pi = sketch.defaults.angleUnit == 0 && units.length == 0 && units.angle == 1 &&
                      units.mixed == 0;
      // For kind 13 the sign comes from the template, so the number is formatted without it: -2.5
      // becomes 2.5 behind the negative template's sign, and 2.5 becomes " + 2.5". Zero takes the
      // plus form.
      const double x = mapped == 13 ? std::fabs(v->value) : v->value;
      TextNode* number = FormatNumberAsText(x, v->precision, pi);
      if (number != nullptr) TextNodeSvc().AppendTextNode(group, number);
      if (units.mixed == 0 && (units.length != 0 || units.angle != 0)) {
        TextNodeSvc().BuildUnitText(sketch, units.angle, units.length, group);
      }
      if (mapped == 12) return group;
      TextTemplateContext context;
      struct Holder {
        TextNode* node;
      } holder{group};
      context.data = &holder;
      context.sketch = &sketch;
      context.substitute = [](void* data, const char16_t* key, int32_t length, TextNode** out) {
        // Hands the finished value group itself to the parser, not a copy, so it becomes part of
        // the wrapped tree.
        if (length == 1 && key[0] == u'A') {
          *out = static_cast<Holder*>(data)->node;
          return 0;
        }
        *out = nullptr;
        return 3;
      };
      TextNode* wrapped = nullptr;
      const int32_t code = TextNodeSvc().ParseTextTemplate(
          context, &wrapped, v->value < 0 ? u"<H<T' '><!103><T' '><%A>>" : u"<H<T' + '><%A>>");
      if (!ParseOk(code) || wrapped == nullptr) {
        if (wrapped != nullptr) TextNodeSvc().FreeTextNode(wrapped);
        TextNodeSvc().FreeTextNode(group);
        return nullptr;
      }
      return wrapped;
    }
    default:
      // Returns the object's own labelNode, not a new tree: it stays owned by the object and the
      // next rebuild frees it. A pending refresh is carried out first so that the text is current.
      if (v->refreshPending) GObj::Recompute(sketch, v, nullptr, false);
      return v->labelNode;
  }
}

int32_t ValueLabelCapabilities(GObj*) {
  return kValueLabelCapabilities;
}

}  // namespace vel
