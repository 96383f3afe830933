// The demo host: velhostdemo [--program PATH] [--host-file FILE] [DOCUMENT...]
// Each document (a path or a web address) gets a tab with a widget that
// shows it in the program; with a host file that exists, its widgets are
// read from it instead, and "Save host" writes them back. Lines on
// standard input drive it from scripts (tab N, hide N, show N, remove N,
// showwin N 0|1, fullscreen N 0|1, fullhost 0|1, toolbar N, pageat N X,
// embed N 0|1, save, dirty N, copy N, program, quit); each gets one line
// on standard output.
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>

#include "embedding/demo/host_demo_window.h"
#include "embedding/vel_host_widget.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  QString hostFile;
  QStringList documents;
  for (int i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--program") && i + 1 < arguments.size()) {
      vel::VelHostWidget::setProgramPath(arguments[++i]);
    } else if (arguments[i] == QLatin1String("--host-file") && i + 1 < arguments.size()) {
      hostFile = arguments[++i];
    } else if (QFileInfo(arguments[i]).isRelative() && QFileInfo::exists(arguments[i])) {
      // The widget opens only absolute paths: a file named from the shell
      // is taken from the folder the demo was started in.
      documents << QFileInfo(arguments[i]).absoluteFilePath();
    } else {
      documents << arguments[i];
    }
  }
  auto window = std::make_unique<vel::HostDemoWindow>(hostFile, documents);
  window->show();

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&window, &input] {
    char buffer[4096];
    static QByteArray pending;
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof(buffer));
    if (count <= 0) {
      input.setEnabled(false);
      return;
    }
    pending.append(buffer, count);
    qsizetype newline = 0;
    while ((newline = pending.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pending.left(newline)).trimmed();
      pending.remove(0, newline + 1);
      const QString answer = window->RunLine(line);
      std::printf("%s\n", answer.toUtf8().constData());
      std::fflush(stdout);
    }
  });
  const int status = QApplication::exec();
  // The widgets go before the application: the last takes the program.
  window.reset();
  return status;
}
