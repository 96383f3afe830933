// The information tool's pointer gestures on the popups: a press on an
// object opens its popup, a press on a popup keeps it, a press elsewhere
// lets the open popups fade.
#include "app/info_popup_tool.h"

#include "engine/gobj.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_tools.h"
#include "text/info_popups.h"

namespace vel {
namespace {

constexpr int32_t kInformationTool = 12;
constexpr int32_t kCursorInfo = 18;
constexpr int32_t kCursorOnPopup = 20;

class InfoPopupTool : public PointerTool, public InformationToolHandler {
 public:
  void Hover(int32_t /*tool*/, int32_t /*flags*/, ShortPoint point, int32_t* cursor) override {
    if (cursor == nullptr) return;
    *cursor = FindPopupAt(point) != nullptr ? kCursorOnPopup : kCursorInfo;
  }
  void Press(GObj* hit, ShortPoint point, int32_t mode) override {
    if (InfoPopup* popup = FindPopupAt(point)) {
      BringPopupToFront(popup);
      if (popup->mode != kPopupClosing) popup->fade.Cancel();
      return;
    }
    if (mode != 2) StartClosingAllPopups();
    if (hit != nullptr) {
      OpenInfoPopup(ScreenPoint{point.x, point.y}, kPopupObjectInfo, kPopupDescribeParents, hit);
    }
  }
};

}  // namespace

void InstallInfoPopupTool() {
  static InfoPopupTool tool;
  InstallInfoPopups();
  PointerTools().Register(kInformationTool, &tool);
  ThePointerHandlers().information.Install(&tool);
}

}  // namespace vel
