// Information popups: their list, opening and placement, painting through
// the balloon drawing, fades and size animation on the frame tick, and
// their menu's entries.
#include "text/info_popups.h"

#include <algorithm>
#include <cmath>

#include "engine/base/string_list.h"
#include "engine/geometry/hit_test.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "render/measuring_context.h"
#include "render/render_context.h"
#include "text/info_balloon.h"
#include "text/info_balloon_draw.h"
#include "text/text_builders.h"
#include "text/text_layout.h"
#include "text/text_references.h"

namespace vel {
namespace {

// Nothing is shown until the program answers.
void ShowProperties(Sketch* sketch, GObj* obj) {
  // Without a registered hook, or without a sketch, the request is dropped silently.
  if (const ShowPropertiesFn show = ProgramModules().Hooks<ShowPropertiesHook>().Get().show;
      show != nullptr && sketch != nullptr) {
    show(*sketch, obj);
  }
}

// Head of the list that owns the open popups, newest or last raised first. The paint overlays are
// pushed in the matching order, so the head is also the popup on top.
InfoPopup* g_popups = nullptr;
// Text size given to popups opened from now on; the larger and smaller menu entries change it,
// while other open popups keep their own size.
int32_t g_sharedSize = 12;
// The link under the pointer, with the hidden state lent to its object. It holds a raw popup
// pointer, so it has to be cleared before that popup is freed.
PopupHover g_hover;
// Help texts are shown once per run; clicks on empty space are counted.
// Which help the popups have shown and the clicks on empty paper counted
// towards the second, once in a run of the program: kept by its workspace.
struct PopupHelp {
  // Indexed by the help text's entry in the popup string list, 0 or 1.
  bool shown[2] = {false, false};
  int32_t emptyClicks = 0;
};
PopupHelp& Help() {
  return CurrentWorkspace().Part<PopupHelp>();
}

constexpr int32_t kMaxAnchors = 5;

// Saturates at the 16-bit limits, so a box near the edge of the coordinate range is squeezed there
// instead of wrapping to the other side.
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
  // The context is borrowed for measuring alone and must go back through ReleaseDrawContext before
  // returning.
  RenderContext* context = AcquireDrawContext(nullptr);
  if (context == nullptr) return false;
  TextDrawState state;
  state.context = context;
  state.style = PopupStyle(p->size);
  // The text may have been laid out at another size, so its old measurements are marked stale
  // before the layout runs.
  MarkTextSubtreeDirty(p->text);
  LayoutText(&state, p->text);
  ReleaseDrawContext(context);
  *w = p->text->width + p->text->overhang;
  *h = p->text->ascent + p->text->descent;
  return true;
}

// Where each link of the laid-out text lies on the sketch.
void CollectLinkRects(InfoPopup* p) {
  p->linkRects.clear();
  if (p->text == nullptr || p->text->layoutState != kLayoutMeasured) return;
  const int32_t baseline = p->textY + p->text->ascent;
  for (TextReferenceLink* l = p->links; l != nullptr; l = l->next) {
    TextNode* n = l->choice;
    if (n == nullptr || n->layoutState != kLayoutMeasured) continue;
    int32_t x = 0;
    int32_t y = 0;
    TextNode* at = n;
    // Adds up the offsets from the link's node to the root, whose own offset is left out because
    // textX and the baseline already place it. A node at x 12 inside a parent at x 5, with textX
    // 100, starts at 117.
    while (at != nullptr && at != p->text) {
      x += at->x;
      y += at->y;
      at = at->parent;
    }
    if (at != p->text) continue;  // not in this text
    auto s16 = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    PopupLink link;
    link.rect = ShortRect{s16(p->textX + x), s16(baseline + y - n->ascent),
                          s16(p->textX + x + n->width), s16(baseline + y + n->descent)};
    link.kind = l->kind;
    link.object = l->object;
    link.link = l;
    p->linkRects.push_back(link);
  }
}

// The popup's box is repainted in its sketch.
void InvalidatePopup(const InfoPopup* p) {
  if (p->sketch != nullptr) AddDirtyRect(*p->sketch, p->rect);
}

// An object of the popup's sketch is repainted there.
void InvalidateIn(Sketch* sketch, const GObj* obj) {
  if (sketch != nullptr) InvalidateObject(*sketch, obj);
}

// Lays the popup out again at its text's size (the balloon keeps its tail
// and placement), with the old and new areas repainted.
void RelayoutPopup(InfoPopup* p) {
  InvalidatePopup(p);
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
  CollectLinkRects(p);
  InvalidatePopup(p);
}

// Overlay callback: rebuilds the drawing state from the popup on each call, so a change of size or
// opacity needs no more than an invalidation to show.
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
  // The box keeps its room for the tail in both cases; tracking decides merely whether the tail is
  // drawn.
  DrawBalloon(p->rect, p->placement, context, p->text, &state, true, p->tracking);
}

