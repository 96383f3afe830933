// Information popups: their list, opening and placement, painting through
// the balloon drawing, fades and size animation on the frame tick, and
// their menu's entries.
#include "text/info_popups.h"

#include <algorithm>
#include <cmath>

#include "engine/dirty_rect.h"
#include "engine/engine_context.h"
#include "engine/frame_timer.h"
#include "engine/gobj.h"
#include "engine/services/notices.h"
#include "engine/sketch.h"
#include "render/measuring_context.h"
#include "render/render_context.h"
#include "text/info_balloon.h"
#include "text/info_balloon_draw.h"
#include "text/text_builders.h"
#include "text/text_layout.h"
#include "text/text_references.h"

namespace vel {
namespace {

InfoPopup* g_popups = nullptr;
int32_t g_sharedSize = 12;
AvoidedRectsFn g_avoided = nullptr;

constexpr int32_t kMaxAnchors = 5;

ShortRect Offset(const ShortRect& r, int32_t dx, int32_t dy) {
  auto s16 = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  return ShortRect{s16(r.left + dx), s16(r.top + dy), s16(r.right + dx), s16(r.bottom + dy)};
}

TextStyle PopupStyle(int32_t size) {
  TextStyle s;
  s.size = static_cast<int16_t>(size);
  s.red = s.green = s.blue = 1;
  return s;
}

// Measures the popup's text in its size; false without a measuring context.
bool MeasurePopupText(InfoPopup* p, int32_t* w, int32_t* h) {
  RenderContext* context = AcquireDrawContext(nullptr);
  if (context == nullptr) return false;
  TextDrawState state;
  state.context = context;
  state.style = PopupStyle(p->size);
  MarkTextSubtreeDirty(p->text);
  LayoutText(&state, p->text);
  ReleaseDrawContext(context);
  *w = p->text->width + p->text->overhang;
  *h = p->text->ascent + p->text->descent;
  return true;
}

void Paint(PaintOverlay* overlay, const ShortRect& /*rect*/, DrawContext* dc) {
  auto* p = static_cast<InfoPopup*>(overlay);
  auto* context = static_cast<RenderContext*>(dc);
  if (p->text == nullptr || context == nullptr) return;
  TextDrawState state;
  state.context = context;
  state.style = PopupStyle(p->size);
  state.opacity = p->fade.opacity;
  state.x = static_cast<int16_t>(p->textX);
  state.baseline = static_cast<int16_t>(p->textY + p->text->ascent);
  DrawBalloon(p->rect, p->placement, context, p->text, &state, true, true);
}

// Where a balloon of that size goes for the anchors: the best score over
// every anchor and placement.
bool Place(InfoPopup* p, const std::vector<ScreenPoint>& anchors, int32_t w, int32_t h) {
  Sketch* sketch = CurrentSketch();
  PopupPlacementScene scene;
  scene.visible = sketch != nullptr ? sketch->visibleRect : ShortRect{0, 0, 640, 480};
  if (g_avoided != nullptr) scene.avoided = g_avoided();
  for (InfoPopup* q = g_popups; q != nullptr; q = q->nextPopup) {
    if (q != p) scene.popups.push_back(q->rect);
  }
  if (p->object != nullptr) {
    ShortRect r;
    AddScreenBounds(p->object, &r);
    scene.hasTarget = !r.IsEmpty();
    scene.target = r;
  }
  if (sketch != nullptr) {
    for (ObjRef ref = sketch->firstObject; ref > 0;) {
      GObj* obj = ObjectAt(ref);
      if (obj == nullptr) break;
      if (obj != p->object && obj->defined != 0 && obj->hidden == 0) {
        scene.objects.push_back(obj->screenRect);
      }
      ref = obj->next;
    }
  }
  int32_t best = kPlacementRejected;
  bool found = false;
  for (size_t a = 0; a < anchors.size(); ++a) {
    for (int32_t placement = 0; placement < kBalloonPlacements; ++placement) {
      BalloonShape shape;
      if (!ComputeBalloonShape(&shape, placement, w, h, true)) continue;
      const ShortRect box = Offset(shape.box, anchors[a].x, anchors[a].y);
      const int32_t score = ScorePopupPlacement(scene, box, best);
      if (score >= best) continue;
      best = score;
      found = true;
      p->anchor = static_cast<int32_t>(a);
      p->placement = placement;
      p->rect = box;
      p->tail = anchors[a];
      p->textX = static_cast<int16_t>(anchors[a].x + shape.textX);
      p->textY = static_cast<int16_t>(anchors[a].y + shape.textY);
    }
  }
  return found;
}

std::vector<ScreenPoint> AnchorsOf(GObj* obj, ScreenPoint point) {
  std::vector<ScreenPoint> anchors;
  const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
  if (cls != nullptr && cls->GetAnchorPoint != nullptr) {
    for (int32_t i = 0; i < kMaxAnchors; ++i) {
      ScreenPoint s;
      if (cls->GetAnchorPoint(obj, i, &s) != 0) anchors.push_back(s);
    }
  }
  if (anchors.empty() && obj != nullptr) {
    // Not in view: the quarter points of the visible rectangle.
    Sketch* sketch = CurrentSketch();
    if (sketch != nullptr && !sketch->visibleRect.IsEmpty()) {
      const ShortRect& v = sketch->visibleRect;
      const int32_t qx = (v.right - v.left) / 4;
      const int32_t qy = (v.bottom - v.top) / 4;
      for (int32_t i = 0; i < 4; ++i) {
        anchors.push_back(ScreenPoint{static_cast<int16_t>(v.left + qx * (i % 2 == 0 ? 1 : 3)),
                                      static_cast<int16_t>(v.top + qy * (i < 2 ? 1 : 3))});
      }
    }
  }
  if (anchors.empty()) anchors.push_back(point);
  return anchors;
}

TextNode* BuildPopupText(GObj* obj, int32_t kind, int32_t mode, TextReferenceLink** links) {
  switch (kind) {
    case kPopupObjectInfo:
      return BuildObjectInfoText(obj, links, mode != kPopupDescribeParents, true);
    case kPopupObjectTip:
      return BuildObjectTipText(obj, links, true);
    case kPopupHelp:
      return NewTextFromTemplateString(mode, 25);
    default:
      return nullptr;
  }
}

void FreePopup(InfoPopup* p) {
  FreeReferenceLinks(&p->links);
  FreeTextNode(p->text);
  delete p;
}

class PopupTicks : public FrameTickSubscriber, public SketchNoticeSubscriber {
 public:
  int32_t OnFrameTick(Sketch* /*sketch*/) override { return AnimateHotSpotPopups() ? 1 : 0; }
  void OnSketchNotice(Sketch* /*sketch*/, SketchNotice notice) override {
    if (notice == SketchNotice::kDestroying) CloseHotSpotPopups(true);
  }
};

}  // namespace

int32_t SharedPopupTextSize() {
  return g_sharedSize;
}
InfoPopup* FirstInfoPopup() {
  return g_popups;
}
bool PopupsExist() {
  return g_popups != nullptr;
}
void SetAvoidedRectsProvider(AvoidedRectsFn fn) {
  g_avoided = fn;
}

InfoPopup* OpenInfoPopup(ScreenPoint point, int32_t kind, int32_t mode, GObj* obj) {
  auto* p = new InfoPopup;
  p->kind = kind;
  p->mode = mode;
  p->object = obj;
  p->size = g_sharedSize;
  p->text = BuildPopupText(obj, kind, mode, &p->links);
  int32_t w = 0;
  int32_t h = 0;
  if (p->text == nullptr || !MeasurePopupText(p, &w, &h)) {
    FreePopup(p);
    return nullptr;
  }
  if (obj != nullptr) {
    // Earlier popups of the object go; those covering most of it close.
    ShortRect target;
    AddScreenBounds(obj, &target);
    for (InfoPopup* q = g_popups; q != nullptr;) {
      InfoPopup* next = q->nextPopup;
      if (q->object == obj) {
        RemoveHotSpotPopup(q);
      } else if (!target.IsEmpty()) {
        ShortRect common = q->rect;
        const int64_t area =
            static_cast<int64_t>(target.right - target.left) * (target.bottom - target.top);
        if (ShortRect::Intersect(target, &common) != 0 && area > 0 &&
            static_cast<int64_t>(common.right - common.left) * (common.bottom - common.top) * 5 >
                area * 4) {
          ClosePopup(q);
        }
      }
      q = next;
    }
  }
  if (!Place(p, AnchorsOf(obj, point), w, h)) {
    FreePopup(p);
    return nullptr;
  }
  if (obj != nullptr) {
    p->hiddenWhenOpened = obj->hidden;
    if (obj->hidden != 0) {
      // A hidden object is shown while its popup exists.
      obj->hidden = 0;
      p->shownForPopup = true;
      InvalidateObject(obj);
    }
  }
  p->callback = &Paint;
  p->sketch = CurrentSketch();
  p->nextPopup = g_popups;
  g_popups = p;
  PushPaintOverlay(p);
  AddDirtyRect(p->rect);
  return p;
}

InfoPopup* FindPopupAt(ShortPoint point) {
  // The newest is painted last, so it is on top.
  for (InfoPopup* p = g_popups; p != nullptr; p = p->nextPopup) {
    if (ShortRect::ContainsPoint(p->rect, point.x, point.y) != 0) return p;
  }
  return nullptr;
}

void BringPopupToFront(InfoPopup* popup) {
  if (popup == nullptr || g_popups == popup) return;
  InfoPopup** link = &g_popups;
  while (*link != nullptr && *link != popup) link = &(*link)->nextPopup;
  if (*link == nullptr) return;
  *link = popup->nextPopup;
  popup->nextPopup = g_popups;
  g_popups = popup;
  RemovePaintOverlay(popup);
  PushPaintOverlay(popup);
  AddDirtyRect(popup->rect);
}

void StartClosingAllPopups() {
  for (InfoPopup* p = g_popups; p != nullptr; p = p->nextPopup) p->fade.StartSlowFade();
  if (g_popups != nullptr && CurrentSketch() != nullptr) SketchStartFrameTimer(CurrentSketch());
}

void ClosePopup(InfoPopup* popup) {
  if (popup == nullptr) return;
  popup->mode = kPopupClosing;
  popup->fade.StartClosing();
  if (CurrentSketch() != nullptr) SketchStartFrameTimer(CurrentSketch());
}

void CloseHotSpotPopups(bool immediately) {
  if (immediately) {
    while (g_popups != nullptr) RemoveHotSpotPopup(g_popups);
    return;
  }
  for (InfoPopup* p = g_popups; p != nullptr; p = p->nextPopup) ClosePopup(p);
}

void RemoveHotSpotPopup(InfoPopup* popup) {
  InfoPopup** link = &g_popups;
  while (*link != nullptr && *link != popup) link = &(*link)->nextPopup;
  if (*link == nullptr) return;
  *link = popup->nextPopup;
  RemovePaintOverlay(popup);
  AddDirtyRect(popup->rect);
  if (popup->shownForPopup && popup->object != nullptr) {
    popup->object->hidden = popup->hiddenWhenOpened;
    InvalidateObject(popup->object);
  }
  FreePopup(popup);
}

bool AnimateHotSpotPopups() {
  bool animating = false;
  for (InfoPopup* p = g_popups; p != nullptr;) {
    InfoPopup* next = p->nextPopup;
    const int32_t step = p->fade.Step();
    if (step == 2) {
      RemoveHotSpotPopup(p);
      p = next;
      continue;
    }
    if (step == 1) AddDirtyRect(p->rect);
    if (p->targetSize != 0 && TimeReached(p->nextSizeStep)) {
      p->size = NextPopupTextSize(p->size, p->targetSize);
      if (p->size == p->targetSize) p->targetSize = 0;
      p->nextSizeStep = TimeNow();
      TimeAddMilliseconds(&p->nextSizeStep, kPopupSizeStepMs);
      AddDirtyRect(p->rect);
      int32_t w = 0;
      int32_t h = 0;
      if (MeasurePopupText(p, &w, &h)) {
        BalloonShape shape;
        if (ComputeBalloonShape(&shape, p->placement, w, h, true)) {
          p->rect = Offset(shape.box, p->tail.x, p->tail.y);
          p->textX = static_cast<int16_t>(p->tail.x + shape.textX);
          p->textY = static_cast<int16_t>(p->tail.y + shape.textY);
        }
      }
      AddDirtyRect(p->rect);
    }
    animating = animating || p->fade.Fading() || p->targetSize != 0;
    p = next;
  }
  return animating;
}

int32_t CheckedPopupMenuEntry(const InfoPopup* popup) {
  if (popup == nullptr) return -1;
  switch (popup->mode) {
    case kPopupDescribeParents:
      return 4;
    case kPopupDescribeChildren:
      return 5;
    case kPopupDescribeBoth:
      return 6;
    default:
      return -1;
  }
}

void RunPopupMenuEntry(InfoPopup* popup, int32_t entry) {
  if (popup == nullptr) return;
  switch (entry) {
    case 3:
      ClosePopup(popup);
      break;
    case 4:
    case 5:
    case 6: {
      const int32_t mode = entry - 4;
      if (mode == popup->mode || popup->object == nullptr) break;
      OpenInfoPopup(popup->tail, popup->kind, mode, popup->object);
      break;
    }
    case 7:
    case 8: {
      const int32_t from = popup->targetSize != 0 ? popup->targetSize : popup->size;
      const int32_t to = entry == 7 ? LargerPopupTextSize(from) : SmallerPopupTextSize(from);
      if (to == from) break;
      g_sharedSize = to;
      popup->targetSize = to;
      popup->nextSizeStep = TimeNow();
      if (CurrentSketch() != nullptr) SketchStartFrameTimer(CurrentSketch());
      break;
    }
    default:
      break;
  }
}

void InstallInfoPopups() {
  static PopupTicks ticks;
  FrameTickSubscribers().Add(&ticks);
  SketchNoticeSubscribers().Add(&ticks);
}

}  // namespace vel
