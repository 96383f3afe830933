// The main program. Start-up runs as a list of stages (settings, command
// line, single instance, services, engine, main frame), and shut-down
// releases exactly the stages that started, last first.
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <cstdio>
#include <memory>

#include "app/app_command_host.h"
#include "app/child_frame.h"
#include "app/command_line.h"
#include "app/document_class.h"
#include "app/document_manager.h"
#include "app/edition.h"
#include "app/idle_work.h"
#include "app/long_operation_qt.h"
#include "app/menu_qt.h"
#include "app/modal_keep_alive.h"
#include "app/shell_registration.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "app/ui_services.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/commands_services.h"
#include "commands/menu_block.h"
#include "commands/menu_builder.h"
#include "commands/menu_model.h"
#include "commands/state_program.h"
#include "document/document_services_impl.h"
#include "document/preference_file.h"
#include "engine/engine_init.h"
#include "render/class_drawing.h"
#include "render/render_services.h"
#include "values/expression_token.h"
#include "values/install.h"
#include "view/pointer_state.h"
#include "view/sketch_view_services.h"

namespace {

// Menu ids 0x9000 to 0xAFFF, both ends included, stand for command rows 0 to 8191: the row is the
// id less 0x9000, so 0x9005 runs row 5.
constexpr uint32_t kFirstRowCommand = 0x9000;
constexpr uint32_t kLastRowCommand = 0xAFFF;

// The menu bar, the keyboard shortcuts and the single-instance server all call this with an id.
// One outside the range is ignored, so the subtraction never gives a negative row.
void RunMenuCommand(uint32_t id) {
  if (id >= kFirstRowCommand && id <= kLastRowCommand) {
    vel::RunCommandRow(static_cast<int32_t>(id - kFirstRowCommand));
  }
}

constexpr int kHandOverTimeoutMs = 5000;

// The order of the members matters. The builder keeps to the model declared before it, and members
// are destroyed last first, so the documents go before the file dialogs whose address they were
// given, and the window goes after everything built on it.
struct MainFrame {
  QMainWindow window;
  vel::MenuModel model;
  vel::MenuBuilder builder{&model};
  std::unique_ptr<vel::MenuShortcuts> shortcuts;
  vel::QtFileDialogs fileDialogs;
  std::unique_ptr<vel::VelDocManager> documents;
};

// Points into the frame that main() owns; it never owns it. It is null until the main frame stage
// has made the documents, and again once that stage is released, so code outside main() tests it
// first.
MainFrame* g_frame = nullptr;

// A path that comes while there is no frame is dropped. The result of opening is not passed on.
void OpenDocumentPath(const QString& path) {
  if (g_frame != nullptr && g_frame->documents != nullptr)
    g_frame->documents->OpenDocumentFile(path);
}

// The document of the active child window, or null.
vel::VelAppDoc* ActiveDocument() {
  if (g_frame == nullptr || g_frame->documents == nullptr) return nullptr;
  // The cast gives null when the central widget is not an MDI area, and the active window then
  // counts as null too.
  auto* area = qobject_cast<QMdiArea*>(g_frame->window.centralWidget());
  QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
  // The link from window to document is found backwards: each document's frame is compared with
  // the active child window.
  for (vel::VelAppDoc* document : g_frame->documents->Documents()) {
    if (g_frame->documents->FrameOf(document) == active) return document;
  }
  return nullptr;
}

// The file commands of the command table run on the document manager.
constexpr int32_t kActionQuit = 6;
constexpr int32_t kActionOpenDocument = 7;
constexpr int32_t kActionSaveDocument = 9;  // argument 0 save, 1 save as
constexpr int32_t kActionNewDocument = 13;
constexpr int32_t kActionCloseDocument = 46;

// The actions capture nothing and look up g_frame at each call, so they may stay in the table
// after the frame is gone and then do nothing.
void InstallFileCommands() {
  vel::SetCommandAction(kActionOpenDocument, [](int32_t) {
    if (g_frame) g_frame->documents->OnFileOpen();
  });
  vel::SetCommandAction(kActionNewDocument, [](int32_t) {
    if (g_frame) g_frame->documents->OnFileNew();
  });
  vel::SetCommandAction(kActionSaveDocument, [](int32_t argument) {
    vel::VelAppDoc* document = ActiveDocument();
    if (document == nullptr) return;
    // Any argument other than 0 takes the "save as" branch.
    if (argument == 0) {
      document->DoFileSave();
    } else {
      document->DoSave(QString(), true);
    }
  });
  vel::SetCommandAction(kActionCloseDocument, [](int32_t) {
    // g_frame needs no test of its own here: ActiveDocument() returns a document only when the
    // frame and its manager exist.
    if (vel::VelAppDoc* document = ActiveDocument()) g_frame->documents->CloseDocument(document);
  });
  vel::SetCommandAction(kActionQuit, [](int32_t) {
    // Quitting goes through the window's close event. By Qt's default, exec() in main() returns
    // once the last visible window has closed, and the stages are released after that.
    if (g_frame) g_frame->window.close();
  });
}

// Brings the program to the front. While a modal dialog is open, the dialog is raised instead of
// the window and the result is false; true means that no dialog blocks the window, or that there
// is no window yet.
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

void InstallServices() {
  vel::InstallUiServices(nullptr);  // the engine asks for the code page at start
  vel::InstallValues();             // constructions first, then the value classes
  vel::InstallRenderServices();
  vel::InstallClassDrawing();
  vel::InstallSketchViewServices();
  vel::InstallPointerStateMachine();  // pointer input and frame-tick drags of the views
  vel::InstallPreferenceServices();
  vel::InstallCommandsLibraryServices();
  vel::InstallStateProgram();
  vel::InstallAppCommandHost();
}

// Entry 0, the program's own name, is left out. QApplication must exist by now, as it holds the
// arguments and has taken out the options meant for Qt.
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