// Where a balloon of that size goes for the anchors: the best score over
// every anchor and placement.
bool Place(Sketch* sketch, InfoPopup* p, const std::vector<ScreenPoint>& anchors, int32_t w,
           int32_t h) {
  PopupPlacementScene scene;
  scene.visible = sketch != nullptr ? sketch->visibleRect : ShortRect{0, 0, 640, 480};
  if (const AvoidedRectsFn avoided = ProgramModules().Hooks<AvoidedRectsHook>().Get().rects) {
    scene.avoided = avoided(sketch);
  }
  // The popup being placed is skipped, so that it is not penalised for covering itself.
  for (InfoPopup* q = g_popups; q != nullptr; q = q->nextPopup) {
    if (q != p) scene.popups.push_back(q->rect);
  }
  if (p->object != nullptr) {
    ShortRect r;
    if (sketch != nullptr) AddScreenBounds(*sketch, p->object, &r);
    scene.hasTarget = !r.IsEmpty();
    scene.target = r;
  }
  if (sketch != nullptr) {
    for (ObjRef ref = sketch->firstObject; ref > 0;) {
      GObj* obj = sketch->At(ref);
      if (obj == nullptr) break;
      // The described object is left out here because it is already scored, with a higher penalty,
      // as the target.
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
      // The best score so far is passed in so that scoring can stop early. On a tie the earlier
      // candidate stays, so the order of anchors and placements matters.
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

// Answers at least one point: the class's own anchors first, then the quarter points of the
// visible rectangle, and last the point passed in.
std::vector<ScreenPoint> AnchorsOf(Sketch* sketch, GObj* obj, ScreenPoint point) {
  std::vector<ScreenPoint> anchors;
  const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
  if (sketch != nullptr && cls != nullptr && cls->GetAnchorPoint != nullptr) {
    for (int32_t i = 0; i < kMaxAnchors; ++i) {
      ScreenPoint s;
      // An index the class declines is skipped and the later ones are still asked.
      if (cls->GetAnchorPoint(*sketch, obj, i, &s) != 0) anchors.push_back(s);
    }
  }
  if (anchors.empty()) {
    // Not in view (or no object, as for help texts): the quarter points of
    // the visible rectangle.
    if (sketch != nullptr && !sketch->visibleRect.IsEmpty()) {
      const ShortRect& v = sketch->visibleRect;
      // A view of {0, 0, 640, 480} gives (160, 120), (480, 120), (160, 360) and (480, 360).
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

// The object is read in the popup's sketch; a popup about an object has one.
TextNode* BuildPopupText(Sketch* sketch, GObj* obj, int32_t kind, int32_t mode,
                         TextReferenceLink** links) {
  // The object kinds dereference the sketch below, while a help text comes from the string list
  // and needs none.
  if (kind != kPopupHelp && sketch == nullptr) return nullptr;
  switch (kind) {
    case kPopupObjectInfo:
      return BuildObjectInfoText(*sketch, obj, links, mode != kPopupDescribeParents, true);
    case kPopupObjectTip:
      return BuildObjectTipText(*sketch, obj, links, true);
    case kPopupPairTip:
      // The information sentence followed by the tip, both of the object.
      return BuildPairTipText(*sketch, obj, obj, links);
    case kPopupHelp:
      // For a help popup, mode is not a description mode but the entry of its text in the list.
      return NewTextFromTemplateString(mode, StringList::InfoPopup);
    default:
      return nullptr;
  }
}

// Frees the popup with its links and text. It does not unlink anything, so it suits popups that
// were not listed yet or that RemoveHotSpotPopup has just taken out.
void FreePopup(InfoPopup* p) {
  FreeReferenceLinks(&p->links);
  FreeTextNode(p->text);
  delete p;
}

// Compares pointers without reading through the argument, so it can be asked about a popup that
// may already be freed. A null pointer answers false.
bool Exists(const InfoPopup* popup) {
  for (InfoPopup* p = g_popups; p != nullptr; p = p->nextPopup) {
    if (p == popup) return true;
  }
  return false;
}

// An object still in the popup's sketch (a link may name one that has
// gone).
GObj* LinkedObject(const InfoPopup* popup, ObjRef ref) {
  GObj* obj = popup->sketch != nullptr ? popup->sketch->At(ref) : nullptr;
  return obj != nullptr && GObj::IsLinked(obj) ? obj : nullptr;
}

void SetLinkHighlight(InfoPopup* popup, int32_t link, bool on) {
  if (popup == nullptr || link < 0 || link >= static_cast<int32_t>(popup->linkRects.size())) {
    return;
  }
  SetReferenceHighlight(on, popup->linkRects[static_cast<size_t>(link)].link, nullptr);
  InvalidatePopup(popup);
}

// Gives the hovered link's object back the hidden state it had before the
// hover showed it.
void RestoreHoverObject() {
  if (!g_hover.shown) return;
  // Cleared first, so that a loan is given back once even if this is called again.
  g_hover.shown = false;
  GObj* obj = g_hover.sketch != nullptr ? g_hover.sketch->At(g_hover.object) : nullptr;
  if (obj == nullptr) return;
  obj->hidden = g_hover.hiddenBefore;
  if (GObj::IsLinked(obj)) InvalidateObject(*g_hover.sketch, obj);
}

// The popup's text built again in its kind and mode, with the described
// object's own hidden state (not the one the popup lent it), then laid out
// and its links found again; false leaves the old text.
bool RebuildPopupText(InfoPopup* p) {
  if (p->object == nullptr || p->kind == kPopupHelp) return false;
  // The hover refers to a link by index and the links are about to be replaced, so it is ended
  // while the old ones still exist.
  if (g_hover.popup == p) SetHoverState(kLinkHoverNone, nullptr, -1);
  const int32_t shownState = p->object->hidden;
  // The object's own hidden state is put in place just for the build and taken back right after
  // it, before either way out.
  if (p->shownForPopup) p->object->hidden = p->hiddenWhenOpened;
  TextReferenceLink* links = nullptr;
  // kPopupClosing is not a description mode, so a popup that is fading away is rebuilt with the
  // parents' description.
  const int32_t mode = p->mode == kPopupClosing ? kPopupDescribeParents : p->mode;
  TextNode* text = BuildPopupText(p->sketch, p->object, p->kind, mode, &links);
  p->object->hidden = shownState;
  if (text == nullptr) {
    FreeReferenceLinks(&links);
    return false;
  }
  // The old links and text are freed only once the new text exists. Until RelayoutPopup collects
  // them again, linkRects still points at the freed links, so nothing may use it in between.
  FreeReferenceLinks(&p->links);
  FreeTextNode(p->text);
  p->text = text;
  p->links = links;
  RelayoutPopup(p);
  return true;
}

// Hides a shown object or shows a hidden one, as one undo step. While the
// popup lends the object its visibility, the object's own state is what
// changes and the popup keeps it in sight.
void ToggleHidden(InfoPopup* popup, GObj* obj) {
  // The object is lent when this popup made it visible; hiddenWhenOpened then holds its real
  // state, and obj->hidden does not.
  const bool lent = popup != nullptr && popup->object == obj && popup->shownForPopup;
  const int32_t own = lent ? popup->hiddenWhenOpened : obj->hidden;
  const int32_t next = own != kShown ? kShown : kHiddenByUser;
  // SetHidden must start from the object's own state, not from the visibility the popup lent it.
  if (lent) obj->hidden = own;
  Sketch* sketch = popup != nullptr ? popup->sketch : nullptr;
  if (sketch == nullptr) return;
  GObj::SetHidden(*sketch, obj, next, true);
  if (lent) {
    // Closing the popup writes hiddenWhenOpened back while the loan lasts, so the new state is
    // stored here too. If a lent hidden object is toggled, next is kShown, the loan ends and the
    // object stays visible after the popup goes.
    popup->hiddenWhenOpened = next;
    popup->shownForPopup = next != kShown;
    if (next != kShown) {
      obj->hidden = kShown;
      InvalidateObject(*sketch, obj);
    }
  }
}

// Connects the popups to the engine: the frame tick drives fades and size steps, and the notices
// about sketches and objects end popups before they can hold a pointer to something gone.
class PopupTicks : public FrameTickSubscriber,
                   public SketchNoticeSubscriber,
                   public ObjectGoneSubscriber,
                   public ActivityStopper {
 public:
  // Stopping the running activities removes every popup at once.
  void StopActivity(Sketch* /*sketch*/, int32_t /*bit*/) override { CloseHotSpotPopups(true); }
  int32_t OnFrameTick(Sketch* /*sketch*/) override {
    // Anchors are checked before animating, so a tail that lost its object disappears on the same
    // tick. The answer is 1 while a fade or size change still needs ticks.
    TrackPopupAnchors();
    return AnimateHotSpotPopups() ? 1 : 0;
  }
  void OnSketchNotice(Sketch* /*sketch*/, SketchNotice notice) override {
    if (notice == SketchNotice::kDestroying) CloseHotSpotPopups(true);
  }
  // A popup about an object that leaves the sketch goes with it; a hover
  // that showed it lets it go.
  void OnObjectGone(Sketch& /*sketch*/, GObj* obj) override {
    if (obj == nullptr) return;
    // The hover keeps a reference number instead of a pointer, so the object is looked up to see
    // whether it is the one leaving.
    if (g_hover.sketch != nullptr && g_hover.sketch->At(g_hover.object) == obj) {
      RestoreHoverObject();
      g_hover = PopupHover{};
    }
    for (InfoPopup* p = g_popups; p != nullptr;) {
      // Removal frees the popup, so the next one is read beforehand.
      InfoPopup* next = p->nextPopup;
      if (p->object == obj) {
        // The loan is settled here and object cleared, so that RemoveHotSpotPopup neither writes
        // to the departing object nor invalidates it.
        if (p->shownForPopup) obj->hidden = p->hiddenWhenOpened;
        p->shownForPopup = false;
        p->object = nullptr;
        RemoveHotSpotPopup(p);
      }
      p = next;
    }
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
const PopupHover& CurrentPopupHover() {
  return g_hover;
}

// Builds and measures the text, clears away competing popups, finds a place, and only then enters
// the popup in the list. Up to that point a failure frees it and answers null; afterwards the list
// owns it.
InfoPopup* OpenInfoPopup(Sketch* sketch, ScreenPoint point, int32_t kind, int32_t mode, GObj* obj) {
  auto* p = new InfoPopup;
  p->kind = kind;
  // A help popup's mode names its text (entry 0 or 1); it describes nothing.
  p->mode = kind == kPopupHelp ? kPopupDescribeParents : mode;
  p->object = obj;
  p->size = g_sharedSize;
  p->text = BuildPopupText(sketch, obj, kind, mode, &p->links);
  int32_t w = 0;
  int32_t h = 0;
  if (p->text == nullptr || !MeasurePopupText(p, &w, &h)) {
    FreePopup(p);
    return nullptr;
  }
  if (obj != nullptr) {
    // Earlier popups of the object go; those covering most of it close.
    ShortRect target;
    if (sketch != nullptr) AddScreenBounds(*sketch, obj, &target);
    // This runs before the object's hidden state is recorded below: removing an earlier popup
    // gives back the state it had borrowed, so the new popup notes the real one.
    for (InfoPopup* q = g_popups; q != nullptr;) {
      InfoPopup* next = q->nextPopup;
      if (q->object == obj) {
        RemoveHotSpotPopup(q);
      } else if (!target.IsEmpty()) {
        ShortRect common = q->rect;
        const int64_t area =
            static_cast<int64_t>(target.right - target.left) * (target.bottom - target.top);
        // Closes a popup that covers more than four fifths of the object. For a target of 100 by
        // 50, area 5000, the common part must exceed 4000.
        if (ShortRect::Intersect(target, &common) != 0 && area > 0 &&
            static_cast<int64_t>(common.right - common.left) * (common.bottom - common.top) * 5 >
                area * 4) {
          ClosePopup(q);
        }
      }
      q = next;
    }
  }
  std::vector<ScreenPoint> anchors;
  if (obj != nullptr && ClassOf(obj) == ObjectClass::Point && obj->defined != 0 &&
      !obj->screenRect.IsEmpty()) {
    // A point's popup points at the point itself.
    anchors.push_back(
        ScreenPoint{static_cast<int16_t>((obj->screenRect.left + obj->screenRect.right) / 2),
                    static_cast<int16_t>((obj->screenRect.top + obj->screenRect.bottom) / 2)});
  } else {
    anchors = AnchorsOf(sketch, obj, point);
  }
  if (!Place(sketch, p, anchors, w, h)) {
    FreePopup(p);
    return nullptr;
  }
  CollectLinkRects(p);
  if (obj != nullptr) {
    p->tracking = true;
    // Remembers the object's recompute count, so that TrackPopupAnchors tests the tail again only
    // after the object has been recomputed.
    p->changeStamp = obj->recomputeCount;
    p->hiddenWhenOpened = obj->hidden;
    if (obj->hidden != 0) {
      // A hidden object is shown while its popup exists.
      obj->hidden = 0;
      p->shownForPopup = true;
      InvalidateIn(sketch, obj);
    }
  }
  p->callback = &Paint;
  // CollectLinkRects, painting and the frame timer depend on these fields, so they are set before
  // the popup is pushed as an overlay.
  p->sketch = sketch;
  p->nextPopup = g_popups;
  g_popups = p;
  SetActivity(kActivityPopups, true);
  PushPaintOverlay(p);
  InvalidatePopup(p);
  return p;
}

// The first popup containing the point wins, even where it has no link there; link is then -1 and
// a link of a popup underneath is not reported.
InfoPopup* FindPopupAt(ShortPoint point, int32_t* link) {
  if (link != nullptr) *link = -1;
  // The newest is painted last, so it is on top.
  for (InfoPopup* p = g_popups; p != nullptr; p = p->nextPopup) {
    if (ShortRect::ContainsPoint(p->rect, point.x, point.y) == 0) continue;
    if (link != nullptr) {
      for (size_t i = 0; i < p->linkRects.size(); ++i) {
        if (ShortRect::ContainsPoint(p->linkRects[i].rect, point.x, point.y) != 0) {
          *link = static_cast<int32_t>(i);
          break;
        }
      }
    }
    return p;
  }
  return nullptr;
}

// Moves the hover to a link or ends it. Leaving a link removes its highlight and gives its object
// its hidden state back before the new link borrows anything. A missing popup or a link out of
// range counts as no hover.
void SetHoverState(int32_t mode, InfoPopup* popup, int32_t link) {
  if (mode == kLinkHoverNone || popup == nullptr || link < 0 ||
      link >= static_cast<int32_t>(popup->linkRects.size())) {
    mode = kLinkHoverNone;
    popup = nullptr;
    link = -1;
  }
  // Pointer moves repeat the same state, and without this exit each would raise popups and
  // repaint.
  if (mode == g_hover.mode && popup == g_hover.popup && link == g_hover.link) return;
  // Going between hovered and pressed on one link keeps the loan, so hiddenBefore is not
  // overwritten with the lent visible state.
  const bool sameLink = popup != nullptr && popup == g_hover.popup && link == g_hover.link;
  if (!sameLink) {
    // The previous link loses its highlight and its object its loan.
    if (Exists(g_hover.popup)) SetLinkHighlight(g_hover.popup, g_hover.link, false);
    RestoreHoverObject();
    g_hover = PopupHover{};
  }
  g_hover.mode = mode;
  g_hover.popup = popup;
  g_hover.link = link;
  if (mode != kLinkHovered && mode != kLinkPressed) {
    if (popup != nullptr) {
      // Pressed elsewhere: the link looks plain while the pointer is away.
      SetLinkHighlight(popup, link, false);
      // Popup and link stay recorded, so that dragging back over the link can resume the press.
      RestoreHoverObject();
    }
    return;
  }
  const PopupLink& target = popup->linkRects[static_cast<size_t>(link)];
  SetLinkHighlight(popup, link, true);
  GObj* obj = LinkedObject(popup, target.object);
  if (obj != nullptr && !g_hover.shown) {
    g_hover.sketch = popup->sketch;
    g_hover.object = obj->self;
    g_hover.hiddenBefore = obj->hidden;
    if (obj->hidden != 0) {
      // Shown while hovered.
      obj->hidden = 0;
      g_hover.shown = true;
      InvalidateIn(popup->sketch, obj);
    }
  }
  BringPopupToFront(popup);
  if (obj != nullptr) {
    // A popup already open for the linked object is raised above the one holding the link. The
    // loop must stop there because raising it relinks the list being walked.
    for (InfoPopup* q = g_popups; q != nullptr; q = q->nextPopup) {
      if (q != popup && q->object == obj) {
        BringPopupToFront(q);
        break;
      }
    }
  }
  InvalidatePopup(popup);
}

// Moves the popup to the head of the list and pushes its overlay again. Both have to change
// together, or FindPopupAt would choose another popup than the one seen on top.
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
  InvalidatePopup(popup);
}

// Starts the slow fade for the popups other than keep. A popup that is already fading is left at
// its own pace.
void StartClosingAllPopups(InfoPopup* keep) {
  for (InfoPopup* p = g_popups; p != nullptr; p = p->nextPopup) {
    if (p != keep) p->fade.StartSlowFade();
    // The fades step on the ticks of the sketch each popup is painted over.
    if (p->sketch != nullptr) SketchStartFrameTimer(p->sketch);
  }
}

// Starts the quick fade and leaves the popup in the list; AnimateHotSpotPopups removes it at the
// end. The mode kPopupClosing also stops a press on the popup from cancelling the fade.
void ClosePopup(InfoPopup* popup) {
  if (popup == nullptr) return;
  if (g_hover.popup == popup) SetHoverState(kLinkHoverNone, nullptr, -1);
  popup->mode = kPopupClosing;
  popup->fade.StartClosing();
  if (popup->sketch != nullptr) SketchStartFrameTimer(popup->sketch);
}

// Immediate closing frees the popups before it returns, so callers must not use a popup pointer
// afterwards. Otherwise they fade out and remain valid until a later tick.
void CloseHotSpotPopups(bool immediately) {
  if (immediately) {
    while (g_popups != nullptr) RemoveHotSpotPopup(g_popups);
    return;
  }
  for (InfoPopup* p = g_popups; p != nullptr; p = p->nextPopup) ClosePopup(p);
}

// Takes the popup out of the list, the hover and the overlays, gives its object its own hidden
// state back and frees it. A pointer not in the list is ignored.
void RemoveHotSpotPopup(InfoPopup* popup) {
  InfoPopup** link = &g_popups;
  while (*link != nullptr && *link != popup) link = &(*link)->nextPopup;
  if (*link == nullptr) return;
  *link = popup->nextPopup;
  // The activity lasts as long as the list has entries, so it ends with the last popup.
  if (g_popups == nullptr) SetActivity(kActivityPopups, false);
  if (g_hover.popup == popup) {
    RestoreHoverObject();
    g_hover = PopupHover{};
  }
  // The overlay is removed before the area is invalidated, and freeing comes last because the
  // repaint needs the popup's box and sketch.
  RemovePaintOverlay(popup);
  InvalidatePopup(popup);
  if (popup->shownForPopup && popup->object != nullptr) {
    popup->object->hidden = popup->hiddenWhenOpened;
    InvalidateIn(popup->sketch, popup->object);
  }
  FreePopup(popup);
}

bool AnimateHotSpotPopups() {
  bool animating = false;
  for (InfoPopup* p = g_popups; p != nullptr;) {
    // Saved now, since a finished fade frees p below.
    InfoPopup* next = p->nextPopup;
    const int32_t step = p->fade.Step();
    if (step == 2) {
      RemoveHotSpotPopup(p);
      p = next;
      continue;
    }
    if (step == 1) InvalidatePopup(p);
    // A targetSize of 0 means no size change is running. From 12 to 14 the popup passes 13 on the
    // first due tick and reaches 14 at least 75 ms later.
    if (p->targetSize != 0 && TimeReached(p->nextSizeStep)) {
      p->size = NextPopupTextSize(p->size, p->targetSize);
      if (p->size == p->targetSize) p->targetSize = 0;
      p->nextSizeStep = TimeNow();
      TimeAddMilliseconds(&p->nextSizeStep, kPopupSizeStepMs);
      RelayoutPopup(p);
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

// Entry 2 shows the object's properties, 3 closes the popup, 4 to 6 choose what it describes, and
// 7 and 8 enlarge or reduce its text. Other entries do nothing.
void RunPopupMenuEntry(InfoPopup* popup, int32_t entry) {
  if (popup == nullptr) return;
  switch (entry) {
    case 2: {
      // Object and sketch are taken before the popups start to close. They close by fading, so
      // this popup is not freed here.
      GObj* obj = popup->object;
      Sketch* sketch = popup->sketch;
      CloseHotSpotPopups(false);
      if (obj != nullptr) ShowProperties(sketch, obj);
      break;
    }
    case 3:
      ClosePopup(popup);
      break;
    case 4:
    case 5:
    case 6: {
      // The inverse of CheckedPopupMenuEntry: entry 4 gives mode 0 and entry 6 gives mode 2, so
      // the description modes have to keep that order.
      const int32_t mode = entry - 4;
      if (mode == popup->mode || popup->object == nullptr || popup->mode == kPopupClosing) break;
      const int32_t old = popup->mode;
      // The mode is set first because the rebuild reads it, and is put back if no new text could
      // be made.
      popup->mode = mode;
      if (!RebuildPopupText(popup)) popup->mode = old;
      break;
    }
    case 7:
    case 8: {
      // Continues from a size change still under way, so choosing the larger entry twice from 12
      // aims at 14 and then at 17, wherever the animation stands.
      const int32_t from = popup->targetSize != 0 ? popup->targetSize : popup->size;
      const int32_t to = entry == 7 ? LargerPopupTextSize(from) : SmallerPopupTextSize(from);
      if (to == from) break;
      g_sharedSize = to;
      popup->targetSize = to;
      // Due at once, so the first step comes with the next tick.
      popup->nextSizeStep = TimeNow();
      if (popup->sketch != nullptr) SketchStartFrameTimer(popup->sketch);
      break;
    }
    default:
      break;
  }
}

std::vector<PopupMenuRow> PopupMenuRows(const InfoPopup* popup) {
  std::vector<PopupMenuRow> rows;
  const int32_t checked = CheckedPopupMenuEntry(popup);
  for (int32_t entry : kPopupMenuEntries) {
    PopupMenuRow row;
    row.entry = entry;
    // A negative entry gives a row without text that is not checked, and it skips the string
    // lookup.
    if (entry >= 0) {
      char16_t buffer[256] = {};
      const int32_t n = CommandSvc().LoadListString(StringList::InfoPopup, entry, buffer, 256);
      // The returned count is held to 0 to 255, so neither a negative nor an oversized one reads
      // outside the buffer.
      row.text.assign(buffer, static_cast<size_t>(std::clamp(n, 0, 255)));
      row.checked = entry == checked;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Drops the tail of a popup when its recomputed object no longer lies under the tail point. This
// is final for that popup: tracking is set when it opens and is not turned on again here.
void TrackPopupAnchors() {
  for (InfoPopup* p = g_popups; p != nullptr; p = p->nextPopup) {
    GObj* obj = p->object;
    if (!p->tracking || obj == nullptr || obj->recomputeCount == p->changeStamp) continue;
    p->changeStamp = obj->recomputeCount;
    const bool lent = p->shownForPopup;
    // An object visible merely through the popup's loan still counts as shown, so lending does not
    // cost the popup its tail.
    const bool stillThere = obj->defined != 0 && (obj->hidden == 0 || lent) &&
                            p->sketch != nullptr && HitTestObjectAt(*p->sketch, p->tail, obj) != 0;
    if (!stillThere) {
      p->tracking = false;
      InvalidatePopup(p);
    }
  }
}

void RunPopupLink(InfoPopup* popup, int32_t link) {
  if (!Exists(popup) || link < 0 || link >= static_cast<int32_t>(popup->linkRects.size())) return;
  // A copy, because opening a popup for the linked object can remove this popup together with its
  // linkRects when both describe the same object.
  const PopupLink target = popup->linkRects[static_cast<size_t>(link)];
  GObj* obj = LinkedObject(popup, target.object);
  if (obj == nullptr) return;
  switch (target.kind) {
    case kPopupLinkOpen: {
      const int32_t mode = popup->mode == kPopupClosing ? kPopupDescribeParents : popup->mode;
      OpenInfoPopup(popup->sketch, popup->tail, kPopupObjectInfo, mode, obj);
      break;
    }
    case kPopupLinkProperties: {
      Sketch* sketch = popup->sketch;
      CloseHotSpotPopups(false);
      ShowProperties(sketch, obj);
      break;
    }
    case kPopupLinkToggleHidden:
      ToggleHidden(popup, obj);
      // The text was built for the former hidden state. Rebuilding also replaces the links, so
      // target, being a copy, is the one description of the link left to use.
      RebuildPopupText(popup);
      break;
    default:
      break;
  }
}

// Handles the information tool's pointer events. Press marks a link, drag follows whether the
// pointer is still on it, and release runs it only if it ends on the same link. The cursor kind is
// worked out for hover events; others report the plain tool cursor.
void InfoToolPointer(Sketch* sketch, int32_t* cursor, int32_t event, GObj* hit, ShortPoint point) {
  int32_t kind = kCursorInfoTool;
  int32_t link = -1;
  // Runs first, so that objects recomputed since the last event have their tails settled before
  // popups are looked up.
  TrackPopupAnchors();
  InfoPopup* popup = FindPopupAt(point, &link);
  int32_t pendingHelp = -1;
  switch (event) {
    case kInfoHover:
      if (popup != nullptr) {
        kind = link >= 0 ? kCursorInfoOnLink : kCursorInfoOnPopup;
      } else if (hit != nullptr) {
        kind = kCursorInfoOverObject;
      }
      SetHoverState(link >= 0 ? kLinkHovered : kLinkHoverNone, popup, link);
      break;
    case kInfoPress:
    case kInfoPressExtend: {
      const bool extend = event == kInfoPressExtend;
      if (popup != nullptr && link >= 0) {
        SetHoverState(kLinkPressed, popup, link);
        // The popup holding the link is spared, and an extending press leaves the others open as
        // well.
        if (!extend) StartClosingAllPopups(popup);
      } else if (popup != nullptr) {
        BringPopupToFront(popup);
        // A press rescues a popup from the slow fade, but one that was closed explicitly goes on
        // closing.
        if (popup->mode != kPopupClosing) popup->fade.Cancel();
        InvalidatePopup(popup);
      } else if (hit != nullptr) {
        if (!extend) StartClosingAllPopups();
        OpenInfoPopup(sketch, point, kPopupObjectInfo, kPopupDescribeParents, hit);
      } else if (PopupsExist()) {
        StartClosingAllPopups();
      } else if (sketch != nullptr) {
        bool anyShown = false;
        for (ObjRef ref = sketch->firstObject; ref > 0 && !anyShown;) {
          GObj* obj = sketch->At(ref);
          if (obj == nullptr) break;
          anyShown = obj->defined != 0 && obj->hidden == 0;
          ref = obj->next;
        }
        if (!anyShown) {
          // With no visible object on the sketch, the first help text is offered at the first such
          // click.
          if (!Help().shown[0]) pendingHelp = 0;
        } else if (++Help().emptyClicks == 3 && !Help().shown[1]) {
          pendingHelp = 1;
        }
      }
      break;
    }
    case kInfoDrag:
      if (g_hover.popup != nullptr &&
          (g_hover.mode == kLinkPressed || g_hover.mode == kLinkPressedElsewhere)) {
        // Compared with the link that was pressed, not with whichever link is now under the
        // pointer, so dragging on to another link does not transfer the press.
        const bool over = popup == g_hover.popup && link == g_hover.link;
        SetHoverState(over ? kLinkPressed : kLinkPressedElsewhere, g_hover.popup, g_hover.link);
      }
      break;
    case kInfoRelease: {
      // Both values are saved before SetHoverState clears them. A release in the state
      // kLinkPressedElsewhere leaves pressed null and runs nothing.
      InfoPopup* pressed = g_hover.mode == kLinkPressed ? g_hover.popup : nullptr;
      const int32_t pressedLink = g_hover.link;
      // The hover goes first, so that the object it showed has its own
      // state back before the link acts on it.
      SetHoverState(kLinkHoverNone, nullptr, -1);
      if (pressed != nullptr && popup == pressed && link == pressedLink) {
        RunPopupLink(pressed, pressedLink);
      }
      break;
    }
    default:
      break;
  }
  if (pendingHelp >= 0 && sketch != nullptr) {
    // Marked before opening, so a help text that cannot be opened is not offered again either.
    Help().shown[pendingHelp] = true;
    OpenInfoPopup(sketch, point, kPopupHelp, pendingHelp, nullptr);
  }
  if (cursor != nullptr) *cursor = kind;
}

void InstallInfoPopups(Modules& modules) {
  // Static because the modules are handed pointers to it, which have to stay valid after this
  // function returns.
  static PopupTicks ticks;
  modules.Subscribers<FrameTickSubscriber>().Add(&ticks);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&ticks);
  modules.Subscribers<ObjectGoneSubscriber>().Add(&ticks);
  RegisterActivityStopper(modules, kActivityPopups, &ticks);
}

}  // namespace vel
