// Object names and automatic labels (see labels.h).
#include "text/labels.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/base/short_rect.h"
#include "engine/base/status.h"
#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/wide_string.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {
namespace {

// A button's default caption as a level-6 label, at most this long.
constexpr size_t kButtonCaptionRoom = 255;
// A row whose transformKind equals this value counts as having no transform in HasTransform.
constexpr int32_t kNoTransform = 27;
// Room in UTF-16 units without the terminator. SetLabelByUser and the default branch of
// GenerateLabel also cut user text to this length.
constexpr int32_t kListStringRoom = 256;
constexpr int32_t kSplitForms = 6;

// Genus descent for labels: the compound genera descend from nothing.
bool Descends(int32_t genus, Genus target) {
  if (genus >= kFirstCompoundGenus) return false;
  return GenusIsA(genus, target) != 0;
}

// Loads one list entry through the command service. The buffer has one unit more than room for the
// terminator, and the returned count is clamped to 0..room, so a negative count gives an empty
// string and a count above room cannot stretch the result.
std::u16string ListString(StringList list, int32_t entry, int32_t room) {
  std::u16string buffer(static_cast<size_t>(room) + 1, u'\0');
  const int32_t n = CommandSvc().LoadListString(list, entry, buffer.data(), room + 1);
  buffer.resize(static_cast<size_t>(std::clamp(n, 0, room)));
  return buffer;
}

const ConstraintDesc* RowOf(const GObj* obj) {
  return GetConstraint(obj->row);
}

// An object whose row has no descriptor counts as untransformed, so the callers need no null check
// of their own.
bool HasTransform(const GObj* obj) {
  const ConstraintDesc* desc = RowOf(obj);
  return desc != nullptr && desc->transformKind != kNoTransform;
}

bool HasRowFlag(const GObj* obj, uint32_t flag) {
  return HasLabelRowFlag(obj, flag);
}

// An object with no class entry gets 8. That lies outside the categories below 6 that InitLabel
// numbers and outside those EnsureLabelNode sets in italics.
int32_t TextCategory(const GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls != nullptr ? cls->textCategory : 8;
}

// Rows whose display label is the kind label rather than the next letter.
bool TakesKindLabelForDisplay(const GObj* obj) {
  return HasTransform(obj) || HasRowFlag(obj, kRowPointMapImage) ||
         GenusOf(obj) == Genus::FunctionPlot || GenusOf(obj) == Genus::DerivedFunction ||
         ClassOf(obj) == ObjectClass::ActionButton || ClassOf(obj) == ObjectClass::AngleMarker;
}

// Tells whether a label still reads as one name when it is joined to others without a separator:
// one character, one character with primes, or one character with a subscript that ends the label.
// "A", "A''" and "A[12]" pass; "AB", "A[1]'" and the empty string do not.
bool IsSimpleLabel(const std::u16string& s) {
  if (s.size() == 1) return true;
  if (s.size() < 2) return false;
  if (s[1] == u'[') {
    size_t open = 0;
    size_t close = 0;
    return FindLabelSubscript(s, &open, &close) && open == 1 && close + 1 == s.size();
  }
  return std::all_of(s.begin() + 1, s.end(), [](char16_t c) { return c == u'\''; });
}

// Joins the labels of the parents that DerivedLabelRange selects. Simple parts run together, so A
// and B' give "AB'", but one part that is not simple puts bars between them all, so A and CD give
// "A|CD". With primes on, each part gets one more prime: the image of A is "A'", and the image of
// that is "A''".
std::u16string ParentsLabel(Sketch* sketch, GObj* obj) {
  const bool primes = HasTransform(obj) || HasRowFlag(obj, kRowPointMapImage) ||
                      GenusOf(obj) == Genus::DerivedFunction;
  int32_t first = 0;
  int32_t last = 0;
  DerivedLabelRange(sketch, obj, &first, &last);
  std::vector<std::u16string> parts;
  for (int32_t i = first; i <= last; ++i) {
    GObj* parent = sketch != nullptr ? ParentAt(*sketch, obj, i) : nullptr;
    if (parent == nullptr) continue;
    // This can change the parent: one with no label at this level is given one here and may use up
    // a letter of the sketch's counters. Propagation is off, so dependents of the parent are not
    // renamed from inside this walk.
    GenerateLabel(sketch, parent, kLabelDerived, nullptr, false, primes);
    std::u16string text = LabelTextOf(parent);
    if (primes) text.push_back(u'\'');
    parts.push_back(std::move(text));
  }
  const bool simple = std::all_of(parts.begin(), parts.end(), [](const std::u16string& s) {
    std::u16string bare = s;
    return IsSimpleLabel(bare);
  });
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && !simple) out.push_back(u'|');
    out += parts[i];
  }
  if (out.size() > static_cast<size_t>(kGeneratedLabelRoom)) out.resize(kGeneratedLabelRoom);
  return out;
}

// The label made from what the object is; false when its kind has none.
bool BuildKindLabel(Sketch* sketch, GObj* obj, bool primeMode, std::u16string* out) {
  // In prime mode just transformed objects and point map images qualify, since their names come
  // from a parent plus a prime. Otherwise the row flag, small polygons, functions, buttons and
  // angle markers qualify as well. The limit of six vertices matches PolygonShowsVertexLabels and
  // HasDerivedLabel, so the three must change together.
  const bool qualifies = primeMode
                             ? HasTransform(obj) || HasRowFlag(obj, kRowPointMapImage)
                             : HasRowFlag(obj, kRowLabelFromParents) || HasTransform(obj) ||
                                   HasRowFlag(obj, kRowPointMapImage) ||
                                   (IsPolygonRow(obj) && PolygonVertexCount(sketch, obj) <= 6) ||
                                   GenusOf(obj) == Genus::DerivedFunction ||
                                   GenusOf(obj) == Genus::FunctionPlot ||
                                   ClassOf(obj) == ObjectClass::ActionButton ||
                                   ClassOf(obj) == ObjectClass::AngleMarker;
  if (!qualifies) return false;
  // The guard level stops recursion: if the walk through the parents comes back to this object,
  // GenerateLabel finds its level already high enough and returns. The old level is put back
  // afterwards, because the caller decides which level was reached.
  const int32_t saved = obj->label.level;
  obj->label.level = kLabelGuard;
  *out = ParentsLabel(sketch, obj);
  obj->label.level = saved;
  return !out->empty();
}

