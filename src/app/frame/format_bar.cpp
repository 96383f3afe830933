#include "app/frame/format_bar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

#include "app/clipboard/picture_wiring.h"
#include "app/frame/text_color_command.h"
#include "commands/command_host.h"
#include "engine/base/text_style.h"
#include "engine/sketch/gobj.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"

namespace vel {

namespace {

// The bar is outside the sketch's window: what it reads and changes is the
// active sketch's, passed down.
Sketch* BarSketch() {
  return CommandHostSvc().ActiveDocumentSketch();
}

// Styled bold, italic and underline take 2 for "on".
constexpr int16_t kAttributeOn = 2;

}  // namespace

FormatBarControls::FormatBarControls(QToolBar* bar) : QObject(bar) {
  font_ = new QComboBox(bar);
  font_->setObjectName(QStringLiteral("FontBox"));
  font_->setEditable(true);
  font_->setMinimumWidth(186);
  font_->setInsertPolicy(QComboBox::NoInsert);
  bar->addWidget(font_);
  size_ = new QComboBox(bar);
  size_->setObjectName(QStringLiteral("SizeBox"));
  size_->setEditable(true);
  size_->setInsertPolicy(QComboBox::NoInsert);
  size_->lineEdit()->setMaxLength(4);
  for (int points : kFormatBarSizes) size_->addItem(QString::number(points));
  bar->addWidget(size_);
  color_ = new QToolButton(bar);
  color_->setObjectName(QStringLiteral("ColorButton"));
  color_->setText(QStringLiteral("A"));
  bar->addWidget(color_);
  colorMenu_ = new QToolButton(bar);
  colorMenu_->setObjectName(QStringLiteral("ColorMenuButton"));
  colorMenu_->setArrowType(Qt::DownArrow);
  colorMenu_->setToolTip(QStringLiteral("设置选定对象的颜色"));
  bar->addWidget(colorMenu_);
  bold_ = bar->addAction(QStringLiteral("粗体"));
  italic_ = bar->addAction(QStringLiteral("斜体"));
  underline_ = bar->addAction(QStringLiteral("下划线"));
  for (QAction* a : {bold_, italic_, underline_}) a->setCheckable(true);
  bold_->setObjectName(QStringLiteral("Bold"));
  italic_->setObjectName(QStringLiteral("Italic"));
  underline_->setObjectName(QStringLiteral("Underline"));
  symbolPanel_ = bar->addAction(QStringLiteral("符号面板"));
  symbolPanel_->setObjectName(QStringLiteral("SymbolPanel"));
  // Checked while the panel is shown.
  symbolPanel_->setCheckable(true);
  symbolPanel_->setToolTip(QStringLiteral("符号面板"));
  symbolPanel_->setStatusTip(QStringLiteral("显示或隐藏数学符号面板"));
  FillFonts();

  connect(font_, qOverload<int>(&QComboBox::activated), this, [this](int i) { ApplyFont(i); });
  connect(size_, qOverload<int>(&QComboBox::activated), this, [this](int) { ApplySizeEntry(); });
  connect(size_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (!updating_) ApplySizeEntry();
  });
  connect(bold_, &QAction::triggered, this, [this] {
    Sketch* sketch = BarSketch();
    ToggleTextStyleAttribute(sketch, kAttributeOn, &TextStyle::weight);
    Update();
  });
  connect(italic_, &QAction::triggered, this, [this] {
    Sketch* sketch = BarSketch();
    ToggleTextStyleAttribute(sketch, kAttributeOn, &TextStyle::slant);
    Update();
  });
  connect(underline_, &QAction::triggered, this, [this] {
    Sketch* sketch = BarSketch();
    ToggleTextStyleAttribute(sketch, kAttributeOn, &TextStyle::underline);
    Update();
  });
  connect(color_, &QToolButton::clicked, this, [this] { PickColor(); });
  Update();
}

void FormatBarControls::FillFonts() {
  font_->clear();
  // Entry 0 is the default face, a copy of one of the others.
  for (int32_t i = 1; i < FontTableSize(); ++i) {
    const FontTableEntry* entry = FontTableEntryAt(i);
    if (entry == nullptr) continue;
    font_->addItem(QString::fromStdU16String(entry->faceName), i);
  }
}

void FormatBarControls::Update() {
  Sketch* sketch = BarSketch();
  updating_ = true;
  TextStyle style;
  const bool enabled = GetCurrentTextStyle(sketch, &style);
  for (QWidget* w : {static_cast<QWidget*>(font_), static_cast<QWidget*>(size_),
                     static_cast<QWidget*>(color_), static_cast<QWidget*>(colorMenu_)}) {
    w->setEnabled(enabled);
  }
  for (QAction* a : {bold_, italic_, underline_}) a->setEnabled(enabled);
  // The colour also goes into a selected drawing's pixels.
  if (!enabled && SelectedDrawing(sketch) != nullptr) color_->setEnabled(true);
  if (font_->count() == 0 && FontTableSize() > 1) FillFonts();
  if (!enabled) {
    font_->setCurrentIndex(-1);
    size_->setCurrentIndex(-1);
    size_->setEditText(QString());
    for (QAction* a : {bold_, italic_, underline_}) a->setChecked(false);
    updating_ = false;
    return;
  }
  const int32_t entry = style.font < 1 ? -1 : style.font == 1 ? DefaultFaceIndex() : style.font - 1;
  font_->setCurrentIndex(entry >= 1 ? font_->findData(entry) : -1);
  if (style.size > 0) {
    size_->setEditText(QString::number(style.size));
  } else {
    size_->setCurrentIndex(-1);
    size_->setEditText(QString());
  }
  bold_->setChecked(style.weight == kAttributeOn);
  italic_->setChecked(style.slant == kAttributeOn);
  underline_->setChecked(style.underline == kAttributeOn);
  updating_ = false;
}

void FormatBarControls::ApplyFont(int index) {
  Sketch* sketch = BarSketch();
  const int32_t entry = font_->itemData(index).toInt();
  if (entry < 1) {
    Update();
    return;
  }
  MarkFontRecentlyUsed(entry);
  TextStyle change;
  change.font = static_cast<int16_t>(entry + 1);
  ApplyTextStyle(sketch, change, false);
  Update();
}

bool FormatBarControls::ApplySizeEntry() {
  Sketch* sketch = BarSketch();
  bool ok = false;
  const int points = size_->currentText().trimmed().toInt(&ok);
  if (!ok || points < kFormatBarMinSize || points > kFormatBarMaxSize) {
    Update();
    return false;
  }
  TextStyle change;
  change.size = static_cast<int16_t>(points);
  ApplyTextStyle(sketch, change, false);
  Update();
  return true;
}

void FormatBarControls::PickColor() {
  Sketch* sketch = BarSketch();
  // A selected drawing takes the colour into its pixels.
  if (GObj* drawing = SelectedDrawing(sketch); drawing != nullptr) {
    const std::optional<uint32_t> chosen = vel::PickColor(drawing->color);
    if (chosen && !RecolorSelectedDrawing(sketch, *chosen)) QApplication::beep();
    Update();
    return;
  }
  TextStyle style;
  if (!GetCurrentTextStyle(sketch, &style)) return;
  // Shift keeps the defaults of new texts as they are.
  const bool shift = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
  ChooseTextColorCommand(sketch, shift ? 1 : 0);
  Update();
}

}  // namespace vel
