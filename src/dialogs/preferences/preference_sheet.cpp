/*
 * Builds the ordinary and advanced Preferences sheets on top of the context's field records. Each
 * page creates its controls under numeric ids, and the base class moves values between controls
 * and records, with the mapping from field to id passed in. The pages add hooks around that
 * exchange for what the records alone do not express, such as the shared apply scope and controls
 * that enable one another. The pages hold plain pointers into the context's records, so the caller
 * prepares those before the sheet is built and frees them only after it is gone. Destroying the
 * sheet leaves the last active page id in the context.
 */
#include "dialogs/preferences/preference_sheet.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <type_traits>

#include "dialogs/base/control_id.h"
#include "dialogs/display/color_dialog.h"
#include "dialogs/display/font_dialog.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/strings/messages.h"
#include "render/gl_back_buffer.h"
#include "text/text_colors.h"
#include "values/number_format.h"

namespace vel {
namespace {

// Indexed by page id, so the order must follow PreferencePageId; the Tools page, id 3, gets topic
// 28. An entry left out would silently become 0.
constexpr int32_t kPreferenceHelpTopics[kPreferencePageCount] = {25, 26, 27, 28, 29, 30, 31};
constexpr int32_t kOpenGlMissingMessage = 451;

// Prefers the string list's text and falls back to the built-in one when the load returns zero or
// less. The length is capped at 63, so a larger reported count cannot make the conversion read
// past the 64-character buffer.
QString SheetText(int32_t item, const char16_t* builtIn, StringList list = StringList::DialogText) {
  char16_t buffer[64] = {};
  const int32_t n = CommandSvc().LoadListString(list, item, buffer, 64);
  return n > 0 ? QString::fromUtf16(buffer, std::min(n, 63)) : QString::fromUtf16(builtIn);
}

// Red is in the lowest byte, then green, then blue, the reverse of the usual RRGGBB order:
// 0x00FF8000 becomes red 0, green 128, blue 255. The top byte is ignored.
QColor ToQColor(uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The colour buttons use the program's colour dialog; the colour menu's
// editor works on the sheet's copy of the custom colours, which reach the
// colour menus only when the sheet is confirmed.
bool ChooseColor(QWidget* parent, uint32_t* colour, CustomColorRecord* custom) {
  // Without a record the ordinary colour choice runs, as the Colour page's buttons want it. With
  // one, the dialog works on the local array below.
  if (custom == nullptr) return ChooseColorWithHook(colour, parent);
  uint32_t colours[kDialogCustomColorCount];
  for (int i = 0; i < kDialogCustomColorCount; ++i) {
    const auto at = static_cast<uint32_t>(i);
    // Slots past the stored count start white. With a count of 3, slots 0 to 2 come from the
    // record and the rest are 0xFFFFFF.
    colours[i] = at < custom->count ? custom->colors[at] : 0xFFFFFF;
  }
  // Returning here leaves the record untouched when the dialog is cancelled.
  if (!ChooseColorWithOwnCustomColors(colour, colours, parent)) return false;
  // The record is full from now on, whatever its count was, so the white filler slots become real
  // entries. The copy below reads 16 elements of the local array, so kDialogCustomColorCount must
  // not be smaller than that.
  custom->count = kPreferenceCustomColors;
  for (int i = 0; i < kPreferenceCustomColors; ++i)
    custom->colors[static_cast<size_t>(i)] = colours[i];
  return true;
}

// Creates a control owned by its parent and gives it its id. The text is dropped without notice
// for classes that have no constructor taking a text and a parent, such as QComboBox and QSlider.
template <class W>
W* Make(QWidget* parent, uint16_t id, const QString& text = {}) {
  W* w = nullptr;
  if constexpr (std::is_constructible_v<W, QString, QWidget*>) {
    w = new W(text, parent);
  } else {
    w = new W(parent);
  }
  // Ids are unique only within a page: 1159 is used on the Colour, Text and Export pages. A lookup
  // by id must therefore start from the page, not from the sheet.
  SetControlId(w, id);
  return w;
}

// The position of an entry is its meaning to the code that uses the index, so reordering the list
// changes what a choice stands for.
QComboBox* Combo(QWidget* parent, uint16_t id, std::initializer_list<QString> entries) {
  auto* combo = Make<QComboBox>(parent, id);
  for (const QString& e : entries) combo->addItem(e);
  return combo;
}

// A colour button: filled with its colour and framed in black (grey for
// the interior colour).
class ColorButton : public QPushButton {
 public:
  // Keeps the field pointer and reads the colour at paint time, so a changed record needs nothing
  // more than update() to show. The field may be null, but otherwise must outlive the button.
  ColorButton(QWidget* parent, uint16_t id, DialogField* field, bool grey)
      : QPushButton(parent), field_(field), grey_(grey) {
    SetControlId(this, id);
    setFixedSize(40, 18);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's right and
    // bottom edges. On the 40 by 18 button the frame thus covers columns 2 to 37, leaving two free
    // pixels on either side.
    const QRect box = rect().adjusted(2, 2, -3, -3);
    // A disabled button shows the plain button colour instead of its own, which is how the
    // interior colour looks while random colours are on.
    painter.fillRect(box, isEnabled() && field_ != nullptr
                              ? ToQColor(static_cast<uint32_t>(field_->value.i))
                              : palette().color(QPalette::Button));
    painter.setPen(grey_ ? QColor(192, 192, 192) : QColor(0, 0, 0));
    painter.drawRect(box);
    // This paint handler replaces the push button's whole drawing, so the keyboard focus has to be
    // shown here as well.
    if (hasFocus()) painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  DialogField* field_;
  bool grey_;
};

// Common base of the seven pages: it binds a page to its records by page id, wraps the field
// exchange with hooks, and keeps the apply-to boxes in step with the context's shared scope.
class PreferencePage : public PropertyPage {
 public:
  // A page whose records were not prepared is given a field count of 0, because
  // PreferenceFieldCount depends on the id alone and would announce fields behind a null pointer.
  PreferencePage(const QString& title, int32_t sizingId, PreferenceSheetContext* context,
                 int32_t pageId, bool scopeBoxes)
      : PropertyPage(title, sizingId, context->pages[static_cast<size_t>(pageId)], context,
                     &PreferenceControlId, pageId,
                     context->pages[static_cast<size_t>(pageId)] != nullptr
                         ? PreferenceFieldCount(pageId)
                         : 0),
        context_(context),
        scopeBoxes_(scopeBoxes) {
    SetHelpTopic(kPreferenceHelpTopics[pageId]);
  }

  // On a read, the scope and BeforeRead come first, so a page can adjust its records' flags before
  // the base class goes through them. On a write, AfterWrite comes last so that it can override
  // what the base class put into the controls. The hooks run even when the base exchange returns
  // false, and that result is passed on.
  bool ExchangeFields(bool read) override {
    if (read) {
      ReadScope();
      BeforeRead();
    }
    const bool ok = PropertyPage::ExchangeFields(read);
    if (read) {
      AfterRead();
    } else {
      AfterWrite();
      WriteScope();
    }
    return ok;
  }

 protected:
  virtual void BeforeRead() {}
  virtual void AfterRead() {}
  virtual void AfterWrite() {}

  // Null when the page has no records, which callers must check. The index itself is not checked.
  // It already works in the derived constructors, since the base is built with the records first.
  DialogField* F(int32_t i) const { return Fields() != nullptr ? &Fields()[i] : nullptr; }

  // The row of the apply-to boxes at the foot of the page.
  void AddScopeBoxes(QVBoxLayout* layout) {
    auto* group = new QGroupBox(QStringLiteral("应用于"), this);
    auto* row = new QHBoxLayout(group);
    sketchBox_ = Make<QCheckBox>(group, kApplyToSketchBox, QStringLiteral("当前绘台"));
    newBox_ = Make<QCheckBox>(group, kApplyToNewSketchesBox, QStringLiteral("所有新建绘台"));
    row->addWidget(sketchBox_);
    row->addWidget(newBox_);
    row->addStretch(1);
    layout->addWidget(group);
    // The boxes are never both unchecked: clearing one checks the other.
    connect(sketchBox_, &QCheckBox::clicked, this, [this](bool on) {
      // The clicked signal comes from the user and not from setChecked, so the two handlers cannot
      // set each other off.
      if (!on && !newBox_->isChecked()) newBox_->setChecked(true);
    });
    connect(newBox_, &QCheckBox::clicked, this, [this](bool on) {
      if (!on && !sketchBox_->isChecked()) sketchBox_->setChecked(true);
    });
  }

  PreferenceSheetContext* context_;
  QCheckBox* SketchBox() const { return sketchBox_; }
  QCheckBox* NewBox() const { return newBox_; }

 private:
  // The choice goes to the context rather than the page, so the other pages with these boxes show
  // the same scope when they are next written. Pages without the boxes leave it alone.
  void ReadScope() {
    if (!scopeBoxes_ || sketchBox_ == nullptr) return;
    context_->scope = ScopeFromBoxes(sketchBox_->isChecked(), newBox_->isChecked());
  }
  void WriteScope() {
    if (!scopeBoxes_ || sketchBox_ == nullptr) return;
    sketchBox_->setChecked(ScopeBoxChecked(context_->scope, false));
    newBox_->setChecked(ScopeBoxChecked(context_->scope, true));
    // When the scope may not be chosen, the boxes still show it but are greyed; a later read then
    // gets the same state back.
    sketchBox_->setEnabled(context_->scopeAvailable);
    newBox_->setEnabled(context_->scopeAvailable);
  }

  bool scopeBoxes_;
  QCheckBox* sketchBox_ = nullptr;
  QCheckBox* newBox_ = nullptr;
};

// The position in the list is the number of decimals: entry 0 is whole units, entry 2 is
// hundredths.
QStringList PrecisionNames() {
  static constexpr const char16_t* kNames[] = {u"单位",     u"十分之一", u"百分之一",
                                               u"千分之一", u"万分之一", u"十万分之一"};
  QStringList names;
  for (int i = 0; i < 6; ++i) names << QString::fromUtf16(kNames[i]);
  return names;
}

class UnitsPage : public PreferencePage {
 public:
  explicit UnitsPage(PreferenceSheetContext* c)
      : PreferencePage(QStringLiteral("单位"), kApplyToNewSketchesBox, c, kPrefPageUnits, true) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const QStringList precision = PrecisionNames();
    // Each call makes a separate box with the same six entries, one for each of the distance,
    // angle and other rows.
    auto precisionBox = [&](uint16_t id) {
      auto* combo = Make<QComboBox>(this, id);
      combo->addItems(precision);
      return combo;
    };
    auto* distanceLabel = Make<QLabel>(this, 1109);
    auto* angleLabel = Make<QLabel>(this, 1113);
    auto* otherLabel = Make<QLabel>(this, 1116);
    // The row for other values has no unit to choose, so a fixed label stands where the rows above
    // have a list.
    auto* noneLabel = Make<QLabel>(this, 1117);
    distanceLabel->setText(SheetText(115, u"距离："));
    angleLabel->setText(SheetText(114, u"角度："));
    otherLabel->setText(SheetText(116, u"其它："));
    noneLabel->setText(SheetText(117, u"无"));
    grid->addWidget(new QLabel(QStringLiteral("单位"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("精确度"), this), 0, 2);
    grid->addWidget(distanceLabel, 1, 0);
    grid->addWidget(Combo(this, 1110,
                          {SheetText(4, u"像素", StringList::ValueWord),
                           SheetText(5, u"厘米", StringList::ValueWord),
                           SheetText(6, u"英寸", StringList::ValueWord)}),
                    1, 1);
    grid->addWidget(precisionBox(1108), 1, 2);
    grid->addWidget(angleLabel, 2, 0);
    grid->addWidget(Combo(this, 1111,
                          {SheetText(7, u"弧度", StringList::ValueWord),
                           SheetText(8, u"度", StringList::ValueWord),
                           SheetText(9, u"方向度", StringList::ValueWord)}),
                    2, 1);
    grid->addWidget(precisionBox(1112), 2, 2);
    grid->addWidget(otherLabel, 3, 0);
    grid->addWidget(noneLabel, 3, 1);
    grid->addWidget(precisionBox(1115), 3, 2);
    layout->addLayout(grid);
    layout->addStretch(1);
    // Added after the stretch, which pushes the boxes down to the foot of the page.
    AddScopeBoxes(layout);
  }
};

class ColorPage : public PreferencePage {
 public:
  explicit ColorPage(PreferenceSheetContext* c)
      : PreferencePage(QStringLiteral("颜色"), kApplyToNewSketchesBox, c, kPrefPageColor, true) {
    auto* layout = new QVBoxLayout(this);
    auto* colours = new QGridLayout;
    static constexpr const char16_t* kNames[] = {u"点：",   u"线：",   u"圆：",       u"内部：",
                                                 u"绘图：", u"轨迹：", u"选定对象：", u"背景："};
    // The index ties a name to its button id, so the names must stay in id order. It also fills
    // the grid downwards in two blocks of four: index 5 lands in row 1, with its label in column 2
    // and its button in column 3.
    for (int i = 0; i < 8; ++i) {
      const auto id = static_cast<uint16_t>(kPrefFirstColorButton + i);
      auto* label = new QLabel(QString::fromUtf16(kNames[i]), this);
      // Index 3 is the interior colour. Its label gets an id so that AfterWrite can find it and
      // grey it together with the button.
      if (i == 3) SetControlId(label, kPrefInteriorColorLabel);
      auto* button = new ColorButton(this, id, F(kColorFieldFirstColor + i), i == 3);
      label->setBuddy(button);
      colours->addWidget(label, i % 4, (i / 4) * 2);
      colours->addWidget(button, i % 4, (i / 4) * 2 + 1);
      connect(button, &QPushButton::clicked, this, [this, i] { PickColor(i); });
      buttons_[i] = button;
    }
    layout->addLayout(colours);
    auto* fadeRow = new QHBoxLayout;
    fadeRow->addWidget(Make<QCheckBox>(this, 1159, QStringLiteral("淡入淡出效果时间：")));
    fadeRow->addWidget(new QLabel(QStringLiteral("快速"), this));
    auto* slider = Make<QSlider>(this, 1166);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 15);
    fadeRow->addWidget(slider, 1);
    fadeRow->addWidget(new QLabel(QStringLiteral("慢速"), this));
    layout->addLayout(fadeRow);
    layout->addWidget(Make<QCheckBox>(this, 1261, QStringLiteral("使用新颜色时自动更新")));
    random_ = Make<QCheckBox>(this, 1262, QStringLiteral("新对象内部使用随机颜色"));
    layout->addWidget(random_);
    // The interior colour is chosen at random while the box is on.
    connect(random_, &QCheckBox::clicked, this, [this] {
      // Reads the new state into the record first, then writes the page back; the write runs
      // AfterWrite, which enables or disables the interior colour. Writing first would put the old
      // state back into the box.
      DataExchange(true);
      ExchangeFields(false);
    });
    layout->addStretch(1);
    AddScopeBoxes(layout);
  }

 protected:
  void AfterWrite() override {
    // Without records the box counts as off, so the interior button stays enabled.
    const bool random =
        F(kColorFieldRandomInterior) != nullptr && F(kColorFieldRandomInterior)->value.i != 0;
    buttons_[3]->setEnabled(!random);
    if (QWidget* label = FindControl(this, kPrefInteriorColorLabel)) label->setEnabled(!random);
    // The buttons paint straight from the records and the base class does not know they changed,
    // so each is told to repaint after a write.
    for (QPushButton* b : buttons_) b->update();
  }

 private:
  // Puts the chosen colour directly into the field, since a colour button has no value of its own
  // that a later read could collect. Cancel leaves the field as it was.
  void PickColor(int i) {
    DialogField* field = F(kColorFieldFirstColor + i);
    if (field == nullptr) return;
    auto colour = static_cast<uint32_t>(field->value.i);
    if (!ChooseColor(this, &colour, nullptr)) return;
    // Keeps the three colour bytes and clears the top one: 0xFF336699 is stored as 0x336699.
    field->value.i = static_cast<int32_t>(colour & 0xFFFFFF);
    buttons_[i]->update();
  }

  QPushButton* buttons_[8] = {};
  QCheckBox* random_ = nullptr;
};

class TextPage : public PreferencePage {
 public:
  // The font shell is kept by reference for the style dialog, so it must live as long as the page.
  TextPage(PreferenceSheetContext* c, FontDialogShell& fonts)
      : PreferencePage(QStringLiteral("文本"), kApplyToNewSketchesBox, c, kPrefPageText, true),
        fonts_(fonts) {
    auto* layout = new QVBoxLayout(this);
    auto* labels = new QGroupBox(QStringLiteral("自动显示标签"), this);
    auto* labelColumn = new QVBoxLayout(labels);
    labelColumn->addWidget(Make<QCheckBox>(labels, 1105, QStringLiteral("应用于度量过的对象")));
    labelColumn->addWidget(Make<QCheckBox>(labels, 1106, QStringLiteral("应用于所有新建点")));
    layout->addWidget(labels);
    layout->addWidget(Make<QCheckBox>(this, 1159, QStringLiteral("编辑文本时显示文本工具栏")));
    layout->addWidget(Make<QCheckBox>(this, 1160, QStringLiteral("所有数学标签用斜体")));
    layout->addWidget(Make<QCheckBox>(this, 1261, QStringLiteral("新函数用符号“y=”")));
    layout->addWidget(Make<QCheckBox>(this, 1262, QStringLiteral("新建参数显示编辑框")));
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(Make<QCheckBox>(this, 1713, QStringLiteral("改变现有对象时自动更新")));
    auto* styles = Make<QPushButton>(this, kPrefTextStyleButton, QStringLiteral("改变对象属性..."));
    styleRow->addWidget(styles);
    connect(styles, &QPushButton::clicked, this, [this] { EditLabelStyles(); });
    layout->addLayout(styleRow);
    layout->addStretch(1);
    AddScopeBoxes(layout);
  }

 private:
  // The six label styles of new objects, edited on copies: OK keeps the
  // edits, Cancel also gives the apply-to boxes back as they were.
  void EditLabelStyles() {
    // Brings the records up to date with the controls before the style dialog opens.
    DataExchange(true);
    DialogField* field = F(kTextFieldStyles);
    // The field holds a pointer to an array of kTextStyleKindCount styles. It is stored as pointer
    // to const, hence the cast; without records or styles there is nothing to edit.
    auto* styles =
        field != nullptr ? static_cast<TextStyle*>(const_cast<void*>(field->value.p)) : nullptr;
    if (styles == nullptr) return;
    std::array<TextStyle, kTextStyleKindCount> copies;
    std::copy(styles, styles + kTextStyleKindCount, copies.begin());
    QCheckBox* sketchBox = SketchBox();
    QCheckBox* newBox = NewBox();
    // The dialog is handed this page's own check boxes and may change them, so their state is
    // noted beforehand for Cancel.
    const bool sketchWas = sketchBox != nullptr && sketchBox->isChecked();
    const bool newWas = newBox != nullptr && newBox->isChecked();
    TextStyleDialog dialog(fonts_, &copies, sketchBox, newBox, this);
    if (dialog.RunModal() == VelDialog::kResultOk) {
      // Overwrites the array's elements in place, so the pointer in the field stays valid.
      std::copy(copies.begin(), copies.end(), styles);
    } else {
      if (sketchBox != nullptr) sketchBox->setChecked(sketchWas);
      if (newBox != nullptr) newBox->setChecked(newWas);
    }
    // Reads the page once more, so the context's scope matches the boxes as the dialog or the
    // restoring above left them.
    DataExchange(true);
  }

  FontDialogShell& fonts_;
};

class ToolsPage : public PreferencePage {
 public:
  explicit ToolsPage(PreferenceSheetContext* c)
      : PreferencePage(QStringLiteral("工具"), 1560, c, kPrefPageTools, false) {
    auto* layout = new QVBoxLayout(this);
    auto* group = Make<QGroupBox>(this, 1560, QStringLiteral("工具"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("选择能力："), group), 0, 0);
    grid->addWidget(
        Combo(group, 1442,
              {SheetText(118, u"低的"), SheetText(119, u"中等"), SheetText(120, u"高的")}),
        0, 1);
    grid->addWidget(Make<QCheckBox>(group, 1441, QStringLiteral("双击取消选定")), 1, 0, 1, 2);
    grid->addWidget(Make<QCheckBox>(group, 1553, QStringLiteral("显示新建多边形边界")), 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("新建多边形透明度："), group), 3, 0);
    auto* opacityRow = new QHBoxLayout;
    opacity_ = Make<QLineEdit>(group, 1252);
    opacityRow->addWidget(opacity_);
    opacityRow->addWidget(new QLabel(QStringLiteral("%"), group));
    grid->addLayout(opacityRow, 3, 1);
    auto* info = new QGroupBox(QStringLiteral("信息工具"), group);
    auto* infoRow = new QHBoxLayout(info);
    // Radio buttons with the same parent exclude one another. These three belong to the inner box
    // and the two width buttons below to the outer one; under a single parent, choosing a width
    // would clear the choice here.
    infoRow->addWidget(Make<QRadioButton>(info, 1266, QStringLiteral("父对象")));
    infoRow->addWidget(Make<QRadioButton>(info, 1267, QStringLiteral("子对象")));
    infoRow->addWidget(Make<QRadioButton>(info, 1268, QStringLiteral("两者")));
    grid->addWidget(info, 4, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("笔迹："), group), 5, 0);
    grid->addWidget(
        Combo(group, 1556,
              {SheetText(121, u"平滑曲线"), SheetText(122, u"手绘曲线"), SheetText(123, u"自动")}),
        5, 1);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(Make<QRadioButton>(group, 1557, QStringLiteral("细")));
    widthRow->addWidget(Make<QRadioButton>(group, 1558, QStringLiteral("粗")));
    grid->addLayout(widthRow, 6, 1);
    layout->addWidget(group);
    layout->addStretch(1);
  }

