// Every registration of the program, readable top to bottom. A module
// plugs in by adding its install call here; none installs another's. The
// test programs call the same per-library functions (or fakes).
#include "app/module_registry.h"

#include "app/app_command_host.h"
#include "app/idle_work.h"
#include "app/info_popup_tool.h"
#include "app/label_drag_wiring.h"
#include "app/long_operation_qt.h"
#include "app/main_frame.h"
#include "app/modal_keep_alive.h"
#include "app/ui_services.h"
#include "commands/commands_services.h"
#include "commands/state_program.h"
#include "constructions/install.h"
#include "dialogs/missing_givens_dialog.h"
#include "document/document_services_impl.h"
#include "interaction/pointer_state.h"
#include "render/class_drawing.h"
#include "render/render_services.h"
#include "text/install.h"
#include "values/install.h"
#include "view/sketch_view_services.h"

namespace vel {

void RegisterModules() {
  // The shell's services (code page, message boxes, status hints); the
  // main window follows in RegisterWindowModules.
  InstallUiServices(nullptr);
  // The point, straight and circle classes, then the measurement and
  // calculation classes: values add their readers to the class access and
  // construction hooks the constructions set up.
  InstallConstructions();
  InstallValues();
  // Drawing: output scaling, then the draw slots of the classes above.
  InstallRenderServices();
  // Formatted text: hooks into the drawing layer just installed and builds
  // the value classes' texts.
  InstallTextLibrary();
  InstallClassDrawing();
  // The view's updates and marquee drawing; the pointer state machine
  // (pointer input, pointer services, drag frames, cancel on sketch loss).
  InstallSketchViewServices();
  InstallPointerStateMachine();
  // The label drag of the pointer (labels belong to the text library).
  InstallLabelDragWiring();
  // The information tool's popups: its hover, press and links, their menu,
  // their fades on the frame tick, and the program's windows they avoid.
  InstallInfoPopupTool();
  // Preferences and the preference file (the engine reads them as it starts).
  InstallPreferenceServices();
  // The string catalogue and command states; the state programs need the
  // command table the library services provide.
  InstallCommandsLibraryServices();
  InstallStateProgram();
  // What the commands ask of the shell (toolbox, active document).
  InstallAppCommandHost();
  // The dialogs the engine asks for (the missing givens of a custom tool).
  InstallDialogServicesImpl();
}

void RegisterWindowModules(MainFrame* frame) {
  // Status texts go to the frame once its status bar is ready.
  if (frame->StatusBarReady()) InstalledUiServices().SetMainWindow(frame);
  InstallQtLongOperationFeedback(frame);
  new ModalKeepAlive(frame);  // owned by the frame
  InstallIdleWork(frame);
}

void UnregisterWindowModules() {
  UninstallIdleWork();
  InstalledUiServices().SetMainWindow(nullptr);
  InstallQtLongOperationFeedback(nullptr);
}

}  // namespace vel
