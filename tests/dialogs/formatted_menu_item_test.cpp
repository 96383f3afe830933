// Popup menu items that show formatted text: their size in the menu's font,
// how they are painted (active, checked, disabled), and that QMenu::exec
// answers them for keys and clicks like ordinary items.
#include "dialogs/controls/formatted_menu_item.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "text/font_table.h"
#include "text/install.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {
namespace {

using Tree = std::unique_ptr<TextNode, void (*)(TextNode*)>;

// The caller owns the returned tree, which FreeTextNode releases. The parser's return code is
// dropped; a node that stays null gives an empty Tree, so callers that care must test for null, as
// Add does.
Tree ParseMenuText(const char16_t* text) {
  TextNode* node = nullptr;
  ParseTextTemplate(&node, text);
  return Tree(node, FreeTextNode);
}

class FormattedMenuItemTest : public ::testing::Test {
 protected:
  // Runs before each test body, so that parsing, layout and painting all happen with the text
  // library already installed in the program's modules.
  void SetUp() override { InstallTextLibrary(ProgramModules()); }

  // The parsed tree is freed when this returns, so the menu item must not keep the pointer it is
  // handed. A text that fails to parse is reported under its plain name, but the item is still
  // added, with null formatted text.
  FormattedMenuItem* Add(QMenu* menu, const char* plain, const char16_t* text) {
    const Tree tree = ParseMenuText(text);
    EXPECT_NE(tree, nullptr) << plain;
    return AddFormattedMenuItem(menu, QString::fromUtf8(plain), tree.get());
  }

  // Runs the menu with `steps` queued once it is up; a menu still open
  // after a while is closed so that a fault cannot hang the test.
  QAction* Exec(QMenu* menu, const std::function<void(QMenu*)>& steps) {
    // The guard has to be running before exec, which blocks in its own event loop; both timers
    // fire inside that loop. When the guard closes the menu, exec returns null, so a test
    // expecting an item fails after about three seconds.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, menu, &QMenu::close);
    guard.start(3000);
    // The steps are copied into the timer's callback. With the menu as context object, the
    // callback is dropped if the menu is destroyed first.
    QTimer::singleShot(0, menu, [menu, steps] { steps(menu); });
    return menu->exec(QPoint(20, 20));
  }
};

// The menu's text style as the item is to use it, worked out from the
// font directly: its face's table entry, its pixel height, plain.
TextStyle ExpectedStyle(const QFont& font) {
  TextStyle style;
  const std::u16string family = font.family().toStdU16String();
  // The font number is the table index plus one, and 0 when the face is missing or is entry 0:
  // index 3 gives 4, while index 0 and a negative index both give 0.
  const int32_t index = FindFontFace(family);
  style.font = static_cast<int16_t>(index > 0 ? index + 1 : 0);
  // QFontInfo reports the pixel size of the font actually used. QFont::pixelSize would answer -1
  // for a font set in points.
  style.size = static_cast<int16_t>(QFontInfo(font).pixelSize());
  style.weight = style.slant = style.underline = style.decoration = style.width = 1;
  style.red = style.green = style.blue = 1;
  return style;
}

// LayoutText writes the measurements into the tree, so it must run before they are read. With an
// indicator 13 wide and a text of width 20, ascent 11 and descent 3, the item is 13 + 20 + 4 = 37
// wide and 11 + 3 + 6 = 20 high.
QSize ExpectedItemSize(const QMenu& menu, const char16_t* text) {
  Tree tree = ParseMenuText(text);
  TextDrawState state;
  state.style = ExpectedStyle(menu.font());
  LayoutText(&state, tree.get());
  const int check = menu.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &menu);
  return QSize(check + tree->width + 4, tree->ascent + tree->descent + 6);
}

TEST_F(FormattedMenuItemTest, AnItemIsAsLargeAsItsTextInTheMenuFont) {
  QMenu menu;
  EXPECT_EQ(menu.font(), QApplication::font("QMenu"));
  const char16_t* const sin = u"<T'sin'>";
  const char16_t* const half = u"</<T'1'><T'2'>>";
  FormattedMenuItem* run = Add(&menu, "sin", sin);
  FormattedMenuItem* fraction = Add(&menu, "1/2", half);
  // Kept by value, because the last check compares it with the size after the font has changed.
  const QSize runSize = run->ItemSize(&menu);
  EXPECT_EQ(runSize, ExpectedItemSize(menu, sin));
  EXPECT_EQ(fraction->ItemSize(&menu), ExpectedItemSize(menu, half));
  // The fraction is measured as a fraction, not as the plain "1/2".
  EXPECT_GT(fraction->ItemSize(&menu).height(), runSize.height());
  // The menu gives each item its height.
  EXPECT_EQ(menu.actionGeometry(run).height(), runSize.height());
  EXPECT_EQ(menu.actionGeometry(fraction).height(), fraction->ItemSize(&menu).height());
  // Only a lower bound: QMenu lays items out in a column as wide as its widest entry, so an item
  // can get more width than it asked for.
  EXPECT_GE(menu.actionGeometry(run).width(), runSize.width());

  // A larger menu font makes larger items.
  QFont large = menu.font();
  large.setPixelSize(30);
  // The items are not touched or added again, so the checks below show that ItemSize follows the
  // menu's current font and not the one in use when the item was added.
  menu.setFont(large);
  EXPECT_EQ(run->ItemSize(&menu), ExpectedItemSize(menu, sin));
  EXPECT_GT(run->ItemSize(&menu).height(), runSize.height() + 10);
}

