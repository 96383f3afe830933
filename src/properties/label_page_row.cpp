#include "properties/label_page_row.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>

#include "constructions/point.h"
#include "engine/base/class_labels.h"
#include "engine/base/constraint_row.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/services/command_services.h"
#include "engine/services/label_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"
#include "properties/properties_run.h"
#include "text/label_placement.h"
#include "text/labels.h"
#include "text/text_style_ops.h"
#include "values/value_object.h"

namespace vel {
namespace {

constexpr int32_t kShownEnabled = kFieldEnabled | kFieldShown;
// Captions of the use-label box (dialog texts): in a sketch, in a tool
// sketch, for a tool given, for a coordinate-system given.
constexpr int32_t kCaptionSketch = 95;
constexpr int32_t kCaptionToolSketch = 96;
constexpr int32_t kCaptionGiven = 97;
constexpr int32_t kCaptionSystemGiven = 98;
// Text categories: labels first, axes last; classes without text have 8.
constexpr int32_t kLabelTextCategory = 0;
constexpr int32_t kAxisTextCategory = 5;
constexpr int32_t kNoTextStyleCategory = 8;

void InitLabelPageFields(DialogField* block) {
  block[kLabelFieldText].kind = kFieldStringBuffer;
  block[kLabelFieldText].flags = kShownEnabled | kFieldOwnerBit;
  block[kLabelFieldText].upper = kLabelPageTextRoom;
  block[kLabelFieldShown].kind = kFieldCheckBox;
  block[kLabelFieldShown].flags = kShownEnabled;
  block[kLabelFieldUseLabel].kind = kFieldCheckBox;
  block[kLabelFieldUseLabel].flags = kShownEnabled;
}

void FreeText(DialogField* block) {
  delete[] block[kLabelFieldText].value.text;
  block[kLabelFieldText].value.text = nullptr;
  delete static_cast<const TextStyle*>(block[kLabelFieldStyle].value.p);
  block[kLabelFieldStyle].value.p = nullptr;
}

// The style the label is to have: the object's own once it has a name of
// the user's (or is a value, whose text is its label); else the sketch's
// style for texts of its kind, which a newly named label takes.
TextStyle LabelStyleFor(const Sketch& sketch, const GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  const int32_t category = cls != nullptr ? cls->textCategory : kNoTextStyleCategory;
  if (obj->label.level >= kLabelDisplay || GenusIsA(obj->genus, Genus::Value) != 0 ||
      category < kLabelTextCategory || category > kAxisTextCategory) {
    return obj->textStyle;
  }
  TextStyle style;
  GetTextStyle(&sketch, &style, category);
  return style;
}

void LoadStyle(PropertiesRun& run, GObj* obj, DialogField* block) {
  DialogField& field = block[kLabelFieldStyle];
  field.value.p = new (std::nothrow) TextStyle(LabelStyleFor(run.RunSketch(), obj));
  const ObjectClass cls = ClassOf(obj);
  const bool texty = cls == ObjectClass::Measurement || cls == ObjectClass::ActionButton ||
                     cls == ObjectClass::Calculation;
  const bool offered = !run.InToolSketch() && field.value.p != nullptr &&
                       ((block[kLabelFieldShown].flags & kFieldShown) != 0 || texty);
  field.flags = offered ? kShownEnabled : 0;
}

// Gives the object the page's style when that changes it. A style loaded
// from the sketch's defaults is given only with a name typed on the page:
// OK on an untouched page keeps what the format bar set on the label.
void StoreStyle(LabelServices& labels, Sketch& sketch, GObj* obj, const DialogField& field,
                bool named, const std::function<void()>& step) {
  const auto* style = static_cast<const TextStyle*>(field.value.p);
  if (style == nullptr || (field.flags & kFieldShown) == 0) return;
  if (field.lower == 0 && !named) return;
  TextStyle merged = obj->textStyle;
  MergeTextStyle(*style, &merged);
  if (merged == obj->textStyle) return;
  step();
  labels.ApplyTextStyle(sketch, obj, *style);
}

void Load(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  // An automatic label loads as an empty field: typing gives a name.
  std::u16string text = obj->label.level >= kLabelDisplay ? LabelTextOf(obj) : std::u16string();
  text.resize(std::min(text.size(), static_cast<size_t>(kLabelPageTextRoom)));
  FreeText(block);
  auto* buffer = new (std::nothrow) char16_t[kLabelPageTextRoom + 1]();
  if (buffer != nullptr) std::copy(text.begin(), text.end(), buffer);
  block[kLabelFieldText].value.text = buffer;
  block[kLabelFieldText].upper = kLabelPageTextRoom;
  block[kLabelFieldText].flags = buffer != nullptr ? (kShownEnabled | kFieldOwnerBit) : 0;
  const bool given = IsToolGiven(sketch, obj);
  block[kLabelFieldShown].value.i = IsLabelShown(&sketch, obj) ? 1 : 0;
  block[kLabelFieldShown].flags = !ClassDrawsLabel(sketch, obj) ? 0
                                  : given                       ? kFieldShown
                                                                : kShownEnabled;
  block[kLabelFieldUseLabel].value.i = obj->label.word != 0 ? 1 : 0;
  block[kLabelFieldUseLabel].flags = kShownEnabled;
  int32_t caption = kCaptionSketch;
  if (!run.InToolSketch()) {
    if (RowOf(*obj) == ConstraintRow::Free) block[kLabelFieldUseLabel].flags = kFieldShown;
  } else if (given) {
    caption = GenusIsA(GObj::GetEffectiveGenus(sketch, obj), Genus::CoordSystem) != 0
                  ? kCaptionSystemGiven
                  : kCaptionGiven;
  } else {
    caption = kCaptionToolSketch;
  }
  block[kLabelFieldCaption].value.i = caption;
  // Whether the style is the object's own (lower word: 1) or the defaults'.
  block[kLabelFieldStyle].lower =
      obj->label.level >= kLabelDisplay || GenusIsA(obj->genus, Genus::Value) != 0 ? 1 : 0;
  LoadStyle(run, obj, block);
}

void Store(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  const char16_t* typed = block[kLabelFieldText].value.text;
  std::u16string text = typed != nullptr ? std::u16string(typed) : std::u16string();
  ExpandLabelSymbolNames(&text, kLabelPageTextRoom);
  bool show = block[kLabelFieldShown].value.i != 0;
  // The changes are one step of the object's looks, unless the object
  // was just made or the sketch is a tool's (nothing is recorded there).
  const bool record = !run.InToolSketch() && obj != run.UndoExempt();
  const UndoStepCapture capture(record ? &sketch : nullptr);
  bool pushed = false;
  bool named = false;
  const std::function<void()> step = [&] {
    if (record && !pushed) pushed = PushLooksStep(sketch, u"标签");
  };
  if (IsBlankLabel(text)) {
    // Clearing a name the user gave hides it; an automatic label stays.
    if (obj->label.level >= kLabelDisplay) show = false;
  } else if (text != LabelTextOf(obj) || obj->label.level < kLabelDisplay) {
    step();
    named = true;
    SetLabelByUser(&sketch, obj, text, !run.InToolSketch());
    if (!run.InToolSketch() && !IsToolGiven(sketch, obj)) {
      const DialogField* value = run.Block(ToIndex(PropertyPageKind::Value));
      if (value != nullptr && value[1].value.i == kDisplayLabel) {
        // The Value page stores later; what it shows is kept from now.
        run.KeepField(obj, &AsValueObject(obj)->displayMode,
                      sizeof AsValueObject(obj)->displayMode);
        ValueObject::SetDisplayMode(sketch, obj, kDisplayLabel);
      }
    }
  }
  const bool keeps = ClassDrawsLabel(sketch, obj);
  if (keeps && show != IsLabelShown(&sketch, obj)) {
    step();
    ShowLabel(&sketch, obj, show, nullptr, !run.InToolSketch());
    run.Ports().Commands().MarkCommandClassDirty(RefreshClass::Selection);
  } else if (keeps && show && pushed) {
    // A shown label takes its new text's size.
    ShowLabel(&sketch, obj, true, nullptr, true);
  }
  const uint16_t word = block[kLabelFieldUseLabel].value.i != 0 ? 1 : 0;
  if (word != obj->label.word) {
    step();
    obj->label.word = word;
  }
  if (!run.InToolSketch()) {
    const PropertiesPorts ports = run.Ports();
    StoreStyle(ports.Labels(), sketch, obj, block[kLabelFieldStyle], named, step);
    ports.View().RequestViewUpdate(&sketch, 0);
    ports.Commands().MarkCommandClassDirty(RefreshClass::TextEdit);
  }
  FreeText(block);
}

void TransferLabelPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  switch (mode) {
    case PageTransfer::Load:
      Load(run, obj, block);
      break;
    case PageTransfer::Store:
      Store(run, obj, block);
      break;
    case PageTransfer::Release:
      FreeText(block);
      break;
  }
}

}  // namespace

PropertyPageRow LabelPageRow() {
  return {&TransferLabelPage, &InitLabelPageFields, nullptr};
}

}  // namespace vel
