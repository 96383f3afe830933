#pragma once
// Information popups: balloons over the sketch that describe an object,
// painted as overlays newest on top, placed where they cover the least,
// fading out after a press elsewhere or when closed, and growing or
// shrinking their text on the sketch's frame tick.
#include <cstdint>
#include <vector>

#include "engine/class_table.h"
#include "engine/clock.h"
#include "engine/overlays.h"
#include "engine/short_rect.h"
#include "text/info_popup_place.h"

namespace vel {

struct GObj;
struct Sketch;
struct TextNode;
struct TextReferenceLink;

// Kinds of popup text and popup modes.
inline constexpr int32_t kPopupObjectInfo = 0;
inline constexpr int32_t kPopupObjectTip = 1;
inline constexpr int32_t kPopupPairTip = 2;
inline constexpr int32_t kPopupHelp = 3;
inline constexpr int32_t kPopupDescribeParents = 0;
inline constexpr int32_t kPopupDescribeChildren = 1;
inline constexpr int32_t kPopupDescribeBoth = 2;
inline constexpr int32_t kPopupClosing = 4;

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
  int32_t kind = kPopupObjectInfo;
  int32_t mode = kPopupDescribeParents;
  PopupFade fade;
  int32_t size = 12;
  int32_t targetSize = 0;
  TimeValue nextSizeStep = 0;
  GObj* object = nullptr;
  int32_t hiddenWhenOpened = 0;
  bool shownForPopup = false;
};

// The size every new popup's text takes (the last size chosen).
int32_t SharedPopupTextSize();

// The sketch's popups, newest first.
InfoPopup* FirstInfoPopup();
bool PopupsExist();

// Builds the object's text in the kind and mode and opens a popup beside
// the point (removing earlier popups of the object); null when nothing
// could be built.
InfoPopup* OpenInfoPopup(ScreenPoint point, int32_t kind, int32_t mode, GObj* obj);
// The topmost popup whose balloon holds the point.
InfoPopup* FindPopupAt(ShortPoint point);
// Brings a popup to the front (painted last, hit first).
void BringPopupToFront(InfoPopup* popup);
// A press elsewhere: every popup fades out slowly.
void StartClosingAllPopups();
// Closing one popup explicitly: it fades out quickly.
void ClosePopup(InfoPopup* popup);
// All popups: removed at once, or each closed.
void CloseHotSpotPopups(bool immediately);
void RemoveHotSpotPopup(InfoPopup* popup);
// One frame of fades and size steps; true while anything still animates.
bool AnimateHotSpotPopups();

// The popup menu's entries (string list 25) in menu order; -1 for a
// separator.
inline constexpr int32_t kPopupMenuEntries[] = {2, -1, 4, 5, 6, -1, 7, 8, -1, 3};
// The entry carrying the check mark for the popup's mode.
int32_t CheckedPopupMenuEntry(const InfoPopup* popup);
// Runs a chosen entry.
void RunPopupMenuEntry(InfoPopup* popup, int32_t entry);

// Rectangles balloons keep clear of (the program's own windows over the
// view, in sketch units); none until the view side provides them.
using AvoidedRectsFn = std::vector<ShortRect> (*)();
void SetAvoidedRectsProvider(AvoidedRectsFn fn);

// Subscribes the popups to the frame tick and the sketch notices.
void InstallInfoPopups();

}  // namespace vel
