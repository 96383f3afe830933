#pragma once
// Information popups: balloons over the sketch that describe an object,
// painted as overlays newest on top, placed where they cover the least,
// fading out after a press elsewhere or when closed, and growing or
// shrinking their text on the sketch's frame tick.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/handles.h"
#include "engine/base/link_look.h"
#include "engine/base/short_rect.h"
#include "engine/paint/overlays.h"
#include "engine/runtime/clock.h"
#include "engine/sketch/class_table.h"
#include "text/info_popup_place.h"

namespace vel {

struct GObj;
struct Sketch;
struct TextNode;
struct TextReferenceLink;
class Modules;

// Kinds of popup text and popup modes.
inline constexpr int32_t kPopupObjectInfo = 0;
inline constexpr int32_t kPopupObjectTip = 1;
inline constexpr int32_t kPopupPairTip = 2;
inline constexpr int32_t kPopupHelp = 3;
inline constexpr int32_t kPopupDescribeParents = 0;
inline constexpr int32_t kPopupDescribeChildren = 1;
inline constexpr int32_t kPopupDescribeBoth = 2;
inline constexpr int32_t kPopupClosing = 4;

// What a click on a link of a popup does.
inline constexpr int32_t kPopupLinkOpen = 1;          // opens the object's popup
inline constexpr int32_t kPopupLinkProperties = 2;    // shows the object's properties
inline constexpr int32_t kPopupLinkToggleHidden = 3;  // hides or shows the object

// A link of a popup's text where it lies on the sketch.
struct PopupLink {
  ShortRect rect;
  int32_t kind = 0;
  ObjRef object = kNoObject;
  TextReferenceLink* link = nullptr;
};

// Link hover modes: kLinkHovered and kLinkPressed, or these.
inline constexpr int32_t kLinkHoverNone = kLinkPlain;
inline constexpr int32_t kLinkPressedElsewhere = 3;

// Cursor kinds the information tool answers.
inline constexpr int32_t kCursorInfoTool = 18;
inline constexpr int32_t kCursorInfoOverObject = 19;
inline constexpr int32_t kCursorInfoOnPopup = 20;
inline constexpr int32_t kCursorInfoOnLink = 21;

// Pointer events of the information tool.
inline constexpr int32_t kInfoHover = 0;
inline constexpr int32_t kInfoPress = 1;
inline constexpr int32_t kInfoPressExtend = 2;
inline constexpr int32_t kInfoDrag = 3;
inline constexpr int32_t kInfoRelease = 4;

struct InfoPopup : PaintOverlay {
  InfoPopup* nextPopup = nullptr;
  int32_t anchor = -1;
  ShortRect rect;  // the balloon's box on the sketch
  int32_t placement = 0;
  ScreenPoint tail;
  int16_t textX = 0;
  int16_t textY = 0;
  TextNode* text = nullptr;
  TextReferenceLink* links = nullptr;
  std::vector<PopupLink> linkRects;  // from the laid-out text, in sketch units
  int32_t kind = kPopupObjectInfo;
  int32_t mode = kPopupDescribeParents;
  PopupFade fade;
  int32_t size = 12;
  int32_t targetSize = 0;
  TimeValue nextSizeStep = 0;
  GObj* object = nullptr;
  int32_t hiddenWhenOpened = 0;
  bool shownForPopup = false;
  // The tail follows the object until the object changes so that it is no
  // longer defined, shown and hit at the tail.
  bool tracking = false;
  uint32_t changeStamp = 0;
};

// The link hover: at most one link of one popup at a time.
struct PopupHover {
  InfoPopup* popup = nullptr;
  int32_t link = -1;  // index into the popup's linkRects
  int32_t mode = kLinkHoverNone;
  // The hovered link's object, in the hovered popup's sketch.
  Sketch* sketch = nullptr;
  ObjRef object = kNoObject;
  int32_t hiddenBefore = 0;
  bool shown = false;  // the object was shown for the hover
};

// The size every new popup's text takes (the last size chosen).
int32_t SharedPopupTextSize();

// The sketch's popups, newest first.
InfoPopup* FirstInfoPopup();
bool PopupsExist();

// Builds the object's text in the kind and mode and opens a popup beside
// the point (removing earlier popups of the object); null when nothing
// could be built.
// The popup is painted over the sketch (the current one; null: none).
InfoPopup* OpenInfoPopup(Sketch* sketch, ScreenPoint point, int32_t kind, int32_t mode, GObj* obj);
// The topmost popup whose balloon holds the point, and the index of the
// link under the point (-1 for none) when asked.
InfoPopup* FindPopupAt(ShortPoint point, int32_t* link = nullptr);
// Moves the link hover (see PopupHover); nothing when unchanged.
void SetHoverState(int32_t mode, InfoPopup* popup, int32_t link);
const PopupHover& CurrentPopupHover();
// Brings a popup to the front (painted last, hit first).
void BringPopupToFront(InfoPopup* popup);
// A press elsewhere: every popup (but the one kept) fades out slowly.
void StartClosingAllPopups(InfoPopup* keep = nullptr);
// Closing one popup explicitly: it fades out quickly.
void ClosePopup(InfoPopup* popup);
// All popups: removed at once, or each closed.
void CloseHotSpotPopups(bool immediately);
void RemoveHotSpotPopup(InfoPopup* popup);
// One frame of fades and size steps; true while anything still animates.
bool AnimateHotSpotPopups();
// Popups whose object changed so that it is no longer defined, shown and
// hit at the tail stop pointing at it.
void TrackPopupAnchors();

// The information tool's pointer: hover, press (extend), drag and release
// with the hit object; the cursor kind is answered in *cursor.
void InfoToolPointer(Sketch* sketch, int32_t* cursor, int32_t event, GObj* hit, ShortPoint point);
// Runs the link's action (the release on a pressed link).
void RunPopupLink(InfoPopup* popup, int32_t link);

// Shows the properties of an object of the sketch (kPopupLinkProperties
// links and the menu's first entry); none installed, nothing is shown.
using ShowPropertiesFn = void (*)(Sketch& sketch, GObj* obj);
struct ShowPropertiesHook {
  ShowPropertiesFn show = nullptr;
};

// The popup menu's entries (StringList::InfoPopup) in menu order; -1 for a
// separator.
inline constexpr int32_t kPopupMenuEntries[] = {2, -1, 4, 5, 6, -1, 7, 8, -1, 3};
// The entry carrying the check mark for the popup's mode.
int32_t CheckedPopupMenuEntry(const InfoPopup* popup);
// The popup menu as it is shown: its entries in order, each with its text
// of StringList::InfoPopup (empty for separators) and its check mark.
struct PopupMenuRow {
  int32_t entry = -1;  // -1 separator
  std::u16string text;
  bool checked = false;
};
std::vector<PopupMenuRow> PopupMenuRows(const InfoPopup* popup);
// Runs a chosen entry.
void RunPopupMenuEntry(InfoPopup* popup, int32_t entry);

// Rectangles balloons keep clear of: the program's own top-level windows
// over the view of the sketch whose popups are placed, in sketch units
// (other programs' windows cannot be seen).
using AvoidedRectsFn = std::vector<ShortRect> (*)(const Sketch* sketch);
struct AvoidedRectsHook {
  AvoidedRectsFn rects = nullptr;
};

// Subscribes the popups to the frame tick and the sketch notices.
void InstallInfoPopups(Modules& modules);

}  // namespace vel
