// The button pages' fields read from a button and written back.
#include "interaction/action_button_pages.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/little_endian.h"
#include "engine/base/string_list.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"

namespace vel {
namespace {

// Values of the page's showChoice, shared by loading and storing. They are separate from the
// button's own type, since a toggling button is still of type hide or show.
constexpr int32_t kShowAlways = 0;
constexpr int32_t kHideAlways = 1;
constexpr int32_t kToggle = 2;

// Seconds as tenths, within 0 to 300 seconds.
uint16_t Tenths(double seconds) {
  // NaN passes through a clamp unchanged and has no defined conversion to an integer, so it is
  // replaced first. An infinite time becomes 0 as well, not the longest time.
  if (!std::isfinite(seconds)) seconds = 0.0;
  seconds = std::clamp(seconds, 0.0, kSeriesLongestSeconds);
  // Adding a half rounds to the nearest tenth: 1.26 seconds gives 12.6, then 13.1, stored as 13.
  // The longest time gives 3000, well within 16 bits.
  return static_cast<uint16_t>(seconds * 10.0 + 0.5);
}

bool IsLink(const ActionButton* b) {
  return b->type == kButtonPageLink || b->type == kButtonWebLink;
}

// The position of the sketch among its document's pages, or -1.
int32_t OwnPageIndex(Sketch& sketch) {
  // Pages are matched by the sketch's address, so a sketch that its document does not list gives
  // -1.
  ButtonEnvironment& env = ButtonEnv();
  const int32_t pages = env.PageCount(sketch);
  for (int32_t i = 0; i < pages; ++i) {
    if (env.PageSketchAt(sketch, i) == &sketch) return i;
  }
  return -1;
}

// Page and button choices are one-based here, and StoreLinkPage takes them back by one. Each early
// return leaves the remaining choices at the defaults the caller has just set.
void LoadLinkPage(Sketch& sketch, const ActionButton* b, ActionButtonPage* page) {
  ButtonEnvironment& env = ButtonEnv();
  page->address = b->text != nullptr ? std::u16string(b->text) : DefaultLinkAddress();
  page->linkChoice = b->type == kButtonWebLink ? 1 : 0;
  // Ids come from documents: a page that is gone, or the button's own,
  // is no target.
  const int32_t index = env.PageIndexOfId(sketch, static_cast<uint16_t>(b->state));
  if (index < 0 || index == OwnPageIndex(sketch)) return;
  page->targetPage = index + 1;
  Sketch* target = env.PageSketchAt(sketch, index);
  // word2 holds the number of the button to press on the target page, 0 for the page alone. It is
  // matched against the buttons' extra, not against a list position, so it survives other buttons
  // being added or removed.
  if (page->linkChoice != 0 || target == nullptr || b->word2 < 1) return;
  const std::vector<GObj*> buttons = LinkTargetButtons(*target);
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (AsButton(buttons[i])->extra == b->word2) {
      page->targetButton = static_cast<int32_t>(i) + 1;
      return;
    }
  }
}

void StoreLinkPage(Sketch& sketch, ActionButton* b, const ActionButtonPage& page) {
  ButtonEnvironment& env = ButtonEnv();
  const bool web = page.linkChoice == 1;
  std::u16string address = page.address;
  // Loading fills the field with the default address when the button has none. For a page link
  // that unchanged default is dropped again, so the button keeps no text.
  if (!web && address == DefaultLinkAddress()) address.clear();
  char16_t* text = nullptr;
  if (!address.empty()) {
    // The new text is allocated before the old one is freed or any field changes, so a failed
    // allocation leaves the whole link as it was.
    text = new (std::nothrow) char16_t[address.size() + 1];
    if (text == nullptr) return;  // the old address stays
    std::copy(address.begin(), address.end(), text);
    text[address.size()] = 0;
  }
  delete[] b->text;
  b->text = text;
  b->type = web ? kButtonWebLink : kButtonPageLink;
  // A web link leaves state and word2 alone, so the page and button chosen earlier are still there
  // if the link is turned back into a page link.
  if (web) return;
  if (page.targetPage >= 1) b->state = env.PageIdAt(sketch, page.targetPage - 1);
  if (page.targetButton <= 0) {
    b->word2 = 0;
    return;
  }
  Sketch* target = env.PageSketchAt(sketch, page.targetPage - 1);
  if (target == nullptr) return;
  const std::vector<GObj*> buttons = LinkTargetButtons(*target);
  const auto chosen = static_cast<size_t>(page.targetButton - 1);
  // This can write to a button on another page: a target without a number receives one here, and
  // the link stores the same number.
  if (chosen < buttons.size()) b->word2 = NumberLinkTarget(buttons, chosen);
}

}  // namespace