std::u16string NextSequenceLabel(Sketch* sketch, GObj* obj) {
  if (sketch == nullptr) return std::u16string();
  return NextAutoLabel(&sketch->labelCounters, LabelClassOf(obj));
}

// Takes the next number of the object's label class and puts it into the placeholder format by
// hand, so the loaded string is never passed to snprintf as a format. With "P%d" and a counter at
// 3 the result is "P3" and the counter moves to 4. At INT32_MAX the counter stays put and the
// number repeats.
std::u16string NumberedPlaceholder(Sketch* sketch, GObj* obj) {
  const std::u16string format = ListString(StringList::LabelSequence, kPlaceholderLabelClass, 40);
  if (sketch == nullptr) return std::u16string();
  LabelCounter& counter = sketch->labelCounters[static_cast<size_t>(LabelClassOf(obj))];
  const int32_t number = counter.number;
  if (counter.number < INT32_MAX) ++counter.number;
  std::u16string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd') {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", number);
      for (const char* d = digits; *d != 0; ++d) out.push_back(static_cast<char16_t>(*d));
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

// Marks the area of a label that is on screen. SetLabelText calls it before the text changes, to
// cover the old place, and again after the refresh, to cover the new one. Labels that are not
// shown and objects that are hidden or undefined leave nothing to repaint.
void InvalidateShownLabel(Sketch* sketch, const GObj* obj) {
  if (sketch == nullptr || obj->label.shown == 0 || obj->defined == 0 || obj->hidden != 0) return;
  ShortRect rect;
  if (LabelSvc().GetLabelRect(sketch, obj, &rect)) AddDirtyRect(*sketch, rect);
  // A label that appears dirties only where it will be.
  MarkPaintChange(*sketch, obj->self);
}

// Drops the built text node. The null pointer is what makes EnsureLabelNode build a new one from
// the current text, so a change of text must come through here.
void FreeNode(GObj* obj) {
  if (obj->label.node != nullptr) FreeTextNode(obj->label.node);
  obj->label.node = nullptr;
}

// Symbol names: pairs of StringList::SymbolName (name, character or template).
struct SymbolName {
  std::u16string name;
  std::u16string text;
};
// Reads the pairs on first use and keeps them: names stand at even entries and their replacements
// right after, so pair 3 is entries 6 and 7. The first empty name ends the list, while a pair with
// an empty replacement is just skipped. If nothing was loaded, the next call tries again.
const std::vector<SymbolName>& SymbolNames() {
  static std::vector<SymbolName> names;
  if (names.empty()) {
    for (int32_t i = 0; i < 128; ++i) {
      std::u16string name = ListString(StringList::SymbolName, 2 * i, 64);
      if (name.empty()) break;
      std::u16string text = ListString(StringList::SymbolName, 2 * i + 1, kListStringRoom);
      if (!text.empty()) names.push_back({std::move(name), std::move(text)});
    }
  }
  return names;
}

// Genus names split once; forms 0-5 of the singular and the plural.
struct GenusNames {
  bool loaded = false;
  char16_t separator = u'|';
  std::array<std::array<std::array<std::u16string, kSplitForms>, 2>, kGenusCount> forms;
};
GenusNames& Names() {
  static GenusNames names;
  return names;
}

// One remembered result of GetGenusName. The default genus of -1 matches no request, because
// GetGenusName refuses genera below 1 before it looks in the cache.
struct CachedName {
  int32_t genus = -1;
  bool plural = false;
  int32_t form = -1;
  std::u16string text;
};
std::array<CachedName, 3> g_nameCache;
// The slot to overwrite next. The three slots are reused in turn, whichever was read last.
int32_t g_nextCacheSlot = 0;

// Start and length begin at 0, so if the search leaves them alone the item comes out empty.
std::u16string SplitItem(const std::u16string& entry, char16_t separator, int32_t item) {
  int32_t start = 0;
  int32_t length = 0;
  FindSeparatedItem(item, entry.c_str(), separator, &start, &length);
  return entry.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

// Characters that get a run of their own in LabelRunsTemplate: the listed punctuation, the space
// and the Greek capitals from Alpha to Omega.
bool IsDelimiter(char16_t c) {
  static const std::u16string delimiters = u"|()[]{}<>+-*/ =,.+";
  return delimiters.find(c) != std::u16string::npos || (c >= 0x0391 && c <= 0x03A9);
}

// Digits and Greek capitals stay upright even in an italic label.
bool IsUpright(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= 0x0391 && c <= 0x03AB);
}

// Writes text as a run led by its length in hexadecimal: "AB" becomes "<T2xAB>", and ten
// characters begin with "<Tax". The count must match the characters that follow; the mask keeps it
// to 16 bits, so a run has to be shorter than 65536 units.
void AppendRunTemplate(std::u16string* out, const std::u16string& text) {
  if (text.empty()) return;
  char hex[24];
  std::snprintf(hex, sizeof hex, "<T%x", static_cast<unsigned>(text.size() & 0xFFFFu));
  for (const char* h = hex; *h != 0; ++h) out->push_back(static_cast<char16_t>(*h));
  out->push_back(u'x');
  *out += text;
  out->push_back(u'>');
}

// The runs of a base text as a template row.
std::u16string LabelRunsTemplate(const std::u16string& text, bool italic, char16_t* shortcut,
                                 bool* lookForShortcut) {
  std::u16string out = u"<H";
  std::u16string run;
  bool runItalic = false;
  // Collects neighbouring italic runs so that they share one "<SS2" group. It has to be written
  // out before anything upright, a symbol template or a shortcut is appended, or the pieces would
  // change order.
  std::u16string italicGroup;
  const auto flushItalicGroup = [&]() {
    if (italicGroup.empty()) return;
    out += u"<SS2";
    out += italicGroup;
    out += u">";
    italicGroup.clear();
  };
  // Ends the current run. An italic one goes into the group, an upright one first closes the group
  // and then goes straight to the output. For "A1" in italics the result is
  // "<H<SS2<T1xA>><T1x1>>".
  const auto flush = [&]() {
    if (run.empty()) return;
    std::u16string t;
    AppendRunTemplate(&t, run);
    if (runItalic) {
      italicGroup += t;
    } else {
      flushItalicGroup();
      out += t;
    }
    run.clear();
  };
  // A change between italic and upright ends the run, because runItalic describes the whole run
  // and may change only when the run is empty.
  const auto add = [&](char16_t c, bool upright) {
    const bool makeItalic = italic && !upright;
    if (!run.empty() && makeItalic != runItalic) flush();
    runItalic = makeItalic;
    run.push_back(c);
  };
  const std::vector<SymbolName>& symbols = SymbolNames();
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Looks for a button shortcut. "&&" stands for a literal "&", and an "&" before a space, "!",
    // "+" or "-", or at the end of the text, is kept as typed.
    if (lookForShortcut != nullptr && *lookForShortcut && c == u'&' && i + 1 < text.size()) {
      const char16_t next = text[i + 1];
      if (next == u'&') {
        add(u'&', false);
        ++i;
        continue;
      }
      if (next != u' ' && next != u'!' && next != u'+' && next != u'-') {
        // Both flushes put the text so far in front of the shortcut. The flag belongs to the
        // caller, so once one shortcut is found, the subscript and tail that SubscriptedTemplate
        // handles next are not searched for another.
        flush();
        flushItalicGroup();
        *lookForShortcut = false;
        if (shortcut != nullptr) *shortcut = next;
        out += u"<SU2";
        AppendRunTemplate(&out, std::u16string(1, next));
        out += u">";
        ++i;
        continue;
      }
    }
    if (c == u'{') {
      bool replaced = false;
      for (const SymbolName& s : symbols) {
        // Compares at the current position, in list order, so where one name is the beginning of
        // another the earlier entry wins.
        if (text.compare(i, s.name.size(), s.name) != 0) continue;
        // A replacement enclosed in angle brackets is a template already and goes in whole. Any
        // other is added as plain characters, all upright or all italic according to its first
        // one.
        if (s.text.size() >= 2 && s.text.front() == u'<' && s.text.back() == u'>') {
          flush();
          flushItalicGroup();
          out += s.text;
        } else {
          for (char16_t sc : s.text) add(sc, IsUpright(s.text[0]));
        }
        // Stops on the last character of the name, since the loop's own increment steps past it.
        i += s.name.size() - 1;
        replaced = true;
        break;
      }
      if (replaced) continue;
    }
    // The two flushes keep the delimiter apart from the text on both sides, even when that text is
    // upright too.
    if (IsDelimiter(c)) {
      flush();
      add(c, true);
      flush();
      continue;
    }
    add(c, IsUpright(c));
  }
  flush();
  flushItalicGroup();
  out += u">";
  return out;
}

