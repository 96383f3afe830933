/*
 * Edits a text style through controls for face, size, three style attributes and colour, and
 * previews the result. WriteFrom fills the controls from a style and ReadInto goes the other way,
 * leaving alone what the controls do not set. The style under edit comes from Edited();
 * TextStyleDialog extends the dialog to one style per kind and saves and reloads the controls when
 * the kind changes. While code fills the controls, filling_ is true and their change handlers do
 * nothing. The colour makes no such round trip: SetColor puts it straight into the edited style.
 */
#include "dialogs/display/font_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/text_style_fields.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "text/font_table.h"
#include "text/text_colors.h"
#include "text/text_layout.h"

namespace vel {
namespace {

constexpr int32_t kSampleTextEntry = 28;
constexpr int32_t kFirstKindText = 137;
constexpr uint16_t kApplySketchBoxId = 1264;
constexpr uint16_t kApplyNewBoxId = 1265;
// An attribute below 1 means not set, which the boxes show as indeterminate.
constexpr int16_t kStyleOff = 1;
constexpr int16_t kStyleOn = 2;

QString FontDialogListText(StringList list, int32_t item, const char16_t* builtIn) {
  char16_t buffer[64] = {};
  // The buffer holds 64 units, so a longer reported length is cut to 63; a result of 0 or less
  // falls back to the built-in text.
  const int32_t n = CommandSvc().LoadListString(list, item, buffer, 64);
  return n > 0 ? QString::fromUtf16(buffer, std::min(n, 63)) : QString::fromUtf16(builtIn);
}

// The order is that of the boxes, texts and ids in FontDialog's constructor: bold, italic,
// underline. Change one and the others must follow.
int16_t TextStyle::*const kStyleAttributes[3] = {&TextStyle::weight, &TextStyle::slant,
                                                 &TextStyle::underline};

// A style button: two states when the edited style sets the attribute,
// else unchecked, checked, indeterminate and round again.
class FontStyleBox : public QCheckBox {
 public:
  FontStyleBox(const QString& text, QWidget* parent, std::function<bool()> twoStates)
      : QCheckBox(text, parent), twoStates_(std::move(twoStates)) {
    setTristate(true);
  }

