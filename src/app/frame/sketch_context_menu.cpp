/*
 * Puts a context menu on screen for the pointer code through one handler object installed as a
 * service. Show brings command states up to date, has the menu built in the frame's menu model,
 * copies it into a QMenu and waits for the user. The choice is only noted while the menu is open;
 * the command runs afterwards, and the built menu is released last.
 */
#include "app/frame/sketch_context_menu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "app/frame/color_menu_state.h"
#include "app/frame/color_swatches.h"
#include "app/frame/main_frame.h"
#include "app/shell/menu_qt.h"
#include "commands/command_rows.h"
#include "commands/context_menu.h"
#include "engine/services/modules.h"
#include "interaction/pointer_handlers.h"

namespace vel {
namespace {

// Submenu entries are skipped, so only a plain item of the top level can match.
QAction* ActionWithId(QMenu* menu, uint32_t id) {
  for (QAction* action : menu->actions()) {
    if (action->menu() == nullptr && action->data().toUInt() == id) return action;
  }
  return nullptr;
}

class FrameContextMenu final : public ContextMenuHandler {
 public:
  void Show(Sketch& /*sketch*/, ScreenPoint /*point*/, bool /*nothingHit*/,
            bool somethingHit) override {
    MainFrame* frame = MainFrame::Instance();
    if (frame == nullptr) return;
    FlushCommandRefresh();
    const QFont font = QApplication::font("QMenu");
    const ContextMenuMetrics metrics =
        ContextMenuMetrics::FromFontHeight(QFontMetrics(font).height());
    const ColorMenuReport& report = LastColorMenuReport();
    ContextColorState colors;
    colors.enabled = report.possible;
    colors.otherChecked = OtherColorChecked(report);
    MenuModel& model = frame->Menus();
    ContextMenuBuild build =
        BuildSketchContextMenu(model, frame->Builder().MenuBar(),
                               frame->Builder().ContextOnlyPopup(), somethingHit, metrics, colors);
    // Nothing was built, so there is nothing to release either.
    if (build.menu == kNoMenu) return;

    // Stays 0 when the menu is dismissed, and then no command runs.
    uint32_t chosen = 0;
    QMenu menu(frame);
    PopulateMenu(&menu, model, build.menu, [&chosen](uint32_t id) { chosen = id; });
    DrawColorSwatches(&menu);
    const QPoint cursor = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(cursor);
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect();
    // QRect::bottom() is the last row inside, so a work area of 1080 rows from 0 gives 1079 and
    // passes 1080. Without a screen the empty rectangle passes 0.
    const ContextMenuPlace place = PlaceSketchContextMenu(cursor.y(), build.runningHeight,
                                                          build.totalHeight, work.bottom() + 1);
    // The pointer rests on the preferred item once the menu shows.
    if (QAction* preferred = ActionWithId(&menu, build.preferredId)) {
      // exec blocks, so the zero timer fires inside its event loop, once the menu is up.
      QTimer::singleShot(0, &menu, [&menu, preferred] { menu.setActiveAction(preferred); });
    }
    menu.exec(QPoint(cursor.x() - 1 + place.shiftRight, place.top));
    // The command runs while the rows the menu showed are still there.
    if (chosen != 0) frame->OnUserCommand(chosen, CommandSource::kMenu);
    ReleaseSketchContextMenu(model, &build);
  }
};

// Installed by address, so it is a global that lasts beyond the install call.
FrameContextMenu g_contextMenu;

}  // namespace

void InstallSketchContextMenu(Modules& modules) {
  modules.Service<ContextMenuHandler>().Install(&g_contextMenu);
}

}  // namespace vel
