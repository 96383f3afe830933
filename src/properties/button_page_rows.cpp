/*
 * Moves a button's settings between the object and a heap record whose pointer sits in field 0 of
 * the dialog block. Load creates or refills the record; Store and Release both end by deleting it
 * and clearing the field, so pointers from the accessors die there.
 */
#include "properties/button_page_rows.h"

#include <new>

#include "engine/sketch/gobj.h"
#include "interaction/action_button.h"
#include "properties/properties_run.h"

namespace vel {
namespace {

void TransferButtonPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  auto* record = ButtonPageRecord(block);
  switch (mode) {
    case PageTransfer::Load:
      // A repeated Load reuses the record, so field 0 must be null or valid beforehand. If
      // allocation fails the field stays null and Store writes nothing.
      if (record == nullptr) record = new (std::nothrow) ActionButtonPage;
      if (record != nullptr) LoadActionButtonPage(run.RunSketch(), obj, record);
      block[0].value.p = record;
      return;
    case PageTransfer::Store:
      if (ActionButton* b = AsButton(obj); b != nullptr && record != nullptr) {
        // These calls must precede StoreActionButtonPage, while the button still holds its old
        // values.
        run.KeepField(obj, &b->type, sizeof b->type);
        run.KeepField(obj, &b->flags, sizeof b->flags);
        run.KeepField(obj, &b->word2, sizeof b->word2);
        run.KeepField(obj, &b->extra, sizeof b->extra);
        run.KeepField(obj, &b->state, sizeof b->state);
        run.KeepText(obj, &b->text);
        StoreActionButtonPage(run.RunSketch(), obj, *record);
      }
      break;
    case PageTransfer::Release:
      break;
  }
  // Load has returned by now, since its record must outlive the call; deleting null is harmless.
  delete record;
  block[0].value.p = nullptr;
}

void TransferAnimationPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  auto* record = AnimationPageRecord(block);
  switch (mode) {
    case PageTransfer::Load:
      if (record == nullptr) record = new (std::nothrow) AnimationPageData;
      if (record != nullptr) {
        *record = AnimationPageData{};
        LoadAnimationPage(run.RunSketch(), obj, record);
      }
      block[0].value.p = record;
      return;
    case PageTransfer::Store:
      // With no targets the object is left as it was, but the record is still freed below.
      if (record != nullptr && !record->targets.empty()) {
        StoreAnimationPage(run.RunSketch(), obj, *record);
      }
      break;
    case PageTransfer::Release:
      break;
  }
  delete record;
  block[0].value.p = nullptr;
}

}  // namespace

ActionButtonPage* ButtonPageRecord(DialogField* block) {
  // The field holds a pointer to const; casting that away is valid because Load stored a non-const
  // record.
  return block != nullptr ? static_cast<ActionButtonPage*>(const_cast<void*>(block[0].value.p))
                          : nullptr;
}

AnimationPageData* AnimationPageRecord(DialogField* block) {
  return block != nullptr ? static_cast<AnimationPageData*>(const_cast<void*>(block[0].value.p))
                          : nullptr;
}

PropertyPageRow ButtonPageRow() {
  return {&TransferButtonPage, nullptr, nullptr};
}

PropertyPageRow AnimationPageRow() {
  return {&TransferAnimationPage, nullptr, nullptr};
}

}  // namespace vel