 protected:
  void nextCheckState() override {
    const Qt::CheckState s = checkState();
    if (twoStates_ && twoStates_()) {
      setCheckState(s == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    } else {
      setCheckState(s == Qt::Unchecked ? Qt::Checked
                    : s == Qt::Checked ? Qt::PartiallyChecked
                                       : Qt::Unchecked);
    }
  }

 private:
  std::function<bool()> twoStates_;
};

// "示例" on white in the face, size and colour the controls show.
class FontSampleView : public QWidget {
 public:
  FontSampleView(FontDialog* dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
    setMinimumSize(220, 70);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // SampleStyle reads the controls at paint time, so a repaint is enough to show a change, and
    // the edited style is not altered.
    const TextStyle style = dialog_->SampleStyle();
    QFont font = TextFontForStyle(style);
    const QString word = FontDialogListText(StringList::ShortText, kSampleTextEntry, u"示例");
    // A Latin face lacks the word's glyphs: the dialog's own face draws
    // the ones it has not, in the chosen size and styles.
    QStringList families = font.families();
    if (families.isEmpty()) families << font.family();
    // The order matters: Qt tries the families in turn, so the chosen face must stay first.
    families << QApplication::font().families() << QApplication::font().family();
    font.setFamilies(families);
    // A strategy carried over with NoFontMerging would keep Qt from turning to another family for
    // missing glyphs.
    font.setStyleStrategy(QFont::PreferDefault);
    painter.setFont(font);
    const std::optional<uint32_t> colour = TextStyleColorOf(style);
    painter.setPen(colour ? QColor(static_cast<int>(*colour & 0xFF),
                                   static_cast<int>((*colour >> 8) & 0xFF),
                                   static_cast<int>((*colour >> 16) & 0xFF))
                          : QColor(0, 0, 0));
    painter.setClipRect(rect());
    painter.drawText(rect().adjusted(4, 0, -4, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, word);
  }

 private:
  FontDialog* dialog_;
};

}  // namespace

// A null style starts the dialog from a default one, which is how TextStyleDialog uses this
// constructor.
FontDialog::FontDialog(FontDialogShell& shell, TextStyle* style, const QString& title,
                       QWidget* parent)
    : VelDialog(parent),
      shell_(shell),
      request_(style),
      working_(style != nullptr ? *style : TextStyle{}) {
  const QString caption = title.isEmpty() ? QStringLiteral("文本样式") : title;
  SetTitle(caption);
  setWindowTitle(caption);
  SetHelpTopic(kFontDialogHelpTopic);
  layout_ = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("字体："), this), 0, 0);
  face_ = new QComboBox(this);
  SetControlId(face_, kFontFaceListId);
  face_->setMinimumWidth(186);
  grid->addWidget(face_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("字号："), this), 1, 0);
  size_ = new QComboBox(this);
  SetControlId(size_, kFontSizeBoxId);
  size_->setEditable(true);
  size_->setInsertPolicy(QComboBox::NoInsert);
  // Qt's default completer would extend typed text to a listed entry, so a typed 1 could turn into
  // a longer size.
  size_->setCompleter(nullptr);
  grid->addWidget(size_, 1, 1);
  layout_->addLayout(grid);
  static constexpr const char16_t* kStyleTexts[3] = {u"粗体(&B)", u"斜体(&I)", u"下划线(&U)"};
  static constexpr uint16_t kStyleIds[3] = {kFontBoldBoxId, kFontItalicBoxId, kFontUnderlineBoxId};
  auto* styleRow = new QHBoxLayout;
  for (size_t i = 0; i < 3; ++i) {
    int16_t TextStyle::*attribute = kStyleAttributes[i];
    // The lambda asks Edited() at the click instead of keeping the style's address, so it follows
    // a change of kind.
    auto* box = new FontStyleBox(QString::fromUtf16(kStyleTexts[i]), this,
                                 [this, attribute] { return Edited()->*attribute > 0; });
    SetControlId(box, kStyleIds[i]);
    styleBoxes_[i] = box;
    styleRow->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this] { Repaint(); });
  }
  layout_->addLayout(styleRow);
  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(new QLabel(QStringLiteral("颜色："), this));
  color_ = new QPushButton(this);
  SetControlId(color_, kFontColorButtonId);
  color_->setFixedSize(48, 22);
  colorMenu_ = new QToolButton(this);
  SetControlId(colorMenu_, kFontColorMenuId);
  colorMenu_->setArrowType(Qt::DownArrow);
  colourRow->addWidget(color_);
  colourRow->addWidget(colorMenu_);
  colourRow->addStretch(1);
  layout_->addLayout(colourRow);
  sample_ = new FontSampleView(this, this);
  SetControlId(sample_, kFontSampleId);
  sample_->setEnabled(false);
  layout_->addWidget(sample_, 1);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = AddOkCancelRow(layout_, &ok, &cancel);
  QPushButton* help = AddHelpButton(buttons, QStringLiteral("帮助(&H)"));
  help->hide();
  connect(ok, &QPushButton::clicked, this, &VelDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);

  // Selecting by code fires this signal too; the filling_ test keeps FillFaces, which FaceChosen
  // calls, from starting FaceChosen again.
  connect(face_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    if (!filling_) FaceChosen();
  });
  connect(size_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    if (!filling_) Repaint();
  });
  connect(size_, &QComboBox::editTextChanged, this, [this] {
    if (!filling_) Repaint();
  });
  connect(size_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    // Typed digits only: the text is cut at its first other character.
    if (cutting_ || filling_) return;
    // The length kept is a count of leading ASCII digits: "12pt" stops at 2 and becomes "12", and
    // a text that starts with a letter becomes empty.
    qsizetype n = 0;
    while (n < text.size() && text[n] >= u'0' && text[n] <= u'9') ++n;
    if (n < text.size()) {
      cutting_ = true;
      size_->setEditText(text.left(n));
      cutting_ = false;
    }
    Repaint();
  });
  connect(colorMenu_, &QToolButton::clicked, this, [this] { ColorMenu(); });
  connect(color_, &QPushButton::clicked, this, [this] { ColorPick(); });
  WriteFrom(working_);
}

