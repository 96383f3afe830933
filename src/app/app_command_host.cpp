/*
 * Answers questions about the program's state from the main frame and its active document, looked
 * up afresh on each call. Without a frame or a document the answers are false, and a command row
 * change is dropped.
 */
#include "app/app_command_host.h"

#include "app/document_class.h"
#include "app/long_operation.h"
#include "app/main_frame.h"
#include "engine/services/modules.h"

namespace vel {

bool AppCommandHost::LongOperationBusy() {
  // The qualified name reaches the free function; without it the method would call itself.
  return vel::LongOperationBusy();
}

bool AppCommandHost::ToolboxShown() {
  const MainFrame* frame = MainFrame::Instance();
  return frame != nullptr && frame->BarShown(FrameBar::kToolbox);
}

bool AppCommandHost::ActiveDocumentModified() {
  const MainFrame* frame = MainFrame::Instance();
  const VelAppDoc* document = frame != nullptr ? frame->ActiveDocument() : nullptr;
  return document != nullptr && document->IsModified();
}

bool AppCommandHost::ActiveDocumentHasFileName() {
  const MainFrame* frame = MainFrame::Instance();
  const VelAppDoc* document = frame != nullptr ? frame->ActiveDocument() : nullptr;
  return document != nullptr && !document->PathName().isEmpty();
}

void AppCommandHost::ComposeCommandText(const CommandRowChange& change) {
  if (MainFrame* frame = MainFrame::Instance()) frame->ApplyCommandRowChange(change);
}

void InstallAppCommandHost(Modules& modules) {
  // Install gets an address, so the host has to outlive this call.
  static AppCommandHost host;
  modules.Service<CommandHost>().Install(&host);
}

}  // namespace vel
