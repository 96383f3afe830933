#pragma once
// Contacts of an interactive whiteboard (or a touch screen standing in for
// one). The first contact down becomes the pointer, so that every tool
// works as with a mouse; further contacts at the same time become touch
// contacts that drag objects on their own; the eraser erases marker ink
// (a Shift press) and only while a marker stroke is active; the colour of
// a pen taken from the tray is the marker colour while it is down. The
// contacts come from an event source (the view turns touch events into
// them; tests call the handler directly), in client pixels of a view that
// is attached here.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct Sketch;

enum WhiteboardTool : int32_t {
  kWhiteboardFinger = 0,
  kWhiteboardPen = 1,
  kWhiteboardEraser = 2,
};

// Pointer events the primary contact turns into.
enum WhiteboardPointerEvent : int32_t {
  kWhiteboardPointerDown = 0,
  kWhiteboardPointerMove = 1,
  kWhiteboardPointerUp = 2,
};

// A view that takes whiteboard contacts.
class WhiteboardView {
 public:
  virtual ~WhiteboardView() = default;
  virtual PointD ClientToSketch(PointD client) = 0;
  // Pointer input as a mouse would give it at the client point; flags
  // carry the Shift press of the eraser.
  virtual void SendPointer(int32_t event, int32_t flags, PointD client) = 0;
  // The sketch the view shows, which its touch contacts act on (none: they
  // grab nothing).
  virtual Sketch* ContactSketch() { return nullptr; }
};

struct WhiteboardContact {
  int32_t id = 0;  // not 0
  int32_t tool = kWhiteboardFinger;
  bool hasColor = false;
  uint32_t color = 0;  // 0x00BBGGRR of a pen
  WhiteboardView* destination = nullptr;
  PointD client;
};

// What the contact routing needs of the touch contacts and the activity
// state: a service of the program's modules whose default is the touch
// contacts themselves; replaced in tests.
class WhiteboardTouchTarget {
 public:
  virtual ~WhiteboardTouchTarget() = default;
  virtual void Begin(Sketch* sketch, PointD point, int32_t id);
  virtual void Move(int32_t id, PointD sketch);
  virtual void End(int32_t id);
  virtual bool MarkerStrokeActive();
  // The ink of every open document's active view follows the board: pen
  // input is taken only while no board is connected.
  virtual void EnableInk(bool on);
};

void AttachWhiteboardView(WhiteboardView* view);
void DetachWhiteboardView(WhiteboardView* view);
bool WhiteboardViewAttached(const WhiteboardView* view);

void WhiteboardContactDown(const WhiteboardContact& contact);
void WhiteboardContactMove(const WhiteboardContact& contact);
void WhiteboardContactUp(const WhiteboardContact& contact);
void WhiteboardBoardStatus(bool connected);

bool IsBoardConnected();
// Whether a pen colour is in force, and which.
bool GetMarkerColorOverride(uint32_t* color);
bool WhiteboardContactsDown();
void ClearWhiteboardContacts();
int32_t WhiteboardPrimaryContact();
// Forgets views, contacts, the board and the pen colour (tests).
void ResetWhiteboard();

}  // namespace vel
