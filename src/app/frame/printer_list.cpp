/*
 * Passes each query straight to QPrinterInfo and keeps nothing here, taking the full list only
 * when no default name exists.
 */
#include "app/frame/printer_list.h"

#include <QPrinterInfo>

namespace vel {

QStringList EnumeratePrinters() {
  return QPrinterInfo::availablePrinterNames();
}

QString FirstPrinterName() {
  const QString preferred = QPrinterInfo::defaultPrinterName();
  if (!preferred.isEmpty()) return preferred;
  const QStringList all = EnumeratePrinters();
  return all.isEmpty() ? QString() : all.front();
}

}  // namespace vel
