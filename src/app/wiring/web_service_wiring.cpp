#include "app/wiring/web_service_wiring.h"

#include <QSettings>
#include <QString>
#include <memory>

#include "app/links/link_opener.h"
#include "app/shell/frame_access.h"
#include "app/shell/modal_dialogs.h"
#include "app/shell/status_hint.h"
#include "app/startup/startup.h"
#include "commands/command_host.h"
#include "commands/edit/web_service_command.h"
#include "commands/selection_status_text.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// The web service's server: Settings/WebServiceSite of the program's
// settings, host and optional port. Read each time, so that a server set
// while the program runs is used.
std::u16string WebServiceServer() {
  const std::unique_ptr<QSettings> settings = OpenProgramSettings();
  return settings->value(QStringLiteral("Settings/WebServiceSite"))
      .toString()
      .trimmed()
      .toStdU16String();
}

// The dialog's room counts the terminator of its buffer: maxText + 1 lets
// the user enter maxText characters.
bool AskWebServiceText(int32_t record, size_t maxText, std::u16string* text) {
  FrameAccess* frame = FrameAccess::Instance();
  const DialogKind kind =
      record == kExchangeRecord ? DialogKind::WebServiceExchange : DialogKind::WebServiceLesson;
  return RunWebServiceDialog(maxText + 1, kind, text, frame != nullptr ? frame->Window() : nullptr);
}

// The link is the user's text in the program's template, but the user may
// have typed anything: it is opened as a document's link would be.
Status OpenWebServiceLink(Sketch* /*sketch*/, const std::u16string& link) {
  return OpenLink(CurrentLinkEnvironment(), QString(), QString::fromStdU16String(link),
                  LinkOrigin::kDocument);
}

// While nothing else speaks in the status bar, it names the selection of
// the active document.
void ProvideSelectionText(void* /*data*/, std::u16string* text) {
  *text = SelectionStatusText(CommandHostSvc().ActiveDocumentSketch());
}

}  // namespace

void InstallWebServiceWiring(Modules& modules) {
  modules.Hooks<WebServiceHooks>().Install(
      {&WebServiceServer, &AskWebServiceText, &OpenWebServiceLink});
  modules.Hooks<IdleStatusTextHook>().Install({&ProvideSelectionText});
}

}  // namespace vel