// The address is read once, on the first call, and kept for the rest of the run. A first call made
// before the caption list can be read would therefore fix the fallback.
std::u16string DefaultLinkAddress() {
  static const std::u16string address = [] {
    char16_t text[256] = {};
    const int32_t n = CommandSvc().LoadListString(StringList::ButtonCaption, 10, text, 256);
    return n > 0 ? std::u16string(text, static_cast<size_t>(std::min(n, 255)))
                 : std::u16string(u"http://");
  }();
  return address;
}

// Links are left out, so a link cannot be aimed at another link. The order is that of the page's
// object list, and targetButton is a position in it, so the list must not change between loading
// and storing.
std::vector<GObj*> LinkTargetButtons(Sketch& page) {
  std::vector<GObj*> buttons;
  for (GObj* at = page.At(page.firstObject); at != nullptr; at = page.At(at->next)) {
    const ActionButton* b = AsButton(at);
    if (b != nullptr && !IsLink(b)) buttons.push_back(at);
  }
  return buttons;
}

// Gives the chosen button a number unique among the buttons passed in. A number it already has is
// kept, because other links may hold it. With 4 and 7 taken the new one is 8. The result is 0,
// which a link reads as no button, when the choice is out of range or every number is taken.
uint16_t NumberLinkTarget(const std::vector<GObj*>& buttons, size_t chosen) {
  ActionButton* target = chosen < buttons.size() ? AsButton(buttons[chosen]) : nullptr;
  if (target == nullptr) return 0;
  if (target->extra >= 1) return static_cast<uint16_t>(std::min(target->extra, 0xFFFF));
  std::vector<bool> used(0x10000, false);
  int32_t largest = 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const int32_t n = AsButton(buttons[i])->extra;
    // Numbers outside 1 to 65535 are no valid index into the table and are skipped.
    if (i == chosen || n < 1 || n > 0xFFFF) continue;
    used[static_cast<size_t>(n)] = true;
    largest = std::max(largest, n);
  }
  int32_t number = largest + 1;
  if (number > 0xFFFF) {
    // Numbers from documents may sit at the top: take the lowest free one.
    number = 1;
    while (number <= 0xFFFF && used[static_cast<size_t>(number)]) ++number;
    if (number > 0xFFFF) return 0;
  }
  target->extra = number;
  return static_cast<uint16_t>(number);
}

