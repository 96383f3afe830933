// Labelling several objects at once (see label_multiple.h).
#include "text/label_multiple.h"

#include <algorithm>

#include "engine/base/class_labels.h"
#include "engine/base/string_list.h"
#include "engine/services/dialog_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "text/label_placement.h"
#include "text/labels.h"
#include "text/text_builders.h"
#include "text/text_builders_internal.h"
#include "text/text_node.h"
#include "text/text_template.h"
#include "values/value_object.h"

namespace vel {
namespace {

using namespace builders;

// Texts of StringList::DialogText: the example line, its separator, a blank example.
constexpr int32_t kExampleEntry = 100;
constexpr int32_t kExampleSeparatorEntry = 101;
constexpr int32_t kBlankExampleEntry = 102;
constexpr int32_t kExampleCount = 5;
// The typed text as the labels are made from it.
constexpr int32_t kPatternRoom = 256;

// Null comes back both for an entry without text and for a result of kTemplateNoMemory or above,
// when the partly built tree is freed first. Any lower result keeps what was parsed. A tree that
// is returned belongs to the caller.
TextNode* ParseEntry(int32_t entry, TemplateParseContext* context) {
  const std::u16string text = BuilderString(StringList::DialogText, entry);
  if (text.empty()) return nullptr;
  TextNode* node = nullptr;
  if (ParseTextTemplate(context, &node, text.data(), static_cast<int32_t>(text.size())) >=
      kTemplateNoMemory) {
    FreeTextNode(node);
    return nullptr;
  }
  return node;
}

// Key "1" of the example line: the labels, separated.
struct ExampleKeys {
  // Each label made moves this on to the next one, so it holds a working copy and not the typed
  // text.
  std::u16string pattern;
  bool italic = false;
};

// Answers 0 with the finished row in *out, 3 for a key other than "1", and 2 when a node cannot be
// built; *out stays null in both failures.
int32_t ExampleKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
                   TemplateParseContext* context) {
  *out = nullptr;
  if (ReadKey(key, length, context->charset) != u"1") return 3;
  auto* keys = static_cast<ExampleKeys*>(context->data);
  TextNode* row = CreateTextNode(TextNodeKind::Row, parent, 0);
  if (row == nullptr) return 2;
  for (int32_t i = 0; i < kExampleCount; ++i) {
    // Five labels take four separators, put in before labels 1 to 4.
    if (i > 0) {
      TextNode* separator = ParseEntry(kExampleSeparatorEntry, nullptr);
      // A separator that cannot be built is left out, and the example goes on without it.
      if (separator != nullptr) AppendTextNode(separator, row);
    }
    const std::u16string label = AdvanceLabelPattern(&keys->pattern);
    if (BuildSubscriptedName(label, row, keys->italic, nullptr) == nullptr) {
      // A row made under a parent is left to the parent's tree; only a row standing alone is freed
      // here.
      if (parent == nullptr) FreeTextNode(row);
      return 2;
    }
  }
  *out = row;
  return 0;
}

}  // namespace

std::vector<GObj*> SelectionInSelectedOrder(const Sketch& sketch) {
  std::vector<GObj*> out;
  // The list runs newest first; a damaged link cannot loop past the table.
  const size_t limit = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr && out.size() < limit;
       obj = sketch.At(obj->nextSelected)) {
    out.push_back(obj);
  }
  // A list that runs C, B, A becomes A, B, C, so the object selected first gets the first label.
  std::reverse(out.begin(), out.end());
  return out;
}

// Objects that neither draw a label nor are value objects do not count against the answer, and an
// empty list gives true.
bool AllShowTheirNames(const Sketch& sketch, const std::vector<GObj*>& objects) {
  for (GObj* obj : objects) {
    if (ClassDrawsLabel(sketch, obj)) {
      if (!IsLabelShown(&sketch, obj)) return false;
    } else if (IsValueObject(obj) && AsValueObject(obj)->displayMode != kDisplayLabel) {
      return false;
    }
  }
  return true;
}

