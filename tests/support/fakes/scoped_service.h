#pragma once
// Puts a test's own implementation of an engine service in place of
// whatever implements it (a fake of FakeServices, a real library) for the
// lifetime of the object, and brings the previous one back afterwards.
// Services take one implementation at a time, so a test replaces one
// explicitly instead of installing a second over it.
#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/motion_services.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/services/view_services.h"

namespace vel::fakes {

template <class T>
struct ServiceAccess;

template <>
struct ServiceAccess<DrawServices> {
  static DrawServices& Get() { return DrawSvc(); }
  static bool Install(DrawServices* s) { return InstallDrawServices(s); }
};
template <>
struct ServiceAccess<DocumentServices> {
  static DocumentServices& Get() { return DocumentSvc(); }
  static bool Install(DocumentServices* s) { return InstallDocumentServices(s); }
};
template <>
struct ServiceAccess<ViewServices> {
  static ViewServices& Get() { return ViewSvc(); }
  static bool Install(ViewServices* s) { return InstallViewServices(s); }
};
template <>
struct ServiceAccess<PointerServices> {
  static PointerServices& Get() { return PointerSvc(); }
  static bool Install(PointerServices* s) { return InstallPointerServices(s); }
};
template <>
struct ServiceAccess<MotionServices> {
  static MotionServices& Get() { return MotionSvc(); }
  static bool Install(MotionServices* s) { return InstallMotionServices(s); }
};
template <>
struct ServiceAccess<ActionButtonServices> {
  static ActionButtonServices& Get() { return ActionButtonSvc(); }
  static bool Install(ActionButtonServices* s) { return InstallActionButtonServices(s); }
};
template <>
struct ServiceAccess<LabelServices> {
  static LabelServices& Get() { return LabelSvc(); }
  static bool Install(LabelServices* s) { return InstallLabelServices(s); }
};
template <>
struct ServiceAccess<TextNodeServices> {
  static TextNodeServices& Get() { return TextNodeSvc(); }
  static bool Install(TextNodeServices* s) { return InstallTextNodeServices(s); }
};
template <>
struct ServiceAccess<TemplateFieldServices> {
  static TemplateFieldServices& Get() { return TemplateFieldSvc(); }
  static bool Install(TemplateFieldServices* s) { return InstallTemplateFieldServices(s); }
};
template <>
struct ServiceAccess<EditorServices> {
  static EditorServices& Get() { return EditorSvc(); }
  static bool Install(EditorServices* s) { return InstallEditorServices(s); }
};
template <>
struct ServiceAccess<TextRecordServices> {
  static TextRecordServices& Get() { return TextRecordSvc(); }
  static bool Install(TextRecordServices* s) { return InstallTextRecordServices(s); }
};
template <>
struct ServiceAccess<TextStartupServices> {
  static TextStartupServices& Get() { return TextStartupSvc(); }
  static bool Install(TextStartupServices* s) { return InstallTextStartupServices(s); }
};
template <>
struct ServiceAccess<CommandServices> {
  static CommandServices& Get() { return CommandSvc(); }
  static bool Install(CommandServices* s) { return InstallCommandServices(s); }
};
template <>
struct ServiceAccess<ShellServices> {
  static ShellServices& Get() { return ShellSvc(); }
  static bool Install(ShellServices* s) { return InstallShellServices(s); }
};
template <>
struct ServiceAccess<DialogServices> {
  static DialogServices& Get() { return DialogSvc(); }
  static bool Install(DialogServices* s) { return InstallDialogServices(s); }
};

// Installs the replacement in place of whatever implements the service
// now (null: the default).
template <class T>
void ReplaceService(T* replacement) {
  ServiceAccess<T>::Install(nullptr);
  ServiceAccess<T>::Install(replacement);
}

template <class T>
class ScopedService {
 public:
  explicit ScopedService(T* replacement) : previous_(&ServiceAccess<T>::Get()) {
    ServiceAccess<T>::Install(nullptr);
    ServiceAccess<T>::Install(replacement);
  }
  ~ScopedService() {
    ServiceAccess<T>::Install(nullptr);
    ServiceAccess<T>::Install(previous_);
  }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

 private:
  T* previous_;
};

}  // namespace vel::fakes