 protected:
  void AfterWrite() override {
    // The percentage shows with one decimal at most.
    DialogField* field = F(kToolsFieldOpacity);
    if (field == nullptr) return;
    char16_t text[41] = {};
    // Runs after the base class has filled the edit box and replaces its text, so 33.333 shows as
    // 33.3. The size passed must stay equal to the length of the buffer.
    FormatNumber(text, field->value.d, 41, 1);
    opacity_->setText(QString::fromUtf16(text));
  }

 private:
  QLineEdit* opacity_ = nullptr;
};

class ExportPage : public PreferencePage {
 public:
  explicit ExportPage(PreferenceSheetContext* c)
      : PreferencePage(QStringLiteral("输出"), 1717, c, kPrefPageExport, false) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Make<QCheckBox>(this, 1159, QStringLiteral("输出直线和射线上的箭头")));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("剪贴板位图格式比例："), this));
    // Each entry doubles the one before, so entry 2 stands for 400%.
    row->addWidget(Combo(this, 1280,
                         {QString::fromUtf16(u"100%"), QString::fromUtf16(u"200%"),
                          QString::fromUtf16(u"400%"), QString::fromUtf16(u"800%")}));
    layout->addLayout(row);
    auto* group = Make<QGroupBox>(this, 1717, QStringLiteral("剪贴板"));
    auto* column = new QVBoxLayout(group);
    column->addWidget(Make<QRadioButton>(group, 1266, QStringLiteral("输出图元文件和位图")));
    column->addWidget(Make<QRadioButton>(group, 1267, QStringLiteral("只输出位图")));
    layout->addWidget(group);
    layout->addStretch(1);
  }
};