void LoadActionButtonPage(Sketch& sketch, const GObj* button, ActionButtonPage* page) {
  *page = ActionButtonPage{};
  const ActionButton* b = AsButton(button);
  if (b == nullptr) return;
  switch (b->type) {
    case kButtonHide:
    case kButtonShow:
      page->selectAfterShow = (b->flags & kHideShowSelect) != 0;
      page->fade = (b->flags & kHideShowAnimate) != 0;
      // Toggle is tested before the type, because a toggling button also has one of the two types.
      page->showChoice = (b->flags & kHideShowToggle) != 0 ? kToggle
                         : b->type == kButtonShow          ? kShowAlways
                                                           : kHideAlways;
      break;
    case kButtonMove:
      page->speed = std::clamp<int32_t>(b->flags, 0, kMoveSpeedInstant);
      page->aimOnce = b->word2 & kMoveOnce;
      break;
    case kButtonScroll:
      page->scrollToCentre = b->flags != 0 ? 1 : 0;
      break;
    case kButtonSeries: {
      const size_t actions = ButtonTargets(sketch, button).size();
      // A series of fewer than two actions is shown as not sequential, even when its flag is set.
      page->sequential = actions > 1 && (b->flags & kSeriesSequential) != 0;
      page->clearSelection = (b->flags & kSeriesClearSelection) != 0;
      page->stopMotions = (b->flags & kSeriesStopMotions) != 0;
      page->eraseTraces = (b->flags & kSeriesEraseTraces) != 0;
      const int32_t mode = (b->flags & kSeriesModeMask) >> 4;
      page->stopMode = mode == kSeriesStopOnFirstEnd   ? 1
                       : mode == kSeriesStopAfterDelay ? 2
                       : actions < 2                   ? 1
                                                       : 0;
      // The stored flag decides here, not page->sequential, because it tells what word2 means. A
      // word2 of 15 is a pause of 1.5 seconds when the flag is set, and a duration of 1.5 seconds
      // otherwise. The time that is not stored gets a fixed starting value.
      if ((b->flags & kSeriesSequential) != 0) {
        page->pauseSeconds = b->word2 / 10.0;
        page->durationSeconds = 10.0;
      } else {
        page->durationSeconds = b->word2 / 10.0;
        page->pauseSeconds = 0.0;
      }
      break;
    }
    case kButtonWebLink:
    case kButtonPageLink:
      LoadLinkPage(sketch, b, page);
      break;
    default:
      break;
  }
}

void StoreActionButtonPage(Sketch& sketch, GObj* button, const ActionButtonPage& page) {
  ActionButton* b = AsButton(button);
  if (b == nullptr) return;
  switch (b->type) {
    case kButtonHide:
    case kButtonShow: {
      const int32_t choices = kHideShowSelect | kHideShowAnimate;
      // Taken before the flags are cleared, to tell below whether the user changed a choice.
      // Toggle is not among these bits, so changing it alone leaves the defaults for new buttons
      // as they are.
      const int32_t before = b->flags & choices;
      b->flags = 0;
      if (page.showChoice == kShowAlways && b->type != kButtonShow) {
        SetHideShowButtonMode(sketch, kButtonShow, b);
      } else if (page.showChoice == kHideAlways && b->type != kButtonHide) {
        SetHideShowButtonMode(sketch, kButtonHide, b);
      }
      if (page.showChoice == kToggle) b->flags |= kHideShowToggle;
      if (page.selectAfterShow) b->flags |= kHideShowSelect;
      if (page.fade) b->flags |= kHideShowAnimate;
      if (page.showChoice == kToggle) SyncHideShowButtonMode(sketch, b);
      // A changed choice is what the next new hide/show button starts with.
      if ((b->flags & choices) != before)
        SetDefaultHideShowFlags(static_cast<uint16_t>(b->flags & choices));
      break;
    }
    case kButtonMove:
      b->flags = static_cast<uint16_t>(std::clamp(page.speed, 0, 3));
      b->word2 = static_cast<uint16_t>((b->word2 & ~kMoveOnce) | (page.aimOnce != 0 ? 1 : 0));
      break;
    case kButtonScroll:
      b->flags = page.scrollToCentre != 0 ? 1 : 0;
      break;
    case kButtonSeries: {
      // Changing how a running series runs stops it first.
      const bool wasSequential = (b->flags & kSeriesSequential) != 0;
      // This must come before flags and word2 are overwritten, so that the run ends under the
      // settings it started with.
      if (wasSequential != page.sequential && IsButtonRunning(b))
        PerformButtonAction(sketch, b, nullptr);
      uint16_t flags = 0;
      uint16_t time = 0;
      // word2 has room for one time only: a sequential series keeps its pause and loses the
      // duration and stop mode, the other kind keeps its duration and loses the pause.
      if (page.sequential) {
        flags = kSeriesSequential;
        time = Tenths(page.pauseSeconds);
      } else {
        const int32_t mode = page.stopMode == 1   ? kSeriesStopOnFirstEnd
                             : page.stopMode == 2 ? kSeriesStopAfterDelay
                                                  : 0;
        flags = static_cast<uint16_t>(mode << 4);
        time = Tenths(page.durationSeconds);
      }
      if (page.clearSelection) flags |= kSeriesClearSelection;
      if (page.stopMotions) flags |= kSeriesStopMotions;
      if (page.eraseTraces) flags |= kSeriesEraseTraces;
      b->flags = flags;
      b->word2 = time;
      break;
    }
    case kButtonWebLink:
    case kButtonPageLink:
      StoreLinkPage(sketch, b, page);
      break;
    default:
      break;
  }
  InvalidateObject(sketch, b);
}