// Builds the template by recursion: base, subscript, then whatever follows. "A[1]B" splits into
// "A", "1" and "B"; the first two form a "<-" node, and an "<H" row joins it to the template of
// "B". Subscripts may themselves hold subscripts.
std::u16string SubscriptedTemplate(const std::u16string& label, bool italic, char16_t* shortcut,
                                   bool* lookForShortcut, int32_t depth) {
  size_t open = 0;
  size_t close = 0;
  // A label that begins with its bracket has no base to hang the subscript on, so it is set as
  // plain runs with the brackets showing. The same happens beyond depth 32, which bounds the
  // recursion on long chains of subscripts.
  if (depth > 32 || !FindLabelSubscript(label, &open, &close) || open == 0) {
    if (label.empty()) return u"<H>";
    return LabelRunsTemplate(label, italic, shortcut, lookForShortcut);
  }
  const std::u16string base = label.substr(0, open);
  const std::u16string sub = label.substr(open + 1, close - open - 1);
  const std::u16string tail = label.substr(close + 1);
  std::u16string t = u"<-";
  t += LabelRunsTemplate(base, italic, shortcut, lookForShortcut);
  t += SubscriptedTemplate(sub, italic, shortcut, lookForShortcut, depth + 1);
  t += u">";
  if (tail.empty()) return t;
  return u"<H" + t + SubscriptedTemplate(tail, italic, shortcut, lookForShortcut, depth + 1) + u">";
}

// Replaces the stored text with an owned copy ending in a zero. Text with a recorded length of 0
// is not freed, so a caller that places a pointer there keeps ownership of it. If allocation
// fails, the label is left empty and the status goes into result, which is otherwise untouched.
void StoreText(GObj* obj, const std::u16string& text, int32_t* result) {
  if (obj->label.textLength != 0) FreeMemory(obj->label.text);
  obj->label.text = nullptr;
  obj->label.textLength = 0;
  if (text.empty()) return;
  // The length is stored in 16 bits, so longer text is cut to a count that fits, with one unit
  // more for the terminator.
  const size_t n = std::min<size_t>(text.size(), 65534);
  auto* copy = static_cast<char16_t*>(AllocWithReserve(2 * (n + 1), 0));
  if (copy == nullptr) {
    *result = kStatusOutOfMemory;
    return;
  }
  std::copy_n(text.data(), n, copy);
  copy[n] = 0;
  obj->label.text = copy;
  obj->label.textLength = static_cast<uint16_t>(n);
}

// Set while PropagateNameChange runs. It tells a nested call that an outer one owns the marks and
// will rebuild the texts.
bool g_inPropagation = false;

// Angle names that carry no angle sign: a lowercase letter, a Greek
// character or the sign itself.
bool NamesAngleByItself(const std::u16string& label) {
  if (label.empty()) return false;
  const char16_t c = label[0];
  return (c >= u'a' && c <= u'z') || (c >= 0x0380 && c <= 0x03FF) || c == 0x2220;
}

// The decoration of a name; empty for a bare label.
std::u16string NameDecoration(const Sketch& sketch, const GObj* obj) {
  const int32_t level = obj->label.level;
  const ObjectClass cls = ClassOf(obj);
  if (cls == ObjectClass::AngleMarker) {
    if (level < kLabelKindName || !NamesAngleByItself(LabelTextOf(obj))) return u"<H<!D0><%>>";
    return {};
  }
  if (level != kLabelDerived) return {};
  const int32_t genus = GObj::GetEffectiveGenus(sketch, obj);
  if (cls == ObjectClass::Arc || cls == ObjectClass::ArcInterior) return u"<SO5<%>>";
  if (cls == ObjectClass::Straight) {
    // The most particular genus first: segments and rays are lines too.
    if (Descends(genus, Genus::Segment)) return u"<SO2<%>>";
    if (Descends(genus, Genus::Ray)) return u"<SO3<%>>";
    if (Descends(genus, Genus::Line)) return u"<SO4<%>>";
    return {};
  }
  if (cls == ObjectClass::Circle || cls == ObjectClass::CircleInterior) return u"<H<!100><%>>";
  if (cls == ObjectClass::Polygon && Descends(genus, Genus::Triangle)) return u"<H<!102><%>>";
  return {};
}

}  // namespace