void FontDialog::FillFaces() {
  filling_ = true;
  const QString keep = face_->currentText();
  face_->clear();
  QStringList faces;
  // Entry 0 is left out of the list, here and among the recent faces below.
  for (int32_t i = 1; i < FontTableSize(); ++i) {
    if (const FontTableEntry* e = FontTableEntryAt(i))
      faces << QString::fromStdU16String(e->faceName);
  }
  // The list is sorted.
  faces.sort(Qt::CaseInsensitive);
  face_->addItems(faces);
  int row = 0;
  // Recent faces go on top of the sorted list and stay in it as well. With two of them they take
  // rows 0 and 1, the empty separator takes row 2, and the sorted list starts at row 3.
  for (int32_t n = 0; n < RecentFontCount(); ++n) {
    const RecentFontRecord* recent = GetRecentFontEntry(n);
    const FontTableEntry* e = recent != nullptr ? FontTableEntryAt(recent->entryIndex) : nullptr;
    if (e == nullptr || recent->entryIndex < 1) continue;
    face_->insertItem(row++, QString::fromStdU16String(e->faceName));
  }
  if (row > 0) face_->insertItem(row, QString());
  // findText returns the first match, so a face listed twice is selected in its recent row; a face
  // no longer listed gives -1, no selection.
  face_->setCurrentIndex(keep.isEmpty() ? -1 : face_->findText(keep, Qt::MatchExactly));
  filling_ = false;
}

void FontDialog::WriteFrom(const TextStyle& style) {
  filling_ = true;
  if (face_->count() == 0) FillFaces();
  // FillFaces sets filling_ back to false when it ends, so it has to be set again before the
  // controls change.
  filling_ = true;
  // A font number beyond the table shows no face.
  const FontTableEntry* face = style.font >= 1 ? FontTableEntryAt(style.font - 1) : nullptr;
  // A style's font number is the table index plus one: font 4 is entry 3. lastFace_ is what
  // FaceChosen goes back to when a choice is no real face.
  if (face != nullptr) {
    lastFace_ = QString::fromStdU16String(face->faceName);
    face_->setCurrentIndex(face_->findText(lastFace_, Qt::MatchFixedString));
  } else {
    face_->setCurrentIndex(-1);
  }
  size_->clear();
  // The standard sizes, and the style's own in its place among them.
  std::vector<int> sizes(std::begin(kFormatBarSizes), std::end(kFormatBarSizes));
  int selected = -1;
  if (style.size > 0) {
    const int own = std::min<int>(style.size, kFormatBarMaxSize);
    // lower_bound needs the standard sizes in ascending order. A size already among them is not
    // added twice. Inserting may move the vector's storage, so the iterator that insert() returns
    // replaces the old one before the index is taken.
    auto at = std::lower_bound(sizes.begin(), sizes.end(), own);
    if (at == sizes.end() || *at != own) at = sizes.insert(at, own);
    selected = static_cast<int>(at - sizes.begin());
  }
  for (int points : sizes) size_->addItem(QString::number(points));
  size_->setCurrentIndex(selected);
  // With no size in the style, the box shows neither a selection nor text.
  if (selected < 0) size_->setEditText(QString());
  for (size_t i = 0; i < 3; ++i) {
    const int16_t v = style.*kStyleAttributes[i];
    styleBoxes_[i]->setCheckState(v < 1    ? Qt::PartiallyChecked
                                  : v == 1 ? Qt::Unchecked
                                           : Qt::Checked);
  }
  filling_ = false;
  Repaint();
}

