// Making a new button over its targets.
#include <algorithm>
#include <new>
#include <string>

#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/placement.h"
#include "engine/services/dialog_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"

namespace vel {
namespace {

uint16_t g_hideShowDefaults = 0;

// The caption list's entry of the default web address.
constexpr int32_t kDefaultWebAddressEntry = 10;
constexpr int32_t kAnimateNamedEntry = 3;

// The selected objects, oldest first (selecting them in this order again
// rebuilds the list as it was).
std::vector<ObjRef> SelectedInOrder(const Sketch& sketch) {
  std::vector<ObjRef> out;
  size_t steps = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr && steps-- > 0;
       obj = sketch.At(obj->nextSelected)) {
    out.push_back(obj->self);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// An animate button over objects of one kind is named after them
// ("动画^A" with the kind's name), as a caption of the user's.
void NameAnimateButton(Sketch& sketch, ActionButton* b, const std::vector<GObj*>& targets) {
  int32_t genus = 0;
  for (const GObj* t : targets) {
    if (t != nullptr) genus = genus == 0 ? t->genus : CommonGenus(genus, t->genus);
  }
  if (genus == 0) return;
  ButtonEnvironment& env = ButtonEnv();
  const std::u16string name = env.GenusName(genus, targets.size() > 1);
  std::u16string caption = ButtonCaptionWord(kAnimateNamedEntry);
  const size_t at = caption.find(u"^A");
  if (name.empty() || at == std::u16string::npos) return;
  caption.replace(at, 2, name);
  env.SetUserCaption(sketch, b, caption);
}

}  // namespace

uint16_t DefaultHideShowFlags() {
  return g_hideShowDefaults;
}

void SetDefaultHideShowFlags(uint16_t flags) {
  g_hideShowDefaults = static_cast<uint16_t>(flags & (kHideShowSelect | kHideShowAnimate));
}

ActionButton* CreateActionButton(Sketch* sketch, int32_t type, const std::vector<GObj*>& targets,
                                 const ButtonCreateOptions& options) {
  ButtonCreation record;
  record.text = options.webAddress;
  if (type < 0 || type >= kButtonKindCount || sketch == nullptr) {
    delete[] record.text;
    return nullptr;
  }
  const ScreenPoint at = ChooseNewObjectPosition(*sketch, ObjectClass::ActionButton);
  record.left = at.x;
  record.top = at.y;
  record.type = type;
  switch (type) {
    case kButtonHide:
    case kButtonShow:
      record.flags = static_cast<uint16_t>(kHideShowToggle | g_hideShowDefaults);
      break;
    case kButtonMove:
      record.flags = 1;
      break;
    case kButtonSeries: {
      const ActionButton* last = targets.empty() ? nullptr : AsButton(targets.back());
      if (last != nullptr && last->type == kButtonPageLink) {
        record.flags = kSeriesSequential;
        record.word2 = 0;
      } else {
        record.word2 = kSeriesDefaultDelay;
      }
      break;
    }
    case kButtonPageLink:
      // A document of one page has nowhere to go: the link is to an address.
      if (options.singlePageDocument) record.type = kButtonWebLink;
      record.flags = options.linkedPageId;
      break;
    default:
      break;
  }
  // A new link to an address starts from the default address, for the
  // user to complete.
  if (record.type == kButtonWebLink && record.text == nullptr) {
    const std::u16string address = ButtonCaptionWord(kDefaultWebAddressEntry);
    if (!address.empty()) {
      record.text = new (std::nothrow) char16_t[address.size() + 1];
      if (record.text != nullptr) {
        std::copy(address.begin(), address.end(), record.text);
        record.text[address.size()] = 0;
      }
    }
  }
  HeapHandle parents = 0;
  for (GObj* t : targets) {
    if (t == nullptr || !sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(t->self))) {
      sketch->heap.Free(&parents);
      delete[] record.text;
      return nullptr;
    }
  }
  uint16_t status = 0;
  // With the sheet, the creation is recorded only once the button stays.
  GObj* obj = CreateObjectWithDefaults(*sketch, ConstraintRow::ActionButton, parents, 0, &record, 0,
                                       true, options.recordUndo && !options.askProperties, &status);
  if (obj == nullptr) {
    delete[] record.text;
    return nullptr;
  }
  ActionButton* b = AsButton(obj);
  if (b == nullptr) return nullptr;
  if (b->type == kButtonPageLink) b->state = options.linkedPageId;
  if (options.finish != nullptr) options.finish(*sketch, b);
  if (b->type == kButtonAnimate) NameAnimateButton(*sketch, b, targets);
  if (!options.askProperties) return b;

  const std::vector<ObjRef> former = SelectedInOrder(*sketch);
  bool cancelled = false;
  const bool ran =
      DialogSvc().RunObjectProperties(*sketch, b, ButtonPropertiesPage(b->type), &cancelled);
  ClearSelection(*sketch);
  for (ObjRef ref : former) {
    if (GObj* was = sketch->At(ref)) SelectObject(*sketch, was);
  }
  if (ran && cancelled) {
    // Its face was drawn when it was made: the paper under it is shown again.
    InvalidateObject(*sketch, b);
    GObj::Destroy(*sketch, b, true, true);
    return nullptr;
  }
  if (options.recordUndo) {
    UndoDescriptor d;
    d.nameId = UndoNameOf(UndoKind::Created);
    RecordSingleObjectUndo(*sketch, d, b, false);
  }
  ClearSelection(*sketch);
  SelectObject(*sketch, b);
  return b;
}

int32_t ButtonPropertiesPage(int32_t type) {
  switch (type) {
    case kButtonHide:
    case kButtonShow:
      return kPropertiesHideShowPage;
    case kButtonAnimate:
      return kPropertiesAnimationPage;
    case kButtonMove:
      return kPropertiesMovePage;
    case kButtonScroll:
      return kPropertiesScrollPage;
    case kButtonPageLink:
    case kButtonWebLink:
      return kPropertiesLinkPage;
    case kButtonSeries:
      return kPropertiesSeriesPage;
    default:
      return kPropertiesLabelPage;
  }
}

}  // namespace vel
