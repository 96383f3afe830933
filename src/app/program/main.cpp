// The main program. Start-up runs as a list of stages (settings, command
// line, single instance, services, engine, main frame), and shut-down
// releases exactly the stages that started, last first.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/contract/app_contract_target.h"
#include "app/contract/host_gone.h"
#include "app/contract/single_instance.h"
#include "app/contract/window_contract.h"
#include "app/documents/document_manager.h"
#include "app/frame/main_frame.h"
#include "app/program/program_start.h"
#include "app/shell/program_name.h"
#include "app/shell/splash_window.h"
#include "app/startup/after_first_paint.h"
#include "app/startup/command_line.h"
#include "app/startup/edition.h"
#include "app/startup/first_paint_probe.h"
#include "app/startup/qt_translations.h"
#include "app/startup/quit_signals.h"
#include "app/startup/shell_registration.h"
#include "app/startup/startup.h"
#include "document/preference_file.h"
#include "document/preferences.h"
#include "engine/runtime/thread_library.h"
#include "engine/services/modules.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/workspace.h"
#include "packaging/format/contract_protocol.h"

namespace {

constexpr int kHandOverTimeoutMs = 5000;
// How long a program started for a host waits for the host to connect
// (the host waits at most a minute for the window, then connects at once).
constexpr int kHostConnectGraceMs = 120000;

vel::MainFrame* g_frame = nullptr;

void RunMenuCommand(uint32_t id) {
  if (g_frame != nullptr) g_frame->OnCommand(id, vel::CommandSource::kMenu);
}

void OpenDocumentPath(const QString& path) {
  if (g_frame != nullptr) g_frame->Documents()->OpenDocumentFile(path);
}

bool ActivateMainWindow(QMainWindow* frame) {
  if (frame == nullptr) return true;
  if (frame->isMinimized()) frame->showNormal();
  QWidget* front = QApplication::activeModalWidget();
  bool enabled = front == nullptr;
  if (front == nullptr) front = frame;
  front->raise();
  front->activateWindow();
  return enabled;
}

std::vector<std::u16string> Parameters() {
  std::vector<std::u16string> params;
  QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) params.push_back(args[i].toStdU16String());
  return params;
}

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velora"));
  // Qt's own texts (standard buttons, file and print dialogs) speak the
  // program's language from the first box on, whatever the desktop's.
  vel::InstallProgramQtTranslations(&app);
  vel::InstallFirstPaintProbe(&app);
  vel::SetFrameTimeReport(qgetenv(vel::kFrameTimesVariable) == "1");
  // Every module of the run plugs into this one set; declared before all
  // that may use it, so that it goes last.
  vel::Modules modules;
  vel::ModulesScope modulesInForce(modules);
  // What the run works on (the sketch on screen, the activities, the
  // command rows, the pointer machine, the script view's state): made
  // before the preferences fill the pointer's settings, and kept until
  // the engine has stopped.
  vel::Workspace workspace;
  vel::WorkspaceScope workspaceInForce(workspace);

  std::unique_ptr<QSettings> settings;
  vel::CommandLine line;
  bool embedded = false;
  bool showMaximized = false;
  bool handedOver = false;
  bool shellRegistrationDone = false;  // a register or unregister command succeeded
  // A host that will take the main window in starts the program with this:
  // the window is made but shown only when the host asks, and the program
  // neither hands over to nor answers another copy.
  const bool startHidden = qgetenv(vel::kContractStartHiddenVariable) == "1";
  const QString hostFolder =
      startHidden ? qEnvironmentVariable(vel::kContractHostFolderVariable) : QString();
  // Programs this one starts (links, the packager) are not hosted.
  qunsetenv(vel::kContractStartHiddenVariable);
  qunsetenv(vel::kContractHostFolderVariable);
  // Only the copy that holds the single-instance lock listens for others.
  vel::SingleInstanceLock instanceLock;
  bool runningCopy = false;
  std::unique_ptr<vel::QuitSignals> quitSignals;
  std::unique_ptr<vel::MainFrame> frame;
  std::unique_ptr<vel::AppContractTarget> contractTarget;
  std::unique_ptr<vel::WindowContractServer> contractServer;
  vel::SingleInstanceServer server({
      .activate = [&frame] { return ActivateMainWindow(frame.get()); },
      .openDocument = &OpenDocumentPath,
      .runCommand = &RunMenuCommand,
  });

  vel::StartupSequence startup;
  // Before anything that may start a thread: the binding is chosen once.
  startup.Add("thread library", [] {
    if (vel::InitThreadLibrary() == 0) {
      std::fputs("vel5: the thread library could not start\n", stderr);
      return false;
    }
    std::atexit([] { vel::ReleaseThreadLibrary(); });
    return true;
  });
  startup.Add("settings", [&] {
    settings = vel::OpenProgramSettings();
    return true;
  });
  // SIGTERM and SIGINT quit as the Quit command does, with the save offer
  // and the ordered shut-down below.
  startup.Add(
      "quit signals",
      [&] {
        quitSignals = std::make_unique<vel::QuitSignals>(&vel::RequestQuitFromSignal);
        return true;
      },
      [&] { quitSignals.reset(); });
  startup.Add("command line", [&] {
    line = vel::ParseCommandLine(Parameters());
    embedded = line.runEmbedded || line.runAutomated;
    return true;
  });
  startup.Add("preference path", [] {
    vel::SetPreferenceFilePath(vel::EditionPreferenceFilePath(vel::IsControlEdition()));
    return true;
  });
  // Saved on every way out, as the run leaves them.
  startup.Add(
      "maximize settings",
      [&] {
        vel::MaximizeFlags& flags = vel::AppMaximizeFlags();
        vel::ReadMaximizeSettings(*settings, &flags);
        showMaximized = vel::ApplyMaximizeSwitches(line, false, &flags);
        return true;
      },
      [&] { vel::WriteMaximizeSettings(*settings, vel::AppMaximizeFlags()); });
  startup.Add("value switches", [&] {
    std::u16string cwd = QDir::currentPath().toStdU16String();
    if (const std::u16string* pref = vel::CommandLineSwitchValue(line, u"pref")) {
      std::u16string path = vel::PreferencePathFromSwitch(*pref, cwd);
      if (!path.empty()) vel::SetPreferenceFilePath(path);
    }
    if (const std::u16string* folder = vel::CommandLineSwitchValue(line, u"f")) {
      vel::SetFileDialogFolder(vel::FileDialogFolderFromSwitch(*folder));
    }
    return true;
  });
  startup.Add("single instance", [&] {
    if (startHidden) return true;
    QString path;
    if (!line.fileName.empty()) path = QDir::current().absoluteFilePath(ToQString(line.fileName));
    vel::HandOverResult result =
        vel::ClaimOrHandOver(&instanceLock, vel::SingleInstanceLockPath(),
                             vel::SingleInstanceServerName(), path, kHandOverTimeoutMs);
    runningCopy = result == vel::HandOverResult::kNoOtherCopy;
    if (runningCopy || embedded) return true;
    if (result == vel::HandOverResult::kAccepted) {
      handedOver = true;
      return false;
    }
    return QMessageBox::question(nullptr, vel::ProgramDisplayName(),
                                 QStringLiteral("你真的要运行的绘台的第二个副本？"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  });
  // A second copy that the user allowed runs without answering later starts.
  startup.Add(
      "main window class",
      [&] {
        if (runningCopy) server.Listen(vel::SingleInstanceServerName());
        return true;
      },
      [&] {
        server.Close();
        instanceLock.Release();
      });
  startup.Add("splash flag", [&] {
    vel::SetShowSplashFlag(line.showSplash);
    return true;
  });
  // The program itself: the same calls run in the app tests' program fixture.
  startup.Add("modules", [&] {
    vel::StartProgramModules(modules, workspace);
    return true;
  });
  startup.Add("engine", &vel::StartProgramEngine, &vel::StopProgramEngine);
  startup.Add("locale", [&app] {
    vel::ApplyLocaleDecimalSeparator();
    return true;
  });
  startup.Add("tool folder switch", [&] {
    if (const std::u16string* folder = vel::CommandLineSwitchValue(line, u"t")) {
      vel::SetToolFolderFromSwitch(*folder, &vel::AppPreferences());
    }
    return true;
  });
  startup.Add(
      "main frame",
      [&] {
        frame = std::make_unique<vel::MainFrame>(workspace, vel::IsControlEdition());
        g_frame = frame.get();
        vel::AttachMainFrame(frame.get());
        return true;
      },
      [&] {
        vel::DetachMainFrame(frame.get());
        g_frame = nullptr;
        frame.reset();
      });
  // Every start of an installed program points the desktop's documents at it.
  startup.Add("shell registration", [&] {
    if (line.shellCommand == vel::ShellCommand::kAppUnregister) return true;
    // A copy that a host unpacked to a temporary folder, or one run from
    // its build tree, must not become the desktop's program for documents.
    if (startHidden || !vel::IsInstalledProgram(QCoreApplication::applicationFilePath())) {
      return true;
    }
    const auto registerType = [] {
      const QString dataHome = vel::UserDataHome();
      if (vel::RegisterDocumentType(QCoreApplication::applicationFilePath(), dataHome)
              .filesChanged > 0) {
        vel::RefreshShellDatabases(dataHome);
      }
    };
    // The desktop's databases are refreshed by programs started here: the
    // window the user waits for paints first.
    const bool windowShows = !embedded && (line.shellCommand == vel::ShellCommand::kFileOpen ||
                                           line.shellCommand == vel::ShellCommand::kFileNew);
    if (windowShows) {
      vel::RunAfterFirstPaint(frame.get(), registerType);
    } else {
      registerType();
    }
    return true;  // the program runs without the association
  });
  startup.Add("shell command", [&] {
    if (embedded) return true;  // the embedding host shows the window
    if (line.shellCommand == vel::ShellCommand::kAppRegister ||
        line.shellCommand == vel::ShellCommand::kAppUnregister) {
      const QString dataHome = vel::UserDataHome();
      vel::ShellRegistrationResult result =
          line.shellCommand == vel::ShellCommand::kAppRegister
              ? vel::RegisterDocumentType(QCoreApplication::applicationFilePath(), dataHome)
              : vel::UnregisterDocumentType(dataHome);
      if (result.filesChanged > 0) vel::RefreshShellDatabases(dataHome);
      shellRegistrationDone = result.ok;
      return false;  // these commands end the run without a window
    }
    if (line.shellCommand == vel::ShellCommand::kFileOpen) {
      if (!vel::OpenStartDocument(frame.get(),
                                  QDir::current().absoluteFilePath(ToQString(line.fileName)),
                                  startHidden)) {
        return false;
      }
    } else if (line.shellCommand == vel::ShellCommand::kFileNew) {
      frame->Documents()->OnFileNew();
    }
    if (startHidden) {
      frame->winId();  // the host needs the window, not yet on screen
    } else if (showMaximized) {
      frame->showMaximized();
    } else {
      frame->show();
    }
    // The splash lays out its pages' texts: the document shows first.
    if (!startHidden) {
      vel::RunAfterFirstPaint(
          frame.get(), [&frame] { vel::ShowSplash(frame.get(), vel::SplashMode::kStartup); });
    }
    vel::SetStartupComplete(true);
    return true;
  });
  // Start-up is complete: hosts may now find the main window and drive it.
  startup.Add(
      "window contract",
      [&] {
        contractTarget = std::make_unique<vel::AppContractTarget>(frame.get());
        contractServer = std::make_unique<vel::WindowContractServer>(contractTarget.get());
        contractTarget->SetNoticeSink([&contractServer](const std::string& notice) {
          if (contractServer) contractServer->NotifyLine(notice);
        });
        const QString path = vel::ContractSocketPath();
        // Sockets of copies that were killed would only mislead hosts.
        vel::RemoveStaleContractSockets(QFileInfo(path).absolutePath());
        // The program runs on without hosts when the socket cannot be made.
        if (contractServer->Listen(path)) contractTarget->Publish(path);
        // Started for a host, the program goes with it, even from within a
        // dialog: nobody is left to see the window or answer a question.
        if (startHidden) {
          QObject::connect(contractServer.get(), &vel::WindowContractServer::AllConnectionsClosed,
                           [hostFolder] { vel::EndForGoneHost(hostFolder); });
          // A host that died before it connected never will.
          QTimer::singleShot(kHostConnectGraceMs, contractServer.get(),
                             [&contractServer, hostFolder] {
                               if (contractServer->Connections() == 0) {
                                 vel::EndForGoneHost(hostFolder);
                               }
                             });
        }
        return true;
      },
      [&] {
        contractServer.reset();
        contractTarget.reset();
      });

  if (!startup.Run()) return handedOver || shellRegistrationDone ? 0 : 1;
  int status = QApplication::exec();
  startup.Shutdown();
  return status;
}