class SamplingPage : public PreferencePage {
 public:
  explicit SamplingPage(PreferenceSheetContext* c)
      : PreferencePage(QStringLiteral("采样"), 1730, c, kPrefPageSampling, false) {
    auto* layout = new QVBoxLayout(this);
    auto* group = Make<QGroupBox>(this, 1730, QStringLiteral("采样"));
    auto* grid = new QGridLayout(group);
    static constexpr const char16_t* kLabels[] = {u"新轨迹的样本数量：", u"新函数图像的样本数量：",
                                                  u"最大轨迹样本数量：", u"最大迭代样本数量："};
    // The labels run in step with ids 1256 to 1259. The third edit box, 1258, is the maximum for
    // loci that the handler below looks up.
    for (int i = 0; i < 4; ++i) {
      grid->addWidget(new QLabel(QString::fromUtf16(kLabels[i]), group), i, 0);
      grid->addWidget(Make<QLineEdit>(group, static_cast<uint16_t>(1256 + i)), i, 1);
    }
    layout->addWidget(group);
    layout->addStretch(1);
    // The sample fields' maxima follow the maximum as it is typed. Only a
    // value within its range counts: a half-typed number is no error yet.
    auto* most = static_cast<QLineEdit*>(FindControl(this, 1258));
    // The textEdited signal is sent for typing but not for setText, so writing the page does not
    // bring the handler into play.
    connect(most, &QLineEdit::textEdited, this, [this](const QString& text) {
      bool ok = false;
      const int value = text.toInt(&ok);
      DialogField* field = F(kSamplingFieldMaxLocus);
      // An empty or non-numeric text fails the conversion and is skipped too. If the lower bound
      // were 10, typing 500 would pass over the first 5 and act from 50 on.
      if (!ok || field == nullptr || value < field->lower || value > field->upper) return;
      // The record must hold the new maximum before the next call, which works from the context
      // and not from the edit box. The same function is also the sheet's completion step.
      field->value.i = value;
      ApplyPreferenceSampling(nullptr, context_);
    });
  }
};

