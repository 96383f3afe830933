#pragma once
// The portable arithmetic of information popups: how well a balloon
// rectangle sits (lower is better), the steps of the popup text size, and
// the fades on the engine clock.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/base/short_rect.h"
#include "engine/runtime/clock.h"

namespace vel {

inline constexpr int32_t kPlacementRejected = std::numeric_limits<int32_t>::max();

// What a balloon should keep clear of, in sketch units.
struct PopupPlacementScene {
  ShortRect visible;               // the view's visible rectangle
  std::vector<ShortRect> avoided;  // windows lying over the view (first 9 count)
  std::vector<ShortRect> popups;   // the open popups
  bool hasTarget = false;          // the described object's rectangle
  ShortRect target;
  std::vector<ShortRect> objects;  // defined, shown objects
};

inline constexpr size_t kMaxAvoidedWindows = 9;

// The score of a balloon rectangle, from the lowest integer up; scoring
// stops once it reaches best (the answer is then at least best).
// kPlacementRejected when the balloon misses the visible rectangle shrunk
// by 10 on each side.
int32_t ScorePopupPlacement(const PopupPlacementScene& scene, const ShortRect& balloon,
                            int32_t best);

// Popup text sizes: larger multiplies by 1.2 (at most 72, nothing from 72
// on), smaller divides by 1.2 (at least 9, nothing below 10). Both answer
// the size unchanged when nothing happens.
int32_t LargerPopupTextSize(int32_t size);
int32_t SmallerPopupTextSize(int32_t size);
// One step of the size animation: half the remaining way (the last step
// exact).
int32_t NextPopupTextSize(int32_t size, int32_t target);

inline constexpr int32_t kPopupFadeSteps = 10;
inline constexpr int64_t kPopupSlowFadeMs = 300;
inline constexpr int64_t kPopupCloseFadeMs = 50;
inline constexpr int64_t kPopupSizeStepMs = 75;

// A popup's fade: counter -1 shown, 0 ready to fade, 1..10 fading.
struct PopupFade {
  int32_t counter = -1;
  TimeValue next = 0;
  bool closing = false;  // explicit close: 50 ms steps
  float opacity = 1.0f;

  // A press elsewhere: -1 becomes 0 and a fade from 0 starts slowly.
  void StartSlowFade();
  // Closing explicitly: unless already fading, a fast fade starts.
  void StartClosing();
  // A press on the popup cancels a slow fade.
  void Cancel();
  bool Fading() const { return counter > 0; }
  // Takes the due steps; answers 1 when the opacity changed, 2 when the
  // fade has finished (the popup goes), 0 otherwise.
  int32_t Step();
};

}  // namespace vel