  std::unique_ptr<QSettings> settings;
  vel::CommandLine line;
  bool embedded = false;
  bool showMaximized = false;
  bool handedOver = false;
  bool shellRegistrationDone = false;  // a register or unregister command succeeded
  std::unique_ptr<MainFrame> frame;
  // The frame is captured by reference because it is still null here; the callback sees it once
  // the main frame stage has made it.
  vel::SingleInstanceServer server({
      .activate = [&frame] { return ActivateMainWindow(frame ? &frame->window : nullptr); },
      .openDocument = &OpenDocumentPath,
      .runCommand = &RunMenuCommand,
  });

  // The stages capture the variables above by reference, so those must be declared before the
  // sequence and outlive it.
  vel::StartupSequence startup;
  startup.Add("settings", [&] {
    settings = vel::OpenProgramSettings();
    return true;
  });
  startup.Add("command line", [&] {
    line = vel::ParseCommandLine(Parameters());
    embedded = line.runEmbedded || line.runAutomated;
    return true;
  });
  // The edition's default path is set first, so that the "pref" switch, read in a later stage, can
  // replace it.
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
      // An empty result keeps the edition's path.
      if (!path.empty()) vel::SetPreferenceFilePath(path);
    }
    if (const std::u16string* folder = vel::CommandLineSwitchValue(line, u"f")) {
      vel::SetFileDialogFolder(vel::FileDialogFolderFromSwitch(*folder));
    }
    return true;
  });
  startup.Add("single instance", [&] {
    QString path;
    // The path is made absolute because the running copy may have another working directory:
    // "plan" given in /tmp is sent as /tmp/plan. Without a file name the path stays empty.
    if (!line.fileName.empty()) path = QDir::current().absoluteFilePath(ToQString(line.fileName));
    vel::HandOverResult result =
        vel::HandOverToRunningCopy(vel::SingleInstanceServerName(), path, kHandOverTimeoutMs);
    // An embedded run goes on even beside another copy. Otherwise an accepted hand-over ends this
    // run with exit code 0, and any other result asks the user, where an answer other than Yes
    // ends it with 1.
    if (result == vel::HandOverResult::kNoOtherCopy || embedded) return true;
    if (result == vel::HandOverResult::kAccepted) {
      handedOver = true;
      return false;
    }
    return QMessageBox::question(nullptr, QString(),
                                 QStringLiteral("你真的要运行的绘台的第二个副本？"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  });
  // A second copy that the user allowed runs without answering later starts.
  startup.Add(
      "main window class",
      [&] {
        // Listening begins only after the hand-over attempt, which uses the same server name; the
        // other way round this copy could find itself.
        server.Listen(vel::SingleInstanceServerName());
        return true;
      },
      [&] { server.Close(); });
  startup.Add("splash flag", [&] {
    vel::SetShowSplashFlag(line.showSplash);
    return true;
  });
  startup.Add("services", [] {
    InstallServices();
    return true;
  });
  startup.Add(
      "engine",
      [] {
        if (vel::InitEngine()) return true;
        std::fputs("vel5: the engine could not start\n", stderr);
        return false;
      },
      [] { vel::ShutdownEngine(); });
  startup.Add("locale", [] {
    // A zero separator means that none was found, and the current one stays.
    if (char16_t separator = vel::ProbeDecimalSeparator()) vel::SetDecimalSeparator(separator);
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
        frame = std::make_unique<MainFrame>();
        frame->window.setObjectName(QString::fromLatin1(vel::kMainWindowClass));
        auto* area = new QMdiArea(&frame->window);
        frame->window.setCentralWidget(area);
        frame->documents = std::make_unique<vel::VelDocManager>(area, &frame->fileDialogs);
        // Set only when the documents exist, since the open and new actions use them after testing
        // g_frame alone.
        g_frame = frame.get();
        InstallFileCommands();
        vel::LoadEditionFrameworkMenu(&frame->builder, vel::IsControlEdition());
        // A status at or above kStatusFailure leaves the menu bar unfilled, but the start goes on.
        if (frame->builder.BuildMenuBar(vel::BuiltInMenuBlock()) < vel::kStatusFailure) {
          vel::PopulateMenuBar(frame->window.menuBar(), frame->model, frame->builder.MenuBar(),
                               &RunMenuCommand);
        }
        frame->shortcuts =
            std::make_unique<vel::MenuShortcuts>(&frame->window, &frame->builder, &RunMenuCommand);
        frame->window.resize(1024, 768);
        vel::InstalledUiServices().SetMainWindow(&frame->window);
        vel::InstallQtLongOperationFeedback(&frame->window);
        new vel::ModalKeepAlive(&frame->window);
        vel::InstallIdleWork(&frame->window);
        vel::SetDocumentInterfaceReady(true);
        return true;
      },
      [&] {
        // The release runs in a fixed order: documents close while g_frame and the window still
        // exist, then the pointer and the hooks on the window are cleared, and the frame is
        // destroyed last.
        vel::SetDocumentInterfaceReady(false);
        if (frame && frame->documents) {
          frame->documents->SetNoCancel(true);
          frame->documents->CloseAllDocuments();
          frame->documents.reset();
        }
        g_frame = nullptr;
        vel::UninstallIdleWork();
        vel::InstalledUiServices().SetMainWindow(nullptr);
        vel::InstallQtLongOperationFeedback(nullptr);
        frame.reset();
      });
  // Every start points the desktop's documents at this copy of the program.
  startup.Add("shell registration", [&] {
    // Registering here would only write what the next stage is about to remove.
    if (line.shellCommand == vel::ShellCommand::kAppUnregister) return true;
    const QString dataHome = vel::UserDataHome();
    // The desktop's databases are refreshed only when a file really changed, so a repeated start
    // with nothing new skips that work.
    if (vel::RegisterDocumentType(QCoreApplication::applicationFilePath(), dataHome).filesChanged >
        0) {
      vel::RefreshShellDatabases(dataHome);
    }
    return true;  // the program runs without the association
  });
  startup.Add("shell command", [&] {
    // This comes before the commands below, so an embedded run neither handles them nor opens a
    // file named on the command line.
    if (embedded) return true;  // the embedding host shows the window
    if (line.shellCommand == vel::ShellCommand::kAppRegister ||
        line.shellCommand == vel::ShellCommand::kAppUnregister) {
      const QString dataHome = vel::UserDataHome();
      vel::ShellRegistrationResult result =
          line.shellCommand == vel::ShellCommand::kAppRegister
              ? vel::RegisterDocumentType(QCoreApplication::applicationFilePath(), dataHome)
              : vel::UnregisterDocumentType(dataHome);
      if (result.filesChanged > 0) vel::RefreshShellDatabases(dataHome);
      // The exit code rests on ok and not on filesChanged, which can be 0 for a register command
      // because the stage before has registered already.
      shellRegistrationDone = result.ok;
      return false;  // these commands end the run without a window
    }
    if (line.shellCommand == vel::ShellCommand::kFileOpen) {
      // The result is not checked: the window is shown even when the file could not be opened.
      OpenDocumentPath(QDir::current().absoluteFilePath(ToQString(line.fileName)));
    } else if (line.shellCommand == vel::ShellCommand::kFileNew) {
      frame->documents->OnFileNew();
    }
    if (showMaximized) {
      frame->window.showMaximized();
    } else {
      frame->window.show();
    }
    vel::SetStartupComplete(true);
    return true;
  });

  // A stopped start is not always a failure. A hand-over or a successful register or unregister
  // command gives 0; a refused second copy, an engine that did not start or a failed registration
  // gives 1.
  if (!startup.Run()) return handedOver || shellRegistrationDone ? 0 : 1;
  int status = QApplication::exec();
  // Called before main() returns, while the application object, settings, server and frame that
  // the releases use are still alive.
  startup.Shutdown();
  return status;
}