class SystemPage : public PreferencePage {
 public:
  explicit SystemPage(PreferenceSheetContext* c)
      : PreferencePage(QStringLiteral("系统"), kPrefResetButton, c, kPrefPageSystem, false) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("正常速度(1.0)："), this), 0, 0);
    grid->addWidget(Make<QLineEdit>(this, 1252), 0, 1);
    grid->addWidget(Make<QLabel>(this, 1254), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("屏幕分辨率："), this), 1, 0);
    grid->addWidget(Make<QLineEdit>(this, 1253), 1, 1);
    grid->addWidget(Make<QLabel>(this, 1255), 1, 2);
    languageOn_ = Make<QCheckBox>(this, 1434, QStringLiteral("对Vel3/Vel4文档的语言支持："));
    grid->addWidget(languageOn_, 2, 0);
    language_ = Make<QComboBox>(this, 1433);
    // Entries are added in the order of the context's list, so a position here is an index into
    // that list. It has to be filled before this page is built, which RefreshPages sees to.
    for (const LanguageRow& row : c->languages) {
      language_->addItem(QString::fromStdU16String(row.name));
    }
    grid->addWidget(language_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("图形加速方式："), this), 3, 0);
    acceleration_ = Combo(this, 1700, {QString::fromUtf16(u"无"), QString::fromUtf16(u"OpenGL")});
    grid->addWidget(acceleration_, 3, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* edit = Make<QPushButton>(this, kPrefEditColorsButton, QStringLiteral("编辑颜色菜单..."));
    auto* reset = Make<QPushButton>(this, kPrefResetButton, QStringLiteral("重置所有参数"));
    buttons->addWidget(edit);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(languageOn_, &QCheckBox::clicked, this, [this] {
      // The read passes through BeforeRead, which carries the box's state to the language field;
      // the write then enables or greys the list to match.
      DataExchange(true);
      ExchangeFields(false);
    });
    connect(acceleration_, &QComboBox::activated, this, [this](int index) {
      // Without an OpenGL context the choice cannot stand.
      if (index == kAccelerationEntryOpenGL && !GlBackBuffer::Available()) {
        ShowEngineMessage(kOpenGlMissingMessage, 0);
        // Falls back from entry 1 to entry 0, no acceleration. Setting the index in code does not
        // send activated, so the handler is not entered again.
        acceleration_->setCurrentIndex(index - 1);
      }
    });
    connect(reset, &QPushButton::clicked, this, [this] {
      // The reset changes the records, not the controls, so the page is written out afterwards.
      // The page still holds the record pointer it was built with, so the reset has to refill the
      // records where they are.
      ResetAllPreferences(context_);
      ExchangeFields(false);
      update();
    });
    connect(edit, &QPushButton::clicked, this, [this] { EditColorMenu(); });
  }

 protected:
  // The language field comes before its switch in the record order, so the switch is read here
  // ahead of the base class. The language field's enabled flag then already matches the box when
  // the fields are read, and its other flags are kept.
  void BeforeRead() override {
    DialogField* on = F(kSystemFieldLanguageOn);
    DialogField* list = F(kSystemFieldLanguage);
    if (on == nullptr || list == nullptr) return;
    on->value.i = languageOn_->isChecked() ? 1 : 0;
    list->flags = on->value.i != 0 ? (list->flags | kFieldEnabled) : (list->flags & ~kFieldEnabled);
  }
  // Mirrors the switch in the list control; without records the list is greyed.
  void AfterWrite() override {
    const DialogField* on = F(kSystemFieldLanguageOn);
    language_->setEnabled(on != nullptr && on->value.i != 0);
  }

 private:
  void EditColorMenu() {
    DialogField* field = F(kSystemFieldCustomColors);
    auto* record = field != nullptr
                       ? static_cast<CustomColorRecord*>(const_cast<void*>(field->value.p))
                       : nullptr;
    if (record == nullptr) return;
    // The chosen colour itself is not used: only the custom colours.
    uint32_t first = record->count > 0 ? record->colors[0] : 0;
    // The return value needs no check: on OK the record has already been filled, and on Cancel it
    // is unchanged.
    ChooseColor(this, &first, record);
  }

  QCheckBox* languageOn_ = nullptr;
  QComboBox* language_ = nullptr;
  QComboBox* acceleration_ = nullptr;
};

}  // namespace

