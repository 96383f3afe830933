// Construction-step descriptions, caret fields of plain sentences, the
// information tool's relation sentences with links to the objects they name,
// and its tips.
#include <algorithm>
#include <set>

#include "engine/base/string_list.h"
#include "engine/services/document_services.h"
#include "engine/services/template_field_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "text/text_builders.h"
#include "text/text_builders_internal.h"
#include "text/text_node_types.h"
#include "text/text_references.h"
#include "values/calculation.h"
#include "values/string_template.h"

namespace vel {
namespace {

using namespace builders;

constexpr int32_t kSymbolArrow = 174;
constexpr int32_t kLabelListLimit = 6;
constexpr double kDegreesPerRadian = 57.295779513082195;

// Joins at most six items, then adds the closing entry once if there were more: eight labels show
// six and the ending, exactly six show no ending. No items give an empty string.
std::u16string JoinLimited(const std::vector<std::u16string>& items) {
  std::u16string out;
  const std::u16string separator = BuilderString(StringList::ShortText, 20);
  for (size_t i = 0; i < items.size() && i < kLabelListLimit; ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  if (items.size() > kLabelListLimit) out += BuilderString(StringList::ShortText, 31);
  return out;
}

// Whatever ParentAt answers is kept in place, so a position in the result remains a parent number.
// The letter arithmetic in TemplateFieldText relies on that.
std::vector<GObj*> Parents(const Sketch& sketch, GObj* obj) {
  std::vector<GObj*> out;
  for (int32_t i = 0; i < ParentCount(sketch, obj); ++i) out.push_back(ParentAt(sketch, obj, i));
  return out;
}

// Folds the genera pairwise into one that covers them; -1 means that none has been seen yet. Null
// objects are skipped, and a list without objects gives 0.
int32_t CommonGenusOf(const std::vector<GObj*>& objects) {
  int32_t genus = -1;
  for (GObj* o : objects) {
    if (o == nullptr) continue;
    genus = genus < 0 ? o->genus : CommonGenus(genus, o->genus);
  }
  return genus < 0 ? 0 : genus;
}

// Reads a number and, unless `unitOffset` is negative, the unit number stored with it. An
// unreadable value gives an empty text, while an unreadable unit still gives the bare number.
std::u16string NumberWithUnit(const Sketch& sketch, const GObj* obj, int32_t offset,
                              int32_t unitOffset, bool angle) {
  double value = 0.0;
  int32_t unit = 0;
  if (!ReadParamDouble(sketch, obj, offset, &value)) return std::u16string();
  if (unitOffset >= 0 && !ReadParamInt(sketch, obj, unitOffset, &unit)) return FormatPlain(value);
  std::u16string text = FormatPlain(value);
  // Length units take entries 10 to 12 and angle units 13 to 15, so length unit 2 reads entry 12.
  // The clamp keeps a bad unit number inside its own group of three.
  if (unitOffset >= 0)
    text += BuilderString(StringList::ValueWord, std::clamp(unit, 0, 2) + (angle ? 13 : 10));
  return text;
}

// A bound in the sketch's angle or length unit, with the unit's name.
std::u16string BoundText(const Sketch& sketch, const GObj* obj, bool upper) {
  double lower = 0.0;
  double high = 0.0;
  bool angle = false;
  bool length = false;
  const DescriptionAccess& access = DescriptionReaders();
  if (access.bounds == nullptr || !access.bounds(obj, &lower, &high, &angle, &length)) {
    return std::u16string();
  }
  double value = upper ? high : lower;
  const SketchDefaults& d = sketch.defaults;
  if (angle) {
    const int32_t unit = std::clamp(d.angleUnit, 0, 2);
    // Unit 0 stays in radians and the other two both show degrees, so a bound of 1.5708 reads as
    // about 90.
    if (unit != 0) value *= kDegreesPerRadian;
    return FormatPlain(value) + BuilderString(StringList::ValueWord, unit + 13);
  }
  if (length) {
    const int32_t unit = std::clamp(d.lengthUnit, 0, 2);
    // The sketch chooses the unit, but its size in pixels comes from the preferences: with a size
    // of 40, a bound of 100 pixels reads as 2.5. The test below prevents a division by zero.
    const double size = DocumentSvc().Preferences().unitFactors[static_cast<size_t>(unit)];
    if (size > 0) value /= size;
    return FormatPlain(value) + BuilderString(StringList::ValueWord, unit + 10);
  }
  return FormatPlain(value);
}

std::vector<std::u16string> LabelsOf(Sketch& sketch, const std::vector<GObj*>& objects) {
  std::vector<std::u16string> labels;
  for (GObj* o : objects) labels.push_back(LabelOf(sketch, o, 1));
  return labels;
}

}  // namespace

// Fills `out` with defaults before anything can fail, so callers may ignore the answer and still
// have a usable shape. Several fields below do so; the depth and map count fields do not, because
// they would print a guess as a fact.
bool ReadIterationShape(const Sketch& sketch, const GObj* obj, IterationShape* out) {
  *out = IterationShape{};
  if (obj == nullptr) return false;
  // The rule with a depth value has it as its first parent.
  out->first = RowOf(*obj) == ConstraintRow::IterateToDepth ? 1 : 0;
  // The depth parent is no pre-image and is left out of the count. With seven parents, one of them
  // the depth, six remain, and the fallback below takes three as pre-images.
  const int32_t items = ParentCount(sketch, obj) - out->first;
  const DescriptionAccess& access = DescriptionReaders();
  if (access.iteration != nullptr &&
      access.iteration(obj, &out->depth, &out->preimages, &out->maps)) {
    // The class's numbers are bounded by the parents that really exist, since IterationParents
    // multiplies the pre-image count to find where a group starts.
    out->preimages = std::clamp(out->preimages, 0, std::max(items, 0));
    out->maps = std::max(out->maps, 1);
    return true;
  }
  // Without the class: one map, half the parents are pre-images.
  out->preimages = std::max(items, 0) / 2;
  return false;
}

// The parents lie in groups of equal size, pre-images first and then one group per map. With first
// 1 and two pre-images, group 2 starts at 1 + 2 × 2 = 5 and takes parents 5 and 6. A group that
// runs past the last parent comes back shorter, so callers must not count on its size.
std::vector<GObj*> IterationParents(const Sketch& sketch, const GObj* obj,
                                    const IterationShape& shape, int32_t group) {
  std::vector<GObj*> out;
  const int32_t start = shape.first + group * shape.preimages;
  for (int32_t i = 0; i < shape.preimages; ++i) {
    if (start + i >= ParentCount(sketch, obj)) break;
    out.push_back(ParentAt(sketch, obj, start + i));
  }
  return out;
}

std::u16string TemplateFieldText(Sketch& sketch, GObj* obj, char16_t letter, int32_t form) {
  if (obj == nullptr) return std::u16string();
  const std::vector<GObj*> parents = Parents(sketch, obj);
  const auto parentCount = static_cast<int32_t>(parents.size());
  double value = 0.0;
  // Special fields are settled here first. The letters I, Q and i also lie inside the parent
  // ranges tested after the switch, so removing their cases would silently turn them into parent
  // names.
  switch (letter) {
    case u'#': {
      char16_t text[256];
      int32_t parentFlag = 0;
      GObj* parent = nullptr;
      if (GObj::GetUndefinedText(sketch, obj, text, &parentFlag, &parent) == 0) {
        return std::u16string();
      }
      text[255] = 0;
      // The explanation's own caret fields name the object and its parents.
      char16_t expanded[512];
      struct Data {
        Sketch* sketch;
        GObj* obj;
      } data{&sketch, obj};
      // Fields arrive as the distance from 'A', which is negative for signs such as '*' and above
      // 25 for small letters. Adding 'A' gives the character back, and this function then answers
      // it for the same object.
      const int32_t n = ExpandCaretTemplate(
          [](int32_t field, int32_t subIndex, void* context, int32_t capacity,
             char16_t* out) -> int32_t {
            const auto* d = static_cast<Data*>(context);
            const std::u16string s = TemplateFieldText(
                *d->sketch, d->obj, static_cast<char16_t>(u'A' + field), subIndex);
            // With a buffer the answer is the number of characters copied, at most capacity - 1;
            // without one it is the full length, which a measuring pass needs.
            if (out != nullptr && capacity > 0) {
              const auto k = std::min(static_cast<int32_t>(s.size()), capacity - 1);
              std::copy_n(s.data(), k, out);
              out[k] = 0;
              return k;
            }
            return static_cast<int32_t>(s.size());
          },
          &data, text, -1, true, 512, expanded);
      return std::u16string(expanded, static_cast<size_t>(std::clamp(n, 0, 511)));
    }
    case u'*': {
      // The entry holds several phrases divided by '|', and the form counts them from 0. In
      // "a|b|c", form 1 moves the start to 2 and finds the end at 3, giving "b". A form past the
      // last phrase gives an empty text.
      const std::u16string phrases = BuilderString(StringList::ShortText, 50);
      size_t start = 0;
      for (int32_t i = 0; i < form && start != std::u16string::npos; ++i) {
        start = phrases.find(u'|', start);
        if (start != std::u16string::npos) ++start;
      }
      if (start == std::u16string::npos) return std::u16string();
      const size_t end = phrases.find(u'|', start);
      return phrases.substr(start, end == std::u16string::npos ? end : end - start);
    }
    // The digit fields read numbers at fixed offsets of the object's parameters, so a change to
    // the layout of those parameters must be made here as well.
    case u'0':
      return ReadParamDouble(sketch, obj, 12, &value) ? FormatPlain(value) : std::u16string();
    case u'1':
      return NumberWithUnit(sketch, obj, 8, 16, false);
    case u'2':
      return NumberWithUnit(sketch, obj, 40, 48, false);
    // This length shares the unit number at offset 16 with field '1'; only the value is read from
    // another place.
    case u'3':
      return NumberWithUnit(sketch, obj, 32, 16, false);
    case u'4':
      return NumberWithUnit(sketch, obj, 16, 24, true);
    // These two angles have no unit number of their own and take entry 13, the one NumberWithUnit
    // uses for angle unit 0.
    case u'5':
    case u'Q':
      if (!ReadParamDouble(sketch, obj, letter == u'5' ? 8 : 0, &value)) return std::u16string();
      return FormatPlain(value) + BuilderString(StringList::ValueWord, 13);
    case u'6':
    case u'7':
      return ReadParamDouble(sketch, obj, letter == u'6' ? 0 : 8, &value) ? FormatPlain(value)
                                                                          : std::u16string();
    // A ratio is shown in hundredths: 0.25 reads as 25.
    case u'8':
      return ReadParamDouble(sketch, obj, 0, &value) ? FormatPlain(value * 100) : std::u16string();
    case u'9':
      return ReadParamDouble(sketch, obj, 4, &value) ? FormatPlain(value) : std::u16string();
    case u'T':
      return u"{...}";
    // Parents are taken two by two and an odd last one is left out, so five parents give two
    // pairs. The limit of JoinLimited counts pairs here, not labels.
    case u'v': {
      std::vector<std::u16string> pairs;
      for (int32_t i = 0; i + 1 < parentCount; i += 2) {
        pairs.push_back(LabelOf(sketch, parents[static_cast<size_t>(i)], 1) +
                        BuilderString(StringList::ButtonCaption, 14) +
                        LabelOf(sketch, parents[static_cast<size_t>(i + 1)], 1));
      }
      return JoinLimited(pairs);
    }
    // 'W' takes parents 0, 2, 4 and so on, 'w' takes 1, 3, 5. One genus word that covers the
    // chosen objects stands before their labels, in variant 1 when there is more than one.
    case u'W':
    case u'w': {
      std::vector<GObj*> every;
      for (int32_t i = letter == u'W' ? 0 : 1; i < parentCount; i += 2) {
        every.push_back(parents[static_cast<size_t>(i)]);
      }
      std::vector<std::u16string> labels;
      for (GObj* p : every) labels.push_back(LabelOf(sketch, p, 1));
      return GenusNameOf(CommonGenusOf(every), 0, every.size() > 1 ? 1 : 0) + u" " +
             JoinLimited(labels);
    }
    // Counts different parents, so an object used twice counts once; field 'x' counts it twice.
    case u'X': {
      std::set<GObj*> distinct(parents.begin(), parents.end());
      return std::u16string(u"") + FormatPlain(static_cast<double>(distinct.size()));
    }
    case u'x':
      return FormatPlain(parentCount);
    case u'Y':
      return GenusNameOf(CommonGenusOf(parents), 0, parentCount > 1 ? 1 : 0);
    case u'y': {
      std::vector<std::u16string> labels;
      for (GObj* p : parents) labels.push_back(LabelOf(sketch, p, 1));
      return JoinLimited(labels);
    }
    // The class is tested first because the definition text is built only for calculations. The
    // clamp keeps the length inside the 512-character buffer whatever the builder answers.
    case u'Z': {
      if (ClassOf(obj) != ObjectClass::Calculation) return std::u16string();
      char16_t text[512];
      const int32_t n = Calculation::BuildDefinitionText(sketch, obj, text, 512);
      return std::u16string(text, static_cast<size_t>(std::clamp(n, 0, 511)));
    }
    case u':':
    case u';': {
      IterationShape shape;
      if (!ReadIterationShape(sketch, obj, &shape)) return std::u16string();
      return FormatPlain(letter == u':' ? shape.maps : shape.depth);
    }
    case u'I':
    case u'i': {
      IterationShape shape;
      ReadIterationShape(sketch, obj, &shape);
      return JoinLimited(
          LabelsOf(sketch, IterationParents(sketch, obj, shape, letter == u'I' ? 0 : 1)));
    }
    // Pairs each pre-image with its image under the first map only. Stopping at the shorter group
    // covers an image group that the parents do not fill.
    case u'V': {
      IterationShape shape;
      ReadIterationShape(sketch, obj, &shape);
      const std::vector<GObj*> from = IterationParents(sketch, obj, shape, 0);
      const std::vector<GObj*> to = IterationParents(sketch, obj, shape, 1);
      std::vector<std::u16string> pairs;
      for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        pairs.push_back(LabelOf(sketch, from[i], 1) + BuilderString(StringList::ButtonCaption, 14) +
                        LabelOf(sketch, to[i], 1));
      }
      return JoinLimited(pairs);
    }
    case u't': {
      IterationShape shape;
      ReadIterationShape(sketch, obj, &shape);
      return GenusNameOf(CommonGenusOf(IterationParents(sketch, obj, shape, 0)), 0, 0);
    }
    case u'U':
    case u'u':
      return BoundText(sketch, obj, letter == u'U');
    case u'r':
      return BuilderString(StringList::ShortText, 51);
    case u'z':
      if (ClassOf(obj) != ObjectClass::Calculation) return std::u16string();
      return BuilderString(StringList::FunctionWord,
                           std::clamp(AsCalculation(obj)->source.kind, 0, 3) + 32);
    default:
      break;
  }
  // The distance from 'A' or 'a' is the parent's number counted from 1. 'D' gives 3 and reads
  // parents[2]; with only two parents the field is empty.
  if (letter == u'A') return GenusAndLabelOf(sketch, obj, form);
  if (letter == u'a') return LabelOf(sketch, obj, 1);
  if (letter >= u'B' && letter <= u'S') {
    const int32_t i = letter - u'A';
    return i <= parentCount ? GenusAndLabelOf(sketch, parents[static_cast<size_t>(i - 1)], form)
                            : std::u16string();
  }
  if (letter >= u'b' && letter <= u'q') {
    const int32_t i = letter - u'a';
    return i <= parentCount ? LabelOf(sketch, parents[static_cast<size_t>(i - 1)], 1)
                            : std::u16string();
  }
  return std::u16string();
}

int32_t FormatTemplateField(Sketch& sketch, GObj* obj, char16_t letter, int32_t form,
                            const CaretFieldContext* /*context*/, int32_t capacity, char16_t* out) {
  const std::u16string text = TemplateFieldText(sketch, obj, letter, form);
  if (capacity <= 0 || out == nullptr) return static_cast<int32_t>(text.size());
  const auto n = std::min(static_cast<int32_t>(text.size()), capacity - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return n;
}

std::u16string BuildTemplateText(Sketch& sketch, StringList list, int32_t entry, GObj* obj) {
  const std::u16string text = BuilderString(list, entry);
  struct Fields {
    Sketch* sketch;
    GObj* obj;
  } fields{&sketch, obj};
  auto field = [](int32_t f, int32_t subIndex, void* context, int32_t capacity,
                  char16_t* out) -> int32_t {
    const auto* d = static_cast<Fields*>(context);
    return FormatTemplateField(*d->sketch, d->obj, static_cast<char16_t>(u'A' + f), subIndex,
                               nullptr, capacity, out);
  };
  // The first pass has no buffer and only measures; the second writes. Both must see the same
  // field texts, and the ten extra characters leave room for the terminator, which the resize then
  // cuts off.
  const int32_t n = ExpandCaretTemplate(field, &fields, text.c_str(), -1, false, 0, nullptr);
  std::u16string out(static_cast<size_t>(n) + 10, u'\0');
  const int32_t written = ExpandCaretTemplate(field, &fields, text.c_str(), -1, false,
                                              static_cast<int32_t>(out.size()), out.data());
  out.resize(static_cast<size_t>(std::clamp(written, 0, static_cast<int32_t>(out.size()))));
  return out;
}

// ---- description template choice ----

int32_t GetDescriptionTemplateId(const Sketch& sketch, GObj* obj, bool forSteps) {
  if (obj == nullptr) return 0;
  const ConstraintDesc* row = GetConstraint(obj->row);
  const int32_t index = row != nullptr ? row->relationText : 0;
  // Below 151 the row's number is itself the catalogue entry. The numbers 152 to 161 are rules
  // instead, and the switch picks an entry by parent count, class, genus or the object's own data.
  // Any other number, 151 included, gives 0.
  if (index < 151) return index;
  const int32_t c = ParentCount(sketch, obj);
  switch (index) {
    case 152:
      return c == 3 ? 57 : 56;
    // The parent count decides first, and the class of the first parent matters only when there
    // are neither three nor four. A missing first parent takes the same entry as one that is not
    // an arc.
    case 153: {
      if (c == 4) return 53;
      if (c == 3) return 52;
      GObj* p = ParentAt(sketch, obj, 0);
      return p != nullptr && ClassOf(p) == ObjectClass::Arc ? 109 : 111;
    }
    case 154:
      return c == 4 ? 51 : c == 3 ? 50 : 110;
    case 156:
      if (ClassOf(obj) == ObjectClass::Caption) return 126;
      if (ClassOf(obj) == ObjectClass::Calculation) {
        return GenusIsA(obj->genus, Genus::Function) ? 127 : 128;
      }
      if (GenusIsA(obj->genus, Genus::Drawing)) return 124;
      return 0;
    // For steps, an object with a low label level gets 158 or, in the next case, 159.
    // BuildStepDescription accepts no entry from 151 up and so uses its general sentence for them.
    // Information sentences pass false and get the ordinary entry.
    case 157:
      return forSteps && obj->label.level < 3 ? 158 : 58;
    case 158:
      return forSteps && obj->label.level < 6 ? 159 : 79;
    case 155: {
      int32_t k = 0;
      bool polar = false;
      const DescriptionAccess& access = DescriptionReaders();
      if (access.translation == nullptr || !access.translation(obj, &k, &polar)) return 84;
      if (k == 3 && c >= 3) return 94;
      if (k == 2 && c == 1) return 96;
      // The polar test has to precede the two plain tests below it: kind 0 with one parent is 100
      // when polar and 97 when not. With two parents and no polar form it reaches the last line
      // and gives 84.
      if ((k == 0 || k == 1) && polar) return c == 1 ? 100 : 95;
      if (k == 0 && c == 1) return 97;
      if (k == 1 && c == 1) return 98;
      if (k == 7 && c == 1) return 99;
      // The upper limit of 66 keeps the result at 150 or less, below the entries that steps
      // refuse.
      return 84 + std::clamp(k, 0, 66);
    }
    case 159: {
      IterationShape shape;
      // The answer is ignored on purpose of the defaults: without a reader the depth stays 1,
      // which selects 14, or 15 when the rule has a depth parent.
      ReadIterationShape(sketch, obj, &shape);
      if (shape.depth == 1) return RowOf(*obj) == ConstraintRow::IterateToDepth ? 15 : 14;
      return RowOf(*obj) == ConstraintRow::IterateToDepth ? 17 : 16;
    }
    case 160: {
      if (c == 2) return 101;
      int32_t first = 0;
      // Only the low 16 bits of the first parameter are compared. When it cannot be read it stays
      // 0, which selects 102.
      ReadParamInt(sketch, obj, 0, &first);
      return (first & 0xFFFF) < u'0' + 16 ? 102 : 103;
    }
    case 161:
      // The entry is computed from the row number, so these rows and their sentences must stay in
      // the same order: row r reads r + 17, or r + 23 for a drawing. Renumbering the rows moves
      // the sentences.
      return obj->row + 17 + (GenusIsA(obj->genus, Genus::Drawing) ? 6 : 0);
    default:
      return 0;
  }
}

// ---- description keys ----

int32_t SubstituteDescriptionKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
                                 TemplateParseContext* context) {
  *out = nullptr;
  // The context's data must point at a SubstitutionContext; nothing checks it. Keys that are not
  // answered here go on to SubstituteObjectKey with the same context.
  auto* s = static_cast<SubstitutionContext*>(context->data);
  const std::u16string k = ReadKey(key, length, context->charset);
  if (k.empty()) return 3;
  TextNode* node = nullptr;
  switch (k[0]) {
    case u'#':
      if (k.size() != 1) break;
      // Step 0 yields an empty node rather than null, because null would be taken as a failure
      // below. Step 3 yields "3. ".
      if (s->step == 0) {
        node = NewEmpty(nullptr);
      } else {
        const std::u16string n = FormatPlain(s->step) + u". ";
        node = NewRun(n, nullptr);
      }
      break;
    case u'$':
      if (k.size() != 1) break;
      // Ownership of the waiting name passes to the text being built. Clearing the field lets a
      // second "%$" give an empty node instead of putting the same node in two places.
      node = s->pending != nullptr ? s->pending : NewEmpty(nullptr);
      s->pending = nullptr;
      break;
    // Works in two stages: the name is parsed from the rest of the key, or from "<%0>" when there
    // is none, and kept in `pending`; then a wrapper sentence is parsed that can take it with
    // "%$". The name must be in place before the wrapper is read.
    case u'&': {
      const std::u16string name = k.size() == 1 ? std::u16string(u"<%0>") : k.substr(1);
      TextNode* pending = nullptr;
      const int32_t r =
          ParseTextTemplate(context, &pending, name.data(), static_cast<int32_t>(name.size()));
      if (r >= kTemplateNoMemory) {
        FreeTextNode(pending);
        return r;
      }
      // A name that no "%$" has taken is still owned here and would leak if it were simply
      // replaced.
      if (s->pending != nullptr) FreeTextNode(s->pending);
      s->pending = pending;
      // The second wrapper needs both a label level of at least 3 and a label word; an object
      // without either uses 172.
      const bool quoted =
          s->object != nullptr && s->object->label.level >= 3 && s->object->label.word != 0;
      const std::u16string wrapper = BuilderString(StringList::ScriptStep, quoted ? 173 : 172);
      const int32_t r2 =
          ParseTextTemplate(context, &node, wrapper.data(), static_cast<int32_t>(wrapper.size()));
      if (r2 >= kTemplateNoMemory) {
        FreeTextNode(node);
        return r2;
      }
      break;
    }
    case u'*':
      if (k.size() != 1) break;
      node = s->object != nullptr && s->object->hidden != 0
                 ? NewTextRunFromString(157, StringList::ScriptStep)
                 : NewEmpty(nullptr);
      break;
    case u'=': {
      if (k.size() != 1) break;
      const std::u16string text = BuilderString(StringList::ScriptStep, 151);
      const int32_t r =
          ParseTextTemplate(context, &node, text.data(), static_cast<int32_t>(text.size()));
      if (r >= kTemplateNoMemory) {
        FreeTextNode(node);
        return r;
      }
      break;
    }
    // Gives templates access to the caret fields. With a comma as the separator, "^A,c" asks for
    // field 'A' in form 2, since 'c' is two after 'a'. A lone "^" is not this callback's key.
    case u'^': {
      if (k.size() < 2) return 3;
      int32_t form = 0;
      if (k.size() >= 4 && k[2] == TemplateListSeparator()) form = k[3] - u'a';
      if (s->sketch == nullptr) return 2;
      node = NewRun(TemplateFieldText(*s->sketch, s->object, k[1], form), nullptr);
      break;
    }
    default:
      return SubstituteObjectKey(out, key, length, parent, context);
  }
  // A longer key that merely begins with one of the single-character signs arrives here without a
  // node and gets a second chance as an object key. A null node in other cases is a failure.
  if (node == nullptr) {
    // A key of this callback's letters that is not one of its keys.
    if (k.size() > 1 && std::u16string_view(u"#$*=").find(k[0]) != std::u16string_view::npos) {
      return SubstituteObjectKey(out, key, length, parent, context);
    }
    return 2;
  }
  if (parent != nullptr) Adopt(node, parent);
  *out = node;
  return 0;
}

TextNode* ParseDescriptionTemplate(Sketch& sketch, GObj* obj, int32_t step, const char16_t* text,
                                   TextNode* parent) {
  NameNestingScope nesting;
  TextNode* node = ParseObjectTemplate(sketch, obj, text, true, step);
  if (node != nullptr && parent != nullptr) AppendTextNode(node, parent);
  return node;
}

TextNode* BuildStepDescription(Sketch& sketch, GObj* obj, int32_t step, TextNode* parent) {
  // A row's own step sentence when the catalogue has one; otherwise the
  // step names what it constructs (kind and name) and the objects it is
  // constructed from, then its hidden mark: "2. 构造中点 C：AB".
  static constexpr char16_t kStepFromParents[] = u"<H<%#><T'构造'><%2xL0><T'：'><%2x@1><%*>>";
  static constexpr char16_t kStepAlone[] = u"<H<%#><T'构造'><%2xL0><%*>>";
  // Entries from 151 on are the script view's own texts, never a step's.
  constexpr int32_t kFirstScriptText = 151;
  const int32_t id = GetDescriptionTemplateId(sketch, obj, true);
  // Entry numbers from 151 up, such as the 158 and 159 chosen for low label levels, leave the text
  // empty just as a missing catalogue entry does. Both cases then use a general sentence, which
  // lists parents only when there are some.
  std::u16string text =
      id < kFirstScriptText ? BuilderString(StringList::ScriptStep, id) : std::u16string();
  if (text.empty()) text = ParentCount(sketch, obj) > 0 ? kStepFromParents : kStepAlone;
  return ParseDescriptionTemplate(sketch, obj, step, text.c_str(), parent);
}

TextNode* BuildFunctionDefinitionText(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return nullptr;
  std::u16string text;
  // The order of the tests matters. Values that are not functions are settled first, and data
  // functions come before the class test, so source.kind is read only from an object known to be a
  // calculation.
  if (GenusIsA(obj->genus, Genus::Value) && !IsFunctionObject(obj)) {
    text = u"<%0>";
  } else if (GenusIsA(obj->genus, Genus::DataFunction)) {
    text = BuilderString(StringList::FunctionWord, 43);
  } else if (ClassOf(obj) == ObjectClass::Calculation &&
             AsCalculation(obj)->source.kind != kExprCalculation) {
    text = BuilderString(StringList::FunctionWord, 42);
  } else {
    text = BuilderString(StringList::FunctionWord, 41);
  }
  return ParseObjectTemplate(sketch, obj, text.c_str(), false, 0);
}

// ---- information sentences ----

namespace {

// What the name and list builders of one sentence share. With `describe` the subject is set in
// bold and linked with kind 2 where other objects get 1; a hidden mark's link has kind 3. Null
// `links` gives the same text without links.
struct InfoBuild {
  Sketch* sketch = nullptr;
  GObj* subject = nullptr;
  bool describe = false;
  bool hiddenMark = false;
  TextReferenceLink** links = nullptr;
};

// Links record the object's `self` value, not its address, so that is what has to be compared.
bool AlreadyLinked(TextReferenceLink* list, GObj* obj) {
  for (TextReferenceLink* l = list; l != nullptr; l = l->next) {
    if (l->object == obj->self) return true;
  }
  return false;
}

// The hidden mark: the name, then " [ 隐藏]" as a link of its own.
bool AppendHiddenMark(InfoBuild& b, GObj* obj, TextNode* parent) {
  TextNode* mark = NewRun(u" [", parent);
  TextNode* inner = mark != nullptr ? CreateTextNode(TextNodeKind::Row, nullptr, 0) : nullptr;
  if (inner == nullptr) return false;
  TextStyle bold;
  bold.weight = 1;
  TextNode* styled = NewStyleNode(inner, bold);
  if (styled == nullptr || NewRun(u" 隐藏", styled) == nullptr) {
    FreeTextNode(inner);
    return false;
  }
  // The piece has no parent until it is complete, so a failure can free it alone. The call
  // receives the node by address; use `inner` only as it stands afterwards.
  if (b.links != nullptr && CreateReferenceLink(b.links, &inner, false, 3, obj->self) == nullptr) {
    FreeTextNode(inner);
    return false;
  }
  AppendTextNode(inner, parent);
  return NewRun(u"]", parent) != nullptr;
}

// The name of an object in an information text, linked.
bool AppendInfoName(InfoBuild& b, GObj* obj, bool withGenus, int32_t form, TextNode* parent) {
  // A missing object leaves an empty node and counts as success, so the rest of the sentence is
  // still built.
  if (obj == nullptr) return NewEmpty(parent) != nullptr;
  const bool subject = b.describe && obj == b.subject;
  // Must be read before the link below is made, because that link would make the object look
  // already mentioned. The hidden mark thus follows only the first mention; without a link list it
  // follows each one.
  const bool hiddenBefore = b.links != nullptr && AlreadyLinked(*b.links, obj);
  TextNode* name = nullptr;
  // From label level 2 up the name is built as formatted nodes, below that as plain text. A
  // negative form would tell BuildObjectName to leave out the genus word, hence the lower limit of
  // 0 when the word is wanted.
  if (obj->label.level > 1) {
    name = withGenus ? BuildObjectName(*b.sketch, obj, nullptr, std::max(form, 0), true)
                     : BuildObjectName(*b.sketch, obj, nullptr, -1, true);
  } else {
    name = NewRun(withGenus ? GenusAndLabelOf(*b.sketch, obj, form) : LabelOf(*b.sketch, obj, 1),
                  nullptr);
  }
  if (name == nullptr) return false;
  if (subject) {
    TextStyle bold;
    bold.weight = 2;
    name = WrapInStyle(name, bold);
    if (name == nullptr) return false;
  }
  if (b.links != nullptr &&
      CreateReferenceLink(b.links, &name, false, subject ? 2 : 1, obj->self) == nullptr) {
    FreeTextNode(name);
    return false;
  }
  AppendTextNode(name, parent);
  if (b.hiddenMark && obj->hidden != 0 && !hiddenBefore) return AppendHiddenMark(b, obj, parent);
  return true;
}

// The list has already put the item's object into the record, so the index is not needed; the
// record's own data is the InfoBuild given to BuildObjectListText.
bool LinkedNameItem(void* data, int32_t /*index*/, TextNode* parent) {
  auto* item = static_cast<ObjectListItem*>(data);
  return AppendInfoName(*static_cast<InfoBuild*>(item->data), item->object, false, 0, parent);
}

bool AppendCaretCode(InfoBuild& b, GObj* obj, char16_t letter, int32_t form, TextNode* row) {
  const int32_t parentCount = ParentCount(*b.sketch, obj);
  if (letter == u'A' || letter == u'a') {
    return AppendInfoName(b, obj, letter == u'A', form, row);
  }
  if ((letter >= u'B' && letter <= u'H') || (letter >= u'b' && letter <= u'h')) {
    const bool upper = letter <= u'H';
    const int32_t i = letter - (upper ? u'A' : u'a');
    // A field for a parent that the object does not have is empty, not an error: 'D' asks for the
    // third of perhaps two.
    if (i > parentCount) return NewEmpty(row) != nullptr;
    return AppendInfoName(b, ParentAt(*b.sketch, obj, i - 1), upper, form, row);
  }
  ObjectListKind listKind = ObjectListKind::None;
  switch (letter) {
    case u'I':
      listKind = ObjectListKind::PreImages;
      break;
    case u'T':
      listKind = ObjectListKind::MapGroups;
      break;
    case u'V':
      listKind = ObjectListKind::ImagePairs;
      break;
    case u'v':
      listKind = ObjectListKind::ParentPairs;
      break;
    case u'y':
      listKind = ObjectListKind::Parents;
      break;
    // Here the arrow is a symbol node, while TemplateFieldText answers the same letter with a
    // catalogue string.
    case u'r':
      return NewSymbolNode(row, kSymbolArrow) != nullptr;
    default:
      break;
  }
  if (listKind != ObjectListKind::None) {
    TextNode* list = BuildObjectListText(*b.sketch, obj, listKind, LinkedNameItem, &b);
    if (list == nullptr) return false;
    AppendTextNode(list, row);
    return true;
  }
  const std::u16string text = TemplateFieldText(*b.sketch, obj, letter, form);
  // An empty field must still succeed, since false would make SentenceRow give up the whole
  // sentence.
  if (text.empty()) return NewEmpty(row) != nullptr;
  TextNode* run = NewRun(text, nullptr);
  if (run == nullptr) return false;
  // The chosen phrase stands for the object itself, so it gets the same bold style and link kind
  // as the object's name would.
  if (letter == u'*') {
    const bool subject = b.describe && obj == b.subject;
    if (subject) {
      TextStyle bold;
      bold.weight = 2;
      run = WrapInStyle(run, bold);
      if (run == nullptr) return false;
    }
    if (b.links != nullptr &&
        CreateReferenceLink(b.links, &run, false, subject ? 2 : 1, obj->self) == nullptr) {
      FreeTextNode(run);
      return false;
    }
  }
  AppendTextNode(run, row);
  return true;
}

// Frees the links added since `mark` (the list's head when building began).
void DropNewLinks(TextReferenceLink** links, TextReferenceLink* mark) {
  if (links == nullptr) return;
  // New links are put at the head, so walking from the head to `mark` meets just those. A null
  // mark means the list was empty and everything in it goes.
  while (*links != nullptr && *links != mark) {
    TextReferenceLink* l = *links;
    *links = l->next;
    // The link is cut from its chain first; otherwise the call below would be handed the older
    // links behind it as well.
    l->next = nullptr;
    FreeReferenceLinks(&l);
  }
}

// Splits the sentence into runs of plain text and caret fields and appends them in reading order.
// On failure the row is freed with what it holds, but the links already made are left for the
// caller to drop.
TextNode* SentenceRow(InfoBuild& b, GObj* obj, const std::u16string& text) {
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  const char16_t separator = TemplateListSeparator();
  std::u16string plain;
  auto flush = [&]() {
    if (plain.empty()) return true;
    const bool ok = NewRun(plain, row) != nullptr;
    plain.clear();
    return ok;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // A caret at the very end has no letter and is kept as ordinary text.
    if (text[i] != u'^' || i + 1 >= text.size()) {
      plain.push_back(text[i]);
      continue;
    }
    const char16_t letter = text[++i];
    int32_t form = 0;
    // With a comma as the separator, "^A,c" has the letter at 1, the separator at 2 and the form
    // at 3, so form is 2 and both characters are skipped. A separator directly after a field
    // letter with a character behind it is always read this way, which sentences have to allow
    // for.
    if (i + 2 < text.size() + 0 && text[i + 1] == separator && i + 2 < text.size()) {
      form = text[i + 2] - u'a';
      i += 2;
    }
    // The text collected so far has to go into the row before the field does, or the field would
    // stand ahead of it.
    if (!flush() || !AppendCaretCode(b, obj, letter, form, row)) {
      FreeTextNode(row);
      return nullptr;
    }
  }
  if (!flush()) {
    FreeTextNode(row);
    return nullptr;
  }
  return row;
}

}  // namespace

TextNode* BuildObjectInfoText(Sketch& sketch, GObj* obj, TextReferenceLink** links, bool describe,
                              bool hiddenMark) {
  if (obj == nullptr) return nullptr;
  // The same entry numbers serve two catalogues: here they index the relation sentences, in
  // BuildStepDescription the script steps.
  return BuildLinkedSentenceText(sketch, StringList::RelationSentence,
                                 GetDescriptionTemplateId(sketch, obj, false), obj, links, describe,
                                 hiddenMark);
}

TextNode* BuildLinkedSentenceText(Sketch& sketch, StringList list, int32_t entry, GObj* obj,
                                  TextReferenceLink** links, bool describe, bool hiddenMark) {
  if (obj == nullptr) return nullptr;
  const std::u16string text = BuilderString(list, entry);
  if (text.empty()) return nullptr;
  InfoBuild b{&sketch, obj, describe, hiddenMark, links};
  // The head is remembered before anything is built, so after a failure the caller's list is cut
  // back to exactly the links it came with.
  TextReferenceLink* mark = links != nullptr ? *links : nullptr;
  TextNode* row = SentenceRow(b, obj, text);
  if (row == nullptr) DropNewLinks(links, mark);
  return row;
}

namespace {

// The state behind one tip. The reader's data pointer is set to this whole record and not to `s`,
// so a callback used with it must cast to TipContext, as TipKey does.
struct TipContext {
  SubstitutionContext s;
  InfoBuild b;
  bool withInfo = false;
  std::vector<GObj*> dependents;
};

int32_t TipKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
               TemplateParseContext* context) {
  *out = nullptr;
  auto* t = static_cast<TipContext*>(context->data);
  const std::u16string k = ReadKey(key, length, context->charset);
  if (k.empty()) return 3;
  TextNode* node = nullptr;
  GObj* obj = t->s.object;
  switch (k[0]) {
    case u'A': {
      // With `withInfo` the key gives a fixed catalogue text instead of the object's name.
      if (t->withInfo) {
        node = NewTextRunFromString(13, StringList::InfoPopup);
        break;
      }
      int32_t form = 0;
      if (k.size() >= 3 && k[1] == TemplateListSeparator()) form = k[2] - u'a';
      // AppendInfoName needs a parent and may add more than one node, so a row collects them and
      // serves as the key's single result.
      node = CreateTextNode(TextNodeKind::Row, nullptr, 0);
      if (node != nullptr && !AppendInfoName(t->b, obj, true, form, node)) {
        FreeTextNode(node);
        return 2;
      }
      break;
    }
    case u'B': {
      // The item builder is a plain function pointer and cannot capture anything, so the tip's
      // context travels through the data argument. The record lives on this stack frame and is
      // used only during the call.
      struct Items {
        TipContext* t;
      } items{t};
      node = BuildTextList(
          [](void* data, int32_t index, TextNode* p) {
            TipContext* tc = static_cast<Items*>(data)->t;
            return AppendInfoName(tc->b, tc->dependents[static_cast<size_t>(index)], false, 0, p);
          },
          &items, static_cast<int32_t>(t->dependents.size()), 6, true);
      break;
    }
    case u'C':
      node = NewRun(FormatPlain(static_cast<double>(t->dependents.size())), nullptr);
      break;
    case u'0':
      node = BuildObjectInfoText(*t->b.sketch, obj, t->b.links, t->b.describe, t->b.hiddenMark);
      // An object without a relation sentence still gets its tip; the sentence's place is simply
      // empty. Any links of a failed sentence have already been dropped.
      if (node == nullptr) node = NewEmpty(nullptr);
      break;
    default:
      return 3;
  }
  if (node == nullptr) return 2;
  if (parent != nullptr) Adopt(node, parent);
  *out = node;
  return 0;
}

}  // namespace

