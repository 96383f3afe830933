/*
 * Applies a style to an object's text and lays that text out again, choosing the steps by the text
 * category of the object's class. Captions and value objects also have a text record, whose tree
 * and style must follow the object's own style. Layout goes through hooks for geometric labels and
 * through a per-category routine for the rest up to axes. Both entry points invalidate before and
 * after the change, so the old and the new area are repainted.
 */
#include "text/text_object_style.h"

#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_hooks.h"
#include "text/caption_internal.h"
#include "text/font_table.h"
#include "text/text_colors.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_style_ops.h"
#include "values/value_object.h"

namespace vel {
namespace {

// The row of a text merged to a point.
constexpr int32_t kNoTextCategory = 8;

const LabelLayoutHooks& LabelHooks() {
  return ProgramModules().Hooks<LabelLayoutHooks>().Get();
}

bool StandsAsGiven(const GObj* obj) {
  return obj->givenIndex != -1;
}

// With no label rectangle nothing is added to the dirty area, but the paint change is still
// marked.
void InvalidateLabel(Sketch& sketch, const GObj* obj) {
  ShortRect rect;
  if (LabelSvc().GetLabelRect(&sketch, obj, &rect)) AddDirtyRect(sketch, rect);
  MarkPaintChange(sketch, obj->self);
}

// Category 0 goes to the extent hook and 1 to 5 to the sketch's routine, if there is one; 8, the
// class without text, falls through untouched.
void LayoutByCategory(Sketch& sketch, int32_t category, GObj* obj) {
  if (category == kTextCategoryLabel) {
    if (const auto update = LabelHooks().updateExtent) update(obj);
    return;
  }
  if (category > kTextCategoryAxis) return;
  const TextLayoutRoutine layout = GetTextLayoutRoutine(sketch, category);
  if (layout != nullptr) layout(sketch, obj);
}

}  // namespace

// The pointers lead into the object itself, so writing through them changes it.
bool GetObjectTextRecord(GObj* obj, ObjectTextRecord* out) {
  if (obj == nullptr || out == nullptr) return false;
  *out = ObjectTextRecord{};
  if (IsValueObject(obj)) {
    ValueObject* v = AsValueObject(obj);
    out->tree = &v->labelNode;
    out->style = &v->labelStyle;
    return true;
  }
  const TextRecordFn record = ProgramModules().Hooks<CaptionTextRecordHook>().Get().record;
  return record != nullptr && record(obj, out);
}

int32_t ObjectTextCategory(const GObj* obj) {
  const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
  return cls != nullptr ? cls->textCategory : kNoTextCategory;
}

void SetObjectTextStyle(Sketch& sketch, int32_t sizeStep, GObj* obj, const TextStyle& style) {
  if (obj == nullptr) return;
  const int32_t category = ObjectTextCategory(obj);
  const bool textObject = category == kTextCategoryCaption || category == kTextCategoryValue;
  ObjectTextRecord record;
  const bool hasRecord = textObject && GetObjectTextRecord(obj, &record);
  if (category == kTextCategoryCaption) NoteCaptionBeforeStyle(sketch, obj);
  InvalidateObject(sketch, obj);
  MergeTextStyle(style, &obj->textStyle);
  if (sizeStep != 0) {
    // The step counts from the size the merge left, not from the one before it.
    obj->textStyle.size = static_cast<int16_t>(StepFontSize(obj->textStyle.size, sizeStep));
    if (hasRecord && record.style != nullptr) record.style->size = obj->textStyle.size;
  }
  if (textObject) {
    uint32_t colour = kNoTextColor;
    GetTextStyleColor(obj->textStyle, &colour);
    obj->color = colour;
    if (hasRecord && record.tree != nullptr && *record.tree != nullptr) {
      if (record.style != nullptr) MergeTextStyle(style, record.style);
      if (category == kTextCategoryCaption) {
        // The range below ends at the root's caretLength, so carets are counted first.
        CountCaretsDeep(*record.tree);
        TextDrawState state;
        if (record.style != nullptr) state.style = *record.style;
        ApplyStyleToRange(record.tree, &state, 0, (*record.tree)->caretLength, style);
      }
      // Read through the link again, as the call above was given the link and not the node.
      MarkTextSubtreeDirty(*record.tree);
    }
  }
  // A given keeps its layout but has already taken the new style.
  if (!StandsAsGiven(obj)) LayoutByCategory(sketch, category, obj);
  if (category == kTextCategoryLabel || category == kTextCategoryAxis) {
    if (const auto update = LabelHooks().updatePosition) update(obj);
  }
  if (RowOf(*obj) == ConstraintRow::PeggedText) {
    GObj::RecomputeDependents(sketch, obj);
  } else {
    InvalidateObject(sketch, obj);
  }
}

void RelayoutObjectText(Sketch& sketch, bool invalidate, GObj* obj) {
  if (obj == nullptr || StandsAsGiven(obj)) return;
  const int32_t category = ObjectTextCategory(obj);
  const bool label = category == kTextCategoryLabel || category == kTextCategoryAxis;
  // Geometric labels repaint only the label, axes both label and object, other categories only the
  // object.
  auto repaint = [&] {
    if (label) InvalidateLabel(sketch, obj);
    if (category != kTextCategoryLabel) InvalidateObject(sketch, obj);
  };
  if (invalidate) repaint();
  LayoutByCategory(sketch, category, obj);
  if (invalidate) repaint();
}

}  // namespace vel
