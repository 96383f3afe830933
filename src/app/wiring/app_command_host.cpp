/*
 * Answers the command rows' questions about the shell and passes their changes on to the frame and
 * the Transform menu. The frame is looked up again at the call, and a question about it answers
 * false when there is none, as does one about the document when no document is active.
 * InstallAppCommandHost registers the single host as the CommandHost service.
 */
#include "app/wiring/app_command_host.h"

#include <QToolBar>

#include "app/documents/document_class.h"
#include "app/shell/frame_access.h"
#include "app/shell/long_operation.h"
#include "app/wiring/custom_transform_wiring.h"
#include "engine/services/modules.h"

namespace vel {

bool AppCommandHost::LongOperationBusy() {
  return vel::LongOperationBusy();
}

bool AppCommandHost::ToolboxShown() {
  const FrameAccess* frame = FrameAccess::Instance();
  return frame != nullptr && frame->BarShown(FrameBar::kToolbox);
}

bool AppCommandHost::TextPaletteShown() {
  const FrameAccess* frame = FrameAccess::Instance();
  // isHidden tells the bar's own hide state, so a bar inside a minimized window still counts as
  // shown.
  return frame != nullptr && frame->FormatBar() != nullptr && !frame->FormatBar()->isHidden();
}

bool AppCommandHost::ActiveDocumentModified() {
  const FrameAccess* frame = FrameAccess::Instance();
  const VelAppDoc* document = frame != nullptr ? frame->ActiveDocument() : nullptr;
  return document != nullptr && document->IsModified();
}

bool AppCommandHost::ActiveDocumentHasFileName() {
  const FrameAccess* frame = FrameAccess::Instance();
  const VelAppDoc* document = frame != nullptr ? frame->ActiveDocument() : nullptr;
  return document != nullptr && !document->PathName().isEmpty();
}

void AppCommandHost::ComposeCommandText(const CommandRowChange& change) {
  if (FrameAccess* frame = FrameAccess::Instance()) frame->ApplyCommandRowChange(change);
}

void AppCommandHost::UpdateTransformSection(int32_t enabled) {
  SetCustomTransformSectionEnabled(enabled != 0);
}

void AppCommandHost::RebuildTransformSection() {
  RebuildCustomTransformSection();
}

void InstallAppCommandHost(Modules& modules) {
  // Static because the service is handed a bare address, which must stay valid after this returns.
  static AppCommandHost host;
  modules.Service<CommandHost>().Install(&host);
}

}  // namespace vel
