/*
 * Watches the application's events for menus and modal dialogs that open, and ticks the shell's
 * timers while one is up. A Show adds the widget to open_, and its Hide or destruction takes it
 * out again. The timer starts with the first entry and stops once the list is empty.
 */
#include "app/shell/modal_keep_alive.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <algorithm>

#include "app/shell/idle_work.h"
#include "dialogs/base/vel_dialog.h"

namespace vel {
namespace {

// Menus run a loop of their own whenever they pop up; dialogs (message
// boxes among them) only when they run modally, sketch-interactive dialogs
// in a loop of their own.
bool RunsModalLoop(QObject* object) {
  if (qobject_cast<QMenu*>(object) != nullptr) return true;
  auto* dialog = qobject_cast<QDialog*>(object);
  return dialog != nullptr &&
         (dialog->isModal() || dialog->property(VelDialog::kOwnModalLoopProperty).toBool());
}

}  // namespace

ModalKeepAlive::ModalKeepAlive(QObject* parent) : QObject(parent) {
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &ModalKeepAlive::Tick);
  qApp->installEventFilter(this);
}

ModalKeepAlive::~ModalKeepAlive() {
  qApp->removeEventFilter(this);
}

bool ModalKeepAlive::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (watched->isWidgetType() && RunsModalLoop(watched)) Opened(watched);
      break;
    case QEvent::Hide:
      Closed(watched);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void ModalKeepAlive::Opened(QObject* loopOwner) {
  // A repeated Show must not add a second entry: one Hide removes one entry, and the other would
  // keep the timer running.
  if (std::find(open_.begin(), open_.end(), loopOwner) != open_.end()) return;
  open_.push_back(loopOwner);
  // A widget deleted without a Hide leaves the list this way, so open_ keeps no dangling pointer.
  connect(loopOwner, &QObject::destroyed, this, &ModalKeepAlive::Closed);
  if (!timer_.isActive()) timer_.start();
}

void ModalKeepAlive::Closed(QObject* loopOwner) {
  auto it = std::find(open_.begin(), open_.end(), loopOwner);
  // The filter passes on the Hide of every object, so those that were never listed end here.
  if (it == open_.end()) return;
  open_.erase(it);
  disconnect(loopOwner, &QObject::destroyed, this, &ModalKeepAlive::Closed);
  if (open_.empty()) timer_.stop();
}

void ModalKeepAlive::Tick() {
  ModalLoopTick(ShellTickMs());
}

}  // namespace vel
