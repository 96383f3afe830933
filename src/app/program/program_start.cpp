/*
 * Carries the program from module registration to a working main frame and back. Modules register
 * first, because the engine starts on the set they fill. The frame is attached once the engine
 * runs and detached before it stops.
 */
#include "app/program/program_start.h"

#include <QString>
#include <cstdio>

#include "app/documents/document_manager.h"
#include "app/frame/main_frame.h"
#include "app/shell/idle_work.h"
#include "app/startup/startup.h"
#include "app/wiring/module_registry.h"
#include "document/preferences.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"
#include "render/gl_back_buffer.h"
#include "values/expression_token.h"

namespace vel {

void StartProgramModules(Modules& modules, Workspace& workspace) {
  RegisterModules(modules, workspace);
}

bool StartProgramEngine() {
  if (InitEngine(ProgramModules())) return true;
  std::fputs("vel5: the engine could not start\n", stderr);
  return false;
}

void StopProgramEngine() {
  ShutdownEngine(ProgramModules());
}

void ApplyLocaleDecimalSeparator() {
  // A probe result of zero leaves the separator as it was.
  if (char16_t separator = ProbeDecimalSeparator()) SetDecimalSeparator(separator);
}

void AttachMainFrame(MainFrame* frame) {
  // Transformed pictures render through OpenGL when asked and able.
  SetAccelerationPreference(AppPreferences().graphicsAcceleration);
  RegisterWindowModules(frame);
  SetDocumentInterfaceReady(true);
}

void DetachMainFrame(MainFrame* frame) {
  SetDocumentInterfaceReady(false);
  if (frame != nullptr) {
    // Set before the close so that no question can stop it halfway; the window modules stay
    // registered until the closing has run.
    frame->Documents()->SetNoCancel(true);
    frame->Documents()->CloseAllDocuments();
  }
  UnregisterWindowModules();
}

bool OpenStartDocument(MainFrame* frame, const QString& path, bool forHost) {
  // The message, when there is one, has been answered on return.
  const bool opened = frame->Documents()->OpenDocumentFile(path) != nullptr;
  // A failed open gives false only with forHost; otherwise the run goes on without the document.
  return opened || !forHost;
}

}  // namespace vel
