// Installed service implementations, with do-nothing defaults so that the
// engine runs (and is tested) without the upper libraries.
#include <cstdio>

#include "engine/base/string_list.h"
#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/services/notices.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/services/view_services.h"

namespace vel {
namespace {

// Answers the engine's service requests: each accessor asks ProgramModules() for the slot of its
// interface and returns what that slot holds at that moment, keeping no copy here. The definitions
// at the end give the base classes their fallback answers, two of them drawn from the shared
// records below. Nothing in these functions writes those records, so they keep their in-class
// initial values, such as degrees for angles.
SketchDefaults g_sketchDefaults;
EnginePreferences g_preferences;

}  // namespace

// ServiceSlot::Install calls this before its assert, so the message is out before a debug build
// stops; with asserts disabled, Install returns false and the first implementation stays. The name
// must be a terminated string, as %s reads it.
void ReportServiceConflict(const char* service) {
  std::fprintf(stderr, "velora: a second implementation of %s was refused\n", service);
}

// Fetch the reference anew rather than storing it: one taken before an Install still refers to the
// previous implementation.
DrawServices& DrawSvc() {
  return ProgramModules().Service<DrawServices>().Get();
}
DocumentServices& DocumentSvc() {
  return ProgramModules().Service<DocumentServices>().Get();
}
ViewServices& ViewSvc() {
  return ProgramModules().Service<ViewServices>().Get();
}
PointerServices& PointerSvc() {
  return ProgramModules().Service<PointerServices>().Get();
}
MotionServices& MotionSvc() {
  return ProgramModules().Service<MotionServices>().Get();
}
ActionButtonServices& ActionButtonSvc() {
  return ProgramModules().Service<ActionButtonServices>().Get();
}
LabelServices& LabelSvc() {
  return ProgramModules().Service<LabelServices>().Get();
}
TextNodeServices& TextNodeSvc() {
  return ProgramModules().Service<TextNodeServices>().Get();
}
TemplateFieldServices& TemplateFieldSvc() {
  return ProgramModules().Service<TemplateFieldServices>().Get();
}
EditorServices& EditorSvc() {
  return ProgramModules().Service<EditorServices>().Get();
}
TextRecordServices& TextRecordSvc() {
  return ProgramModules().Service<TextRecordServices>().Get();
}
TextStartupServices& TextStartupSvc() {
  return ProgramModules().Service<TextStartupServices>().Get();
}
CommandServices& CommandSvc() {
  return ProgramModules().Service<CommandServices>().Get();
}
ShellServices& ShellSvc() {
  return ProgramModules().Service<ShellServices>().Get();
}
DialogServices& DialogSvc() {
  return ProgramModules().Service<DialogServices>().Get();
}

// The reference is to static storage, so callers may hold it without owning it.
const SketchDefaults& DocumentServices::CurrentSketchDefaults() {
  return g_sketchDefaults;
}
// Until replaced, these values count 100 pixels to the inch, so a centimetre is 100 / 2.54, about
// 39.37 pixels.
const EnginePreferences& DocumentServices::Preferences() {
  return g_preferences;
}

// Leaves an empty terminated string, for which a capacity of 1 is enough; a null buffer or a
// capacity of 0 or less is left untouched.
int32_t CommandServices::LoadListString(StringList, int32_t, char16_t* out, int32_t capacity) {
  if (out && capacity > 0) out[0] = 0;
  return 0;
}

}  // namespace vel