std::u16string SuggestedStartLabel(Sketch& sketch, GObj* first) {
  if (first == nullptr) return {};
  std::u16string label;
  if (first->label.level > kLabelDerived) {
    label = GetLabelText(&sketch, first, kLabelDisplay);
  } else {
    // The suggestion is drawn from a copy of the counters, so cancelling the dialog uses up no
    // automatic label.
    LabelCounters trial = sketch.labelCounters;
    label = NextAutoLabel(&trial, LabelClassOf(first));
  }
  if (label.size() > static_cast<size_t>(kLabelMultipleRoom)) label.resize(kLabelMultipleRoom);
  return label;
}

// Serves as the dialog's change callback: 1 means the label differs from the one last seen, 0 that
// nothing changed or there is no record.
int32_t LabelMultipleFieldChanged(LabelMultipleRecord* record) {
  if (record == nullptr) return 0;
  ExpandLabelSymbolNames(&record->label, kLabelMultipleRoom);
  if (record->label.size() > static_cast<size_t>(kLabelMultipleRoom)) {
    record->label.resize(kLabelMultipleRoom);
  }
  // Set before the comparison below, so the flags fit the label even when 0 is returned. A blank
  // label leaves the button shown but not enabled.
  record->okFlags =
      IsBlankLabel(record->label) ? kFieldFlagShown : kFieldFlagShown | kFieldFlagEnabled;
  if (record->label == record->lastSeen) return 0;
  record->lastSeen = record->label;
  return 1;
}

void ApplyLabelPattern(Sketch& sketch, const std::vector<GObj*>& objects,
                       const std::u16string& text, bool showAll) {
  std::u16string pattern = text;
  ExpandLabelSymbolNames(&pattern, kPatternRoom);
  for (GObj* obj : objects) {
    const std::u16string label = AdvanceLabelPattern(&pattern);
    // A label the counters would give next is taken from them, so that the
    // next automatic label does not repeat it.
    LabelCounters trial = sketch.labelCounters;
    // If the counters would give B next and the pattern also gives B, the advanced copy replaces
    // the sketch's counters; if the pattern gives Q, they stay as they were.
    if (NextAutoLabel(&trial, LabelClassOf(obj)) == label) sketch.labelCounters = trial;
    SetLabelByUser(&sketch, obj, label, true);
    if (!showAll) continue;
    if (ClassDrawsLabel(sketch, obj)) {
      ShowLabel(&sketch, obj, true, nullptr, true);
    } else if (IsValueObject(obj) && AsValueObject(obj)->displayMode != kDisplayLabel) {
      ValueObject::SetDisplayMode(sketch, obj, kDisplayLabel);
    }
  }
  // One request after the loop covers all the relabelled objects.
  ViewSvc().RequestViewUpdate(&sketch, 0);
}

void LabelMultipleDialogApply(Sketch* sketch) {
  if (sketch == nullptr) return;
  const std::vector<GObj*> selected = SelectionInSelectedOrder(*sketch);
  if (selected.empty()) return;
  LabelMultipleRecord record;
  record.label = SuggestedStartLabel(*sketch, selected.front());
  record.showAll = 1;
  // The option can be changed only when some selected object does not show its name yet.
  record.optionFlags =
      AllShowTheirNames(*sketch, selected) ? kFieldFlagShown : kFieldFlagShown | kFieldFlagEnabled;
  // Run once before the dialog opens, so that okFlags and lastSeen already match the suggested
  // label.
  LabelMultipleFieldChanged(&record);
  // A dialog or property sheet underneath stays out of reach meanwhile.
  void* disabled = DialogSvc().DisableActiveDialog();
  const int32_t answer =
      DialogSvc().RunLabelMultipleDialog(sketch, &record, &LabelMultipleFieldChanged);
  // Comes before the answer is tested, so a cancelled dialog also gives the one underneath back.
  DialogSvc().RestoreActiveDialog(disabled);
  if (answer != 1) return;
  ApplyLabelPattern(*sketch, selected, record.label, record.showAll != 0);
}

TextNode* BuildLabelExampleText(const Sketch* sketch, const std::u16string& label) {
  if (IsBlankLabel(label)) return ParseEntry(kBlankExampleEntry, nullptr);
  ExampleKeys keys;
  keys.pattern = label;
  keys.italic = ItalicLabelsOn(sketch);
  TemplateParseContext context;
  context.substitute = &ExampleKey;
  // ExampleKey casts this pointer back to ExampleKeys, so the two must keep the same type.
  context.data = &keys;
  return ParseEntry(kExampleEntry, &context);
}

}  // namespace vel
