/*
 * Builds the text format bar's controls and keeps them in step with the active sketch. Update
 * carries the style of the edited or selected texts into the boxes and buttons; the Apply methods
 * carry an entry the other way, through ApplyTextStyle, and then call Update again. Since both
 * directions use the same widgets, updating_ marks changes made by the code so that the signal
 * handlers ignore them. lastFace_ and lastSize_ remember the last valid face and size: a bad entry
 * gives way to them, and an unchanged one is recognised by them. Keys pass through an event filter
 * before the boxes see them.
 */
#include "app/frame/format_bar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include "app/clipboard/picture_wiring.h"
#include "app/frame/text_color_command.h"
#include "app/shell/frame_access.h"
#include "app/shell/live_sketch.h"
#include "app/shell/shell_utilities.h"
#include "app/startup/startup.h"
#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "commands/display/style_commands.h"
#include "engine/base/refresh_class.h"
#include "engine/base/text_style.h"
#include "engine/runtime/listener_list.h"
#include "engine/sketch/gobj.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"
#include "view/view_updates.h"

namespace vel {

namespace {

// The bar is outside the sketch's window: what it reads and changes is the
// active sketch's, passed down.
Sketch* BarSketch() {
  return CommandHostSvc().ActiveDocumentSketch();
}

// Styled bold, italic and underline take 2 for "on".
constexpr int16_t kAttributeOn = 2;
// Where the face name starts in the font box's items, right of the mark.
constexpr int kFaceTextLeft = 22;
constexpr int kFontBoxWidth = 186;

// Asks for the keyboard's state now rather than at the last event, so the answer still holds after
// a dialog has run its own loop.
bool ShiftHeld() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// A box that runs a step of its own before its list drops down.
class BarComboBox : public QComboBox {
 public:
  explicit BarComboBox(QWidget* parent) : QComboBox(parent) {}
  std::function<void()> beforeDrop;

