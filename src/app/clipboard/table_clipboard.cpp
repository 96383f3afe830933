#include "app/clipboard/table_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "values/table.h"
#include "values/table_cells.h"

namespace vel {

bool CopyTableTextToClipboard(GObj* obj) {
  if (!IsTable(obj) || QGuiApplication::clipboard() == nullptr) return false;
  std::string text = TableExportText(AsTable(obj), u"\t");
  // The block ends in a NUL for C readers; Qt's text has none.
  if (!text.empty() && text.back() == '\0') text.pop_back();
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
  return true;
}

}  // namespace vel
