// Object keys, unit keys, names of parameters and functions, calculation
// texts, text lists, object lists and the small text operations.
#include "text/text_builders.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/charset.h"
#include "text/labels.h"
#include "text/symbol_table.h"
#include "text/text_builders_internal.h"
#include "text/text_node_types.h"
#include "values/calculation.h"
#include "values/number_format.h"
#include "values/string_template.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Counts the NameNestingScope objects now alive. BuildObjectKeyNode reads it through
// NameNestingDepth to choose the nested form for a key made of digits alone, so a count left too
// high would change how later names read.
int32_t g_nameNesting = 0;

// A row matches on list and entry together. BuilderString scans the table from the top and takes
// the first match, so a second row with the same pair would have no effect.
struct FallbackString {
  StringList list;
  int32_t entry;
  const char16_t* text;
};

// Entries the builders rely on, as the catalogue holds them.
constexpr FallbackString kFallbackStrings[] = {
    {StringList::ShortText, 20, u"， "},
    {StringList::ShortText, 29, u" 和 "},
    {StringList::ShortText, 31, u"…"},
    {StringList::ShortText, 50,
     u"此数值|此按钮|此说明|此表格|规则|此图片|$$目前没有使用$$|此图像|此画线标记|此绘图|此角标记"},
    {StringList::ShortText, 51, u"→"},
    {StringList::ValueWord, 10, u"像素"},
    {StringList::ValueWord, 11, u"厘米"},
    {StringList::ValueWord, 12, u"英寸"},
    {StringList::ValueWord, 13, u"弧度"},
    {StringList::ValueWord, 14, u"°"},
    {StringList::ValueWord, 15, u"°"},
    {StringList::ValueWord, 16, u"像素"},
    {StringList::ValueWord, 17, u"厘米"},
    {StringList::ValueWord, 18, u"英寸"},
    {StringList::ValueWord, 19, u"弧度"},
    {StringList::ValueWord, 20, u"度"},
    {StringList::ValueWord, 21, u"度"},
    {StringList::ScriptStep, 151, u"<H<%#><T''><%&><T' ：'>>"},
    {StringList::ScriptStep, 157, u"（隐藏）"},
    {StringList::ScriptStep, 172, u"<SW2<%$>>"},
    {StringList::ScriptStep, 173, u"<H<T'\"'><SR80G1L1W2<%$>><T'\"'>>"},
    {StringList::FunctionWord, 7, u"sqrt"},
    {StringList::FunctionWord, 32, u"x"},
    {StringList::FunctionWord, 33, u"y"},
    {StringList::FunctionWord, 34, u"θ"},
    {StringList::FunctionWord, 35, u"r"},
    {StringList::FunctionWord, 41, u"<H<%0><T': '><%2xr0><T' = '><%2x+0>>"},
    {StringList::FunctionWord, 42, u"<H<%0><T'('><%2xd0><T') = '><%2x+0>>"},
    {StringList::FunctionWord, 43, u"<H<%0><T'('><%2xd0><T')'>>"},
    {StringList::DialogText, 34, u"<H<!A3><T'  '><%2xd0><T'  '><!A3>>"},
    {StringList::DialogText, 35, u"<H<!A3><T'  '><%2><T'  '><!A3>>"},
    {StringList::DialogText, 51, u"t"},
    {StringList::DialogText, 100, u"<H<SW2<T'示例： '>><%1><T' …'>>"},
    {StringList::DialogText, 101, u"<T'， '>"},
    {StringList::DialogText, 102, u"<T''>"},
    {StringList::ButtonCaption, 14, u" 到 "},
    {StringList::InfoPopup, 9, u"<H<%A><T'没有子对象。'>>"},
    {StringList::InfoPopup, 10, u"<H<%A><T'有一个子对象：'><%B><T'。'>>"},
    {StringList::InfoPopup, 11, u"<H<%A><T'有 '><%C><T'个子对象： '><%B><T'。'>>"},
    {StringList::InfoPopup, 12, u"<H<%0><T' '><%1>>"},
    {StringList::InfoPopup, 13, u"它"},
    {StringList::InfoPopup, 14, u"<H<%1><T' ['><%[H<SW1<H<%2><T' 隐藏'>>>]><T']'>>"},
};

// Name templates of the functions of StringList::FunctionWord, entries 13 to 25.
constexpr std::array<const char16_t*, 13> kFunctionNameTemplates = {
    u"<T'sin'>",           u"<T'cos'>",           u"<T'tan'>",
    u"<+<T'sin'><T'-1'>>", u"<+<T'cos'><T'-1'>>", u"<+<T'tan'><T'-1'>>",
    u"<T'abs'>",           u"<T'sqrt'>",          u"<T'ln'>",
    u"<T'log'>",           u"<T'sgn'>",           u"<T'round'>",
    u"<T'trunc'>",
};

// Genus rows the keys tell apart.
// Export texts of symbols are written in this charset's code page.
constexpr int32_t kExportCharset = 9;

}  // namespace

int32_t NameNestingDepth() {
  return g_nameNesting;
}
// The constructor and destructor must stay paired. Counting instead of setting a flag lets scopes
// lie inside one another: the inner one ends at depth 1, not 0, and early returns are covered as
// well.
NameNestingScope::NameNestingScope() {
  ++g_nameNesting;
}
NameNestingScope::~NameNestingScope() {
  --g_nameNesting;
}

// Tries three sources in order: the loaded catalogue, the function name templates, then the
// fallback table. An empty result means that none of them has the entry. Callers rely on this:
// SymbolCodeToText ends its scan there and NewTextFromTemplateString returns null.
std::u16string BuilderString(StringList list, int32_t entry) {
  char16_t buffer[512];
  const int32_t n = CommandSvc().LoadListString(list, entry, buffer, 512);
  // The buffer holds 512 units, so the length is capped at 511 in case the service reports more
  // than it could store.
  if (n > 0) return std::u16string(buffer, static_cast<size_t>(std::min(n, 511)));
  // Entries 13 to 25 map to indexes 0 to 12. Entry 20, for example, gives index 7, the sqrt
  // template. The range check keeps the index within the 13 elements, so the bounds and the array
  // must change together.
  if (list == StringList::FunctionWord && entry >= 13 && entry < 26) {
    return kFunctionNameTemplates[static_cast<size_t>(entry - 13)];
  }
  for (const FallbackString& s : kFallbackStrings) {
    if (s.list == list && s.entry == entry) return s.text;
  }
  return std::u16string();
}