// Returns a template in which "<%>" marks the place of the name, after making sure the object has
// a label of at least derived level. A positive form puts the genus name in front in any case,
// form 0 does so just where there is no decoration, and a negative form leaves it out. With the
// genus name "Point" and a bare label the result is "<H<T6xPoint ><%>>".
std::u16string NameTextTemplate(Sketch& sketch, GObj* obj, int32_t form) {
  if (obj == nullptr) return u"<%>";
  // Must come before NameDecoration, which reads the level and text that this call may change.
  GenerateLabel(&sketch, obj, kLabelDerived, nullptr, true, false);
  std::u16string decorated = NameDecoration(sketch, obj);
  const bool plain = decorated.empty();
  if (plain) decorated = u"<%>";
  if (form > 0 || (form == 0 && plain)) {
    const std::u16string genus = GetGenusName(GObj::GetEffectiveGenus(sketch, obj), false, form);
    if (!genus.empty()) {
      std::u16string out = u"<H";
      AppendRunTemplate(&out, genus + u" ");
      return out + decorated + u">";
    }
  }
  return decorated;
}

const SketchDefaults& LabelDefaultsOf(const Sketch* sketch) {
  return sketch != nullptr ? sketch->defaults : DocumentSvc().CurrentSketchDefaults();
}

bool ItalicLabelsOn(const Sketch* sketch) {
  return LabelDefaultsOf(sketch).italicLabels != 0;
}

bool AutoLabelMeasuredOn(const Sketch* sketch) {
  return LabelDefaultsOf(sketch).autoLabelMeasured != 0;
}

bool HasLabelRowFlag(const GObj* obj, uint32_t flag) {
  const ConstraintDesc* desc = obj != nullptr ? RowOf(obj) : nullptr;
  return desc != nullptr && (desc->rowFlags & flag) != 0;
}

bool IsPolygonRow(const GObj* obj) {
  return obj != nullptr && RowOf(*obj) == ConstraintRow::Polygon;
}

int32_t ParentCountIn(const Sketch* sketch, const GObj* obj) {
  return sketch != nullptr ? ParentCount(*sketch, obj) : 0;
}

// Counts the parents without the repeats of the first one at the end: parents A, B, C, A give 3.
// The count does not fall below 1 once there is a parent.
int32_t PolygonVertexCount(const Sketch* sketch, const GObj* obj) {
  int32_t n = ParentCountIn(sketch, obj);
  if (n <= 0) return 0;
  const GObj* first = ParentAt(*sketch, obj, 0);
  while (n > 1 && ParentAt(*sketch, obj, n - 1) == first) --n;
  return n;
}

bool PolygonShowsVertexLabels(const Sketch* sketch, const GObj* obj) {
  return IsPolygonRow(obj) && obj->label.level < kLabelDisplay &&
         PolygonVertexCount(sketch, obj) < 7;
}

// Gives the inclusive range of parents that make up the label. An object with no parents gets 0 to
// -1, which ParentsLabel walks as empty. A triangle stored as A, B, C, A gets 0 to 2, and a point
// map image without a transform uses just parent 1.
void DerivedLabelRange(const Sketch* sketch, const GObj* obj, int32_t* first, int32_t* last) {
  *first =
      HasRowFlag(obj, kRowSkipFirstParentInLabel) || HasRowFlag(obj, kRowPointMapImage) ? 1 : 0;
  if (HasTransform(obj) || GenusOf(obj) == Genus::DerivedFunction ||
      GenusOf(obj) == Genus::FunctionPlot) {
    *last = 0;
  } else if (HasRowFlag(obj, kRowPointMapImage)) {
    *last = 1;
  } else {
    // A polygon's closing vertex repeats its first.
    *last = (IsPolygonRow(obj) ? PolygonVertexCount(sketch, obj) : ParentCountIn(sketch, obj)) - 1;
  }
}

// Chooses the counter and letter sequence for an object. Most classes use their own index, but
// calculations are split: functions keep the calculation class, parameters share class 0, and the
// rest count with measurements. An index out of range falls back to the placeholder class, so the
// result can index the counters.
int32_t LabelClassOf(const GObj* obj) {
  if (obj == nullptr) return kPlaceholderLabelClass;
  if (ClassOf(obj) != ObjectClass::Calculation) {
    return obj->classIndex >= 0 && obj->classIndex < kClassCount ? obj->classIndex
                                                                 : kPlaceholderLabelClass;
  }
  if (Descends(obj->genus, Genus::Function)) return ToIndex(ObjectClass::Calculation);
  if (GenusOf(obj) >= Genus::Parameter && GenusOf(obj) <= Genus::AngleParameter) return 0;
  if (Descends(obj->genus, Genus::Parameter)) return 0;
  return ToIndex(ObjectClass::Measurement);
}

std::u16string LabelSequence(int32_t labelClass) {
  return ListString(StringList::LabelSequence, labelClass, kSequenceLabelRoom);
}

// Gives the label at the counter's position and then moves the counter on. A sequence of A to Z
// yields A, B and so on up to Z, after which the cycle becomes 1 and the labels go on with A[1],
// B[1]. An invalid class or null counters give an empty string.
std::u16string NextAutoLabel(LabelCounters* counters, int32_t labelClass) {
  if (counters == nullptr || labelClass < 0 || labelClass >= kLabelClassCount) return {};
  const std::u16string sequence = LabelSequence(labelClass);
  const auto n = static_cast<int32_t>(sequence.size());
  LabelCounter& c = (*counters)[static_cast<size_t>(labelClass)];
  // A position from outside may stand past the end; never read there.
  if (c.position >= n || c.position < 0) c.position = std::max(n - 1, 0);
  std::u16string label;
  if (n > 0) label.push_back(sequence[static_cast<size_t>(c.position)]);
  if (c.cycle > 0) {
    label.push_back(u'[');
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", c.cycle);
    for (const char* d = digits; *d != 0; ++d) label.push_back(static_cast<char16_t>(*d));
    label.push_back(u']');
  }
  if (label.size() > static_cast<size_t>(kSequenceLabelRoom)) label.resize(kSequenceLabelRoom);
  c.position += 1;
  if (c.position >= n) {
    if (c.cycle < INT32_MAX) c.cycle += 1;
    c.position = 0;
  }
  return label;
}

