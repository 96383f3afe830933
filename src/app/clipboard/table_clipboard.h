#pragma once
// A single table copied to the clipboard also goes as plain text: its
// header and entry rows, tab-separated, one line per row.
namespace vel {

struct GObj;

// Puts the table's text on the system clipboard; false (clipboard left
// alone) for an object that is not a table.
bool CopyTableTextToClipboard(GObj* obj);

}  // namespace vel