namespace builders {

// With a null parent the run belongs to no tree, and the caller must append it somewhere or free
// it.
TextNode* NewRun(const std::u16string& text, TextNode* parent) {
  return NewTextRun(parent, text.data(), static_cast<int32_t>(text.size()));
}

TextNode* NewEmpty(TextNode* parent) {
  return CreateTextNode(TextNodeKind::Empty, parent, 0);
}

// Moves a node between parents. It is detached first so that it does not remain among its old
// parent's children, and a node already under this parent keeps its position.
void Adopt(TextNode* node, TextNode* parent) {
  if (node == nullptr || parent == nullptr || node->parent == parent) return;
  DetachTextNode(node);
  AppendTextNode(node, parent);
}

// The length counts characters, not bytes. In charsets other than UTF-16 each byte widens to one
// unit. Going through unsigned char matters, because byte 0xE9 must become 0x00E9 and not a
// sign-extended 0xFFE9.
std::u16string ReadKey(const void* key, int32_t length, int32_t charset) {
  std::u16string k;
  if (key == nullptr || length <= 0) return k;
  k.reserve(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) {
    k.push_back(charset == kTemplateUtf16
                    ? static_cast<const char16_t*>(key)[i]
                    : static_cast<char16_t>(static_cast<const unsigned char*>(key)[i]));
  }
  return k;
}

// The offset is in bytes while the block reports its size in 32-bit words. Reading at offset 16
// needs 24 bytes, so at least 6 words. On failure *out keeps its old value, so callers must test
// the result.
bool ReadParamDouble(const Sketch& sketch, const GObj* obj, int32_t offset, double* out) {
  if (obj == nullptr || obj->params == 0) return false;
  uint32_t words = 0;
  const uint32_t* data = sketch.heap.GetBlockData(obj->params, &words);
  if (data == nullptr || static_cast<int64_t>(words) * 4 < offset + 8) return false;
  // The copy goes through memcpy because the block is an array of 32-bit words, and reading a
  // double through a cast pointer would break the aliasing and alignment rules.
  std::memcpy(out, reinterpret_cast<const uint8_t*>(data) + offset, sizeof(double));
  return true;
}

// Follows the same rules as ReadParamDouble with a four-byte value: offset 24 needs 28 bytes, or 7
// words.
bool ReadParamInt(const Sketch& sketch, const GObj* obj, int32_t offset, int32_t* out) {
  if (obj == nullptr || obj->params == 0) return false;
  uint32_t words = 0;
  const uint32_t* data = sketch.heap.GetBlockData(obj->params, &words);
  if (data == nullptr || static_cast<int64_t>(words) * 4 < offset + 4) return false;
  std::memcpy(out, reinterpret_cast<const uint8_t*>(data) + offset, sizeof(int32_t));
  return true;
}

int32_t ParamWords(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr || obj->params == 0) return 0;
  uint32_t words = 0;
  sketch.heap.GetBlockData(obj->params, &words);
  return static_cast<int32_t>(words);
}

// References that no longer resolve to an object are dropped, so the result can be shorter than
// the stored count and its indexes need not match those of the block.
std::vector<GObj*> Dependents(const Sketch& sketch, const GObj* obj) {
  std::vector<GObj*> out;
  if (obj == nullptr || obj->dependents == 0) return out;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; items != nullptr && i < count; ++i) {
    if (GObj* d = sketch.At(static_cast<ObjRef>(items[i]))) out.push_back(d);
  }
  return out;
}

std::u16string FormatPlain(double value) {
  char16_t buffer[64];
  const int32_t n = FormatNumber(buffer, value, 64, 0);
  // A negative count from the formatter gives an empty string instead of a huge size_t.
  return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
}

// Labels are cut at 255 units by the fixed buffer, and a negative count from the service reads as
// an empty label.
std::u16string LabelOf(Sketch& sketch, GObj* obj, int32_t level) {
  if (obj == nullptr) return std::u16string();
  char16_t buffer[256];
  const int32_t n = TemplateFieldSvc().GetLabelText(&sketch, obj, level, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, 255)));
}

std::u16string GenusAndLabelOf(Sketch& sketch, GObj* obj, int32_t form) {
  if (obj == nullptr) return std::u16string();
  char16_t buffer[256];
  // The service reads the genus-name form from its flags argument.
  const int32_t n = TemplateFieldSvc().FormatGenusAndLabel(&sketch, obj, form, 0, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, 255)));
}

std::u16string GenusNameOf(int32_t genus, int32_t form, int32_t variant) {
  char16_t buffer[256];
  const int32_t n = TemplateFieldSvc().GetGenusName(genus, form, variant, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, 255)));
}

// Wraps the node in a style node (whose children it joins); null when
// memory runs out, and then the node is freed.
TextNode* WrapInStyle(TextNode* node, const TextStyle& style) {
  if (node == nullptr) return nullptr;
  // The parent is read before anything changes, because it decides below how the wrapper is put
  // in. Callers must go on with the returned pointer, since the node they passed is now a child of
  // the wrapper or has been freed.
  TextNode* parent = node->parent;
  TextNode* wrapper = NewStyleNode(nullptr, style);
  if (wrapper == nullptr) {
    FreeTextNode(node);
    return nullptr;
  }
  if (parent != nullptr) {
    WrapTextNode(node, wrapper);
  } else {
    AppendTextNode(node, wrapper);
  }
  return wrapper;
}

}  // namespace builders

using namespace builders;

bool ItalicLabelsPreferred(const Sketch* sketch) {
  return ItalicLabelsOn(sketch);
}