// A sequence with fewer than two characters starts in cycle 1, so its first labels are X[1] and
// X[2] instead of a bare X followed by X[1].
void ResetLabelCounters(LabelCounters* counters) {
  for (int32_t k = 0; k < kLabelClassCount; ++k) {
    LabelCounter& c = (*counters)[static_cast<size_t>(k)];
    c.position = 0;
    c.cycle = LabelSequence(k).size() < 2 ? 1 : 0;
    c.number = 1;
  }
}

// Brings a counter into the range its sequence allows. With 26 letters a position of 40 becomes
// 25, and a negative cycle becomes 0.
void ClampLabelCounter(LabelCounter* counter, int32_t labelClass) {
  const auto n = static_cast<int32_t>(LabelSequence(labelClass).size());
  if (counter->position >= n || counter->position < 0) counter->position = std::max(n - 1, 0);
  counter->cycle = std::max(counter->cycle, 0);
}

// Returns a copy, so the caller may go on to replace the label. A recorded length of 0 with a
// non-null pointer means text that ends at its zero.
std::u16string LabelTextOf(const GObj* obj) {
  if (obj == nullptr || obj->label.text == nullptr) return {};
  if (obj->label.textLength != 0) {
    return std::u16string(obj->label.text, obj->label.textLength);
  }
  return std::u16string(obj->label.text);
}

// Changes the text together with everything built from it. Equal text returns early: no repaint,
// no new node and no propagation, which also ends a chain of renames at the first name that stays
// the same. A failed allocation is reported in the result, yet the steps after it still run with
// the empty label.
int32_t SetLabelText(Sketch* sketch, GObj* obj, const std::u16string& text, bool propagate) {
  if (obj == nullptr) return 0;
  if (LabelTextOf(obj) == text) return 0;
  InvalidateShownLabel(sketch, obj);
  FreeNode(obj);
  // A negative width marks the old measurement as out of date; InitLabel uses the size just when
  // it is 0 or more.
  obj->labelWidth = -1;
  int32_t result = 0;
  StoreText(obj, text, &result);
  if (obj->label.shown != 0) {
    LabelSvc().RefreshLabel(sketch, obj);
    InvalidateShownLabel(sketch, obj);
  }
  if (propagate) PropagateNameChange(sketch, obj);
  return result;
}

// Raises a label to at least the given level and does nothing if it is there already, so a name
// from a higher level is not overwritten. To have a label made anew, callers first lower its
// level, as PropagateNameChange and InitLabel do. The level reached can differ from the one asked
// for, since an object without a kind label takes the next letter instead.
int32_t GenerateLabel(Sketch* sketch, GObj* obj, int32_t level, const char16_t* userText,
                      bool propagate, bool primeMode) {
  if (obj == nullptr) return 0;
  // In prime mode the parent needs a name that can carry a prime. A parent that is no image itself
  // is therefore taken up to its own sequence letter, and not to a label joined from its parents.
  if (primeMode && level < kLabelSequence && !HasTransform(obj) &&
      !HasRowFlag(obj, kRowPointMapImage)) {
    level = kLabelSequence;
  }
  if (obj->label.level >= level) return 0;
  // The counters are the object's sketch's.
  std::u16string text;
  int32_t produced = level;
  // A button's automatic caption is made from its kind and targets, at the
  // level its caption was given (one target or several), not from a kind
  // name.
  if (ClassOf(obj) == ObjectClass::ActionButton &&
      (level == kLabelKindName || level == kLabelSequence)) {
    // An empty caption falls through to the switch, which then names the button as it would other
    // objects.
    text = ActionButtonSvc().ButtonDefaultCaption(sketch, obj);
    if (text.size() > kButtonCaptionRoom) text.resize(kButtonCaptionRoom);
    if (!text.empty()) {
      obj->label.level = level;
      return SetLabelText(sketch, obj, text, propagate);
    }
  }
  switch (level) {
    case kLabelPlaceholder:
      if (sketch != nullptr) text = NextAutoLabel(&sketch->labelCounters, kPlaceholderLabelClass);
      break;
    case kLabelNumbered:
      text = NumberedPlaceholder(sketch, obj);
      break;
    case kLabelDerived:
      if (BuildKindLabel(sketch, obj, primeMode, &text)) break;
      [[fallthrough]];
    case kLabelDisplay:
    case kLabelKindName:
    case 5:
      // Values take a letter here even when they have a transform or come from a function. For the
      // others the kind label is tried first, and a letter is used if it comes out empty.
      if (!Descends(obj->genus, Genus::Value) && TakesKindLabelForDisplay(obj) &&
          BuildKindLabel(sketch, obj, primeMode, &text)) {
        produced = kLabelKindName;
      } else {
        text = NextSequenceLabel(sketch, obj);
        produced = kLabelSequence;
      }
      break;
    case kLabelSequence:
      text = NextSequenceLabel(sketch, obj);
      break;
    default:
      produced = std::min(level, kLabelGuard);
      if (userText != nullptr)
        text.assign(userText, static_cast<size_t>(std::min(WideStrLen(userText), kListStringRoom)));
      break;
  }
  if (level == kLabelDerived && produced == kLabelDerived && text.empty()) {
    text = NextSequenceLabel(sketch, obj);
    produced = kLabelSequence;
  }
  // The level is set before the text because SetLabelText may refresh the label and propagate the
  // change, and both should find the new level in place.
  obj->label.level = produced;
  return SetLabelText(sketch, obj, text, propagate);
}

void EnsureLabelLevel(Sketch* sketch, GObj* obj, int32_t level) {
  GenerateLabel(sketch, obj, level, nullptr, true, false);
}

std::u16string GetLabelText(Sketch* sketch, GObj* obj, int32_t level) {
  if (obj == nullptr) return {};
  if (obj->label.level < level) GenerateLabel(sketch, obj, level, nullptr, true, false);
  return LabelTextOf(obj);
}