  // The step must come before the base call, since it may refill the list that is about to be
  // shown. A box without a step simply drops down.
  void showPopup() override {
    if (beforeDrop) beforeDrop();
    QComboBox::showPopup();
  }
};

// The font box's items: a mark before faces that scale smoothly, the
// separator under the recent fonts as a grey line.
class FontItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString name = opt.text;
    // With the text cleared the style draws only the item's background and selection; the name is
    // drawn below, indented to leave room for the mark.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // The item's data is its font table index. The separator carries 0, and real faces start at 1.
    const int32_t entry = index.data(Qt::UserRole).toInt();
    const QRect r = option.rect;
    painter->save();
    if (entry < 1) {
      painter->setPen(QColor(128, 128, 128));
      const int y = r.center().y();
      painter->drawLine(r.left() + 2, y, r.right() - 2, y);
      painter->restore();
      return;
    }
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& pal = option.palette;
    if (Scalable(entry)) {
      // Two overlapping T's, as scalable faces are marked.
      const QRect mark(r.left() + 3, r.top() + (r.height() - 11) / 2, 14, 11);
      painter->setPen(QColor(0, 0, 160));
      painter->drawLine(mark.left(), mark.top(), mark.left() + 7, mark.top());
      painter->drawLine(mark.left() + 3, mark.top(), mark.left() + 3, mark.bottom() - 2);
      painter->setPen(QColor(96, 96, 96));
      painter->drawLine(mark.left() + 5, mark.top() + 3, mark.right(), mark.top() + 3);
      painter->drawLine(mark.left() + 9, mark.top() + 3, mark.left() + 9, mark.bottom());
    }
    painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(r.adjusted(kFaceTextLeft, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->restore();
  }

 private:
  // Asks about the face actually drawn with, which takes the place of the listed name when the
  // entry has one. An index outside the table counts as not scalable.
  static bool Scalable(int32_t entry) {
    const FontTableEntry* e = FontTableEntryAt(entry);
    if (e == nullptr) return false;
    const std::u16string& face = e->drawFace.empty() ? e->faceName : e->drawFace;
    return QFontDatabase::isSmoothlyScalable(QString::fromStdU16String(face));
  }
};

// Without a frame the message box gets no parent. Callers set updating_ around this call, because
// the box losing its focus to the message would otherwise apply the same bad entry again.
void TellSizeProblem(int32_t parsed) {
  QWidget* parent =
      FrameAccess::Instance() != nullptr ? FrameAccess::Instance()->Window() : nullptr;
  const char16_t* text =
      parsed == kFontSizeNotANumber ? kFontSizeNotANumberText : kFontSizeRangeText;
  QMessageBox::information(parent, QString::fromUtf8(kApplicationTitle), QString::fromUtf16(text));
}

}  // namespace

// The lists are filled before the signals are connected, and Update comes last, when every control
// it touches exists. The widgets and actions belong to the bar, as does this object.
FormatBarControls::FormatBarControls(QToolBar* bar) : QObject(bar), bar_(bar) {
  auto* font = new BarComboBox(bar);
  font_ = font;
  font_->setObjectName(QStringLiteral("FontBox"));
  font_->setEditable(true);
  font_->setMinimumWidth(kFontBoxWidth);
  font_->setInsertPolicy(QComboBox::NoInsert);
  font_->lineEdit()->setMaxLength(kFaceNameUnits);
  font_->setItemDelegate(new FontItemDelegate(font_));
  // Typing would otherwise complete to a face the user did not choose.
  font_->setCompleter(nullptr);
  bar->addWidget(font_);
  auto* size = new BarComboBox(bar);
  size_ = size;
  size_->setObjectName(QStringLiteral("SizeBox"));
  size_->setEditable(true);
  size_->setInsertPolicy(QComboBox::NoInsert);
  size_->setCompleter(nullptr);
  size_->lineEdit()->setMaxLength(kFontSizeBoxDigits);
  size_->setMinimumContentsLength(5);
  RefillSizes();
  size->beforeDrop = [this] {
    // A bad entry is told and gives way to the last size; the list is
    // refilled and shows the size again.
    const int32_t parsed = ParseFontSize(size_->currentText());
    int32_t shown = parsed;
    if (parsed == kFontSizeNotANumber || (parsed >= 0 && !FontSizeInRange(parsed))) {
      updating_ = true;
      TellSizeProblem(parsed);
      updating_ = false;
      shown = lastSize_;
    }
    RefillSizes();
    // With no size above 0 to show, the box keeps the text that RefillSizes put back.
    if (shown > 0) ShowSize(shown);
  };
  bar->addWidget(size_);
  color_ = new QToolButton(bar);
  color_->setObjectName(QStringLiteral("ColorButton"));
  color_->setToolTip(QStringLiteral("文本颜色"));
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
  // The list holds a bare pointer to this object, so the destructor has to take the listener off.
  fontListener_ = AddRecentFontsListener(this, &FormatBarControls::FontsChanged);

  for (QObject* watched :
       {static_cast<QObject*>(font_), static_cast<QObject*>(size_),
        static_cast<QObject*>(font_->lineEdit()), static_cast<QObject*>(size_->lineEdit()),
        static_cast<QObject*>(font_->view()), static_cast<QObject*>(size_->view())}) {
    // The key presses go to whichever part has the focus, the line edit or the open list, so
    // watching the boxes alone would miss them.
    watched->installEventFilter(this);
  }
  // The activated signal comes only from a pick by the user; setCurrentIndex does not send it.
  connect(font_, qOverload<int>(&QComboBox::activated), this, [this](int) {
    if (!updating_) ApplyFontEntry(true);
  });
  // The signal also comes when the focus merely passes through the box. Comparing with lastFace_
  // keeps an untouched name from being applied again.
  connect(font_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    // Leaving the box applies what was typed.
    if (!updating_ && font_->isEnabled() && font_->currentText() != lastFace_)
      ApplyFontEntry(false);
  });
  connect(size_, qOverload<int>(&QComboBox::activated), this, [this](int) {
    if (updating_) return;
    ApplySizeEntry();
    LeaveBoxes();
  });
  // Compares parsed sizes rather than text, so another spelling of the same size is not applied
  // again.
  connect(size_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (!updating_ && size_->isEnabled() && ParseFontSize(size_->currentText()) != lastSize_)
      ApplySizeEntry();
  });
  connect(bold_, &QAction::triggered, this, [this] {
    Sketch* sketch = BarSketch();
    ToggleTextStyleAttribute(sketch, kAttributeOn, &TextStyle::weight);
    // A click flips the checkable action by itself; Update then sets it to what the texts really
    // have. The same goes for the two actions below.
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
  connect(bar, &QToolBar::visibilityChanged, this, [this](bool visible) {
    if (!visible) {
      BarHidden();
    } else {
      // The Display menu's item reads "隐藏" now.
      MarkCommandClassDirty(RefreshClass::TextPalette);
    }
  });
  Update();
}

FormatBarControls::~FormatBarControls() {
  if (fontListener_ != nullptr) ListenerList::Remove(fontListener_);
}

// The object argument is the pointer given when the listener was added, which makes the cast
// valid.
void FormatBarControls::FontsChanged(void* /*sender*/, void* object, int32_t event) {
  // Event 0: the listener was taken off the list.
  if (event == 0 || object == nullptr) return;
  static_cast<FormatBarControls*>(object)->FillFonts();
}

// Lists the recent fonts, then the separator, then the whole table. With 2 recent fonts and a
// table of 5 entries, rows 0 and 1 are the recent ones, row 2 the separator and rows 3 to 6 the
// entries 1 to 4. The text in the box is kept, even half typed.
void FormatBarControls::FillFonts() {
  const bool wasUpdating = updating_;
  updating_ = true;
  const QString text = font_->currentText();
  font_->clear();
  // Entry 0 is the default face, a copy of one of the others.
  for (int32_t i = 1; i < FontTableSize(); ++i) {
    const FontTableEntry* entry = FontTableEntryAt(i);
    if (entry == nullptr) continue;
    font_->addItem(QString::fromStdU16String(entry->faceName), i);
  }
  int row = 0;
  for (int32_t n = 0; n < RecentFontCount(); ++n) {
    const RecentFontRecord* recent = GetRecentFontEntry(n);
    const FontTableEntry* entry =
        recent != nullptr ? FontTableEntryAt(recent->entryIndex) : nullptr;
    if (entry == nullptr || recent->entryIndex < 1) continue;
    // Inserting at a rising row keeps the recent fonts in their order and pushes the full list
    // down.
    font_->insertItem(row++, QString::fromStdU16String(entry->faceName), recent->entryIndex);
  }
  if (row > 0) font_->insertItem(row, QString(), 0);
  // A recent font is listed twice, and the search finds its upper row first. If the text matches
  // no item it goes back in as plain text.
  const int again = text.isEmpty() ? -1 : font_->findText(text, Qt::MatchExactly);
  font_->setCurrentIndex(again);
  if (again < 0) font_->setEditText(text);
  updating_ = wasUpdating;
}

void FormatBarControls::RefillSizes() {
  const bool wasUpdating = updating_;
  updating_ = true;
  // Clearing the list empties the edit field, and the first item added to an empty box becomes
  // current. The text is therefore saved here and put back after the index is reset.
  const QString text = size_->currentText();
  size_->clear();
  for (int points : kFormatBarSizes) size_->addItem(QString::number(points));
  size_->setCurrentIndex(-1);
  size_->setEditText(text);
  updating_ = wasUpdating;
}

// Sizes here are in twentieths, the unit ParseFontSize answers: 240 shows as the style size 12. A
// size missing from the list is shown as plain text. Either way it becomes the size that a bad
// entry falls back to.
void FormatBarControls::ShowSize(int32_t twentieths) {
  const bool wasUpdating = updating_;
  updating_ = true;
  const QString text = FontSizeText(twentieths);
  const int at = size_->findText(text, Qt::MatchExactly);
  size_->setCurrentIndex(at);
  if (at < 0) size_->setEditText(text);
  lastSize_ = twentieths;
  updating_ = wasUpdating;
}

// Reads the current style and sets every control from it, without changing the document. It runs
// after each change the bar makes.
void FormatBarControls::Update() {
  Sketch* sketch = BarSketch();
  // The earlier value is put back instead of false, because FillFonts and ShowSize are called from
  // here and must not lift the guard before this method is done.
  const bool wasUpdating = updating_;
  updating_ = true;
  TextStyle style;
  const bool enabled = GetCurrentTextStyle(sketch, &style);
  enabled_ = enabled;
  for (QWidget* w : {static_cast<QWidget*>(font_), static_cast<QWidget*>(size_),
                     static_cast<QWidget*>(color_), static_cast<QWidget*>(colorMenu_)}) {
    w->setEnabled(enabled);
  }
  for (QAction* a : {bold_, italic_, underline_}) a->setEnabled(enabled);
  // The colour also goes to the selected objects and into a selected
  // drawing's pixels.
  if (!enabled && (SelectionTakesColor(sketch) || SelectedDrawing(sketch) != nullptr)) {
    color_->setEnabled(true);
  }
  // The colour button is always on: its popup greys the colours when
  // nothing edited or selected takes one.
  colorMenu_->setEnabled(true);
  // The font table may still have been empty when the bar was built. Entry 0 is never listed, so a
  // table with that entry alone gives nothing to fill in.
  if (font_->count() == 0 && FontTableSize() > 1) FillFonts();
  color_->setIcon(ColorSwatchPicture(enabled ? TextStyleColorOf(style) : std::nullopt, 16, 12));
  // lastFace_ and lastSize_ keep their values while there is no text.
  if (!enabled) {
    font_->setCurrentIndex(-1);
    size_->setCurrentIndex(-1);
    size_->setEditText(QString());
    for (QAction* a : {bold_, italic_, underline_}) a->setChecked(false);
    updating_ = wasUpdating;
    return;
  }
  // A font number beyond the table (a damaged document) shows no face.
  const int32_t entry = style.font < 1 ? -1 : style.font == 1 ? DefaultFaceIndex() : style.font - 1;
  // Font numbers lie one above the table index, with 1 reserved for the default face: font 5 is
  // entry 4. ApplyFont converts the other way.
  const FontTableEntry* face = entry >= 0 ? FontTableEntryAt(entry) : nullptr;
  const int at = face != nullptr ? font_->findText(QString::fromStdU16String(face->faceName),
                                                   Qt::MatchFixedString)
                                 : -1;
  font_->setCurrentIndex(at);
  // When the face is not in the list the box goes empty, but lastFace_ stays as it was.
  if (at >= 0) lastFace_ = font_->itemText(at);
  if (style.size > 0) {
    // The limit is applied before the size is turned into twentieths. A size of 0 or below leaves
    // the box empty instead.
    ShowSize(std::min<int32_t>(style.size, kFormatBarMaxSize) * 20);
  } else {
    size_->setCurrentIndex(-1);
    size_->setEditText(QString());
  }
  // Only the value for "on" shows as checked; every other value shows as off.
  bold_->setChecked(style.weight == kAttributeOn);
  italic_->setChecked(style.slant == kAttributeOn);
  underline_->setChecked(style.underline == kAttributeOn);
  updating_ = wasUpdating;
}

// Looks for the whole name first, ignoring case, and only then for a face that starts with the
// text. So "sans" finds Sans even when Sans Bold is listed above it, while "san" takes the first
// face beginning that way. closeUp hands the focus back to the sketch; callers that do this
// themselves, or are already losing the focus, pass false.
bool FormatBarControls::ApplyFontEntry(bool closeUp) {
  const QString text = font_->currentText();
  int at = text.isEmpty() ? -1 : font_->findText(text, Qt::MatchFixedString);
  if (at < 0 && !text.isEmpty()) at = font_->findText(text, Qt::MatchStartsWith);
  const int32_t entry = at >= 0 ? font_->itemData(at).toInt() : 0;
  if (entry < 1) {
    // Nothing (or the separator) matches: the last face again.
    updating_ = true;
    const int last = lastFace_.isEmpty() ? -1 : font_->findText(lastFace_, Qt::MatchExactly);
    font_->setCurrentIndex(last);
    if (last < 0) font_->setEditText(lastFace_);
    updating_ = false;
    if (closeUp) LeaveBoxes();
    return false;
  }
  ApplyFont(entry);
  if (closeUp) LeaveBoxes();
  return true;
}

// Setting lastFace_ first also means that an editingFinished signal sent during the steps below
// finds the name unchanged and does not apply it twice.
void FormatBarControls::ApplyFont(int32_t entry) {
  const FontTableEntry* face = FontTableEntryAt(entry);
  if (face == nullptr) return;
  lastFace_ = QString::fromStdU16String(face->faceName);
  // The recent fonts refill the box: the name is taken first.
  MarkFontRecentlyUsed(entry);
  TextStyle change;
  // Only the font is set, so the texts keep their sizes and attributes.
  change.font = static_cast<int16_t>(entry + 1);
  ApplyTextStyle(BarSketch(), change, ShiftHeld());
  RequestViewUpdate(BarSketch(), true);
  Update();
}

// Returns true only when a size was applied. The guard stands here as well as in the signal
// handlers, because BoxKey and the size list call this method directly.
bool FormatBarControls::ApplySizeEntry() {
  if (updating_) return false;
  const int32_t parsed = ParseFontSize(size_->currentText());
  // An empty box changes nothing.
  if (parsed == kFontSizeEmpty) return false;
  if (parsed == kFontSizeNotANumber || !FontSizeInRange(parsed)) {
    updating_ = true;
    TellSizeProblem(parsed);
    updating_ = false;
    // Before any size has been shown there is nothing to fall back to, so the box is emptied.
    if (lastSize_ > 0) {
      ShowSize(lastSize_);
    } else {
      updating_ = true;
      size_->setEditText(QString());
      updating_ = false;
    }
    return false;
  }
  TextStyle change;
  // Turns twentieths into the style's whole units, 240 into 12; a remainder is dropped.
  change.size = static_cast<int16_t>(parsed / 20);
  lastSize_ = parsed;
  ApplyTextStyle(BarSketch(), change, ShiftHeld());
  RequestViewUpdate(BarSketch(), true);
  Update();
  return true;
}

// The first target that fits takes the colour: a selected drawing, then the edited or selected
// texts, then other selected objects. With none of them nothing happens.
void FormatBarControls::PickColor() {
  Sketch* sketch = BarSketch();
  // A selected drawing takes the colour into its pixels.
  if (GObj* drawing = SelectedDrawing(sketch); drawing != nullptr) {
    // The qualifier is needed: inside this class the plain name means the method itself.
    const std::optional<uint32_t> chosen = vel::PickColor(drawing->color);
    if (chosen && !RecolorSelectedDrawing(sketch, *chosen)) QApplication::beep();
    Update();
    return;
  }
  TextStyle style;
  if (!GetCurrentTextStyle(sketch, &style)) {
    // Without a text the colour goes to the selected objects, as the
    // colour menu gives it.
    if (!SelectionTakesColor(sketch)) return;
    // The dialog runs an event loop: the document may close meanwhile.
    const LiveSketch live(sketch);
    const std::optional<uint32_t> chosen = vel::PickColor(TextColorStart(sketch));
    // The beep tells that a chosen colour could not be applied. Cancelling the dialog stays
    // silent.
    if (chosen && !ApplyColorToSelection(live.Get(), *chosen, ShiftHeld())) QApplication::beep();
    Update();
    LeaveBoxes();
    return;
  }
  // Shift keeps the defaults of new texts as they are.
  ChooseTextColorCommand(sketch, ShiftHeld() ? 1 : 0);
  Update();
  LeaveBoxes();
}

// Closes both lists and gives the keyboard back to the sketch's view, or to the frame window when
// there is no view. Moving the focus can make a box send editingFinished; after an entry was
// applied or replaced, lastFace_ and lastSize_ match the boxes and nothing is applied twice.
void FormatBarControls::LeaveBoxes() {
  for (QComboBox* box : {font_, size_}) box->hidePopup();
  if (SketchView* view = ActiveSketchView(BarSketch()); view != nullptr) {
    view->setFocus(Qt::OtherFocusReason);
  } else if (FrameAccess* frame = FrameAccess::Instance(); frame != nullptr && frame->Window()) {
    frame->Window()->setFocus(Qt::OtherFocusReason);
  }
}

void FormatBarControls::BarHidden() {
  // Hidden by the user or the program, not merely with the window: the
  // Display menu's item follows, and the palette is off.
  if (bar_ == nullptr || !bar_->isHidden()) return;
  MarkCommandClassDirty(RefreshClass::TextPalette);
  ShowTextPalette(false);
}

// Traces the watched part back to its box and lets BoxKey decide. A true answer swallows the key;
// other keys and events take their normal way.
bool FormatBarControls::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  QComboBox* box = nullptr;
  for (QComboBox* b : {font_, size_}) {
    if (watched == b || watched == b->lineEdit() || watched == b->view()) box = b;
  }
  if (box == nullptr) return QObject::eventFilter(watched, event);
  return BoxKey(box, static_cast<QKeyEvent*>(event)) || QObject::eventFilter(watched, event);
}