TextNode* BuildObjectTipText(Sketch& sketch, GObj* obj, TextReferenceLink** links, bool withInfo) {
  if (obj == nullptr) return nullptr;
  TipContext t;
  t.s.parse.substitute = TipKey;
  // The record points at itself, so it must not be copied or moved once this is set.
  t.s.parse.data = &t;
  t.s.sketch = &sketch;
  t.s.object = obj;
  t.b = InfoBuild{&sketch, obj, true, false, links};
  t.withInfo = withInfo;
  t.dependents = Dependents(sketch, obj);
  // One sentence each for no dependents, exactly one, and several: 0 gives entry 9, 1 gives 10, 4
  // gives 11.
  const int32_t entry = t.dependents.empty() ? 9 : t.dependents.size() == 1 ? 10 : 11;
  const std::u16string text = BuilderString(StringList::InfoPopup, entry);
  TextReferenceLink* mark = links != nullptr ? *links : nullptr;
  TextNode* node = nullptr;
  const int32_t r =
      ParseTextTemplate(&t.s.parse, &node, text.data(), static_cast<int32_t>(text.size()));
  if (r >= kTemplateNoMemory) {
    FreeTextNode(node);
    DropNewLinks(links, mark);
    return nullptr;
  }
  return node;
}

TextNode* BuildPairTipText(Sketch& sketch, GObj* first, GObj* second, TextReferenceLink** links) {
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  // Taken before both parts are built. Each builder removes only its own links on failure, so when
  // the tip fails after the sentence succeeded, the sentence's links must be dropped here along
  // with its nodes.
  TextReferenceLink* mark = links != nullptr ? *links : nullptr;
  TextNode* info = BuildObjectInfoText(sketch, first, links, true, false);
  TextNode* tip = BuildObjectTipText(sketch, second, links, false);
  if (info == nullptr || tip == nullptr) {
    FreeTextNode(info);
    FreeTextNode(tip);
    FreeTextNode(row);
    DropNewLinks(links, mark);
    return nullptr;
  }
  AppendTextNode(info, row);
  NewRun(u" ", row);
  AppendTextNode(tip, row);
  return row;
}

}  // namespace vel