void FontDialog::ReadInto(TextStyle* style, bool strict) {
  (void)strict;
  const QString face = face_->currentText();
  if (!face.isEmpty()) {
    const int32_t entry = FindFontFace(face.toStdU16String());
    // An entry of 0 or less leaves the font as it was; entry 3 is stored as font 4.
    if (entry > 0) style->font = static_cast<int16_t>(entry + 1);
  }
  for (size_t i = 0; i < 3; ++i) {
    const Qt::CheckState s = styleBoxes_[i]->checkState();
    // An indeterminate box matches neither test, so the attribute keeps its value in *style.
    if (s == Qt::Unchecked) style->*kStyleAttributes[i] = kStyleOff;
    if (s == Qt::Checked) style->*kStyleAttributes[i] = kStyleOn;
  }
  const int32_t parsed = ParseFontSize(size_->currentText().left(40));
  // The parsed size is in twentieths of a point: 240 gives 12, and 250 also gives 12 because the
  // division drops the half. A result of 0 or less leaves the size alone.
  if (parsed > 0) {
    style->size =
        static_cast<int16_t>(std::clamp(parsed / 20, kFormatBarMinSize, kFormatBarMaxSize));
  }
}

bool FontDialog::ExchangeFields(bool read) {
  if (!read) {
    WriteFrom(*Edited());
    return true;
  }
  // An unreadable size keeps the dialog; 0 and sizes beyond 1638 points
  // are refused as well: 0 means "not set", and the attribute holds no more.
  const int32_t parsed = ParseFontSize(size_->currentText().left(40));
  if (parsed == kFontSizeNotANumber) {
    shell_.TellProblem(this, QString::fromUtf16(kFontSizeInvalidText));
    size_->setFocus();
    return false;
  }
  if (parsed != kFontSizeEmpty && !FontSizeInRange(parsed)) {
    shell_.TellProblem(this, QString::fromUtf16(kFontSizeRangeText));
    // The nearest limit is put in the box, ready for another OK: below 20, which is under one
    // point, the smallest size, else the largest.
    size_->setEditText(QString::number(parsed < 20 ? kFormatBarMinSize : kFormatBarMaxSize));
    size_->setFocus();
    return false;
  }
  // Reached after both checks, so a refused OK leaves the edited style as it was.
  ReadInto(Edited(), true);
  Commit();
  return true;
}

TextStyle FontDialog::SampleStyle() {
  TextStyle style = *Edited();
  ReadInto(&style, false);
  return style;
}

void FontDialog::FaceChosen() {
  const QString face = face_->currentText();
  const int32_t entry = face.isEmpty() ? 0 : FindFontFace(face.toStdU16String());
  if (entry > 0) {
    // Marked first, so that the refilled list can already show the face among its recent rows.
    MarkFontRecentlyUsed(entry);
    lastFace_ = face;
    FillFaces();
    filling_ = true;
    face_->setCurrentIndex(face_->findText(face, Qt::MatchExactly));
    filling_ = false;
  } else {
    // The separator or a face not in the table: the last face again.
    filling_ = true;
    face_->setCurrentIndex(lastFace_.isEmpty() ? -1 : face_->findText(lastFace_, Qt::MatchExactly));
    filling_ = false;
  }
  Repaint();
}

void FontDialog::SetColor(uint32_t colour) {
  // The packed colour has red in the lowest byte: 0x00FF8000 passes 0, 128, 255.
  SetTextStyleColor(Edited(), static_cast<uint8_t>(colour & 0xFF),
                    static_cast<uint8_t>((colour >> 8) & 0xFF),
                    static_cast<uint8_t>((colour >> 16) & 0xFF));
  Repaint();
}

void FontDialog::ColorMenu() {
  const std::optional<uint32_t> colour = TextStyleColorOf(*Edited());
  const std::optional<uint32_t> chosen = shell_.ColorMenu(colorMenu_, colour, this);
  if (chosen) SetColor(*chosen);
}

void FontDialog::ColorPick() {
  const std::optional<uint32_t> chosen =
      shell_.PickColor(TextStyleColorOf(*Edited()).value_or(kNoTextColor));
  if (chosen) SetColor(*chosen);
}

void FontDialog::Repaint() {
  if (color_ != nullptr) {
    color_->setIcon(ColorSwatchPicture(TextStyleColorOf(*Edited()), 32, 14));
    color_->setIconSize(QSize(32, 14));
  }
  if (sample_ != nullptr) sample_->update();
}

