#include "app/startup/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace vel {
namespace {

// A top-level window paints its own background before its children in the
// same pass, so the work is posted: it runs once the whole pass is on the
// screen. It is posted twice, so that it also comes after whatever the
// children posted while they painted (their own follow-up of the paint).
class FirstPaintWait : public QObject {
 public:
  FirstPaintWait(QWidget* window, std::function<void()> work)
      : QObject(window), work_(std::move(work)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !posted_) {
      posted_ = true;
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        QTimer::singleShot(0, this, [this] {
          const std::function<void()> work = std::move(work_);
          deleteLater();
          work();
        });
      });
    }
    return false;
  }

 private:
  std::function<void()> work_;
  bool posted_ = false;
};

}  // namespace

void RunAfterFirstPaint(QWidget* window, std::function<void()> work) {
  if (!work) return;
  if (window == nullptr) {
    work();
    return;
  }
  window->installEventFilter(new FirstPaintWait(window, std::move(work)));
}

}  // namespace vel
