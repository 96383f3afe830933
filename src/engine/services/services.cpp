// Installed service implementations, with do-nothing defaults so that the
// engine runs (and is tested) without the upper libraries.
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/text_services.h"
#include "engine/services/view_services.h"

namespace vel {
namespace {

DrawServices g_defaultDraw;
TextServices g_defaultText;
DocumentServices g_defaultDocument;
ViewServices g_defaultView;
CommandServices g_defaultCommand;
ShellServices g_defaultShell;
DialogServices g_defaultDialog;

DrawServices* g_draw = &g_defaultDraw;
TextServices* g_text = &g_defaultText;
DocumentServices* g_document = &g_defaultDocument;
ViewServices* g_view = &g_defaultView;
CommandServices* g_command = &g_defaultCommand;
ShellServices* g_shell = &g_defaultShell;
DialogServices* g_dialog = &g_defaultDialog;

SketchDefaults g_sketchDefaults;
EnginePreferences g_preferences;

}  // namespace

DrawServices& DrawSvc() {
  return *g_draw;
}
void InstallDrawServices(DrawServices* s) {
  g_draw = s ? s : &g_defaultDraw;
}
TextServices& TextSvc() {
  return *g_text;
}
void InstallTextServices(TextServices* s) {
  g_text = s ? s : &g_defaultText;
}
DocumentServices& DocumentSvc() {
  return *g_document;
}
void InstallDocumentServices(DocumentServices* s) {
  g_document = s ? s : &g_defaultDocument;
}
ViewServices& ViewSvc() {
  return *g_view;
}
void InstallViewServices(ViewServices* s) {
  g_view = s ? s : &g_defaultView;
}
CommandServices& CommandSvc() {
  return *g_command;
}
void InstallCommandServices(CommandServices* s) {
  g_command = s ? s : &g_defaultCommand;
}
ShellServices& ShellSvc() {
  return *g_shell;
}
void InstallShellServices(ShellServices* s) {
  g_shell = s ? s : &g_defaultShell;
}

DialogServices& DialogSvc() {
  return *g_dialog;
}
void InstallDialogServices(DialogServices* s) {
  g_dialog = s ? s : &g_defaultDialog;
}

const SketchDefaults& DocumentServices::CurrentSketchDefaults() {
  return g_sketchDefaults;
}
const EnginePreferences& DocumentServices::Preferences() {
  return g_preferences;
}

int32_t CommandServices::LoadListString(int32_t, int32_t, char16_t* out, int32_t capacity) {
  if (out && capacity > 0) out[0] = 0;
  return 0;
}

}  // namespace vel
