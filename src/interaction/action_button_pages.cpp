// The button pages' fields read from a button and written back.
#include "interaction/action_button_pages.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/little_endian.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/dirty_rect.h"
#include "interaction/action_button.h"

namespace vel {
namespace {

constexpr int32_t kShowAlways = 0;
constexpr int32_t kHideAlways = 1;
constexpr int32_t kToggle = 2;

// Seconds as tenths, within 0 to 300 seconds.
uint16_t Tenths(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0.0;
  seconds = std::clamp(seconds, 0.0, kSeriesLongestSeconds);
  return static_cast<uint16_t>(seconds * 10.0 + 0.5);
}

}  // namespace

void LoadActionButtonPage(Sketch& sketch, const GObj* button, ActionButtonPage* page) {
  *page = ActionButtonPage{};
  const ActionButton* b = AsButton(button);
  if (b == nullptr) return;
  switch (b->type) {
    case kButtonHide:
    case kButtonShow:
      page->selectAfterShow = (b->flags & kHideShowSelect) != 0;
      page->fade = (b->flags & kHideShowAnimate) != 0;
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
      page->sequential = actions > 1 && (b->flags & kSeriesSequential) != 0;
      page->clearSelection = (b->flags & kSeriesClearSelection) != 0;
      page->stopMotions = (b->flags & kSeriesStopMotions) != 0;
      page->eraseTraces = (b->flags & kSeriesEraseTraces) != 0;
      const int32_t mode = (b->flags & kSeriesModeMask) >> 4;
      page->stopMode = mode == kSeriesStopOnFirstEnd   ? 1
                       : mode == kSeriesStopAfterDelay ? 2
                       : actions < 2                   ? 1
                                                       : 0;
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
      if (b->text != nullptr) page->address = b->text;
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
      if (wasSequential != page.sequential && IsButtonRunning(b))
        PerformButtonAction(sketch, b, nullptr);
      uint16_t flags = 0;
      uint16_t time = 0;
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
    case kButtonPageLink: {
      char16_t* text = nullptr;
      if (!page.address.empty()) {
        text = new (std::nothrow) char16_t[page.address.size() + 1];
        if (text == nullptr) return;  // the old address stays
        std::copy(page.address.begin(), page.address.end(), text);
        text[page.address.size()] = 0;
      }
      delete[] b->text;
      b->text = text;
      // An address typed in makes the button a link to it.
      if (text != nullptr) b->type = kButtonWebLink;
      break;
    }
    default:
      break;
  }
  InvalidateObject(sketch, b);
}

bool LoadAnimationPage(Sketch& sketch, GObj* button, AnimationPageData* page) {
  *page = AnimationPageData{};
  const ActionButton* b = AsButton(button);
  if (b == nullptr || b->type != kButtonAnimate) return false;
  const std::vector<GObj*> targets = ButtonTargets(sketch, button);
  if (targets.empty()) return false;
  uint32_t words = 0;
  const uint32_t* data = sketch.heap.GetBlockData(button->params, &words);
  std::vector<uint8_t> bytes(static_cast<size_t>(words) * 4, 0);
  for (uint32_t i = 0; i < words && data != nullptr; ++i) le::Put32(bytes.data() + 4 * i, data[i]);
  page->records.resize(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    page->targets.push_back(targets[i]->self);
    const size_t at = i * kMotionParamsSize;
    // A target beyond the stored records starts from the defaults.
    if (at >= bytes.size() ||
        !ReadMotionParams(bytes.data() + at, bytes.size() - at, &page->records[i])) {
      InitMotionParams(&page->records[i]);
    }
  }
  SyncMotionParamUnits(targets.data(), page->records.data(),
                       static_cast<int32_t>(page->records.size()));
  return true;
}

bool StoreAnimationPage(Sketch& sketch, GObj* button, const AnimationPageData& page) {
  const ActionButton* b = AsButton(button);
  if (b == nullptr || b->type != kButtonAnimate || page.records.empty()) return false;
  std::vector<uint8_t> bytes(page.records.size() * kMotionParamsSize, 0);
  for (size_t i = 0; i < page.records.size(); ++i) {
    WriteMotionParams(page.records[i], bytes.data() + i * kMotionParamsSize);
  }
  const auto words = static_cast<uint32_t>(bytes.size() / 4);
  HeapHandle fresh = 0;
  if (sketch.heap.AllocCounted(words, &fresh, words) == 0) return false;
  uint32_t n = 0;
  uint32_t* w = sketch.heap.GetBlockData(fresh, &n);
  for (uint32_t i = 0; i < words && i < n; ++i) w[i] = le::Get32(bytes.data() + 4 * i);
  sketch.heap.Free(&button->params);
  button->params = fresh;
  return true;
}

}  // namespace vel
