// The yardstick for the program's start-up: an empty Qt main window of the
// program's size that writes "first paint" on its standard output once
// its central widget has first painted, and quits soon after.
// startup_bench times it beside vel5.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

constexpr int kStayMs = 500;

class Canvas : public QWidget {
 protected:
  bool event(QEvent* e) override {
    const bool done = QWidget::event(e);
    if (e->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      QTimer::singleShot(0, qApp, [] {
        std::fputs("first paint\n", stdout);
        std::fflush(stdout);
        // A while later, so that whoever times it can still read its
        // processor time.
        QTimer::singleShot(kStayMs, qApp, &QApplication::quit);
      });
    }
    return done;
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new Canvas);
  window.resize(1024, 768);
  window.show();
  return QApplication::exec();
}
