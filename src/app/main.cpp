// The main program. It installs the libraries' services, starts the engine,
// shows the main frame with the menus of the built-in menu block and shuts
// the engine down on exit; the rest of the shell lands here with its issue.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <cstdio>

#include "app/menu_qt.h"
#include "commands/command_rows.h"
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
#include "values/install.h"
#include "view/pointer_state.h"
#include "view/sketch_view_services.h"

namespace {

constexpr uint32_t kFirstRowCommand = 0x9000;
constexpr uint32_t kLastRowCommand = 0xAFFF;

void RunMenuCommand(uint32_t id) {
  if (id >= kFirstRowCommand && id <= kLastRowCommand) {
    vel::RunCommandRow(static_cast<int32_t>(id - kFirstRowCommand));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velora"));

  vel::InstallValues();  // constructions first, then the value classes
  vel::InstallRenderServices();
  vel::InstallClassDrawing();
  vel::InstallSketchViewServices();
  vel::InstallPointerStateMachine();  // pointer input and frame-tick drags of the views
  vel::InstallPreferenceServices();
  vel::SetPreferenceFilePath(vel::DefaultPreferenceFilePath(false));
  vel::InstallCommandsLibraryServices();
  vel::InstallStateProgram();
  if (!vel::InitEngine()) {
    std::fputs("vel5: the engine could not start\n", stderr);
    return 1;
  }

  QMainWindow frame;
  frame.setObjectName(QStringLiteral("Vel5MainWin"));
  frame.setCentralWidget(new QMdiArea(&frame));
  vel::MenuModel model;
  vel::MenuBuilder builder(&model);
  builder.LoadFrameworkMenu(true);
  if (builder.BuildMenuBar(vel::BuiltInMenuBlock()) < vel::kStatusFailure) {
    vel::PopulateMenuBar(frame.menuBar(), model, builder.MenuBar(), &RunMenuCommand);
  }
  vel::MenuShortcuts shortcuts(&frame, &builder, &RunMenuCommand);
  frame.resize(1024, 768);
  frame.show();
  int status = QApplication::exec();
  vel::ShutdownEngine();
  return status;
}
