/*
 * Lets a menu show formatted text, or the plain text when there is none, as an entry that paints
 * itself. The menu gets a view through createWidget, and the view hands size and paint requests
 * back to the action. ItemSize and Paint both lay the text out anew through LaidOutText and share
 * the same margins and check mark width, so what is painted fits the size reported to the menu.
 */
#include "dialogs/controls/formatted_menu_item.h"

#include <QFont>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QWidget>
#include <algorithm>

#include "render/device_context.h"
#include "render/paint_resource.h"
#include "render/render_context.h"
#include "render/style_fonts.h"
#include "text/text_colors.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

// Room around the text: 4 pixels across (3 between the check mark's column
// and the text, 1 after it) and 6 down (the text starts 1 below the top).
constexpr int kItemExtraWidth = 4;
constexpr int kItemExtraHeight = 6;
constexpr int kCheckLeft = 2;
constexpr int kCheckTop = 4;
constexpr int kTextGap = 3;
constexpr int kBaselineGap = 1;

// The menu shows a lone "&" as the mnemonic's underline and "&&" as "&".
std::u16string WithoutMnemonics(const QString& text) {
  std::u16string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the "&" and keeps whatever follows, so "&Cut && Paste" becomes "Cut & Paste". A "&" at
    // the very end has nothing after it and is kept.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out.push_back(text[i].unicode());
  }
  return out;
}

int CheckMarkWidth(const QWidget* menu) {
  const QStyle* style = menu != nullptr ? menu->style() : nullptr;
  return style != nullptr ? style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, menu) : 0;
}

}  // namespace

// The widget a menu shows for the item: its size is the item's, it paints
// the item, and the mouse passes through it to the menu.
class FormattedMenuItemView : public QWidget {
 public:
  FormattedMenuItemView(FormattedMenuItem* item, QWidget* parent) : QWidget(parent), item_(item) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

  QSize sizeHint() const override { return item_->ItemSize(parentWidget()); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto* menu = qobject_cast<const QMenu*>(parentWidget());
    // With a parent that is not a QMenu the entry is drawn as not highlighted.
    item_->Paint(this, menu != nullptr && menu->activeAction() == item_);
  }

 private:
  FormattedMenuItem* item_;
};

TextStyle MenuTextStyle(const QFont& font, QPaintDevice* device) {
  TextStyle style;
  DeviceContext dc(device);
  dc.SelectObject(MakeFontObject(font));
  TextMetricsInfo metrics;
  dc.GetTextMetrics(&metrics);
  style.font = static_cast<int16_t>(FindFace(font.family()) + 1);
  // The size is the line height without its internal leading, so a height of 16 with a leading of
  // 3 gives 13; the lower bound keeps it from reaching zero.
  style.size = static_cast<int16_t>(std::max(1, metrics.height - metrics.internalLeading));
  style.weight = style.slant = style.underline = 1;
  style.decoration = style.width = 1;
  style.red = style.green = style.blue = 1;
  return style;
}

// The action works on its own clone, which the destructor frees, so layout does not touch the
// caller's node. Without a node text_ stays null and LaidOutText builds one from the plain text.
FormattedMenuItem::FormattedMenuItem(const QString& plainText, const TextNode* text,
                                     QObject* parent)
    : QWidgetAction(parent), text_(text != nullptr ? CloneTextNode(text) : nullptr) {
  setText(plainText);
}

FormattedMenuItem::~FormattedMenuItem() {
  FreeTextNode(text_);
}

QWidget* FormattedMenuItem::createWidget(QWidget* parent) {
  // The view's parent must be the menu: its size and its highlight are both looked up through
  // parentWidget().
  return new FormattedMenuItemView(this, parent);
}

// Returns the node laid out in the given style, or null when none could be created. A node made
// for this call is also stored in owned, and the caller frees that one, not the result, which may
// be text_ itself.
TextNode* FormattedMenuItem::LaidOutText(const TextStyle& style, TextNode** owned) {
  *owned = nullptr;
  TextNode* node = text_;
  if (node == nullptr) {
    const std::u16string plain = WithoutMnemonics(text());
    *owned = CreateTextNode(TextNodeKind::Run, nullptr, 0);
    if (*owned == nullptr) return nullptr;
    SetRunText(*owned, plain.data(), static_cast<int32_t>(plain.size()));
    node = *owned;
  }
  TextDrawState state;
  state.style = style;
  // text_ is kept between calls, and the font or colour may differ from last time, so it is marked
  // for a full new layout.
  MarkTextSubtreeDirty(node);
  LayoutText(&state, node);
  return node;
}