// May return the same node, a new wrapper around it, or null after a failed wrap that freed it.
// Callers therefore replace their pointer with the result and test it again.
TextNode* ItalicizeIfPreferred(const Sketch* sketch, TextNode* node) {
  if (node == nullptr || !ItalicLabelsPreferred(sketch)) return node;
  TextStyle italic;
  italic.slant = 2;
  return WrapInStyle(node, italic);
}

namespace {

bool StyleIsSet(const TextStyle& style) {
  return style != TextStyle{};
}

}  // namespace

// The node comes back unchanged when no style hook is installed or when the current style equals a
// default one. Otherwise the result is the wrapper, or null if wrapping failed.
TextNode* ApplyCurrentTextStyle(const Sketch& sketch, TextNode* node) {
  const CurrentTextStyleFn current = ProgramModules().Hooks<CurrentTextStyleSource>().Get().style;
  if (node == nullptr || current == nullptr) return node;
  TextStyle style = current();
  // This test must come before the font is filled in. Afterwards the default font alone could make
  // an otherwise plain style differ from TextStyle{} and cause a needless wrapper.
  if (!StyleIsSet(style)) return node;
  // The font is the one value texts take by default.
  style.font = LabelDefaultsOf(&sketch).textStyles[2].font;
  return WrapInStyle(node, style);
}

TextNode* ParseTemplateWithCurrentStyle(Sketch& sketch, const char16_t* text, GObj* obj,
                                        TextNode* parent) {
  // The template is parsed without a parent so that the style wrapper can go around the whole
  // result. The outermost node is then adopted by the parent.
  TextNode* node = ApplyCurrentTextStyle(sketch, ParseObjectTemplate(sketch, obj, text, false, 0));
  if (node != nullptr && parent != nullptr) Adopt(node, parent);
  return node;
}

const DescriptionAccess& DescriptionReaders() {
  return ProgramModules().Hooks<DescriptionAccess>().Get();
}

// Returns the number of bytes written, without the closing zero. The result is 0, with an empty
// string in out, when the code has no text and no Unicode character.
int32_t SymbolCodeToText(int32_t code, char* out, int32_t capacity, bool longNames) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  const std::string digits = std::to_string(code);
  const std::u16string key(digits.begin(), digits.end());
  // Pairs of (decimal code, text); the first empty code ends a list.
  auto lookUp = [&](StringList list, std::u16string* text) {
    // Even entries hold codes and odd entries their texts, so the scan moves in steps of two and
    // covers at most 256 pairs. If entry 6 reads "174", entry 7 is the text for code 174.
    for (int32_t i = 0; i < 512; i += 2) {
      const std::u16string entry = BuilderString(list, i);
      if (entry.empty()) return false;
      if (entry == key) {
        *text = BuilderString(list, i + 1);
        return true;
      }
    }
    return false;
  };
  std::u16string text;
  // The long name is tried first if asked for. When that list lacks the code, the ordinary list is
  // searched, and only when both fail does the single Unicode character stand in.
  if (!(longNames && lookUp(StringList::SymbolLongName, &text)) &&
      !lookUp(StringList::SymbolText, &text)) {
    const char16_t ch = SymbolCodeToUnicode(code);
    if (ch == kNoSymbolChar) return 0;
    text.assign(1, ch);
  }
  char* buffer = out;
  // One byte is held back for the closing zero. The converter gets the address of a separate
  // pointer, so out still marks the start of the caller's buffer when the zero is written.
  const int32_t n = ConvertFromWide(kExportCharset, capacity - 1, text.data(),
                                    static_cast<int32_t>(text.size()), &buffer, nullptr);
  const int32_t written = std::clamp(n, 0, capacity - 1);
  out[written] = 0;
  return written;
}

// Overwrites the parameter without freeing what it held, so an owned text must be released with
// FreeOwnedText first. A null text is stored as an allocated empty string. If allocation fails,
// the parameter is left with a null text.
bool AssignOwnedText(const char16_t* text, TemplateParam* param) {
  if (param == nullptr) return false;
  *param = WideTextParam(nullptr);
  size_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  // The size is in bytes: two per unit, plus two for the closing zero. A text of 5 units takes 12
  // bytes.
  auto* copy = static_cast<char16_t*>(AllocWithReserve(2 * (n + 1), 0));
  if (copy == nullptr) return false;
  std::copy_n(text != nullptr ? text : u"", n, copy);
  copy[n] = 0;
  param->wide = copy;
  return true;
}

// Call this just for texts made by AssignOwnedText: the type check tells wide text from other
// kinds, but not an owned text from a borrowed one. Clearing the pointer makes a second call do
// nothing.
void FreeOwnedText(TemplateParam* param) {
  if (param == nullptr || param->type != kTemplateWideText || param->wide == nullptr) return;
  FreeMemory(const_cast<char16_t*>(param->wide));
  param->wide = nullptr;
}

TextNode* NewTextFromTemplateString(int32_t entry, StringList list) {
  const std::u16string text = BuilderString(list, entry);
  if (text.empty()) return nullptr;
  TextNode* node = nullptr;
  TemplateParseContext context;
  const int32_t r =
      ParseTextTemplate(&context, &node, text.data(), static_cast<int32_t>(text.size()));
  // Result codes from kTemplateNoMemory upwards discard the partial tree. Lower codes, even
  // nonzero ones, keep whatever the parser built, and that may be null.
  if (r >= kTemplateNoMemory) {
    FreeTextNode(node);
    return nullptr;
  }
  return node;
}

TextNode* NewTextRunFromString(int32_t entry, StringList list) {
  return NewRun(BuilderString(list, entry), nullptr);
}

