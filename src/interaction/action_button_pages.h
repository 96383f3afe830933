#pragma once
// What the button pages of the Properties sheet show and change: the
// hide/show, move, scroll, series and address pages, read from a button
// and written back on OK. The sheet itself lives with the dialogs.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"
#include "interaction/motion_params.h"

namespace vel {

struct ActionButtonPage {
  // Hide/show: 0 always show, 1 always hide, 2 toggle; select after
  // showing; fade.
  int32_t showChoice = 0;
  bool selectAfterShow = false;
  bool fade = false;
  // Move: speed index 0-3 (3 instant); 1 heads for where the destination
  // started instead of following it.
  int32_t speed = 1;
  int32_t aimOnce = 0;
  // Scroll: 0 to the window's top left, 1 to its centre.
  int32_t scrollToCentre = 0;
  // Series.
  bool sequential = false;
  bool clearSelection = false;
  bool stopMotions = false;
  bool eraseTraces = false;
  int32_t stopMode = 0;  // 0 with the last action, 1 with the first, 2 after the duration
  double durationSeconds = 0.0;
  double pauseSeconds = 0.0;
  // Link: 0 a page link, 1 a web link; the target page's position among
  // the document's pages and the target button's among that page's
  // buttons that are not links (both 1-based, 0 none); the address.
  int32_t linkChoice = 0;
  int32_t targetPage = 0;
  int32_t targetButton = 0;
  std::u16string address;
};

// The address a link starts from, which a page link never stores.
std::u16string DefaultLinkAddress();
// The buttons of a page a link can aim at: every action button but links,
// in list order.
std::vector<GObj*> LinkTargetButtons(Sketch& page);
// The number the chosen one of the buttons answers to: its own, or one
// more than the largest of the others (the lowest unused number from 1
// when that would pass 65535); given to it when it had none.
uint16_t NumberLinkTarget(const std::vector<GObj*>& buttons, size_t chosen);

// Series times are kept within this many seconds.
inline constexpr double kSeriesLongestSeconds = 300.0;

// The pages read and write a button of the sketch.
void LoadActionButtonPage(Sketch& sketch, const GObj* button, ActionButtonPage* page);
// Writes the page into the button (its kind decides which fields count).
void StoreActionButtonPage(Sketch& sketch, GObj* button, const ActionButtonPage& page);

// The animation page of an animate button works on a copy of its motion
// records, one per target, their units tagged by each target's kind; OK
// puts the copy back, Cancel drops it. No history step either way.
struct AnimationPageData {
  std::vector<ObjRef> targets;
  std::vector<MotionParams> records;
};
// False for anything but an animate button with targets.
bool LoadAnimationPage(Sketch& sketch, GObj* button, AnimationPageData* page);
// Replaces the button's records; false when the memory for them is
// lacking (the button keeps its own).
bool StoreAnimationPage(Sketch& sketch, GObj* button, const AnimationPageData& page);

}  // namespace vel
