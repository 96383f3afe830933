#include "text/missing_givens.h"

#include <algorithm>

#include "engine/base/string_list.h"
#include "engine/services/dialog_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "text/labels.h"
#include "text/text_builders.h"
#include "text/text_builders_internal.h"
#include "values/number_format.h"

namespace vel {
namespace {

using builders::NewRun;

// The label node of an object of the sketch, built (and kept on the
// object, as the label painter does) when it has none yet.
TextNode* LabelNodeOf(Sketch* sketch, GObj* obj) {
  if (obj->label.node == nullptr) builders::LabelOf(*sketch, obj, kNameLevel);  // a label first
  return EnsureLabelNode(sketch, obj);
}

// The given's object, in the sketch of the givens.
GObj* GivenObject(const MissingGivensContext& context, int32_t n) {
  if (context.tool == nullptr || context.sketch == nullptr || n < 0 ||
      n >= static_cast<int32_t>(context.missing.size())) {
    return nullptr;
  }
  const auto index = static_cast<size_t>(context.missing[static_cast<size_t>(n)]);
  return context.sketch->At(context.tool->givens[index].object);
}

bool ListItem(void* data, int32_t index, TextNode* parent) {
  TextNode* item = MissingGivenItem(index, static_cast<MissingGivensContext*>(data));
  if (item == nullptr) return false;
  AppendTextNode(item, parent);
  return true;
}

// The labels (C) or names (D) of the missing givens as one list.
TextNode* BuildGivenList(MissingGivensContext* context, char16_t key) {
  const char16_t saved = context->listKey;
  context->listKey = key;
  TextNode* list = BuildTextList(ListItem, context, static_cast<int32_t>(context->missing.size()),
                                 kMissingGivensListLimit, false);
  context->listKey = saved;
  return list;
}

// The genus-name key: "A", or "A|" and a small letter giving the variant.
bool GenusVariant(const std::u16string& key, int32_t* variant) {
  if (key == u"A") {
    *variant = 0;
    return true;
  }
  if (key.size() == 3 && key[0] == u'A' && key[1] == u'|' && key[2] >= u'a' && key[2] <= u'z') {
    *variant = key[2] - u'a';
    return true;
  }
  return false;
}

TextNode* ParseWithFields(const std::u16string& text, MissingGivensContext* data) {
  if (text.empty()) return nullptr;
  TemplateParseContext parse;
  parse.substitute = MissingGivensField;
  parse.charset = kTemplateUtf16;
  parse.data = data;
  TextNode* node = nullptr;
  const int32_t r =
      ParseTextTemplate(&parse, &node, text.data(), static_cast<int32_t>(text.size()));
  if (r >= kTemplateNoMemory) {
    FreeTextNode(node);
    return nullptr;
  }
  return node;
}

}  // namespace

std::vector<int32_t> FindMissingGivens(const ToolGivens& tool,
                                       const std::vector<int32_t>& matches) {
  std::vector<int32_t> missing;
  for (size_t i = 0; i < tool.givens.size(); ++i) {
    if (tool.givens[i].fromMark && !GivenMatched(matches, i)) {
      missing.push_back(static_cast<int32_t>(i));
    }
  }
  return missing;
}

TextNode* BuildMissingGivensMessage(const ToolGivens& tool, const std::vector<int32_t>& matches) {
  MissingGivensContext context;
  context.tool = &tool;
  context.missing = FindMissingGivens(tool, matches);
  if (context.missing.empty()) return nullptr;
  int32_t genus = -1;
  for (int32_t index : context.missing) {
    const int32_t g = tool.givens[static_cast<size_t>(index)].genus;
    genus = genus < 0 ? g : CommonGenus(genus, g);
  }
  context.genus = genus;
  const int32_t entry =
      context.missing.size() == 1 ? kMissingOneGivenEntry : kMissingSeveralGivensEntry;
  // The givens' objects live in the tool's own sketch (without one, no
  // given can be listed).
  context.sketch = tool.sketch;
  return ParseWithFields(BuilderString(StringList::ScriptStep, entry), &context);
}

int32_t ShowMissingGivens(const ToolGivens& tool, const std::vector<int32_t>& matches) {
  const auto missing = static_cast<int32_t>(FindMissingGivens(tool, matches).size());
  if (missing == 0) return 0;
  TextNode* message = BuildMissingGivensMessage(tool, matches);
  if (message == nullptr) return missing;
  void* token = DialogSvc().DisableActiveDialog();
  DialogSvc().RunMissingGivensDialog(message);
  DialogSvc().RestoreActiveDialog(token);
  FreeTextNode(message);
  return missing;
}

int32_t MissingGivensField(TextNode** out, const void* key, int32_t length, TextNode* /*parent*/,
                           TemplateParseContext* parse) {
  *out = nullptr;
  auto* context = parse != nullptr ? static_cast<MissingGivensContext*>(parse->data) : nullptr;
  if (context == nullptr || context->tool == nullptr) return kTemplateSyntax;
  const std::u16string k = builders::ReadKey(key, length, parse->charset);
  const auto count = static_cast<int32_t>(context->missing.size());
  int32_t variant = 0;
  if (k.empty()) {
    // The wrapper's placeholder: the item it wraps, handed over once.
    if (context->item == nullptr) return kTemplateSyntax;
    *out = context->item;
    context->item = nullptr;
    return kTemplateOk;
  }
  if (GenusVariant(k, &variant)) {
    *out = NewRun(GetGenusName(context->genus, count > 1, variant), nullptr);
  } else if (k == u"B") {
    char16_t digits[32];
    const int32_t n = FormatNumber(digits, count, 32, 0);
    *out = NewRun(std::u16string(digits, static_cast<size_t>(std::clamp(n, 0, 31))), nullptr);
  } else if (k == u"C" || k == u"D") {
    // A list that cannot be built leaves the placeholder empty; the rest of
    // the message still tells what is missing.
    // The item wrapper asking for lists again would never end.
    if (context->wrapping) return kTemplateSyntax;
    *out = BuildGivenList(context, k[0]);
    return kTemplateOk;
  } else if (k == u"E") {
    *out = NewRun(context->tool->name.substr(0, kMaxToolNameLength), nullptr);
  } else {
    return kTemplateSyntax;
  }
  return *out != nullptr ? kTemplateOk : kTemplateNoMemory;
}

TextNode* MissingGivenItem(int32_t n, MissingGivensContext* context) {
  if (context == nullptr) return nullptr;
  GObj* obj = GivenObject(*context, n);
  if (obj == nullptr) return nullptr;
  TextNode* item = nullptr;
  if (context->listKey == u'C') {
    TextNode* label = LabelNodeOf(context->sketch, obj);
    item = label != nullptr ? CloneTextNode(label) : nullptr;
  } else if (context->listKey == u'D') {
    item = BuildObjectName(*context->sketch, obj, nullptr, -1, false);
  }
  if (item == nullptr) return nullptr;
  // Wrapped by the item template, whose empty key receives the item.
  MissingGivensContext wrap = *context;
  wrap.item = item;
  wrap.wrapping = true;
  TextNode* wrapped =
      ParseWithFields(BuilderString(StringList::ScriptStep, kMissingGivenItemEntry), &wrap);
  FreeTextNode(wrap.item);  // still here when the template never reached its key
  return wrapped;
}

}  // namespace vel