// A form of 0 or more gives plain genus and label text. A negative form asks the name service for
// a name that may carry its own structure. Callers here pass -1 for that case.
TextNode* BuildObjectName(Sketch& sketch, GObj* obj, TextNode* parent, int32_t form, bool nested) {
  if (obj == nullptr) return nullptr;
  if (form >= 0) {
    // The genus word, a blank and the label: plain text.
    TextNode* run = NewRun(GenusAndLabelOf(sketch, obj, form), parent);
    return run;
  }
  TextNode* name = nullptr;
  {
    // The scope covers just the service call. Object keys expanded during that call see a depth
    // above 0 and ask for nested names, while the fallback and the adoption below run at the outer
    // depth again.
    NameNestingScope nesting;
    name = TextNodeSvc().BuildNameText(sketch, obj, nullptr, kNameLevel, nested ? 1 : 0);
  }
  if (name == nullptr) {
    // No name service: the label as it reads.
    name = NewRun(LabelOf(sketch, obj, kNameLevel), nullptr);
  }
  if (name != nullptr && parent != nullptr) Adopt(name, parent);
  return name;
}

// ---- text lists ----

TextNode* BuildTextList(TextItemBuilder item, void* data, int32_t count, int32_t limit,
                        bool useAnd) {
  // The row is built without a parent, so any failure can free it whole, including the items
  // already appended. An empty list gives an empty row, not null, and a limit of 0 or less means
  // no limit.
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  const int32_t shown = limit > 0 ? std::min(count, limit) : count;
  for (int32_t i = 0; i < shown; ++i) {
    if (i > 0) {
      // Compared with the full count, not with the number shown, so a list that is cut short does
      // not get the "and" separator. With useAnd and three items, the second gets entry 20 and the
      // third entry 29.
      const bool last = i == count - 1;
      const std::u16string separator =
          BuilderString(StringList::ShortText, useAnd && last ? 29 : 20);
      if (NewRun(separator, row) == nullptr) {
        FreeTextNode(row);
        return nullptr;
      }
    }
    if (!item(data, i, row)) {
      FreeTextNode(row);
      return nullptr;
    }
  }
  // With 8 items and a limit of 6, six are written, followed by one more separator and the
  // ellipsis.
  if (shown < count) {
    if (NewRun(BuilderString(StringList::ShortText, 20) + BuilderString(StringList::ShortText, 31),
               row) == nullptr) {
      FreeTextNode(row);
      return nullptr;
    }
  }
  return row;
}

namespace {

struct ObjectListData {
  std::vector<std::vector<GObj*>> items;  // one or two objects an item
  Sketch* sketch;
  TextItemBuilder item;
  void* data;
};

// Adapts one list entry to the caller's item builder. The builder runs once per object, and both
// objects of a pair get the same index. On failure, nodes already added stay under the parent,
// which BuildTextList then frees.
bool ObjectListItemBuilder(void* data, int32_t index, TextNode* parent) {
  auto* list = static_cast<ObjectListData*>(data);
  const auto& objects = list->items[static_cast<size_t>(index)];
  ObjectListItem item;
  item.sketch = list->sketch;
  item.data = list->data;
  for (size_t k = 0; k < objects.size(); ++k) {
    if (k > 0) {
      // blank, arrow, blank
      if (NewRun(u" ", parent) == nullptr || NewSymbolNode(parent, 174) == nullptr ||
          NewRun(u" ", parent) == nullptr) {
        return false;
      }
    }
    item.object = objects[k];
    if (!list->item(&item, index, parent)) return false;
  }
  return true;
}

}  // namespace

// True just for the five measurement rows below, and then only while the value is displayed by its
// description. PlainMeasurementName passes this answer on to the expression builder.
bool MeasurementNameStandsBare(const GObj* obj) {
  if (obj == nullptr || !IsValueObject(obj)) return false;
  switch (RowOf(*obj)) {
    case ConstraintRow::MeasureLength:
    case ConstraintRow::MeasureDistance:
    case ConstraintRow::MeasureAngle:
    case ConstraintRow::MeasureArcAngle:
    case ConstraintRow::MeasureRatio:
      return AsValueObject(obj)->displayMode == kDisplayDescription;
    default:
      return false;
  }
}

bool NameItemBuilder(void* data, int32_t /*index*/, TextNode* parent) {
  auto* item = static_cast<ObjectListItem*>(data);
  return BuildObjectName(*item->sketch, item->object, parent, -1, true) != nullptr;
}

namespace {

struct GroupListData {
  std::vector<std::vector<GObj*>> groups;
  bool braces = false;
  Sketch* sketch;
  TextItemBuilder item;
  void* data;
};

// One image group of an iteration as a nested list, in braces when there
// are several groups.
bool GroupItemBuilder(void* data, int32_t index, TextNode* parent) {
  // The inner list lives on the stack, which is enough because BuildTextList calls its item
  // builder before it returns.
  auto* list = static_cast<GroupListData*>(data);
  ObjectListData inner{{}, list->sketch, list->item, list->data};
  for (GObj* o : list->groups[static_cast<size_t>(index)]) inner.items.push_back({o});
  TextNode* nested = BuildTextList(ObjectListItemBuilder, &inner,
                                   static_cast<int32_t>(inner.items.size()), 6, false);
  if (nested == nullptr) return false;
  // Until it is appended, the nested list has no owner but this function, so it must be freed by
  // hand if the opening brace fails. After the append, a failed closing brace leaves the cleanup
  // to the caller's row.
  if (list->braces && (NewRun(u"{", parent) == nullptr)) {
    FreeTextNode(nested);
    return false;
  }
  AppendTextNode(nested, parent);
  return !list->braces || NewRun(u"}", parent) != nullptr;
}

}  // namespace