QSize FormattedMenuItem::ItemSize(QWidget* menu) {
  if (menu == nullptr) return QSize();
  TextNode* owned = nullptr;
  const TextNode* node = LaidOutText(MenuTextStyle(menu->font(), menu), &owned);
  // With a check mark 16 wide and a text 50 wide, ascent 12 and descent 4, the entry is 16 + 4 +
  // 50 = 70 wide and 6 + 12 + 4 = 22 high. If no node could be made, only the margins and the
  // mark's column remain.
  QSize size(CheckMarkWidth(menu) + kItemExtraWidth, kItemExtraHeight);
  if (node != nullptr) {
    size += QSize(std::max(node->width, 0), std::max(node->ascent, 0) + std::max(node->descent, 0));
  }
  FreeTextNode(owned);
  return size;
}

void FormattedMenuItem::Paint(QWidget* device, bool active) {
  const QPalette& palette = device->palette();
  const QColor fill = palette.color(active ? QPalette::Highlight : device->backgroundRole());
  // Disabled is tested first, so a disabled entry keeps its disabled ink even on the highlight
  // fill.
  const QColor ink = !isEnabled() ? palette.color(QPalette::Disabled, device->foregroundRole())
                     : active     ? palette.color(QPalette::HighlightedText)
                                  : palette.color(device->foregroundRole());
  TextStyle style = MenuTextStyle(device->font(), device);
  SetTextStyleColor(&style, static_cast<uint8_t>(ink.red()), static_cast<uint8_t>(ink.green()),
                    static_cast<uint8_t>(ink.blue()));
  TextNode* owned = nullptr;
  TextNode* node = LaidOutText(style, &owned);

  DeviceContext dc(device);
  const QRect r = device->rect();
  // QRect's right and bottom are the last pixels inside, while the box ends one past them: a width
  // of 70 gives right() 69 and a box edge of 70.
  const ShortRect box{static_cast<int16_t>(r.left()), static_cast<int16_t>(r.top()),
                      static_cast<int16_t>(r.right() + 1), static_cast<int16_t>(r.bottom() + 1)};
  dc.FillRect(box, Rgb(static_cast<uint32_t>(fill.red()), static_cast<uint32_t>(fill.green()),
                       static_cast<uint32_t>(fill.blue())));
  const int checkWidth = CheckMarkWidth(device);
  if (isChecked()) {
    if (QPainter* painter = dc.Painter()) {
      QStyleOptionMenuItem option;
      option.initFrom(device);
      option.rect =
          QRect(r.left() + kCheckLeft, r.top() + kCheckTop, checkWidth,
                device->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, device));
      option.state = QStyle::State_On | (isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
      option.checkType = QStyleOptionMenuItem::NonExclusive;
      option.checked = true;
      // The style draws the mark in one of these; both are the text colour.
      for (QPalette::ColorGroup group :
           {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        option.palette.setColor(group, QPalette::Text, ink);
        option.palette.setColor(group, QPalette::HighlightedText, ink);
        option.palette.setColor(group, QPalette::WindowText, ink);
        option.palette.setColor(group, QPalette::ButtonText, ink);
      }
      // The text is drawn later on the same device context, so changes the style makes to the
      // painter must not remain.
      painter->save();
      device->style()->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &option, painter, device);
      painter->restore();
    }
  }
  if (node != nullptr) {
    RenderContext context;
    InitDrawContext(&context, &dc);
    // The y value is the baseline, not the top. With a mark 16 wide and an ascent of 12, the text
    // starts at x 19 with its baseline at y 13, leaving one pixel to the right of a text 50 wide
    // in an entry of 70.
    DrawTextNodeAt(&context, node, style, r.left() + checkWidth + kTextGap,
                   r.top() + node->ascent + kBaselineGap, 1.0f, &box);
    // The context draws through dc, so its surface is released before dc is finished.
    FreeDrawContextSurface(&context);
  }
  dc.Finish();
  FreeTextNode(owned);
}

FormattedMenuItem* AddFormattedMenuItem(QMenu* menu, const QString& plainText,
                                        const TextNode* text) {
  // The menu becomes the parent and deletes the item with itself; with a null menu the item has no
  // parent and the caller must delete it.
  auto* item = new FormattedMenuItem(plainText, text, menu);
  if (menu != nullptr) menu->addAction(item);
  return item;
}

}  // namespace vel