PreferenceSheet::PreferenceSheet(CompletionCallback callback, PreferenceSheetContext* context,
                                 bool advanced, FontDialogShell& fonts)
    : PropertySheet(
          advanced ? QString::fromUtf16(u"高级参数选项") : QString::fromUtf16(u"参数选项"), nullptr,
          callback, context, false, nullptr),
      context_(context),
      advanced_(advanced),
      fonts_(fonts) {
  setObjectName(QStringLiteral("PreferenceSheet"));
  // Builds the pages at the end of the constructor, because it needs the context, the sheet kind
  // and the font shell to be set.
  RefreshPages(false);
}

// The pages go here, while the tab widget and the context's records still exist.
PreferenceSheet::~PreferenceSheet() {
  RefreshPages(true);
}

// With save set, it notes the active page and tears all the pages down; otherwise it builds them.
// The two directions are a pair: building does not remove pages that are already there.
void PreferenceSheet::RefreshPages(bool save) {
  if (save) {
    // Must come before the tabs are removed, since no page is active afterwards. The id is stored,
    // not the tab position, because the two sheets number their tabs separately.
    if (PropertyPage* active = ActivePage()) context_->currentPage = active->PageId();
    // Goes from last to first so that the remaining positions do not shift. Removing a tab does
    // not delete its widget, so the page is fetched beforehand and deleted by hand.
    for (int i = PageCount() - 1; i >= 0; --i) {
      QWidget* page = Tabs()->widget(i);
      Tabs()->removeTab(i);
      delete page;
    }
    return;
  }
  // Built only while the context's list is empty, so a list already there is reused.
  if (context_->languages.empty()) context_->languages = LanguageList();
  if (advanced_) {
    if (context_->pages[kPrefPageExport] != nullptr) AddPage(new ExportPage(context_));
    if (context_->pages[kPrefPageSampling] != nullptr) AddPage(new SamplingPage(context_));
    if (context_->pages[kPrefPageSystem] != nullptr) AddPage(new SystemPage(context_));
  } else {
    // These three are added without a check. If their records were missing, the page would have no
    // fields and F would give null, which the page code allows for.
    AddPage(new UnitsPage(context_));
    AddPage(new ColorPage(context_));
    AddPage(new TextPage(context_, fonts_));
    if (context_->pages[kPrefPageTools] != nullptr) AddPage(new ToolsPage(context_));
  }
  // The sheet opens on the page whose id the context holds.
  for (int i = 0; i < PageCount(); ++i) {
    // Compares ids because positions differ: with all three advanced pages present, System has id
    // 6 but sits at tab 2. When no page matches, no start page is set here.
    if (Page(i)->PageId() == context_->currentPage) SetStartPage(i);
  }
}

// Runs the sheet modally and returns true for OK alone; a null context gives false. The sheet is a
// local object, so its destructor has already stored the last page in the context when the caller
// gets the result.
bool RunPreferenceSheet(PreferenceSheetContext* context, bool advanced, int32_t helpTopic,
                        FontDialogShell& fonts) {
  if (context == nullptr) return false;
  PreferenceSheet sheet(&ApplyPreferenceSampling, context, advanced, fonts);
  sheet.SetHelpTopic(helpTopic);
  return sheet.RunModal() == VelDialog::kResultOk;
}

}  // namespace vel
