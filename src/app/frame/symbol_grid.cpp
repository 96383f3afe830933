/*
 * Builds a widget of flat tool buttons, one per symbol code, whose clicks pass that code to the
 * caller's function.
 */
#include "app/frame/symbol_grid.h"

#include <QGridLayout>
#include <QToolButton>
#include <QWidget>

#include "text/text_template.h"

namespace vel {

QWidget* NewSymbolGrid(std::span<const int32_t> codes, std::function<void(int32_t)> chosen,
                       QWidget* parent) {
  auto* grid = new QWidget(parent);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);
  QFont font = grid->font();
  font.setPixelSize(14);
  for (size_t i = 0; i < codes.size(); ++i) {
    const int32_t code = codes[i];
    auto* button = new QToolButton(grid);
    button->setAutoRaise(true);  // the highlight colour under the pointer, as menu items
    button->setFont(font);
    button->setText(QString::fromStdU16String(SymbolCodeToText(code, kWriteLongSymbolNames)));
    button->setProperty("symbolCode", code);
    button->setMinimumSize(24, 22);
    // The lambda keeps its own copies of the function and the code, so the span need not outlive
    // this call.
    QObject::connect(button, &QToolButton::clicked, grid, [chosen, code] {
      if (chosen) chosen(code);
    });
    const int index = static_cast<int>(i);
    // Columns fill from the top: index 7 goes to row 7 of column 0, index 8 to row 0 of column 1.
    layout->addWidget(button, index % kSymbolGridRows, index / kSymbolGridRows);
  }
  return grid;
}

}  // namespace vel
