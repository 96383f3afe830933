// Installed service implementations, with do-nothing defaults so that the
// engine runs (and is tested) without the upper libraries, and the
// engine's subscription lists.
#include <cstdio>

#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/motion_services.h"
#include "engine/services/notices.h"
#include "engine/services/pointer_services.h"
#include "engine/services/service_slot.h"
#include "engine/services/shell_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/services/view_services.h"

namespace vel {
namespace {

ServiceSlot<DrawServices>& DrawSlot() {
  static ServiceSlot<DrawServices> slot("DrawServices");
  return slot;
}
ServiceSlot<DocumentServices>& DocumentSlot() {
  static ServiceSlot<DocumentServices> slot("DocumentServices");
  return slot;
}
ServiceSlot<ViewServices>& ViewSlot() {
  static ServiceSlot<ViewServices> slot("ViewServices");
  return slot;
}
ServiceSlot<PointerServices>& PointerSlot() {
  static ServiceSlot<PointerServices> slot("PointerServices");
  return slot;
}
ServiceSlot<MotionServices>& MotionSlot() {
  static ServiceSlot<MotionServices> slot("MotionServices");
  return slot;
}
ServiceSlot<ActionButtonServices>& ActionButtonSlot() {
  static ServiceSlot<ActionButtonServices> slot("ActionButtonServices");
  return slot;
}
ServiceSlot<LabelServices>& LabelSlot() {
  static ServiceSlot<LabelServices> slot("LabelServices");
  return slot;
}
ServiceSlot<TextNodeServices>& TextNodeSlot() {
  static ServiceSlot<TextNodeServices> slot("TextNodeServices");
  return slot;
}
ServiceSlot<TemplateFieldServices>& TemplateFieldSlot() {
  static ServiceSlot<TemplateFieldServices> slot("TemplateFieldServices");
  return slot;
}
ServiceSlot<EditorServices>& EditorSlot() {
  static ServiceSlot<EditorServices> slot("EditorServices");
  return slot;
}
ServiceSlot<TextRecordServices>& TextRecordSlot() {
  static ServiceSlot<TextRecordServices> slot("TextRecordServices");
  return slot;
}
ServiceSlot<TextStartupServices>& TextStartupSlot() {
  static ServiceSlot<TextStartupServices> slot("TextStartupServices");
  return slot;
}
ServiceSlot<CommandServices>& CommandSlot() {
  static ServiceSlot<CommandServices> slot("CommandServices");
  return slot;
}
ServiceSlot<ShellServices>& ShellSlot() {
  static ServiceSlot<ShellServices> slot("ShellServices");
  return slot;
}
ServiceSlot<DialogServices>& DialogSlot() {
  static ServiceSlot<DialogServices> slot("DialogServices");
  return slot;
}

SketchDefaults g_sketchDefaults;
EnginePreferences g_preferences;

}  // namespace

void ReportServiceConflict(const char* service) {
  std::fprintf(stderr, "velora: a second implementation of %s was refused\n", service);
}

DrawServices& DrawSvc() {
  return DrawSlot().Get();
}
bool InstallDrawServices(DrawServices* services) {
  return DrawSlot().Install(services);
}
DocumentServices& DocumentSvc() {
  return DocumentSlot().Get();
}
bool InstallDocumentServices(DocumentServices* services) {
  return DocumentSlot().Install(services);
}
ViewServices& ViewSvc() {
  return ViewSlot().Get();
}
bool InstallViewServices(ViewServices* services) {
  return ViewSlot().Install(services);
}
PointerServices& PointerSvc() {
  return PointerSlot().Get();
}
bool InstallPointerServices(PointerServices* services) {
  return PointerSlot().Install(services);
}
MotionServices& MotionSvc() {
  return MotionSlot().Get();
}
bool InstallMotionServices(MotionServices* services) {
  return MotionSlot().Install(services);
}
ActionButtonServices& ActionButtonSvc() {
  return ActionButtonSlot().Get();
}
bool InstallActionButtonServices(ActionButtonServices* services) {
  return ActionButtonSlot().Install(services);
}
LabelServices& LabelSvc() {
  return LabelSlot().Get();
}
bool InstallLabelServices(LabelServices* services) {
  return LabelSlot().Install(services);
}
TextNodeServices& TextNodeSvc() {
  return TextNodeSlot().Get();
}
bool InstallTextNodeServices(TextNodeServices* services) {
  return TextNodeSlot().Install(services);
}
TemplateFieldServices& TemplateFieldSvc() {
  return TemplateFieldSlot().Get();
}
bool InstallTemplateFieldServices(TemplateFieldServices* services) {
  return TemplateFieldSlot().Install(services);
}
EditorServices& EditorSvc() {
  return EditorSlot().Get();
}
bool InstallEditorServices(EditorServices* services) {
  return EditorSlot().Install(services);
}
TextRecordServices& TextRecordSvc() {
  return TextRecordSlot().Get();
}
bool InstallTextRecordServices(TextRecordServices* services) {
  return TextRecordSlot().Install(services);
}
TextStartupServices& TextStartupSvc() {
  return TextStartupSlot().Get();
}
bool InstallTextStartupServices(TextStartupServices* services) {
  return TextStartupSlot().Install(services);
}
CommandServices& CommandSvc() {
  return CommandSlot().Get();
}
bool InstallCommandServices(CommandServices* services) {
  return CommandSlot().Install(services);
}
ShellServices& ShellSvc() {
  return ShellSlot().Get();
}
bool InstallShellServices(ShellServices* services) {
  return ShellSlot().Install(services);
}
DialogServices& DialogSvc() {
  return DialogSlot().Get();
}
bool InstallDialogServices(DialogServices* services) {
  return DialogSlot().Install(services);
}

SubscriberList<FrameTickSubscriber>& FrameTickSubscribers() {
  static SubscriberList<FrameTickSubscriber> list;
  return list;
}
SubscriberList<ObjectGoneSubscriber>& ObjectGoneSubscribers() {
  static SubscriberList<ObjectGoneSubscriber> list;
  return list;
}
SubscriberList<SketchNoticeSubscriber>& SketchNoticeSubscribers() {
  static SubscriberList<SketchNoticeSubscriber> list;
  return list;
}

int32_t RunFrameTickSubscribers(Sketch* sketch) {
  int32_t busy = 0;
  FrameTickSubscribers().ForEach([&](FrameTickSubscriber& s) {
    if (s.OnFrameTick(sketch) != 0) busy = 1;
  });
  return busy;
}

void NotifyObjectGone(GObj* obj) {
  ObjectGoneSubscribers().ForEach([&](ObjectGoneSubscriber& s) { s.OnObjectGone(obj); });
}

void NotifySketch(Sketch* sketch, SketchNotice notice) {
  SketchNoticeSubscribers().ForEach(
      [&](SketchNoticeSubscriber& s) { s.OnSketchNotice(sketch, notice); });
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
