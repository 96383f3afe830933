/*
 * Shows the colour popup under a button and applies the choice to the current text or, failing
 * that, to the selected objects. TrackColorPopup only reports a swatch index, the other-colour
 * choice or a cancel; RunColorButtonCommand turns that into a colour and applies it. Since the
 * popup and the colour dialog run nested event loops, the sketch and its text are looked up again
 * before anything changes.
 */
#include "app/frame/color_popup.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <QWidgetAction>
#include <functional>

#include "app/clipboard/picture_wiring.h"
#include "app/frame/color_swatches.h"
#include "app/shell/live_sketch.h"
#include "commands/display/style_commands.h"
#include "commands/menu_builder.h"
#include "dialogs/display/color_dialog.h"
#include "engine/base/text_style.h"
#include "text/in_place_edit.h"
#include "text/text_colors.h"

namespace vel {
namespace {

constexpr int kSwatchLeft = 12;
constexpr int kSwatchRightInset = 4;
constexpr int kCheckTop = 3;
constexpr int kCheckWidth = 12;
constexpr int kCheckHeight = 10;

// Packs as 0x00BBGGRR, the order the text style and selection code use here: red 255, green 128,
// blue 0 becomes 0x0080FF.
uint32_t ColorRefOf(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

// One swatch of the popup; a click picks it.
class SwatchItem : public QWidget {
 public:
  SwatchItem(int32_t index, bool checked, bool greyed, std::function<void(int32_t)> pick,
             QWidget* parent)
      : QWidget(parent), index_(index), checked_(checked), greyed_(greyed), pick_(std::move(pick)) {
    setFixedSize(kColorPopupItemWidth, kColorPopupItemHeight);
    setProperty("swatchIndex", index);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor menu = palette().color(QPalette::Window);
    painter.fillRect(rect(), menu);
    QColor fill = SwatchColor(index_);
    QColor outline = Qt::black;
    if (greyed_) {
      // Two thirds of the way toward the menu's colour.
      fill = QColor((fill.red() + 2 * menu.red()) / 3, (fill.green() + 2 * menu.green()) / 3,
                    (fill.blue() + 2 * menu.blue()) / 3);
      // An outline in the menu's own colour disappears into the background, leaving only the faded
      // fill.
      outline = menu;
    }
    const QRect swatch(kSwatchLeft, 1, width() - kSwatchLeft - kSwatchRightInset, height() - 2);
    painter.fillRect(swatch, fill);
    QPen pen(outline);
    pen.setWidth(hovered_ && !greyed_ ? 3 : 1);
    painter.setPen(pen);
    // With a one-pixel pen drawRect reaches one pixel past the rectangle's right and bottom, so it
    // is shrunk to stay on the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    if (checked_) {
      QStyleOption option;
      option.initFrom(this);
      option.rect = QRect(0, kCheckTop, kCheckWidth, kCheckHeight);
      option.state |= QStyle::State_On;
      style()->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &option, &painter, this);
    }
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A greyed swatch ignores the click here as well as through its disabled action.
    if (event->button() == Qt::LeftButton && !greyed_ && pick_) pick_(index_);
  }

 private:
  int32_t index_;
  bool checked_;
  bool greyed_;
  bool hovered_ = false;
  std::function<void(int32_t)> pick_;
};

}  // namespace

int32_t TrackColorPopup(QWidget* anchor, bool hasColor, uint32_t currentColor, bool greyed) {
  QMenu menu(anchor);
  menu.setObjectName(QStringLiteral("ColorPopup"));
  // Stays at this value when the menu is dismissed without a choice.
  int32_t picked = kColorPopupCancelled;
  for (int32_t i = 0; i < kSwatchColorCount; ++i) {
    auto* item = new QWidgetAction(&menu);
    item->setData(QVariant::fromValue(kFirstColorSwatchId + static_cast<uint32_t>(i)));
    const bool checked = hasColor && ColorRefOf(SwatchColor(i)) == (currentColor & 0xFFFFFFu);
    // The callback may hold references to the local menu and result because exec blocks until the
    // menu closes. A click inside a custom widget does not trigger its action, so the callback
    // records the index and closes the menu itself.
    item->setDefaultWidget(new SwatchItem(
        i, checked, greyed,
        [&menu, &picked](int32_t index) {
          picked = index;
          menu.close();
        },
        &menu));
    item->setEnabled(!greyed);
    menu.addAction(item);
  }
  menu.addSeparator();
  QAction* other = menu.addAction(QStringLiteral("其它(&O)…"));
  other->setEnabled(!greyed);
  QObject::connect(other, &QAction::triggered, &menu, [&picked] { picked = kColorPopupOther; });
  const QPoint at =
      anchor != nullptr ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
  menu.exec(at);
  return picked;
}

bool RunColorButtonCommand(Sketch* sketch, QWidget* anchor) {
  TextStyle style;
  // False when there is no text to take a colour; the command then turns to the selected objects.
  const bool known = GetCurrentTextStyle(sketch, &style);
  uint32_t current = 0;
  const bool hasColor = known && GetTextStyleColor(style, &current) != 0;
  if (!hasColor) current = 0;  // the view's text colour
  // The popup and the dialog run event loops: the document may close.
  const LiveSketch live(sketch);
  // Without a text to take it, the colour goes to the selected objects as
  // the colour menu gives it: points, lines and drawings alike.
  const bool objects =
      !known && (SelectionTakesColor(sketch) || SelectedDrawing(sketch) != nullptr);
  // With neither a text nor objects the popup still opens, but greyed, and the command then
  // returns false whatever came back.
  const int32_t picked = TrackColorPopup(anchor, hasColor, current, !known && !objects);
  if (picked == kColorPopupCancelled || (!known && !objects)) return false;
  uint32_t colour = current;
  if (picked == kColorPopupOther) {
    // The current colour goes in as the starting value and the chosen one comes back in the same
    // variable; cancelling leaves the sketch untouched.
    if (!ChooseColorWithHook(&colour, anchor != nullptr ? anchor->window() : nullptr)) return false;
  } else {
    colour = ColorRefOf(SwatchColor(picked));
  }
  // ...or the texts go.
  sketch = live.Get();
  // Read after the popup and dialog have closed, so Shift counts only if it is down at this
  // moment.
  const bool shift = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
  if (objects) {
    if (sketch == nullptr) return false;
    // A selected drawing takes the colour ahead of the rest of the selection.
    if (SelectedDrawing(sketch) != nullptr) return RecolorSelectedDrawing(sketch, colour);
    return ApplyColorToSelection(sketch, colour, shift);
  }
  TextStyle now;
  // The text found at the start may have gone while the popup was open, so it is asked for again;
  // only its presence matters.
  if (sketch == nullptr || !GetCurrentTextStyle(sketch, &now)) return false;
  // Starts from an empty style and sets the colour alone, so the text's present attributes are not
  // copied into the change.
  TextStyle change;
  SetTextStyleColor(&change, static_cast<uint8_t>(colour & 0xFF),
                    static_cast<uint8_t>((colour >> 8) & 0xFF),
                    static_cast<uint8_t>((colour >> 16) & 0xFF));
  ApplyTextStyle(sketch, change, shift);
  return true;
}

}  // namespace vel