TextStyleDialog::TextStyleDialog(FontDialogShell& shell,
                                 std::array<TextStyle, kTextStyleKindCount>* styles,
                                 QCheckBox* pageSketchBox, QCheckBox* pageNewBox, QWidget* parent)
    : FontDialog(shell, nullptr, QString(), parent),
      styles_(styles),
      kindStyles_(styles != nullptr ? *styles : std::array<TextStyle, kTextStyleKindCount>{}),
      pageSketchBox_(pageSketchBox),
      pageNewBox_(pageNewBox) {
  SetHelpTopic(kTextStyleDialogHelpTopic);
  auto* kindRow = new QHBoxLayout;
  kindRow->addWidget(new QLabel(QStringLiteral("字型："), this));
  kinds_ = new QListWidget(this);
  SetControlId(kinds_, kTextStyleKindListId);
  static constexpr const char16_t* kKinds[kTextStyleKindCount] = {
      u"标签", u"标题", u"数值&函数", u"操作类按钮", u"表格", u"坐标轴上的数字"};
  for (int32_t i = 0; i < kTextStyleKindCount; ++i) {
    kinds_->addItem(FontDialogListText(StringList::DialogText, kFirstKindText + i, kKinds[i]));
  }
  kinds_->setMaximumHeight(120);
  kindRow->addWidget(kinds_, 1);
  // Index 0 puts the kinds above the controls the base constructor laid out.
  Layout()->insertLayout(0, kindRow);
  auto* scope = new QGroupBox(QStringLiteral("应用于"), this);
  auto* scopeRow = new QHBoxLayout(scope);
  sketchBox_ = new QCheckBox(QStringLiteral("当前绘台"), scope);
  newBox_ = new QCheckBox(QStringLiteral("所有新建绘台"), scope);
  SetControlId(sketchBox_, kApplySketchBoxId);
  SetControlId(newBox_, kApplyNewBoxId);
  scopeRow->addWidget(sketchBox_);
  scopeRow->addWidget(newBox_);
  // Inserted before the last item, so what the base class laid out last stays at the bottom.
  Layout()->insertWidget(Layout()->count() - 1, scope);
  // The page's boxes are the scope: shown here and kept in step.
  for (auto [mine, page] :
       {std::pair{sketchBox_, pageSketchBox_}, std::pair{newBox_, pageNewBox_}}) {
    mine->setChecked(page != nullptr && page->isChecked());
    mine->setEnabled(page != nullptr && page->isEnabled());
  }
  if (!sketchBox_->isChecked() && !newBox_->isChecked()) sketchBox_->setChecked(true);
  connect(sketchBox_, &QCheckBox::clicked, this, [this] { ScopeClicked(sketchBox_, newBox_); });
  connect(newBox_, &QCheckBox::clicked, this, [this] { ScopeClicked(newBox_, sketchBox_); });
  // Selected before the signal is connected, so KindChosen does not run during construction.
  kinds_->setCurrentRow(0);
  connect(kinds_, &QListWidget::currentRowChanged, this, [this](int row) { KindChosen(row); });
  // The base constructor filled the controls from a default style; this replaces that with the
  // style under edit.
  WriteFrom(*Edited());
}

void TextStyleDialog::KindChosen(int row) {
  if (row < 0 || row >= kTextStyleKindCount || row == current_) return;
  // Each kind keeps the edits made to it.
  ReadInto(Edited(), false);
  // The controls are read before current_ moves; afterwards their values would go into the kind
  // just chosen. No size message appears on this path: ReadInto clamps or skips a size it cannot
  // use.
  current_ = row;
  WriteFrom(*Edited());
}

// Switching off the last box turns the other on: with sketch on and new off, a click on sketch
// leaves new on. setChecked() does not emit clicked, so this does not call itself again. The
// page's boxes change at once, without waiting for OK.
void TextStyleDialog::ScopeClicked(QCheckBox* clicked, QCheckBox* other) {
  // Never both off.
  if (!clicked->isChecked() && !other->isChecked()) other->setChecked(true);
  if (pageSketchBox_ != nullptr) pageSketchBox_->setChecked(sketchBox_->isChecked());
  if (pageNewBox_ != nullptr) pageNewBox_->setChecked(newBox_->isChecked());
}

}  // namespace vel