TEST_F(FormattedMenuItemTest, WithoutFormattedTextTheItemShowsItsPlainText) {
  QMenu menu;
  // Covers both uses of the ampersand: a single one marks the mnemonic and is not shown, a doubled
  // one shows as one, so "&Arc && sin" is measured as "Arc & sin".
  FormattedMenuItem* item = AddFormattedMenuItem(&menu, "&Arc && sin", nullptr);
  EXPECT_EQ(item->FormattedText(), nullptr);
  EXPECT_EQ(item->text(), "&Arc && sin");
  // Measured as the text the menu shows, without the mnemonic marks.
  EXPECT_EQ(item->ItemSize(&menu), ExpectedItemSize(menu, u"<T'Arc & sin'>"));
}

TEST_F(FormattedMenuItemTest, TheItemKeepsItsOwnCopyOfTheText) {
  QMenu menu;
  FormattedMenuItem* item = nullptr;
  {
    // This tree dies with the block, so the reads after it work only if the item cloned the text.
    const Tree tree = ParseMenuText(u"<T'cos'>");
    item = AddFormattedMenuItem(&menu, "cos", tree.get());
    ASSERT_NE(item->FormattedText(), nullptr);
    EXPECT_NE(item->FormattedText(), tree.get());
  }
  // The content is read from a clone that the test owns, which leaves the item's tree alone.
  const Tree copy(CloneTextNode(item->FormattedText()), FreeTextNode);
  EXPECT_EQ(WritePlainTextUtf8(copy.get()), "cos");
  EXPECT_EQ(item->ItemSize(&menu), ExpectedItemSize(menu, u"<T'cos'>"));
}

// Pixels of the image (in a rectangle) of exactly one colour.
int CountColour(const QImage& image, const QRect& rect, QColor colour) {
  int n = 0;
  // Clipping keeps pixelColor within the image. right() and bottom() name the last pixel inside,
  // hence the <= in both loops: a width of 10 from column 0 covers columns 0 to 9.
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      // Only exact matches count, so the blended edge pixels of smoothed glyphs are left out; the
      // checks therefore ask for more than zero pixels and not for a certain number.
      if (image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
    }
  }
  return n;
}

TEST_F(FormattedMenuItemTest, ItemsArePaintedInTheColoursOfTheirState) {
  QMenu menu;
  FormattedMenuItem* active = Add(&menu, "x", u"<T'xxx'>");
  FormattedMenuItem* plain = Add(&menu, "y", u"<T'yyy'>");
  FormattedMenuItem* checked = Add(&menu, "z", u"<T'zzz'>");
  // An action reports itself as checked only while it is checkable, so both settings are needed.
  checked->setCheckable(true);
  checked->setChecked(true);
  FormattedMenuItem* disabled = Add(&menu, "w", u"<T'www'>");
  disabled->setEnabled(false);
  menu.popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  menu.setActiveAction(active);
  // The picture is taken while the menu is up with its active item set; everything after the close
  // only reads this image, the geometry and the palette.
  const QImage image = menu.grab().toImage();
  menu.close();

  const QPalette& p = menu.palette();
  const QColor background = p.color(menu.backgroundRole());
  const QColor ink = p.color(menu.foregroundRole());
  const QColor grey = p.color(QPalette::Disabled, menu.foregroundRole());
  const int check = menu.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &menu);
  // If the two colours were equal, the disabled item could not pass both of its checks, some grey
  // pixels and no ink pixels, so the test stops here.
  ASSERT_NE(ink.rgb(), grey.rgb());
  // Where the check mark goes, and where the text goes.
  auto markArea = [&](QAction* a) {
    // The two areas split the item at check + 3, where the text's pen starts. With an indicator 13
    // wide and an item 60 wide at column 0, the mark has columns 0 to 15 and the text 16 to 59.
    const QRect r = menu.actionGeometry(a);
    return QRect(r.left(), r.top(), check + 3, r.height());
  };
  auto textArea = [&](QAction* a) {
    const QRect r = menu.actionGeometry(a);
    return QRect(r.left() + check + 3, r.top(), r.width() - check - 3, r.height());
  };

  // The active item: highlight behind highlighted text.
  const QRect activeRect = menu.actionGeometry(active);
  // A pixel just inside the bottom right corner stands for the item's background.
  EXPECT_EQ(image.pixelColor(activeRect.right() - 1, activeRect.bottom() - 1).rgb(),
            p.color(QPalette::Highlight).rgb());
  EXPECT_GT(CountColour(image, textArea(active), p.color(QPalette::HighlightedText)), 0);
  EXPECT_EQ(CountColour(image, textArea(active), ink), 0);
  // The others: the menu's colour behind the menu's text.
  for (QAction* a : {static_cast<QAction*>(plain), static_cast<QAction*>(checked)}) {
    SCOPED_TRACE(a->text().toStdString());
    const QRect r = menu.actionGeometry(a);
    EXPECT_EQ(image.pixelColor(r.right() - 1, r.bottom() - 1).rgb(), background.rgb());
    EXPECT_GT(CountColour(image, textArea(a), ink), 0);
  }
  // Only the checked item has a mark, in the text colour.
  EXPECT_GT(CountColour(image, markArea(checked), ink), 0);
  EXPECT_EQ(CountColour(image, markArea(plain), ink), 0);
  // The background count equals the whole area, so nothing of any colour was drawn there, not just
  // no mark in the ink colour.
  EXPECT_EQ(CountColour(image, markArea(plain), background),
            markArea(plain).width() * markArea(plain).height());
  // A disabled item's text is grey.
  EXPECT_GT(CountColour(image, textArea(disabled), grey), 0);
  EXPECT_EQ(CountColour(image, textArea(disabled), ink), 0);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False passes the event on, so the watched widget still paints itself; true would swallow the
    // paint.
    return false;
  }
};