// Gathers the parents, turns them into one-object or two-object items according to the kind, and
// passes them to BuildTextList. A null result means bad arguments, an unknown kind or a failed
// build. An object without suitable parents gives an empty row.
TextNode* BuildObjectListText(Sketch& sketch, GObj* obj, ObjectListKind kind, TextItemBuilder item,
                              void* data) {
  if (obj == nullptr || item == nullptr) return nullptr;
  std::vector<GObj*> parents;
  const int32_t count = ParentCount(sketch, obj);
  // A rule with a depth value: its first parent is not one of its items.
  const int32_t first = RowOf(*obj) == ConstraintRow::IterateToDepth ? 1 : 0;
  for (int32_t i = first; i < count; ++i) parents.push_back(ParentAt(sketch, obj, i));
  ObjectListData list{{}, &sketch, item, data};
  int32_t limit = 6;
  const auto n = static_cast<int32_t>(parents.size());
  IterationShape shape;
  // This range test depends on the order of the enumerators, so a new kind placed between
  // ImagePairs and MapGroups would have the iteration shape read for it too.
  if (kind >= ObjectListKind::ImagePairs && kind <= ObjectListKind::MapGroups) {
    ReadIterationShape(sketch, obj, &shape);
  }
  // Capped at the number of collected parents, so the loops below that index up to c stay inside
  // the vector even if the shape claims more pre-images.
  const int32_t c = std::min(shape.preimages, n);
  switch (kind) {
    case ObjectListKind::Parents:
      for (GObj* p : parents) list.items.push_back({p});
      break;
    case ObjectListKind::ParentPairs:
      // A last parent without a partner is left out: five parents give two pairs.
      for (int32_t i = 0; i + 1 < n; i += 2) {
        list.items.push_back(
            {parents[static_cast<size_t>(i)], parents[static_cast<size_t>(i + 1)]});
      }
      break;
    case ObjectListKind::ImagePairs:
      limit = 4;
      for (int32_t i = 0; i < c && i + c < n; ++i) {
        list.items.push_back(
            {parents[static_cast<size_t>(i + c)], parents[static_cast<size_t>(i)]});
      }
      break;
    case ObjectListKind::PreImages:
      limit = 4;
      for (int32_t i = 0; i < c; ++i) list.items.push_back({parents[static_cast<size_t>(i)]});
      break;
    case ObjectListKind::MapImages:
      limit = 4;
      // Takes every parent after the pre-images in one flat list, whichever map it belongs to.
      // MapGroups is the kind that separates them by map.
      for (int32_t i = c; i < n; ++i) list.items.push_back({parents[static_cast<size_t>(i)]});
      break;
    case ObjectListKind::MapGroups: {
      GroupListData groups{{}, shape.maps > 1, &sketch, item, data};
      // Maps are numbered from 1 here, and the first empty group ends the collection. At most
      // three groups are then written, each cut at six objects by GroupItemBuilder.
      for (int32_t g = 1; g <= shape.maps; ++g) {
        std::vector<GObj*> group = IterationParents(sketch, obj, shape, g);
        if (group.empty()) break;
        groups.groups.push_back(std::move(group));
      }
      return BuildTextList(GroupItemBuilder, &groups, static_cast<int32_t>(groups.groups.size()), 3,
                           false);
    }
    case ObjectListKind::Dependents:
      for (GObj* d : Dependents(sketch, obj)) list.items.push_back({d});
      break;
    default:
      return nullptr;
  }
  return BuildTextList(ObjectListItemBuilder, &list, static_cast<int32_t>(list.items.size()), limit,
                       false);
}

// ---- names of parameters and functions, calculations ----

int32_t BuildParameterNameText(const Sketch* sketch, const char16_t* prefix, const char16_t* name,
                               bool italic, TextNode* parent, bool withEquals) {
  // With a prefix the text reads as prefix(name), and without one as the name alone. Prefix f and
  // name x with withEquals give "f(x) = ". The result is 1 on success. On 0 nothing has been added
  // to the parent.
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return 0;
  auto add = [&](const char16_t* text, TextNode* under) {
    TextNode* run = NewRun(text != nullptr ? std::u16string(text) : std::u16string(), nullptr);
    if (run == nullptr) return false;
    // Done while the run is still detached. If the wrap fails, WrapInStyle has already freed the
    // run, so returning false leaks nothing.
    if (italic) run = ItalicizeIfPreferred(sketch, run);
    if (run == nullptr) return false;
    AppendTextNode(run, under);
    return true;
  };
  bool ok = true;
  if (prefix != nullptr) {
    ok = add(prefix, row);
    // Created directly under the row, so the single FreeTextNode(row) below also covers the
    // parentheses and their content.
    TextNode* parens = ok ? CreateTextNode(TextNodeKind::Parens, row, 0) : nullptr;
    ok = parens != nullptr && add(name, parens);
  } else {
    ok = add(name, row);
  }
  if (ok && withEquals) ok = NewRun(u" = ", row) != nullptr;
  if (!ok) {
    FreeTextNode(row);
    return 0;
  }
  if (parent != nullptr) AppendTextNode(row, parent);
  return 1;
}

TextNode* BuildCalculationText(const Expression& expression, const char16_t* prefix,
                               const char16_t* name, TextNode* parent,
                               const ExpressionTextContext& context) {
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  if (prefix != nullptr || name != nullptr) {
    // If just one of the two texts is given, it stands alone before the equals sign. The
    // prefix(name) form needs both, and with neither the expression has no heading.
    const char16_t* shown = name != nullptr ? name : prefix;
    if (BuildParameterNameText(context.sketch, name != nullptr ? prefix : nullptr, shown, true, row,
                               true) == 0) {
      FreeTextNode(row);
      return nullptr;
    }
  }
  if (BuildExpressionText(expression, row, context) == nullptr) {
    FreeTextNode(row);
    return nullptr;
  }
  // Normalising may hand back a different node, so the result, not row, goes under the parent and
  // back to the caller.
  TextNode* normal = NormalizeText(row, nullptr);
  if (normal != nullptr && parent != nullptr) AppendTextNode(normal, parent);
  return normal;
}

// ---- units ----

