#pragma once
// The choice of the menu bar for a document: its own menus, else the
// application's custom menus, else the built-in ones.
#include "engine/base/status.h"

namespace vel {

struct SketchDocument;

// Installs the menus for the document (null: no document). Each source is
// tried in turn until one builds (result 2 or less); the last result is
// returned. Nothing is rebuilt when the document has no menus and the
// menus in place are not a document's.
Status InstallDocumentMenus(const SketchDocument* document);

// Whether the installed menus came from a document.
bool DocumentMenusInstalled();

}  // namespace vel