TEST_F(FormattedMenuItemTest, TheHighlightFollowsThePointer) {
  QMenu menu;
  FormattedMenuItem* a = Add(&menu, "a", u"<T'a'>");
  FormattedMenuItem* b = Add(&menu, "b", u"<T'b'>");
  menu.popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  // The mouse passes through the items to the menu.
  EXPECT_EQ(menu.childAt(menu.actionGeometry(a).center()), nullptr);
  // Finds the child widget that displays an action by matching its geometry with the action's
  // rectangle, or null if none matches. The menu must be laid out by then.
  auto viewOf = [&menu](QAction* action) -> QWidget* {
    for (QWidget* w : menu.findChildren<QWidget*>()) {
      if (w->geometry() == menu.actionGeometry(action)) return w;
    }
    return nullptr;
  };
  ASSERT_NE(viewOf(a), nullptr);
  ASSERT_NE(viewOf(b), nullptr);
  PaintCounter paintsOfA(viewOf(a));
  PaintCounter paintsOfB(viewOf(b));
  // Sent to the window and not to the item's widget, so that Qt itself decides which widget gets
  // the move.
  QTest::mouseMove(menu.windowHandle(), menu.actionGeometry(a).center());
  QTRY_COMPARE(menu.activeAction(), a);
  QTRY_VERIFY(paintsOfA.paints > 0);
  // Cleared after the first move, so the counts below come only from moving between a and b. Paint
  // events arrive later through the event loop, which is why the checks poll.
  paintsOfA.paints = paintsOfB.paints = 0;
  QTest::mouseMove(menu.windowHandle(), menu.actionGeometry(b).center());
  QTRY_COMPARE(menu.activeAction(), b);
  // Both the item left and the item entered are painted again.
  QTRY_VERIFY(paintsOfA.paints > 0);
  QTRY_VERIFY(paintsOfB.paints > 0);
  menu.close();
}

TEST_F(FormattedMenuItemTest, TheTextSitsAfterTheCheckMarkOnItsBaseline) {
  QMenu menu;
  // A first entry pushes the tested one down, so a painter that ignored the item's own top would
  // be caught.
  Add(&menu, "a", u"<T'MMM'>");
  FormattedMenuItem* item = Add(&menu, "b", u"<T'MMM'>");
  menu.popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  const QImage image = menu.grab().toImage();
  menu.close();
  const QColor ink = menu.palette().color(menu.foregroundRole());
  const QRect r = menu.actionGeometry(item);
  const int check = menu.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &menu);
  Tree tree = ParseMenuText(u"<T'MMM'>");
  TextDrawState state;
  state.style = ExpectedStyle(menu.font());
  LayoutText(&state, tree.get());
  // The ink's bounding box.
  QRect box;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      // Takes any dark pixel, smoothed edges included, and grows the box by one pixel at a time;
      // this relies on dark text over a light menu.
      if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    }
  }
  ASSERT_FALSE(box.isEmpty());
  const int left = r.left() + check + 3;
  // The baseline lies one pixel plus the ascent below the item's top: top 20 and ascent 11 give
  // 32, and the lowest ink row is then 31.
  const int baseline = r.top() + tree->ascent + 1;
  // "M" starts at the pen (give or take its side bearing) and stands on
  // the baseline.
  EXPECT_GE(box.left(), left);
  EXPECT_LE(box.left(), left + 2);
  EXPECT_LE(box.right(), left + tree->width);
  EXPECT_EQ(box.bottom(), baseline - 1);
  EXPECT_GT(CountColour(image, box, ink), 0);
}

