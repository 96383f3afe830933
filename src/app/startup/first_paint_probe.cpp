#include "app/startup/first_paint_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

#include "view/sketch_view.h"

namespace vel {
namespace {

// Watches paint events until a sketch view's viewport (the widget its
// pixels are painted on) gets one, then reports once the paint is done.
class FirstPaintProbe : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && qobject_cast<SketchView*>(widget->parentWidget()) != nullptr) {
        reported_ = true;
        QTimer::singleShot(0, this, [this] {
          std::fputs("first paint\n", stdout);
          std::fflush(stdout);
          qApp->removeEventFilter(this);
        });
      }
    }
    return false;
  }

 private:
  bool reported_ = false;
};

}  // namespace

void InstallFirstPaintProbe(QApplication* app) {
  if (app == nullptr || qgetenv(kFirstPaintProbeVariable) != "1") return;
  app->installEventFilter(new FirstPaintProbe(app));
}

}  // namespace vel
