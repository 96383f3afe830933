#pragma once
// The printers the system offers, and the one a reference device is asked
// of: the default printer when there is one, else the first listed.
#include <QString>
#include <QStringList>

namespace vel {

// The printers' names; empty when the system lists none.
QStringList EnumeratePrinters();
// The default printer's name, else the first printer's; empty when none.
QString FirstPrinterName();

}  // namespace vel
