/*
 * Shows and hides the frame's symbol panel and format bar, and answers where the cursor is and
 * whether the primary button is down. The bars are reached through FrameAccess, and without a
 * frame or bar the calls answer false. The palette lock is kept in the current workspace and is
 * asked by ShowTextPalette before anything else.
 */
#include "app/shell/shell_utilities.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QToolBar>

#include "app/shell/frame_access.h"
#include "commands/command_host.h"
#include "commands/command_table.h"
#include "dialogs/base/control_id.h"
#include "engine/sketch/workspace.h"
#include "interaction/whiteboard_input.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"

namespace vel {
namespace {

// Whether the text palette is locked open.
struct TextPaletteLock {
  bool textPaletteLocked = false;
};

TextPaletteLock& PaletteLock() {
  return CurrentWorkspace().Part<TextPaletteLock>();
}

SketchView* SketchViewOf(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* view = qobject_cast<SketchView*>(w)) return view;
  }
  return nullptr;
}

// Maps through the viewport, since ToSketch is given viewport coordinates and not those of the
// view widget around it.
QPoint SketchPointIn(const SketchView* view, const QPoint& global) {
  const ScreenPoint at = view->ToSketch(view->viewport()->mapFromGlobal(global));
  return QPoint(at.x, at.y);
}

}  // namespace

bool ShowSymbolPanel(bool show) {
  FrameAccess* frame = FrameAccess::Instance();
  QToolBar* panel = frame != nullptr ? frame->SymbolPanel() : nullptr;
  if (panel == nullptr) return false;
  // isHidden rather than isVisible: a panel whose window is itself not on screen still counts as
  // shown.
  const bool before = !panel->isHidden();
  panel->setVisible(show);
  return before;
}

bool ShowTextPalette(bool show) {
  if (PaletteLock().textPaletteLocked) return true;
  FrameAccess* frame = FrameAccess::Instance();
  QToolBar* bar = frame != nullptr ? frame->FormatBar() : nullptr;
  if (bar == nullptr) return false;
  const bool before = !bar->isHidden();
  bar->setVisible(show);
  if (!show) frame->ForgetSymbolPanelPlace();
  return before;
}

void SetTextPaletteLocked(bool locked) {
  PaletteLock().textPaletteLocked = locked;
}

bool TextPaletteLocked() {
  return PaletteLock().textPaletteLocked;
}

bool IsPrimaryButtonDown() {
  return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton) ||
         WhiteboardPrimaryContact() != 0;
}

bool GetCursorClientPoint(QPoint* out) {
  if (out == nullptr) return false;
  const QPoint global = QCursor::pos();
  if (QWidget* display = FindControl(QApplication::activeWindow(), kCalculatorDisplayId)) {
    *out = display->mapFromGlobal(global);
    return true;
  }
  Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
  if (sketch == nullptr) return false;
  SketchView* view = SketchViewOf(QApplication::widgetAt(global));
  // The widget under the cursor may belong to another document or to no sketch view at all. The
  // active view then measures the point, which can lie outside its viewport.
  if (view == nullptr || view->ViewSketch() != sketch) view = ActiveSketchView(sketch);
  if (view == nullptr) return false;
  *out = SketchPointIn(view, global);
  return true;
}

void InstallTextPaletteCommand(Modules& modules) {
  InstallCommandAction(modules, CommandAction::ToggleTextPalette,
                       [](Sketch* /*sketch*/, int32_t show) { ShowTextPalette(show != 0); });
}

}  // namespace vel
