#pragma once
// Runs the collection browser (dialogs/file/collection_browser.h), one at
// a time per workspace.
#include "dialogs/file/collection_browser.h"
#include "document/document_collection.h"
#include "engine/base/status.h"

namespace vel {

// Shows the collection and opens what the user picks through the opener:
// 0 when items were opened, 105 otherwise. While a browser is open it
// takes the collection in place of its own and 105 is answered at once.
Status ShowCollectionBrowser(DocumentCollection collection, const CollectionLinkOpener& opener);
// The open browser, or null.
CollectionBrowserDialog* OpenCollectionBrowser();

}  // namespace vel