// Stores a name at the user's level, which the automatic levels below it do not replace. The level
// is raised even if the text equals the old one, although SetLabelText then returns without
// repainting; the separate invalidate flag covers that case.
int32_t SetLabelByUser(Sketch* sketch, GObj* obj, const std::u16string& text, bool invalidate) {
  if (obj == nullptr) return 0;
  if (invalidate) InvalidateShownLabel(sketch, obj);
  obj->label.level = kLabelUser;
  return SetLabelText(sketch, obj, text.substr(0, kListStringRoom), true);
}

// Gives an object its first label and placement. SetLabelText compares with the old text, so the
// text pointer and length must be valid or zero before this is called.
void InitLabel(Sketch* sketch, GObj* obj) {
  if (obj == nullptr) return;
  // A name the class gave at the user's level (an axis's "x") stays.
  if (obj->label.level < kLabelUser) {
    obj->label.node = nullptr;
    const int32_t level = TextCategory(obj) < 6 && obj->hidden <= 1 ? kLabelNumbered : 0;
    // Below all levels, so that GenerateLabel does its work even for level 0. The wanted level is
    // written back afterwards and holds without a sketch too, when no text is made.
    obj->label.level = -1;
    if (sketch != nullptr) GenerateLabel(sketch, obj, level, nullptr, false, false);
    obj->label.level = level;
  }
  obj->label.position = kLabelUnplaced;
  obj->label.offsetX = kLabelDefaultOffsetX;
  obj->label.offsetY = kLabelDefaultOffsetY;
  // Moves the starting offset back by half the measured size: a width of 20 shifts it by 10. An
  // unmeasured label keeps the default offsets.
  if (ClassOf(obj) == ObjectClass::AngleMarker && obj->labelWidth >= 0) {
    obj->label.offsetX = static_cast<int16_t>(kLabelDefaultOffsetX - obj->labelWidth / 2);
    obj->label.offsetY = static_cast<int16_t>(kLabelDefaultOffsetY - obj->labelHeight / 2);
  }
}

void FreeLabel(GObj* obj) {
  if (obj == nullptr) return;
  FreeNode(obj);
  if (obj->label.textLength != 0) FreeMemory(obj->label.text);
  obj->label.text = nullptr;
  obj->label.textLength = 0;
  obj->label.shown = 0;
}

// Passes a changed name on in two steps. First the dependents whose labels are made automatically
// from others are generated again, and each one that changes calls back into this method. Then the
// outermost call rebuilds the texts that show any of the changed names.
void PropagateNameChange(Sketch* sketch, GObj* obj) {
  // The dependents are the object's sketch's.
  if (obj == nullptr || sketch == nullptr) return;
  const NameTextHooks& names = ProgramModules().Hooks<NameTextHooks>().Get();
  // Both hooks are needed. Without them no text is marked and the rebuild loop at the end does not
  // run, but derived labels are still renewed.
  const bool texts = names.showsNames != nullptr && names.refreshNames != nullptr;
  // Texts to rebuild, by object index: the outermost call owns the marks,
  // nested ones (derived labels renamed in turn) add to them.
  static std::vector<bool>* marks = nullptr;
  const bool outer = !g_inPropagation;
  std::vector<bool> own;
  if (outer) {
    own.assign(sketch->objects.size(), false);
    marks = &own;
  }
  auto mark = [&](GObj* text, int32_t mode) {
    // The marks are sized when the outermost call begins, so an object added later has an index
    // past the end and is skipped.
    const auto at = static_cast<size_t>(text->self);
    if (texts && marks != nullptr && at < marks->size() && names.showsNames(*sketch, text, mode))
      (*marks)[at] = true;
  };
  g_inPropagation = true;
  if (outer) mark(obj, 0);
  // While its dependents are renamed, this object must keep its text. They ask GenerateLabel for
  // their parents' labels, and in prime mode a derived label would otherwise be replaced by a
  // letter. The guard level makes that request return at once.
  const int32_t saved = obj->label.level;
  obj->label.level = kLabelGuard;
  uint32_t count = 0;
  const uint32_t* data = sketch->heap.GetBlockData(obj->dependents, &count);
  // A copy of the list, because the calls in the loop may change the sketch's heap while the
  // dependents are being visited.
  std::vector<ObjRef> dependents(data, data + (data != nullptr ? count : 0));
  for (ObjRef ref : dependents) {
    GObj* dependent = sketch->At(static_cast<ObjRef>(ref));
    if (dependent == nullptr) continue;
    const int32_t level = dependent->label.level;
    // Labels outside this range, such as sequence letters and user names, do not follow their
    // parents. The level is lowered to 0 because GenerateLabel would otherwise see nothing to do.
    if (level >= kLabelDerived && level <= kLabelKindName) {
      dependent->label.level = 0;
      GenerateLabel(sketch, dependent, level, nullptr, true, false);
    }
    mark(dependent, 1);
  }
  obj->label.level = saved;
  if (!outer) return;
  // In list order, so that a text is rebuilt after the texts it shows; a
  // rebuilt text passes the change on to the texts that show it.
  for (bool again = texts; again;) {
    again = false;
    for (size_t at = 0; at < own.size(); ++at) {
      if (!own[at]) continue;
      // Cleared before the rebuild, so that a later change can mark the same text again.
      own[at] = false;
      GObj* text = sketch->At(static_cast<ObjRef>(at));
      if (text == nullptr) continue;
      names.refreshNames(*sketch, text);
      uint32_t n = 0;
      const uint32_t* users = sketch->heap.GetBlockData(text->dependents, &n);
      const std::vector<ObjRef> next(users, users + (users != nullptr ? n : 0));
      for (ObjRef ref : next) {
        GObj* user = sketch->At(ref);
        if (user == nullptr) continue;
        const auto u = static_cast<size_t>(user->self);
        if (u < own.size() && !own[u] && names.showsNames(*sketch, user, 2)) {
          own[u] = true;
          // A user further down the list is reached in this same pass, but one with a smaller
          // index has been passed already and needs another. If text 5 marks 8, the pass goes on
          // to it; if it marks 3, the loop starts again.
          if (u < at) again = true;
        }
      }
    }
  }
  // The marks point at a local vector, so the pointer has to be cleared before the return, along
  // with the flag that lets the next call become the outermost.
  marks = nullptr;
  g_inPropagation = false;
}

