/*
 * Routes whiteboard contacts so that the first acts as the pointer and later ones as touch
 * contacts. A press on an attached view makes a contact primary, and its moves and release go to
 * the view it names; other contacts go to the replaceable WhiteboardTouchTarget. Views are checked
 * against the attached list before use, so a detached one receives nothing.
 */
#include "interaction/whiteboard_input.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/services/modules.h"
#include "engine/sketch/activities.h"
#include "interaction/ink_packets.h"
#include "interaction/marker_ink.h"
#include "interaction/pointer_input.h"
#include "interaction/touch_input.h"

namespace vel {
namespace {

struct WhiteboardState {
  std::vector<WhiteboardView*> views;
  // 0 means no primary contact, so 0 cannot serve as a contact's id.
  int32_t primary = 0;
  bool connected = false;
  bool colorOverride = false;
  // Meaningful only while colorOverride is set.
  uint32_t color = 0;
  std::set<int32_t> down;
};

WhiteboardState& Board() {
  static WhiteboardState state;
  return state;
}

// The target of the program's modules: by default the touch contacts.
WhiteboardTouchTarget& Target() {
  return ProgramModules().Service<WhiteboardTouchTarget>().Get();
}

bool Attached(const WhiteboardView* view) {
  const auto& views = Board().views;
  // Compares addresses without reading the view, so a pointer to a view already gone can be asked
  // about.
  return view != nullptr && std::find(views.begin(), views.end(), view) != views.end();
}

}  // namespace

void WhiteboardTouchTarget::Begin(Sketch* sketch, PointD point, int32_t id) {
  TouchContactBegin(sketch, point, id);
}
void WhiteboardTouchTarget::Move(int32_t id, PointD sketch) {
  TouchContactMove(id, sketch);
}
void WhiteboardTouchTarget::End(int32_t id) {
  TouchContactEnd(id);
}
bool WhiteboardTouchTarget::MarkerStrokeActive() {
  return ActivityRunning(kActivityTracking) && MarkerSessionOpen();
}
void WhiteboardTouchTarget::EnableInk(bool on) {
  TheInkPacketSink().SetEnabled(on);
}

void AttachWhiteboardView(WhiteboardView* view) {
  // A view is listed at most once, however often it attaches.
  if (view != nullptr && !Attached(view)) Board().views.push_back(view);
}

void DetachWhiteboardView(WhiteboardView* view) {
  auto& views = Board().views;
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

bool WhiteboardViewAttached(const WhiteboardView* view) {
  return Attached(view);
}

void WhiteboardContactDown(const WhiteboardContact& c) {
  WhiteboardState& s = Board();
  // Comes before the primary check, so outside a marker stroke an eraser neither becomes primary
  // nor starts a touch contact.
  if (c.tool == kWhiteboardEraser && !Target().MarkerStrokeActive()) return;
  if (s.primary != 0) {
    // A second contact: a touch contact of the view it landed on.
    if (Attached(c.destination)) {
      Target().Begin(c.destination->ContactSketch(), c.destination->ClientToSketch(c.client), c.id);
    }
    return;
  }
  // A press outside the attached views leaves the primary place free for the next contact.
  if (!Attached(c.destination)) return;
  s.primary = c.id;
  // Set before the press is sent, so a view that asks for the marker colour while handling it
  // already gets the pen's.
  if (!s.colorOverride && c.tool == kWhiteboardPen && c.hasColor) {
    s.colorOverride = true;
    s.color = c.color;
  }
  s.down.insert(c.id);
  // The eraser presses with Shift held, which the marker takes as erasing.
  const int32_t flags = c.tool == kWhiteboardEraser ? kPointerShift : 0;
  c.destination->SendPointer(kWhiteboardPointerDown, flags, c.client);
}

void WhiteboardContactMove(const WhiteboardContact& c) {
  WhiteboardState& s = Board();
  if (!Attached(c.destination)) return;
  // With contact 7 as primary, a move of 7 goes to the view as a pointer move and a move of 9 to
  // the touch target.
  if (c.id == s.primary && s.primary != 0) {
    c.destination->SendPointer(kWhiteboardPointerMove, 0, c.client);
  } else {
    Target().Move(c.id, c.destination->ClientToSketch(c.client));
  }
}

void WhiteboardContactUp(const WhiteboardContact& c) {
  WhiteboardState& s = Board();
  if (c.id != s.primary || s.primary == 0) {
    // Sent without checking the view, so a touch contact ends even if its view has been detached.
    Target().End(c.id);
    return;
  }
  s.colorOverride = false;
  // Just the pointer event depends on the view. The state below is cleared regardless, or a view
  // detached during a press would block later primary contacts.
  if (Attached(c.destination)) c.destination->SendPointer(kWhiteboardPointerUp, 0, c.client);
  s.down.erase(c.id);
  s.primary = 0;
}

void WhiteboardBoardStatus(bool connected) {
  Board().connected = connected;
  // Ink packets are turned off while a board is connected and on again when it leaves.
  Target().EnableInk(!connected);
}

bool IsBoardConnected() {
  return Board().connected;
}

bool GetMarkerColorOverride(uint32_t* color) {
  const WhiteboardState& s = Board();
  // Without an override the caller's colour is left as it was.
  if (s.colorOverride && color != nullptr) *color = s.color;
  return s.colorOverride;
}

bool WhiteboardContactsDown() {
  return !Board().down.empty();
}

void ClearWhiteboardContacts() {
  // The primary contact and the colour override stay as they are.
  Board().down.clear();
}

int32_t WhiteboardPrimaryContact() {
  return Board().primary;
}

void ResetWhiteboard() {
  // Forgets the attached views too, so they must attach again before contacts reach them.
  Board() = WhiteboardState{};
}

}  // namespace vel