struct KeyCase {
  const char* name;
  std::vector<Qt::Key> keys;
  int chosen;  // index of the item Return chooses
};

TEST_F(FormattedMenuItemTest, KeysMoveThroughItemsAndReturnChoosesOne) {
  const KeyCase cases[] = {
      {"first", {Qt::Key_Down, Qt::Key_Return}, 0},
      {"past the disabled one", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 2},
      {"up from the top wraps", {Qt::Key_Up, Qt::Key_Enter}, 2},
  };
  // Each case builds its own menu and spies, so signal counts start at zero.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    QMenu menu;
    std::vector<FormattedMenuItem*> items{Add(&menu, "a", u"<T'a'>"), Add(&menu, "b", u"<T'b'>"),
                                          Add(&menu, "c", u"</<T'1'><T'c'>>")};
    // With the middle item disabled, Down twice goes from item 0 to item 2. Up with nothing active
    // starts at the last item, also 2.
    items[1]->setEnabled(false);
    // Spies are QObjects and cannot be copied or moved, so the vectors hold pointers to them.
    std::vector<std::unique_ptr<QSignalSpy>> triggered;
    std::vector<std::unique_ptr<QSignalSpy>> hovered;
    for (FormattedMenuItem* item : items) {
      triggered.push_back(std::make_unique<QSignalSpy>(item, &QAction::triggered));
      hovered.push_back(std::make_unique<QSignalSpy>(item, &QAction::hovered));
    }
    QAction* answer = Exec(&menu, [&](QMenu* m) {
      for (Qt::Key key : c.keys) QTest::keyClick(m, key);
    });
    EXPECT_EQ(answer, items[static_cast<size_t>(c.chosen)]);
    for (size_t i = 0; i < items.size(); ++i) {
      // The chosen item must fire exactly once and the others not at all.
      EXPECT_EQ(triggered[i]->count(), static_cast<int>(i) == c.chosen ? 1 : 0) << i;
    }
    EXPECT_GE(hovered[static_cast<size_t>(c.chosen)]->count(), 1);
    EXPECT_EQ(hovered[1]->count(), 0);
    EXPECT_FALSE(menu.isVisible());
  }
}

TEST_F(FormattedMenuItemTest, AClickOnAnItemChoosesItAndClosesTheMenu) {
  QMenu menu;
  Add(&menu, "a", u"<T'a'>");
  FormattedMenuItem* b = Add(&menu, "b", u"</<T'1'><T'b'>>");
  Add(&menu, "c", u"<T'c'>");
  QSignalSpy triggered(b, &QAction::triggered);
  QSignalSpy hovered(b, &QAction::hovered);
  QAction* answer = Exec(&menu, [b](QMenu* m) {
    const QPoint centre = m->actionGeometry(b).center();
    // The move comes first so that the item is hovered before the button goes down, as with a real
    // mouse.
    QTest::mouseMove(m->windowHandle(), centre);
    QTest::mouseClick(m->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
  });
  EXPECT_EQ(answer, b);
  EXPECT_EQ(triggered.count(), 1);
  EXPECT_GE(hovered.count(), 1);
  EXPECT_FALSE(menu.isVisible());
}

TEST_F(FormattedMenuItemTest, AClickOnADisabledItemChoosesNothing) {
  QMenu menu;
  Add(&menu, "a", u"<T'a'>");
  FormattedMenuItem* b = Add(&menu, "b", u"<T'b'>");
  b->setEnabled(false);
  QSignalSpy triggered(b, &QAction::triggered);
  bool openAfterClick = false;
  QAction* answer = Exec(&menu, [b, &openAfterClick](QMenu* m) {
    const QPoint centre = m->actionGeometry(b).center();
    QTest::mouseMove(m->windowHandle(), centre);
    QTest::mouseClick(m->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    // Recorded before Escape, because the menu is closed in any case once Exec returns.
    openAfterClick = m->isVisible();
    // Ends exec at once with no item chosen; otherwise the menu would stay open until the guard
    // closes it.
    QTest::keyClick(m, Qt::Key_Escape);
  });
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(triggered.count(), 0);
  EXPECT_TRUE(openAfterClick);
}

}  // namespace
}  // namespace vel