// Also accepts an object still at the numbered level if its label could be made from its parents
// now: it must have at least one parent, and all of them must have reached the sequence level or
// higher. For polygons without the row flag this holds just while the label is not shown and there
// are at most six vertices.
bool HasDerivedLabel(const Sketch* sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  const int32_t level = obj->label.level;
  if (level == kLabelDerived || level == kLabelKindName) return true;
  if (level != kLabelNumbered) return false;
  if (!HasRowFlag(obj, kRowLabelFromParents) &&
      !(IsPolygonRow(obj) && obj->label.shown == 0 && PolygonVertexCount(sketch, obj) <= 6)) {
    return false;
  }
  const int32_t count = ParentCountIn(sketch, obj);
  for (int32_t i = 0; i < count; ++i) {
    const GObj* parent = ParentAt(*sketch, obj, i);
    if (parent == nullptr || parent->label.level < kLabelSequence) return false;
  }
  return count > 0;
}

// Replaces symbol names in place and starts again from the first symbol after each replacement.
// Capacity includes the terminator: with 10 characters, a name of 7 and a replacement of 1, the
// result needs 5. A name whose replacement would not fit is left as it stands while others are
// still tried. Returns whether anything changed.
bool ExpandLabelSymbolNames(std::u16string* text, int32_t capacity) {
  if (text == nullptr) return false;
  bool any = false;
  const std::vector<SymbolName>& symbols = SymbolNames();
  for (bool again = true; again;) {
    again = false;
    for (const SymbolName& s : symbols) {
      const size_t at = text->find(s.name);
      if (at == std::u16string::npos) continue;
      if (text->size() - s.name.size() + s.text.size() + 1 > static_cast<size_t>(capacity)) {
        continue;
      }
      text->replace(at, s.name.size(), s.text);
      any = again = true;
      break;
    }
  }
  return any;
}

// Finds the first "[" and the "]" that balances it, so "A[B[1]]" gives 1 and 6. An empty pair, an
// unclosed bracket or a label under four characters gives false, and open and close are then left
// unchanged.
bool FindLabelSubscript(const std::u16string& label, size_t* open, size_t* close) {
  if (label.size() < 4) return false;
  const size_t first = label.find(u'[');
  if (first == std::u16string::npos || first + 1 >= label.size()) return false;
  int32_t depth = 0;
  for (size_t i = first; i < label.size(); ++i) {
    if (label[i] == u'[') ++depth;
    if (label[i] == u']' && --depth == 0) {
      if (i == first + 1) return false;
      *open = first;
      *close = i;
      return true;
    }
  }
  return false;
}

// Builds the text node on demand and keeps it in the label, which owns it: a caller that needs a
// node of its own must clone it, as BuildMarkerLabelNode does. It stays until FreeNode drops it.
TextNode* EnsureLabelNode(const Sketch* sketch, GObj* obj) {
  if (obj == nullptr) return nullptr;
  if (obj->label.node != nullptr) return obj->label.node;
  const GObjClass* cls = GetClass(obj->classIndex);
  const int32_t category = cls != nullptr ? cls->textCategory : 8;
  const bool italic = ItalicLabelsOn(sketch) && (category == 0 || category == 2 || category == 5);
  const std::u16string text = LabelTextOf(obj);
  TextNode* node = nullptr;
  if (ClassOf(obj) == ObjectClass::ActionButton && obj->label.level == kLabelUser) {
    // A user caption names its button's shortcut after "&"; a key the
    // button refuses leaves the "&" as typed.
    ActionButtonSvc().SetButtonShortcut(obj, 0);
    char16_t shortcut = 0;
    node = BuildSubscriptedName(text, nullptr, italic, &shortcut);
    // The node was built with the shortcut's "&" taken out. If the button refuses the key, that
    // node is freed and the text is built again with no search for a shortcut.
    if (shortcut != 0 && !ActionButtonSvc().SetButtonShortcut(obj, shortcut)) {
      if (node != nullptr) FreeTextNode(node);
      node = BuildSubscriptedName(text, nullptr, italic, nullptr);
    }
  } else {
    node = BuildSubscriptedName(text, nullptr, italic, nullptr);
  }
  obj->label.node = node;
  obj->labelWidth = -1;
  return obj->label.node;
}

// Reduces a request to one of the known forms: 1 stays 1, 2 and kMarkerLabelCopy become the copy
// form, and other values mean the name form.
int32_t NormalizeMarkerLabelForm(int32_t request) {
  if (request == 1) return 1;
  return request == 2 || request == kMarkerLabelCopy ? kMarkerLabelCopy : kMarkerLabelName;
}

// Returns a node apart from the one the label keeps. The copy form clones the label's node after
// making sure there is a derived label; the other forms have the text service build a name text.
TextNode* BuildMarkerLabelNode(Sketch& sketch, GObj* marker, int32_t request, bool refreshDerived) {
  if (marker == nullptr) return nullptr;
  const int32_t form = NormalizeMarkerLabelForm(request);
  TextNode* node = nullptr;
  if (form == kMarkerLabelCopy) {
    if (marker->label.level < kLabelDerived)
      GenerateLabel(&sketch, marker, kLabelDerived, nullptr, true, false);
    TextNode* label = EnsureLabelNode(&sketch, marker);
    node = label != nullptr ? CloneTextNode(label) : nullptr;
  } else {
    node = TextNodeSvc().BuildNameText(sketch, marker, nullptr, kLabelDisplay, 0);
  }
  if (refreshDerived && marker->label.level > kLabelNumbered)
    LabelSvc().RefreshDerivedLabels(&sketch, marker);
  return node;
}

// Turns a label into a normalized text node, or null if parsing fails or yields nothing. A
// non-null shortcut turns on the search for "&" and is set to 0 first, so 0 afterwards means none
// was found.
TextNode* BuildSubscriptedName(const std::u16string& label, TextNode* parent, bool italic,
                               char16_t* shortcut) {
  bool look = shortcut != nullptr;
  if (shortcut != nullptr) *shortcut = 0;
  const std::u16string tmpl = SubscriptedTemplate(label, italic, shortcut, &look, 0);
  TextNode* node = nullptr;
  // Statuses from kTemplateNoMemory upwards count as failure, and a partly built node is freed;
  // lower ones are accepted.
  if (ParseTextTemplate(&node, tmpl.c_str()) >= kTemplateNoMemory) {
    if (node != nullptr) FreeTextNode(node);
    return nullptr;
  }
  if (node == nullptr) return nullptr;
  node = NormalizeText(node, nullptr);
  if (node != nullptr && parent != nullptr) AppendTextNode(node, parent);
  return node;
}

