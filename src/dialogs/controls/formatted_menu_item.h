#pragma once
// Popup menu items that show a formatted text (a TextNode tree) in place of
// their plain text. The item is a QWidgetAction whose widget lays the text
// out and paints it with the text library in the menu's font; the widget
// lets the mouse through to the menu, so hovering, clicks and the keys act
// on it as on an ordinary item (QMenu::exec answers it, `hovered` and
// `triggered` fire). The action's text stays the plain text.
#include <QSize>
#include <QWidgetAction>

#include "engine/base/text_style.h"

class QFont;
class QMenu;
class QPaintDevice;

namespace vel {

struct TextNode;

class FormattedMenuItem : public QWidgetAction {
  Q_OBJECT

 public:
  // Keeps a copy of the text; null shows the plain text.
  FormattedMenuItem(const QString& plainText, const TextNode* text, QObject* parent = nullptr);
  ~FormattedMenuItem() override;
  FormattedMenuItem(const FormattedMenuItem&) = delete;
  FormattedMenuItem& operator=(const FormattedMenuItem&) = delete;

  const TextNode* FormattedText() const { return text_; }

  // The item's size in a menu (its font and check-mark width): the check
  // mark's width + the text's width + 4 by the text's height + 6.
  QSize ItemSize(QWidget* menu);
  // Paints the item over the whole of the device's rectangle of that size.
  void Paint(QWidget* device, bool active);

 protected:
  QWidget* createWidget(QWidget* parent) override;

 private:
  // Lays the shown text out in the style (a run of the plain text when
  // there is no formatted text; the caller frees what *owned holds).
  TextNode* LaidOutText(const TextStyle& style, TextNode** owned);

  TextNode* text_ = nullptr;
};

// Appends a formatted item to the menu, which owns it.
FormattedMenuItem* AddFormattedMenuItem(QMenu* menu, const QString& plainText,
                                        const TextNode* text);

// The text style of a font on a device: the face's font-table entry, the
// font's height less its internal leading, plain, black.
TextStyle MenuTextStyle(const QFont& font, QPaintDevice* device);

}  // namespace vel
