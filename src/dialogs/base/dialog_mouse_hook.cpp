/*
 * Filters the events of the whole application while a sketch-interactive dialog is active or runs
 * its loop. Serve and Release set the one dialog that receives outside pointer input, while
 * BeginLoop and EndLoop keep the stack of running loops; each of them refreshes the filter, which
 * is installed only while one of the two is in use. An event is first matched to a widget, then
 * passed on if that widget belongs to the dialog, and otherwise routed to the served dialog or
 * eaten.
 */
#include "dialogs/base/dialog_mouse_hook.h"

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "dialogs/base/dialog_beep.h"
#include "dialogs/base/dialog_object_pick.h"
#include "dialogs/base/vel_dialog.h"

namespace vel {

namespace {

bool IsPointerEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

// Close is in the list so that the user cannot close another window under a running dialog.
bool IsOtherInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

QWidget* TopLevelOf(const QWindow* window) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->windowHandle() == window) return top;
  }
  return nullptr;
}

// Owned windows (message boxes, drop-downs) count as the dialog's own.
bool BelongsTo(const QWidget* widget, const QWidget* dialog) {
  // parentWidget also leads from a window to its owner, so the walk crosses window borders.
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (widget == dialog) return true;
  }
  return false;
}

bool IsMdiBackground(const QWidget* widget) {
  // The background is the viewport of the area, whose parent is the area itself; a child window
  // lies deeper and does not match.
  const auto* area = qobject_cast<const QMdiArea*>(widget->parentWidget());
  return area != nullptr && area->viewport() == widget;
}

struct Target {
  QWidget* widget = nullptr;
  QPoint globalPos;
  Qt::MouseButton button = Qt::NoButton;
};

// The widget an event is for: at the window, the one under the pointer (the
// focus widget for keys); else the receiver itself.
Target Resolve(QObject* watched, QEvent* event) {
  // The widget stays null when the receiver is neither a known window nor a widget, and the filter
  // then lets the event pass.
  Target target;
  QWidget* top = nullptr;
  if (auto* window = qobject_cast<QWindow*>(watched)) {
    top = TopLevelOf(window);
    if (top == nullptr) return target;
    target.widget = top;
  } else if (auto* widget = qobject_cast<QWidget*>(watched)) {
    target.widget = widget;
  } else {
    return target;
  }
  if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
    target.globalPos = mouse->globalPosition().toPoint();
    target.button = mouse->button();
    if (top != nullptr) {
      // position() is relative to the receiver, so it suits childAt only when the event arrived at
      // the window. Where no child lies under the pointer, the top-level widget remains the
      // target.
      QWidget* child = top->childAt(mouse->position().toPoint());
      if (child != nullptr) target.widget = child;
    }
  } else if (auto* wheel = dynamic_cast<QWheelEvent*>(event)) {
    target.globalPos = wheel->globalPosition().toPoint();
  }
  return target;
}

class HookFilter : public QObject {
 public:
  QPointer<VelDialog> served;
  std::vector<QPointer<VelDialog>> loops;  // innermost last

  // Skips dialogs that were destroyed without EndLoop, whose QPointer has become null.
  VelDialog* InnermostLoop() const {
    for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
      if (!it->isNull()) return it->data();
    }
    return nullptr;
  }

  bool Idle() const { return served.isNull() && InnermostLoop() == nullptr; }

  void Refresh() {
    if (qApp == nullptr) return;
    // Qt calls the filter installed last first, so installing again puts this one ahead of the
    // others. qApp is null before the application exists and after it has gone.
    qApp->removeEventFilter(this);
    if (!Idle()) qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // The dialog of the innermost loop goes before the served one; with neither there is nothing
    // to guard.
    VelDialog* owner = InnermostLoop();
    if (owner == nullptr) owner = served.data();
    if (owner == nullptr) return false;
    if (type == QEvent::WindowActivate) {
      KeepOwnerInFront(watched, owner);
      return false;
    }
    // Input that the program sends itself is not the user's.
    if (!event->spontaneous()) return false;
    const bool pointer = IsPointerEvent(type);
    if (!pointer && !IsOtherInput(type)) return false;
    if (QApplication::activePopupWidget() != nullptr ||
        QApplication::activeModalWidget() != nullptr) {
      return false;
    }
    const Target target = Resolve(watched, event);
    if (target.widget == nullptr || BelongsTo(target.widget, owner)) return false;
    // The served dialog can differ from the loop's dialog, and its own widgets must keep their
    // input too.
    if (!served.isNull() && BelongsTo(target.widget, served.data())) return false;
    // Events start out accepted, so a close eaten without ignore() would look like consent.
    if (!pointer) {
      event->ignore();  // a close request stays refused
      return true;
    }
    if (!served.isNull()) {
      Route(type, target);
    } else if (type == QEvent::MouseButtonPress) {
      // Only a plain press beeps and raises the dialog; moves, releases, double clicks and wheel
      // turns are eaten silently.
      DialogBeep();
      owner->activateWindow();
      owner->raise();
    }
    return true;
  }

 private:
  // Needs a served dialog. The empty MDI background holds no sketch, so a candidate left from an
  // earlier hover is dropped there.
  void Route(QEvent::Type type, const Target& target) {
    if (IsMdiBackground(target.widget)) {
      target.widget->setCursor(Qt::ArrowCursor);
      served->DropPickCandidate();
      BeepForMouseDown(type);
      return;
    }
    served->RouteHookedMouse(type, target.button, target.widget, target.globalPos);
  }

  // Another window of the program must not take the keyboard while the
  // dialog's loop runs.
  void KeepOwnerInFront(QObject* watched, VelDialog* owner) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow() || BelongsTo(widget, owner)) return;
    if (InnermostLoop() == nullptr) return;
    if (QApplication::activePopupWidget() != nullptr ||
        QApplication::activeModalWidget() != nullptr) {
      return;
    }
    // The call is queued so that the activation in progress finishes first. By then the dialog may
    // be hidden or destroyed, hence the guarded pointer and the visibility test.
    QPointer<VelDialog> guarded(owner);
    QMetaObject::invokeMethod(
        owner,
        [guarded] {
          if (!guarded.isNull() && guarded->isVisible()) guarded->activateWindow();
        },
        Qt::QueuedConnection);
  }
};

HookFilter& Filter() {
  // Never deleted, so no static destructor touches this QObject after the application has gone.
  static HookFilter* filter = new HookFilter;
  return *filter;
}

}  // namespace

void DialogMouseHook::Serve(VelDialog* dialog) {
  Filter().served = dialog;
  Filter().Refresh();
}

void DialogMouseHook::Release(VelDialog* dialog) {
  // A dialog that was already replaced may release late, and this must not cut off its successor.
  if (Filter().served.data() != dialog) return;
  Filter().served = nullptr;
  Filter().Refresh();
}

bool DialogMouseHook::LoopRunning() {
  return Filter().InnermostLoop() != nullptr;
}

VelDialog* DialogMouseHook::Served() {
  return Filter().served.data();
}

void DialogMouseHook::BeginLoop(VelDialog* dialog) {
  Filter().loops.emplace_back(dialog);
  Filter().Refresh();
}

void DialogMouseHook::EndLoop(VelDialog* dialog) {
  auto& loops = Filter().loops;
  // Removes the dialog wherever it stands, so loops may end out of order, and clears entries of
  // destroyed dialogs as well.
  loops.erase(std::remove_if(loops.begin(), loops.end(),
                             [dialog](const QPointer<VelDialog>& d) {
                               return d.isNull() || d.data() == dialog;
                             }),
              loops.end());
  Filter().Refresh();
}

}  // namespace vel