int32_t UnitKeyCallback(TextNode** out, const void* key, int32_t length, TextNode* parent,
                        TemplateParseContext* context) {
  *out = nullptr;
  // Works because BuildUnitText stores the address of its SubstitutionContext in the parse data.
  // The return values follow the other key functions: 0 for success, 2 when a node could not be
  // made, 3 for a key that is not understood.
  auto* s = static_cast<SubstitutionContext*>(context->data);
  const std::u16string k = ReadKey(key, length, context->charset);
  if (k.size() != 1) return 3;
  const SketchDefaults d = s->unitSketch != nullptr ? s->unitSketch->defaults : SketchDefaults{};
  int32_t entry = 0;
  int32_t power = 1;
  // Capital and small letters read two separate runs of unit words: 10 to 12 and 13 to 15 for
  // capitals, 16 to 18 and 19 to 21 for small letters. With lengthUnit 1, L reads entry 11 and l
  // entry 17.
  switch (k[0]) {
    case u'A':
      entry = d.angleUnit + 13;
      power = s->anglePower;
      break;
    case u'a':
      entry = d.angleUnit + 19;
      power = s->anglePower;
      break;
    case u'L':
      entry = d.lengthUnit + 10;
      power = s->lengthPower;
      break;
    case u'l':
      entry = d.lengthUnit + 16;
      power = s->lengthPower;
      break;
    default:
      return 3;
  }
  const std::u16string unit = BuilderString(StringList::ValueWord, entry);
  TextNode* node = nullptr;
  if (power == 1) {
    node = NewRun(unit, nullptr);
  } else {
    // The first child is the base and the second the raised part, so the unit must be added before
    // the power. A power of 2 gives the unit word with a raised 2, and power 1 skips this node
    // entirely.
    node = CreateTextNode(TextNodeKind::Superscript, nullptr, 0);
    const std::string digits = std::to_string(power);
    if (node != nullptr && (NewRun(unit, node) == nullptr ||
                            NewTextRun(node, std::u16string(digits.begin(), digits.end()).data(),
                                       static_cast<int32_t>(digits.size())) == nullptr)) {
      FreeTextNode(node);
      node = nullptr;
    }
  }
  if (node == nullptr) return 2;
  if (parent != nullptr) AppendTextNode(node, parent);
  *out = node;
  return 0;
}

// The arguments are the powers of the angle unit and the length unit. They select a template whose
// keys UnitKeyCallback fills in. With both at 0 the result is an empty node, not null, so callers
// can tell it from a failure.
TextNode* BuildUnitText(const Sketch* sketch, int32_t a, int32_t l, TextNode* parent) {
  const SketchDefaults d = sketch != nullptr ? sketch->defaults : SketchDefaults{};
  std::u16string text;
  int32_t anglePower = a;
  int32_t lengthPower = l;
  if (a == 0 && l == 0) {
    TextNode* empty = NewEmpty(parent);
    return empty;
  }
  if (l == 0) {
    if (a == 1) {
      text = d.angleUnit != 0 ? u"<!b0>" : u"<%A>";
    } else {
      text = u"<H<T' '><%a>>";
    }
  } else if (a == 0) {
    text = l == 1 ? u"<%L>" : u"<H<T' '><%l>>";
  } else if ((a > 0 && l > 0) || (a < 0 && l < 0)) {
    // Units whose powers have the same sign are written as a product. Two negative powers stay
    // negative and show as raised negative numbers.
    text = u"<H<T' '><%l><!d7><%a>>";
  } else if (a >= 0 && l <= 0) {
    // Opposite signs become a fraction, and the lower power is negated because its position
    // already expresses the sign. For a = 1 and l = -2, the angle unit stands over the length unit
    // raised to 2.
    text = u"<H<T' '><S+2</<%a><%l>>>>";
    lengthPower = -l;
  } else {
    text = u"<H<T' '><S+2</<%l><%a>>>>";
    anglePower = -a;
  }
  // The parse data points back at this same object, so it must stay in place until the parse ends.
  // A copy of it would still point at the original.
  SubstitutionContext s;
  s.parse.substitute = UnitKeyCallback;
  s.parse.data = &s;
  s.anglePower = anglePower;
  s.lengthPower = lengthPower;
  s.unitSketch = sketch;
  TextNode* node = nullptr;
  const int32_t r =
      ParseTextTemplate(&s.parse, &node, text.data(), static_cast<int32_t>(text.size()));
  if (r >= kTemplateNoMemory) {
    FreeTextNode(node);
    return nullptr;
  }
  TextNode* normal = NormalizeText(node, nullptr);
  if (normal != nullptr && parent != nullptr) AppendTextNode(normal, parent);
  return normal;
}

// ---- object keys ----