bool FormatBarControls::BoxKey(QComboBox* box, QKeyEvent* key) {
  // Read before anything closes the list, since the steps below still need to know whether it was
  // open.
  const bool open = box->view()->isVisible();
  const Qt::KeyboardModifiers mods = key->modifiers();
  switch (key->key()) {
    case Qt::Key_Escape:
      // The last size goes back in before the shared steps read the box, so the number typed is
      // dropped.
      if (box == size_ && lastSize_ > 0) ShowSize(lastSize_);
      [[fallthrough]];
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The key is swallowed, so the list would not take over its highlighted row by itself. The
      // row is made current here, and the apply step below reads it as the box's text.
      if (open && key->key() != Qt::Key_Escape && box->view()->currentIndex().isValid()) {
        updating_ = true;
        box->setCurrentIndex(box->view()->currentIndex().row());
        updating_ = false;
      }
      box->hidePopup();
      if (box == size_) {
        ApplySizeEntry();
      } else if (font_->currentText() != lastFace_ || open) {
        // An open list counts as a choice even if the name equals lastFace_, which may be left
        // over from other texts while the current ones show no face.
        ApplyFontEntry(false);
      }
      LeaveBoxes();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      // A plain arrow key opens the closed list. With Alt or Ctrl, or once the list is open, the
      // key is left to the box.
      if (!open && !(mods & (Qt::AltModifier | Qt::ControlModifier))) {
        box->showPopup();
        return true;
      }
      return false;
    default:
      break;
  }
  const QString text = key->text();
  const QChar c = text.isEmpty() ? QChar() : text.front();
  if (open && (c.isLetterOrNumber())) {
    // Typing while the list is open starts a new entry.
    updating_ = true;
    box->setCurrentIndex(-1);
    box->hidePopup();
    box->setEditText(QString());
    updating_ = false;
    box->lineEdit()->setFocus(Qt::OtherFocusReason);
    // The key is sent again to the line edit so that the first character is not lost. It passes
    // this filter a second time, but the list is closed by then, so it is handled as ordinary
    // typing.
    QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QApplication::sendEvent(box->lineEdit(), &again);
    return true;
  }
  // The size box takes digits only.
  if (box == size_ && !c.isNull() && c.isPrint() && !(c >= u'0' && c <= u'9')) return true;
  // Backspace and the cursor keys get this far in the size box too, since they carry no printable
  // character.
  return false;
}

}  // namespace vel
