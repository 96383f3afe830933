// The main program. For now it starts the engine, shows the main frame
// and shuts the engine down on exit; the shell's own parts land here.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <cstdio>

#include "engine/engine_init.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velora"));
  if (!vel::InitEngine()) {
    std::fputs("vel5: the engine could not start\n", stderr);
    return 1;
  }
  QMainWindow frame;
  frame.setObjectName(QStringLiteral("Vel5MainWin"));
  frame.setCentralWidget(new QMdiArea(&frame));
  frame.resize(1024, 768);
  frame.show();
  int status = QApplication::exec();
  vel::ShutdownEngine();
  return status;
}
