// The information tool's pointer gestures on the popups, the popup menu as
// a Qt menu, and the program's own windows that balloons keep clear of.
#include "app/wiring/info_popup_tool.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include "app/shell/menu_qt.h"
#include "commands/menu_model.h"
#include "engine/services/modules.h"
#include "engine/sketch/gobj.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_tools.h"
#include "text/info_popups.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"

namespace vel {
namespace {

// Menu ids are the entries of StringList::InfoPopup moved off 0, which the model keeps
// for separators.
constexpr uint32_t kFirstEntryId = 1;

// The popup menu's texts go in as they are: "&" is shown, not a mnemonic.
std::u16string Escaped(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    out.push_back(c);
    if (c == u'&') out.push_back(u'&');
  }
  return out;
}

// Tracks the menu of the popup at a sketch point in the active view and
// runs the chosen entry.
void TrackPopupMenu(Sketch& sketch, InfoPopup* popup, ShortPoint point) {
  SketchView* view = ActiveSketchView(&sketch);
  MenuModel model;
  MenuHandle handle = model.CreateMenu();
  for (const PopupMenuRow& row : PopupMenuRows(popup)) {
    MenuItem item;
    if (row.entry < 0) {
      item.kind = MenuItemKind::kSeparator;
    } else {
      item.id = kFirstEntryId + static_cast<uint32_t>(row.entry);
      item.text = Escaped(row.text);
      item.checked = row.checked;
    }
    model.InsertItem(handle, -1, std::move(item));
  }
  int32_t chosen = -1;
  QMenu menu(view != nullptr ? view->viewport() : nullptr);
  PopulateMenu(&menu, model, handle,
               [&chosen](uint32_t id) { chosen = static_cast<int32_t>(id - kFirstEntryId); });
  const QPoint global =
      view != nullptr ? view->viewport()->mapToGlobal(view->ToClient(point)) : QCursor::pos();
  menu.exec(global);
  // The popup may have gone while the menu was open (its object deleted).
  if (chosen < 0) return;
  for (InfoPopup* p = FirstInfoPopup(); p != nullptr; p = p->nextPopup) {
    if (p == popup) {
      RunPopupMenuEntry(popup, chosen);
      return;
    }
  }
}

class InfoPopupTool : public InformationToolHandler {
 public:
  void Hover(Sketch& sketch, GObj* hit, ScreenPoint point, int32_t* cursor) override {
    InfoToolPointer(&sketch, cursor, kInfoHover, hit, point);
  }
  bool PopupAt(Sketch& /*sketch*/, ScreenPoint point) override {
    return FindPopupAt(point) != nullptr;
  }
  bool ShowPopupMenuAt(Sketch& sketch, ScreenPoint point) override {
    InfoPopup* popup = FindPopupAt(point);
    if (popup == nullptr) return false;
    TrackPopupMenu(sketch, popup, point);
    return true;
  }
  void Press(Sketch& sketch, GObj* hit, ScreenPoint point, int32_t mode) override {
    InfoToolPointer(&sketch, nullptr, mode == 2 ? kInfoPressExtend : kInfoPress, hit, point);
  }
  void Drag(Sketch& sketch, ScreenPoint point) override {
    InfoToolPointer(&sketch, nullptr, kInfoDrag, nullptr, point);
  }
  void Release(Sketch* sketch, ScreenPoint point) override {
    InfoToolPointer(sketch, nullptr, kInfoRelease, nullptr, point);
  }
};

std::vector<ShortRect> AvoidedWindows(const Sketch* sketch) {
  QList<QWidget*> windows;
  if (qApp != nullptr) windows = QApplication::topLevelWidgets();
  return OwnWindowsOverView(ActiveSketchView(sketch), windows);
}

}  // namespace

std::vector<ShortRect> OwnWindowsOverView(const SketchView* view, const QList<QWidget*>& windows) {
  std::vector<ShortRect> out;
  if (view == nullptr || !view->isVisible()) return out;
  const QWidget* client = view->viewport();
  const QRect area(client->mapToGlobal(QPoint(0, 0)), client->size());
  const QWidget* own = view->window();
  auto add = [&](const QRect& global) {
    const QRect common = global.intersected(area);
    if (common.isEmpty() || out.size() >= kMaxAvoidedWindows) return;
    const ScreenPoint a = view->ToSketch(client->mapFromGlobal(common.topLeft()));
    const ScreenPoint b =
        view->ToSketch(client->mapFromGlobal(common.bottomRight() + QPoint(1, 1)));
    out.push_back(ShortRect{a.x, a.y, b.x, b.y});
  };
  // Inside the window, what stacks above the view: the later siblings of
  // the view and of each of its ancestors (another document's window
  // raised over this one, a bar floating inside the frame).
  for (const QWidget* w = view; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
    const QObjectList& siblings = w->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
      const auto* above = qobject_cast<const QWidget*>(siblings[i]);
      if (above == nullptr || above->isWindow() || !above->isVisible()) continue;
      add(QRect(above->mapToGlobal(QPoint(0, 0)), above->size()));
    }
  }
  // Then the program's other windows: floating bars and docks, modeless
  // dialogs. The view's own window is beneath it; menus and tooltips come
  // and go.
  for (const QWidget* w : windows) {
    if (w == nullptr || w == own || !w->isWindow() || !w->isVisible()) continue;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    add(w->frameGeometry());
  }
  return out;
}

void InstallInfoPopupTool(Modules& modules) {
  static InfoPopupTool tool;
  InstallInfoPopups(modules);
  modules.Service<InformationToolHandler>().Install(&tool);
  modules.Hooks<AvoidedRectsHook>().Install({&AvoidedWindows});
}

}  // namespace vel