namespace {

// Parses the rest of a key as a template in the same context.
int32_t ParseNestedKey(const std::u16string& rest, TextNode** out, TemplateParseContext* context) {
  // ReadKey has already widened the key to UTF-16, so a parse running in another charset needs a
  // changed context. Changing a copy leaves the outer parse as it was, and the copied callback and
  // data make inner keys name the same objects.
  TextNode* node = nullptr;
  TemplateParseContext nested = *context;
  nested.charset = kTemplateUtf16;
  const int32_t r = ParseTextTemplate(context->charset == kTemplateUtf16 ? context : &nested, &node,
                                      rest.data(), static_cast<int32_t>(rest.size()));
  if (r >= kTemplateNoMemory) {
    FreeTextNode(node);
    return r;
  }
  // An empty template is still a success, so it yields an empty node. Callers may count on a
  // non-null node when the result is 0.
  if (node == nullptr) node = NewEmpty(nullptr);
  if (node == nullptr) return 2;
  *out = node;
  return 0;
}

bool AllDigits(const std::u16string& k, size_t from) {
  // An empty range does not count as digits. This is what makes BuildObjectKeyNode refuse a prefix
  // letter with no object number after it.
  if (from >= k.size()) return false;
  for (size_t i = from; i < k.size(); ++i) {
    if (k[i] < u'0' || k[i] > u'9') return false;
  }
  return true;
}

TextNode* VariableLetter(const Sketch& sketch, const char16_t* letter) {
  return ItalicizeIfPreferred(&sketch, NewRun(letter, nullptr));
}

// Variable pairs (independent, dependent) by function kind.
constexpr const char16_t* kPairLetters[4][2] = {
    {u"x", u"y"}, {u"y", u"x"}, {u"θ", u"r"}, {u"r", u"θ"}};

// Parents that are not axes are skipped, and the search stops at the second axis. The result is
// null when the wanted axis is missing, which AxisKey reports as 3.
GObj* AxisOf(const Sketch& sketch, GObj* system, bool x) {
  GObj* axes[2] = {nullptr, nullptr};
  int32_t found = 0;
  for (int32_t i = 0; i < ParentCount(sketch, system) && found < 2; ++i) {
    GObj* p = ParentAt(sketch, system, i);
    if (p != nullptr && ClassOf(p) == ObjectClass::Axis) axes[found++] = p;
  }
  // The first axis parent is the x axis of its system.
  return x ? axes[0] : axes[1];
}

int32_t AxisKey(Sketch& sketch, GObj* obj, bool x, TextNode** out) {
  // An object with a givenIndex of 0 or more is answered with the bare letter x or y before its
  // kind is checked, so no axis is looked up for it.
  if (obj->givenIndex >= 0) {
    *out = VariableLetter(sketch, x ? u"x" : u"y");
    return *out != nullptr ? 0 : 2;
  }
  if (RowOf(*obj) != ConstraintRow::CoordinateSystem && ClassOf(obj) != ObjectClass::CoordSystem)
    return 3;
  GObj* axis = AxisOf(sketch, obj, x);
  if (axis == nullptr) return 3;
  *out = BuildObjectName(sketch, axis, nullptr, -1, true);
  return *out != nullptr ? 0 : 2;
}

int32_t VariableKey(const Sketch& sketch, GObj* obj, bool dependent, TextNode** out) {
  // The kind comes from the calculation itself or, for a plot, from its first parent. It falls
  // back to 0 where no calculation can supply it. Objects that are neither functions nor plots
  // return 3.
  int32_t kind = -1;
  if (ClassOf(obj) == ObjectClass::Calculation && IsFunctionObject(obj)) {
    kind = AsCalculation(obj)->source.kind;
  } else if (GenusIsA(obj->genus, Genus::Function)) {
    kind = ClassOf(obj) == ObjectClass::Calculation ? AsCalculation(obj)->source.kind : 0;
  } else if (GenusIsA(obj->genus, Genus::FunctionPlot)) {
    GObj* function = ParentAt(sketch, obj, 0);
    kind = function != nullptr && IsFunctionObject(function) ? AsCalculation(function)->source.kind
                                                             : 0;
  } else {
    return 3;
  }
  // Keeps the index inside the four rows of kPairLetters. Kind 2, for example, gives θ for the
  // independent variable and r for the dependent one.
  kind = std::clamp(kind, 0, 3);
  *out = VariableLetter(sketch, kPairLetters[kind][dependent ? 1 : 0]);
  return *out != nullptr ? 0 : 2;
}

// What an expression key's name callbacks read.
struct ReferenceNames {
  Sketch* sketch;
  GObj* obj;
};

// Turns a parent index into that parent's name, without attaching it. The index is relative to the
// object that owns the expression, and a missing parent gives null.
TextNode* NameOfReference(void* data, int32_t parentIndex) {
  auto* names = static_cast<ReferenceNames*>(data);
  GObj* referenced = ParentAt(*names->sketch, names->obj, parentIndex);
  if (referenced == nullptr) return nullptr;
  return BuildObjectName(*names->sketch, referenced, nullptr, -1, true);
}

bool PlainMeasurementName(void* data, int32_t parentIndex) {
  auto* names = static_cast<ReferenceNames*>(data);
  return MeasurementNameStandsBare(ParentAt(*names->sketch, names->obj, parentIndex));
}

// An object without a usable expression yields the text "Err" and still returns 0, so the template
// around the key is completed instead of failing.
int32_t ExpressionKey(Sketch& sketch, GObj* obj, TextNode** out) {
  if (ClassOf(obj) != ObjectClass::Calculation) {
    *out = NewRun(u"Err", nullptr);
    return *out != nullptr ? 0 : 2;
  }
  Calculation* c = AsCalculation(obj);
  if (c->expression.tokens == nullptr || c->expression.tokenCount <= 0) {
    *out = NewRun(u"Err", nullptr);
    return *out != nullptr ? 0 : 2;
  }
  // Lives on the stack and is reached through context.data, so the context must not be used after
  // this function returns.
  ReferenceNames names{&sketch, obj};
  ExpressionTextContext context;
  context.sketch = &sketch;
  context.name = NameOfReference;
  context.plainName = PlainMeasurementName;
  context.data = &names;
  // A function's variable names its variable tokens.
  if (c->source.kind != kExprCalculation) {
    // Kinds 0 to 3 read entries 32 to 35: kind 2 reads entry 34, which is θ in the fallback table.
    context.variable =
        BuilderString(StringList::FunctionWord, std::clamp(c->source.kind, 0, 3) + 32);
  }
  *out = BuildExpressionText(c->expression, nullptr, context);
  return *out != nullptr ? 0 : 2;
}

int32_t FunctionNameKey(Sketch& sketch, GObj* obj, TextNode** out) {
  if (ClassOf(obj) != ObjectClass::Calculation) return 3;
  const Calculation* c = AsCalculation(obj);
  const std::u16string label = LabelOf(sketch, obj, 2);
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return 2;
  const bool function = c->source.kind != kExprCalculation;
  const std::u16string variable =
      function ? BuilderString(StringList::FunctionWord, std::clamp(c->source.kind, 0, 3) + 32)
               : std::u16string();
  // A function passes its label as the prefix and its variable as the name, in italics if
  // preferred, so label f with kind 0 reads f(x). An ordinary calculation passes just its label,
  // and stays upright.
  if (BuildParameterNameText(&sketch, function ? label.c_str() : nullptr,
                             function ? variable.c_str() : label.c_str(), function, row,
                             false) == 0) {
    FreeTextNode(row);
    return 2;
  }
  *out = row;
  return 0;
}

int32_t AngleKey(const Sketch& sketch, GObj* obj, TextNode** out) {
  double value = 0.0;
  int32_t unit = 0;
  // The block must hold at least 8 words even though the two fields end at byte 28, or word 7. The
  // value is a double at byte 16 and the unit an integer at byte 24.
  if (ParamWords(sketch, obj) < 8 || !ReadParamDouble(sketch, obj, 16, &value) ||
      !ReadParamInt(sketch, obj, 24, &unit)) {
    return 3;
  }
  *out =
      NewRun(FormatPlain(value) + BuilderString(StringList::ValueWord, std::clamp(unit, 0, 2) + 13),
             nullptr);
  return *out != nullptr ? 0 : 2;
}

}  // namespace