// Returns the pattern's current label and moves the pattern to the next. A pattern starts with "="
// and holds a mark right behind the part that counts. "A[1]" first becomes "=A[1{...}]" with the
// default mark, returns "A[1]" and leaves "=A[2{...}]". Plain text is converted on the first call.
std::u16string AdvanceLabelPattern(std::u16string* pattern) {
  std::u16string mark = ListString(StringList::ShortText, kCountingMarkEntry, 16);
  if (mark.empty()) mark = u"{...}";
  std::u16string& p = *pattern;
  if (p.empty() || p[0] != u'=' || p.find(mark) == std::u16string::npos) {
    // The mark goes before the "]"s that close subscripts ending the text.
    std::u16string text = p;
    size_t insert = text.size();
    size_t open = 0;
    size_t close = 0;
    if (FindLabelSubscript(text, &open, &close) && close + 1 == text.size()) {
      while (insert > open + 1 && text[insert - 1] == u']') --insert;
    }
    p = u"=" + text.substr(0, insert) + mark + text.substr(insert);
  }
  const size_t at = p.rfind(mark);
  std::u16string stem = p.substr(1, at - 1);
  const std::u16string tail = p.substr(at + mark.size());
  const auto alnum = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  };
  // Counting needs a letter or digit at the end of the stem, so "A'" starts as "A'1" and an empty
  // stem as "1".
  if (stem.empty() || !alnum(stem.back())) stem.push_back(u'1');
  const std::u16string label = stem + tail;
  // Advance the stem.
  const char16_t last = stem.back();
  if ((last >= u'a' && last < u'z') || (last >= u'A' && last < u'Z')) {
    stem.back() = static_cast<char16_t>(last + 1);
  } else if (last == u'z' || last == u'Z') {
    stem.push_back(u'1');
  } else {
    // Adds one to the number at the end: trailing nines turn to zero and the digit before them
    // goes up, so "A19" becomes "A20". With no digit before them a 1 is inserted, so "A9" becomes
    // "A10".
    size_t i = stem.size();
    while (i > 0 && stem[i - 1] == u'9') stem[--i] = u'0';
    if (i > 0 && stem[i - 1] >= u'0' && stem[i - 1] <= u'8') {
      stem[i - 1] = static_cast<char16_t>(stem[i - 1] + 1);
    } else {
      stem.insert(i, 1, u'1');
    }
  }
  p = u"=" + stem + mark + tail;
  return label;
}

// Splits the name entries into their forms. Genus numbers start at 1, with the singular and plural
// side by side, so genus 1 uses entries 0 and 1 and genus 3 uses 4 and 5. The cache is emptied
// because it may hold names from an earlier load.
void LoadGenusNames() {
  GenusNames& names = Names();
  const std::u16string separator = ListString(StringList::ShortText, kListSeparatorEntry, 4);
  names.separator = separator.empty() ? u'|' : separator[0];
  for (int32_t g = 1; g < kGenusCount; ++g) {
    for (int32_t plural = 0; plural < 2; ++plural) {
      const std::u16string entry =
          ListString(StringList::GenusName, 2 * g - 2 + plural, kListStringRoom);
      for (int32_t f = 0; f < kSplitForms; ++f) {
        names.forms[static_cast<size_t>(g)][static_cast<size_t>(plural)][static_cast<size_t>(f)] =
            SplitItem(entry, names.separator, f);
      }
    }
  }
  names.loaded = true;
  g_nameCache = {};
}

// Looks in the small cache first, then in the forms split at load time. Forms past those are cut
// from the list entry on request. A bad genus or a negative form gives an empty string and is not
// cached.
std::u16string GetGenusName(int32_t genus, bool plural, int32_t form) {
  if (genus < 1 || genus >= kGenusCount || form < 0) return {};
  for (const CachedName& c : g_nameCache) {
    if (c.genus == genus && c.plural == plural && c.form == form) return c.text;
  }
  GenusNames& names = Names();
  if (!names.loaded) LoadGenusNames();
  std::u16string text;
  if (form < kSplitForms) {
    text = names.forms[static_cast<size_t>(genus)][plural ? 1 : 0][static_cast<size_t>(form)];
  } else {
    text = SplitItem(
        ListString(StringList::GenusName, 2 * genus - 2 + (plural ? 1 : 0), kListStringRoom),
        names.separator, form);
  }
  if (text.size() > static_cast<size_t>(kGenusNameRoom)) text.resize(kGenusNameRoom);
  g_nameCache[static_cast<size_t>(g_nextCacheSlot)] = {genus, plural, form, text};
  g_nextCacheSlot = (g_nextCacheSlot + 1) % 3;
  return text;
}

// The separator comes from the loaded names, so they must be loaded before the split even though
// no genus name is used here.
std::u16string GetDelimitedStringItem(int32_t entry, StringList list, int32_t item) {
  GenusNames& names = Names();
  if (!names.loaded) LoadGenusNames();
  return SplitItem(ListString(list, entry, kListStringRoom), names.separator, item);
}

// Writes the genus name, a space and the label, cut to capacity and ended with a zero. The result
// is the full length before cutting, plus 1 if terminate is set. "Point AB" with capacity 8 stores
// "Point A" and returns 8 or 9, so a caller can measure with a null buffer first. Asking for the
// label may also generate it.
int32_t FormatGenusAndLabel(Sketch* sketch, char16_t* out, int32_t capacity, GObj* obj,
                            int32_t form, int32_t level, bool terminate) {
  if (obj == nullptr || sketch == nullptr) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return terminate ? 1 : 0;
  }
  const std::u16string text = GetGenusName(GObj::GetEffectiveGenus(*sketch, obj), false, form) +
                              u" " + GetLabelText(sketch, obj, level);
  if (out != nullptr && capacity > 0) {
    const auto n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(text.data(), n, out);
    out[n] = 0;
  }
  return static_cast<int32_t>(text.size()) + (terminate ? 1 : 0);
}

// An empty label counts as blank; tabs and other white space do not.
bool IsBlankLabel(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

}  // namespace vel