// Fills targets and records in parallel, so index i means the same object in both. On false the
// page is left reset and empty.
bool LoadAnimationPage(Sketch& sketch, GObj* button, AnimationPageData* page) {
  *page = AnimationPageData{};
  const ActionButton* b = AsButton(button);
  if (b == nullptr || b->type != kButtonAnimate) return false;
  const std::vector<GObj*> targets = ButtonTargets(sketch, button);
  if (targets.empty()) return false;
  uint32_t words = 0;
  const uint32_t* data = sketch.heap.GetBlockData(button->params, &words);
  // Blocks come from documents: one too short for its targets is left as
  // it is, with nothing to show.
  if (static_cast<size_t>(words) * 4 < targets.size() * kMotionParamsSize) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(words) * 4, 0);
  // The heap holds 32-bit words while the record reader takes bytes. Writing each word
  // little-endian gives the same bytes on any machine, and StoreAnimationPage reverses it.
  for (uint32_t i = 0; i < words && data != nullptr; ++i) le::Put32(bytes.data() + 4 * i, data[i]);
  page->records.resize(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    page->targets.push_back(targets[i]->self);
    const size_t at = i * kMotionParamsSize;
    // A record that does not read starts from the defaults.
    if (at >= bytes.size() ||
        !ReadMotionParams(bytes.data() + at, bytes.size() - at, &page->records[i])) {
      InitMotionParams(&page->records[i]);
    }
  }
  SyncMotionParamUnits(targets.data(), page->records.data(),
                       static_cast<int32_t>(page->records.size()));
  return true;
}

// The page should hold one record for each target, since LoadAnimationPage refuses a block too
// short for the button's targets.
bool StoreAnimationPage(Sketch& sketch, GObj* button, const AnimationPageData& page) {
  const ActionButton* b = AsButton(button);
  if (b == nullptr || b->type != kButtonAnimate || page.records.empty()) return false;
  std::vector<uint8_t> bytes(page.records.size() * kMotionParamsSize, 0);
  for (size_t i = 0; i < page.records.size(); ++i) {
    WriteMotionParams(page.records[i], bytes.data() + i * kMotionParamsSize);
  }
  const auto words = static_cast<uint32_t>(bytes.size() / 4);
  HeapHandle fresh = 0;
  // The new block is allocated and filled before the old one is freed, so a full heap leaves the
  // button with its former records. Afterwards the button owns the new block.
  if (sketch.heap.AllocCounted(words, &fresh, words) == 0) return false;
  uint32_t n = 0;
  uint32_t* w = sketch.heap.GetBlockData(fresh, &n);
  for (uint32_t i = 0; i < words && i < n; ++i) w[i] = le::Get32(bytes.data() + 4 * i);
  sketch.heap.Free(&button->params);
  button->params = fresh;
  return true;
}

}  // namespace vel
