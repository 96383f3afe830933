// The text format bar: the style it shows and what its buttons apply,
// to the edited text while a caption is edited, else to the selected
// objects' texts; and the colour swatches of its menu.
#include <algorithm>

#include "engine/objects/caption_record.h"
#include "engine/services/document_services.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"
#include "render/device_context.h"
#include "render/paint_resource.h"
#include "render/render_context.h"
#include "text/caption_internal.h"
#include "text/font_table.h"
#include "text/in_place_internal.h"
#include "text/text_editor.h"
#include "text/text_node.h"
#include "values/value_object.h"

namespace vel {
namespace {

// The history's name of a style change on selected objects.
constexpr const char16_t* kTextStyleStepName = u"文本样式";

// Caption layout is tested before the value test, so an object that passes both yields its caption
// text's style. When false is returned, out is untouched.
bool TextStyleOf(GObj* obj, TextStyle* out) {
  if (HasCaptionLayout(obj)) {
    *out = AsCaption(obj)->text.style;
    return true;
  }
  if (IsValueObject(obj)) {
    *out = AsValueObject(obj)->labelStyle;
    return true;
  }
  return false;
}

// Attributes the styles disagree on become 0 (not shown).
void KeepCommon(const TextStyle& other, TextStyle* common) {
  // An attribute that has dropped to 0 stays 0 for the rest of the selection: sizes 12, 14, 12
  // give 12, then 0, and the last 12 differs from 0 and leaves it there. An attribute missing from
  // this list would keep the first object's value even when others disagree.
  int16_t TextStyle::*fields[] = {&TextStyle::font,  &TextStyle::size,      &TextStyle::weight,
                                  &TextStyle::slant, &TextStyle::underline, &TextStyle::decoration,
                                  &TextStyle::width, &TextStyle::red,       &TextStyle::green,
                                  &TextStyle::blue,  &TextStyle::sizeSteps};
  for (auto field : fields) {
    if (common->*field != other.*field) common->*field = 0;
  }
}

constexpr int32_t kPlainSize = 12;

// Without a sketch there is nothing to mark, but the commands are still refreshed.
void MarkChanged(Sketch* sketch) {
  if (sketch != nullptr) DocumentSvc().MarkSketchModified(sketch);
  RefreshCommands();
}

}  // namespace

// Callers dereference the editor right after a true answer, so the null test here protects them
// too.
bool IsEditingCaptionText() {
  const InPlaceState& e = InPlace();
  return e.editor != nullptr && e.mode == kEditCaption;
}

bool GetCurrentTextStyle(Sketch* sketch, TextStyle* out) {
  if (out == nullptr) return false;
  if (IsEditingCaptionText()) {
    *out = InPlace().editor->CaretStyle();
    return true;
  }
  if (sketch == nullptr) return false;
  bool any = false;
  // Objects without a text style are skipped and don't count as disagreement; out is written only
  // when at least one object has a style.
  for (GObj* obj = sketch->At(sketch->selectionHead); obj != nullptr;
       obj = sketch->At(obj->nextSelected)) {
    TextStyle style;
    if (!TextStyleOf(obj, &style)) continue;
    // The first style found is copied whole, since comparing against whatever the caller left in
    // out would zero attributes wrongly.
    if (!any) {
      *out = style;
      any = true;
    } else {
      KeepCommon(style, out);
    }
  }
  return any;
}

void ApplyTextStyle(Sketch* sketch, const TextStyle& style, bool keepDefault) {
  ApplyTextStyle(sketch, style, keepDefault, 0);
}

void ApplyTextStyle(Sketch* sketch, const TextStyle& given, bool keepDefault, int32_t sizeStep) {
  InPlaceState& e = InPlace();
  TextStyle style = given;
  if (IsEditingCaptionText()) {
    TextEditor& editor = *e.editor;
    // The step starts from the caret's size and replaces any size the given style carries.
    if (sizeStep != 0) {
      // A text without a size of its own is drawn at 12 points.
      const int32_t size = editor.CaretStyle().size > 0 ? editor.CaretStyle().size : kPlainSize;
      style.size = static_cast<int16_t>(StepFontSize(size, sizeStep));
    }
    const int32_t length = editor.Text() != nullptr ? editor.Text()->caretLength : 0;
    // The selection's ends may come in either order, hence min and max: with length 10, a
    // selection from 10 back to 0 counts as whole, 0 to 9 does not.
    const bool whole =
        editor.IsCaret() || (std::min(editor.SelectionStart(), editor.SelectionEnd()) == 0 &&
                             std::max(editor.SelectionStart(), editor.SelectionEnd()) >= length);
    editor.ApplyStyleToSelection(style);
    if (whole && !keepDefault) {
      // Read after the style is applied, so the default receives the caret's full style and not
      // just the attributes passed in.
      TextStyle merged = editor.CaretStyle();
      if (InPlaceHooks().setDefaultStyle) InPlaceHooks().setDefaultStyle(merged);
    }
  } else if (sketch != nullptr) {
    // The capture has to exist before the objects change, because the check below compares against
    // it.
    const UndoStepCapture capture(sketch);
    NoteTextDefaultsBeforeStyle(*sketch);
    // Copied before applying, so that a change to the defaults alone still pushes a history step.
    const auto defaultsBefore = sketch->defaults.textStyles;
    int16_t size = 0;
    ApplyTextStyleToSelection(*sketch, style, &size, keepDefault ? 1 : 0, sizeStep);
    if (CapturedLooksChanged(*sketch) || sketch->defaults.textStyles != defaultsBefore)
      PushLooksStep(*sketch, kTextStyleStepName);
  }
  MarkChanged(sketch);
}

void ApplyTextColor(Sketch* sketch, uint32_t rgb) {
  TextStyle style;
  // Each channel is stored plus one, 1 to 256, which keeps 0 free for "not shown". Red is the low
  // byte: 0x0000ff gives red 256, green 1, blue 1.
  style.red = static_cast<int16_t>((rgb & 0xff) + 1);
  style.green = static_cast<int16_t>(((rgb >> 8) & 0xff) + 1);
  style.blue = static_cast<int16_t>(((rgb >> 16) & 0xff) + 1);
  if (IsEditingCaptionText()) {
    InPlace().editor->ApplyStyleToSelection(style);
  } else if (sketch != nullptr) {
    const UndoStepCapture capture(sketch);
    int16_t size = 0;
    // The 1 is keepDefault, so only the objects' looks decide below whether a step is pushed.
    ApplyTextStyleToSelection(*sketch, style, &size, 1);
    if (CapturedLooksChanged(*sketch)) PushLooksStep(*sketch, kTextStyleStepName);
  }
  MarkChanged(sketch);
}

void ToggleTextStyleAttribute(Sketch* sketch, int16_t value, int16_t TextStyle::*attribute) {
  if (attribute == nullptr) return;
  TextStyle current;
  const bool known = GetCurrentTextStyle(sketch, &current);
  TextStyle style;
  // A mixed selection reports 0 for the attribute, which differs from a nonzero value, so the
  // first toggle sets it on all objects and the next one turns it off.
  style.*attribute = known && current.*attribute == value ? int16_t{1} : value;
  ApplyTextStyle(sketch, style, false);
}

void DrawColorSwatch(const ShortRect& rect, RenderContext* context, const uint8_t rgb[3]) {
  if (context == nullptr || rgb == nullptr || rect.IsEmpty()) return;
  HdcModeGuard guard(context);
  DeviceContext* dc = context->hdc;
  if (dc == nullptr) return;
  const ColorRef colour = Rgb(rgb[0], rgb[1], rgb[2]);
  const int32_t saved = dc->SaveDC();
  // The pen matches the brush so the outline has the swatch's colour too.
  dc->SelectObject(MakeSolidPen(1, colour));
  dc->SelectObject(MakeSolidBrush(colour));
  dc->Rectangle(rect);
  dc->RestoreDC(saved);
}

}  // namespace vel