int32_t BuildObjectKeyNode(Sketch& sketch, GObj* obj, const char16_t* key, int32_t length,
                           TextNode** out) {
  *out = nullptr;
  if (obj == nullptr || key == nullptr || length <= 0) return 3;
  const std::u16string k(key, static_cast<size_t>(length));
  // The whole-word key and the list keys are tested before the general form, which is an optional
  // prefix letter, object digits and, after L, a form letter.
  if (k == u"TA") return AngleKey(sketch, obj, out);
  // The digit is cast straight to ObjectListKind, so the accepted range 1 to 7 and the enumerator
  // values have to agree.
  if (k.size() == 2 && k[0] == u'@' && k[1] >= u'1' && k[1] <= u'7') {
    ObjectListItem item;
    TextNode* list = BuildObjectListText(sketch, obj, static_cast<ObjectListKind>(k[1] - u'0'),
                                         NameItemBuilder, &item);
    if (list == nullptr) return 2;
    *out = list;
    return 0;
  }
  char16_t prefix = 0;
  size_t at = 0;
  int32_t form = 0;
  size_t end = k.size();
  if (std::u16string_view(u"LXYdr+N").find(k[0]) != std::u16string_view::npos) {
    prefix = k[0];
    at = 1;
    // "L" may take a form letter after the list separator.
    if (prefix == u'L' && end >= 3 && k[end - 2] == TemplateListSeparator()) {
      // The letter a means form 0, b form 1 and so on. With a comma as separator, "L0,b" selects
      // form 1, and the last two characters are cut off so that just "0" is checked as digits.
      form = k[end - 1] - u'a';
      end -= 2;
    }
  }
  const std::u16string digits = k.substr(at, end - at);
  if (!AllDigits(digits, 0)) return 3;
  // Each digit names an object in turn; the last one stays.
  GObj* selected = nullptr;
  for (char16_t d : digits) {
    const int32_t n = d - u'0';
    // 0 is the object itself and n its nth parent. Each digit is looked up from obj, not from the
    // object before it, so "12" ends at the second parent but still fails if the first is missing.
    GObj* target =
        n == 0 ? obj : (n <= ParentCount(sketch, obj) ? ParentAt(sketch, obj, n - 1) : nullptr);
    if (target == nullptr) return 3;
    selected = target;
  }
  switch (prefix) {
    case 0:
      *out = BuildObjectName(sketch, selected, nullptr, -1, NameNestingDepth() > 0);
      return *out != nullptr ? 0 : 2;
    case u'L':
      *out = BuildObjectName(sketch, selected, nullptr, std::max(form, 0), false);
      return *out != nullptr ? 0 : 2;
    case u'X':
    case u'Y':
      return AxisKey(sketch, selected, prefix == u'X', out);
    case u'd':
    case u'r':
      return VariableKey(sketch, selected, prefix == u'r', out);
    case u'+':
      return ExpressionKey(sketch, selected, out);
    case u'N':
      return FunctionNameKey(sketch, selected, out);
    default:
      return 3;
  }
}

int32_t SubstituteObjectKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
                            TemplateParseContext* context) {
  *out = nullptr;
  // The callback for object keys: it finds the sketch and object through the parse data, as
  // ParseObjectTemplate set them up. Nested templates come back through here with the same data.
  auto* s = static_cast<SubstitutionContext*>(context->data);
  const std::u16string k = ReadKey(key, length, context->charset);
  if (k.empty()) return 3;
  // Object keys name objects of a sketch; a parse that has none fails them.
  if (s->sketch == nullptr) return 2;
  int32_t r = 3;
  TextNode* node = nullptr;
  if ((k[0] == u'R' || k[0] == u'I') && k.size() >= 4) {
    r = ParseNestedKey(k.substr(1), &node, context);
    if (r == 0 && k[0] == u'R') node = NormalizeText(node, nullptr);
    if (r == 0 && k[0] == u'I') node = ItalicizeIfPreferred(s->sketch, node);
    // Normalising or italicising replaces the node and can return null after the nested parse
    // succeeded, so the result code has to be corrected here.
    if (r == 0 && node == nullptr) r = 2;
  } else {
    r = BuildObjectKeyNode(*s->sketch, s->object, k.data(), static_cast<int32_t>(k.size()), &node);
  }
  if (r != 0) return r;
  if (parent != nullptr) Adopt(node, parent);
  *out = node;
  return 0;
}

// The description flag selects which callback resolves the keys. The returned tree has no parent
// and belongs to the caller.
TextNode* ParseObjectTemplate(Sketch& sketch, GObj* obj, const char16_t* text, bool description,
                              int32_t step) {
  if (text == nullptr) return nullptr;
  SubstitutionContext s;
  s.parse.substitute = description ? SubstituteDescriptionKey : SubstituteObjectKey;
  s.parse.data = &s;
  s.sketch = &sketch;
  s.object = obj;
  s.step = step;
  TextNode* node = nullptr;
  int32_t n = 0;
  while (text[n] != 0) ++n;
  const int32_t r = ParseTextTemplate(&s.parse, &node, text, n);
  // The context ends with this function, so a node still held as pending is released here, before
  // the result is checked and whether or not the parse succeeded.
  if (s.pending != nullptr) FreeTextNode(s.pending);
  if (r >= kTemplateNoMemory) {
    FreeTextNode(node);
    return nullptr;
  }
  return node;
}

}  // namespace vel
