#pragma once
// A push button that drops down a menu of items: its first item is the
// button's own text, greyed, then a separator and the items ("-" makes a
// separator). A button without items sends its parent a command instead
// (its control id + 2000). A left press, or releasing the key of the
// button's mnemonic while it has the focus, opens it. While it is open a
// 20 ms timer keeps the program's idle work running.
#include <QBasicTimer>
#include <QPushButton>
#include <QStringList>
#include <cstdint>
#include <functional>

class QMenu;
class QPainter;

namespace vel {

class MenuButton : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int kTickMs = 20;
  static constexpr int kArrowWidth = 22;
  static constexpr int kTitleLimit = 80;
  static constexpr int kNoItemsOffset = 2000;

  explicit MenuButton(QWidget* parent = nullptr);

  // Takes over an existing button's text (and its mnemonic).
  void SubclassButton(QPushButton* button);
  void SetItems(const QStringList& items) { items_ = items; }
  // Items shown greyed (by index; missing entries stay enabled) and the
  // one shown checked (-1 none).
  void SetItemStates(const QList<bool>& enabled, qsizetype checked) {
    enabled_ = enabled;
    checked_ = checked;
  }
  const QStringList& Items() const { return items_; }
  void SetFirstItemId(int32_t id) { firstItemId_ = id; }
  int32_t FirstItemId() const { return firstItemId_; }
  void SetArrowEnabled(bool enabled);
  bool ArrowEnabled() const { return arrowEnabled_; }
  // The upper-cased character after the first "&" of the text, or 0.
  char16_t Mnemonic() const { return mnemonic_; }
  void setText(const QString& text);

  // Opens the button as a press does.
  void OpenButton();
  // Builds the popup the button shows; the caller owns it.
  QMenu* BuildMenu();
  // Where the popup runs; tests replace it. The chosen item id, or -1.
  std::function<int32_t(QMenu* menu, QPoint at)> runMenu;
  bool TickerRunning() const { return ticker_.isActive(); }

 signals:
  // The command the parent receives: a chosen item's id, or the control
  // id + 2000 for a button without items.
  void commandSent(int32_t id);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void Tick();
  int32_t RunMenu(QMenu* menu, QPoint at);

  bool arrowEnabled_ = true;
  char16_t mnemonic_ = 0;
  QStringList items_;
  QList<bool> enabled_;
  qsizetype checked_ = -1;
  int32_t firstItemId_ = 0;
  QBasicTimer ticker_;
  qint64 tickStart_ = 0;
  bool slowTick_ = false;
};

// Draws the face of a drop-down button: the frame, and the text kept
// clear of the arrow; also used by the colour buttons.
void DrawDropDownButton(QPainter* painter, const QWidget* button, const QRect& item, bool enabled,
                        bool focused, const QString& text, int arrowWidth);

}  // namespace vel
