// Popup placement score, text size steps and fades.
#include "text/info_popup_place.h"

#include <algorithm>
#include <cmath>

namespace vel {
namespace {

int64_t Area(const ShortRect& r) {
  if (r.IsEmpty()) return 0;
  // The sides of a 16-bit rectangle can reach 65535, so the product needs 64 bits.
  return static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
}

int64_t OverlapArea(const ShortRect& a, const ShortRect& b) {
  const int32_t left = std::max(a.left, b.left);
  const int32_t right = std::min(a.right, b.right);
  const int32_t top = std::max(a.top, b.top);
  const int32_t bottom = std::min(a.bottom, b.bottom);
  if (right <= left || bottom <= top) return 0;
  return static_cast<int64_t>(right - left) * (bottom - top);
}

// Percent of `of` covered by `by` (0 for an empty `of`).
int64_t CoveredPercent(const ShortRect& of, const ShortRect& by) {
  const int64_t area = Area(of);
  return area > 0 ? OverlapArea(of, by) * 100 / area : 0;
}

// The rate jumps beyond 10 percent: 10 costs 200, but 11 costs 1100.
int64_t PercentCost(int64_t p) {
  return p * (p > 10 ? 10 : 2) * 10;
}

}  // namespace

// Adds up penalties and leaves once best is reached, so a losing candidate skips the remaining
// loops. The last term is added without that test, so the caller still has to compare the answer
// with best.
int32_t ScorePopupPlacement(const PopupPlacementScene& scene, const ShortRect& balloon,
                            int32_t best) {
  ShortRect inner = scene.visible;
  ShortRect::InsetSaturating(&inner, 10, 10);
  if (OverlapArea(balloon, inner) == 0) return kPlacementRejected;
  // Kept in 64 bits from the lowest 32-bit integer so that no sum wraps.
  int64_t score = std::numeric_limits<int32_t>::min();
  auto reached = [&] { return score >= best; };
  // Capped one below kPlacementRejected, so that a scored placement still beats the rejected value
  // a search starts from.
  auto answer = [&] {
    return static_cast<int32_t>(std::min<int64_t>(score, kPlacementRejected - 1));
  };

  score += PercentCost(100 - CoveredPercent(balloon, inner));
  if (reached()) return answer();
  const size_t windows = std::min(scene.avoided.size(), kMaxAvoidedWindows);
  for (size_t i = 0; i < windows; ++i) {
    score += PercentCost(CoveredPercent(balloon, scene.avoided[i]));
    if (reached()) return answer();
  }
  for (const ShortRect& popup : scene.popups) {
    const int64_t covered = OverlapArea(popup, balloon);
    if (covered == 0) continue;
    // Measured against the popup's own area, which is above 0 because it overlaps. Covering half
    // of it costs 7 + 46 = 53.
    const double r = static_cast<double>(covered) / static_cast<double>(Area(popup));
    score += r < 0.1 ? 4 : 7 + static_cast<int64_t>(93 * r);
    if (reached()) return answer();
  }
  if (scene.hasTarget) {
    const int64_t covered = OverlapArea(scene.target, balloon);
    if (covered > 0) score += covered * 10 > Area(scene.target) ? 200 : 50;
    if (reached()) return answer();
  }
  for (const ShortRect& obj : scene.objects) {
    const int64_t covered = OverlapArea(obj, balloon);
    if (covered == 0) continue;
    score += covered * 4 > Area(obj) ? 50 : 10;
    if (reached()) return answer();
  }
  const double cx = (balloon.left + balloon.right) / 2.0;
  const double cy = (balloon.top + balloon.bottom) / 2.0;
  const double vx = (scene.visible.left + scene.visible.right) / 2.0;
  const double vy = (scene.visible.top + scene.visible.bottom) / 2.0;
  const double halfDiagonal = std::hypot(scene.visible.right - scene.visible.left,
                                         scene.visible.bottom - scene.visible.top) /
                              2.0;
  const double d = std::hypot(cx - vx, cy - vy);
  // Favours places away from the view's centre: a balloon on it costs 10, one at half the
  // half-diagonal 5. A zero diagonal fails this test, so it is not divided by.
  if (d < halfDiagonal) score += static_cast<int64_t>((1 - d / halfDiagonal) * 10);
  return answer();
}

int32_t LargerPopupTextSize(int32_t size) {
  if (size >= 72) return size;
  return std::min<int32_t>(72, static_cast<int32_t>(std::lround(size * 1.2)));
}

int32_t SmallerPopupTextSize(int32_t size) {
  if (size < 10) return size;
  return std::max<int32_t>(9, static_cast<int32_t>(std::lround(size / 1.2)));
}

// Going from 12 to 24 passes 18, 21, 22 and 23; half of the last 1 truncates to 0, which selects
// the target itself.
int32_t NextPopupTextSize(int32_t size, int32_t target) {
  const int32_t step = (target - size) / 2;
  return step == 0 ? target : size + step;
}

void PopupFade::StartSlowFade() {
  if (counter == -1) counter = 0;
  if (counter == 0) {
    counter = kPopupFadeSteps;
    closing = false;
    next = TimeNow();
    TimeAddMilliseconds(&next, kPopupSlowFadeMs);
  }
}

// closing is set before the test, so a slow fade under way keeps its counter and changes to 50 ms
// steps after the step already pending.
void PopupFade::StartClosing() {
  closing = true;
  if (Fading()) return;
  counter = kPopupFadeSteps;
  next = TimeNow();
  TimeAddMilliseconds(&next, kPopupCloseFadeMs);
}

void PopupFade::Cancel() {
  counter = -1;
  closing = false;
  opacity = 1.0f;
}

// Takes at most one step a call and times the next from now, so a late tick lengthens the fade
// instead of skipping levels. After a 2 the owner must remove the popup.
int32_t PopupFade::Step() {
  if (!Fading() || !TimeReached(next)) return 0;
  --counter;
  opacity = static_cast<float>(counter) / kPopupFadeSteps;
  if (counter == 0) return 2;
  next = TimeNow();
  TimeAddMilliseconds(&next, closing ? kPopupCloseFadeMs : kPopupSlowFadeMs);
  return 1;
}

}  // namespace vel
