/*
 * Runs the collection browser as a modal dialog and keeps a pointer to it in the current
 * workspace, which is how a second request finds the open browser and hands over its collection.
 */
#include "app/links/collection_browser.h"

#include <QApplication>
#include <utility>

#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// The one browser that is open in the workspace (none: null).
struct OpenBrowser {
  CollectionBrowserDialog* dialog = nullptr;
};

CollectionBrowserDialog*& OpenBrowserSlot() {
  return CurrentWorkspace().Part<OpenBrowser>().dialog;
}

}  // namespace

CollectionBrowserDialog* OpenCollectionBrowser() {
  return OpenBrowserSlot();
}

Status ShowCollectionBrowser(DocumentCollection collection, const CollectionLinkOpener& opener) {
  if (CollectionBrowserDialog* open = OpenBrowserSlot()) {
    open->ReplaceCollection(std::move(collection));
    return kMessageSilentCancel;
  }
  int result = QDialog::Rejected;
  {
    CollectionBrowserDialog dialog(std::move(collection), opener, QApplication::activeWindow());
    // Set before exec(), whose nested event loop can bring another request, and cleared before the
    // dialog is destroyed.
    OpenBrowserSlot() = &dialog;
    result = dialog.exec();
    OpenBrowserSlot() = nullptr;
  }
  return result == QDialog::Accepted ? kStatusOk : kMessageSilentCancel;
}

}  // namespace vel
