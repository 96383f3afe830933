// The table-plot column dialog: axis letters by coordinate form, column
// menus with the columns that hold no numbers greyed and the chosen one
// checked, the sample naming the two chosen columns.
#include <gtest/gtest.h>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/menu_button.h"
#include "dialogs/graph/plot_dialogs.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "text/install.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel::testing {
namespace {

TextNode* Header(const std::u16string& text) {
  TextNode* node = nullptr;
  EXPECT_LE(ParseTextTemplate(&node, (u"<T'" + text + u"'>").c_str()), kTemplateTolerated);
  return node;
}

QString ShownText(const FormattedTextButton* text) {
  if (text == nullptr || text->Content() == nullptr) return {};
  char16_t out[256];
  const int32_t n = TextNodeSvc().WritePlainText(const_cast<TextNode*>(text->Content()), out, 256);
  return QString::fromUtf16(out, std::max(n, 0));
}

class PlotDataDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTextLibrary(ProgramModules());
    // Columns 1 and 3 hold numbers, column 2 only text.
    record.headers = {nullptr, Header(u"a"), Header(u"名称"), Header(u"c")};
    record.numeric = {0, 1, 0, 1};
    record.xColumn = 1;
    record.yColumn = 3;
  }
  void TearDown() override {
    for (TextNode* header : record.headers) FreeTextNode(header);
  }
  // The menu of an axis button: (text, enabled, checked) of each column item.
  static std::vector<std::tuple<QString, bool, bool>> Items(MenuButton* button) {
    std::unique_ptr<QMenu> menu(button->BuildMenu());
    std::vector<std::tuple<QString, bool, bool>> out;
    for (QAction* action : menu->actions()) {
      if (!action->data().isValid()) continue;
      out.emplace_back(action->text(), action->isEnabled(), action->isChecked());
    }
    return out;
  }

  PlotDataRecord record;
};

TEST_F(PlotDataDialogTest, MenusGreyTextColumnsAndCheckTheChosenOne) {
  PlotDataDialog dialog(nullptr, &record);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("绘制表中数据"));
  EXPECT_EQ(dialog.GetHelpTopic(), 38);
  EXPECT_EQ(dialog.AxisButton(0)->text(), QStringLiteral("x"));
  EXPECT_EQ(dialog.AxisButton(1)->text(), QStringLiteral("y"));
  EXPECT_EQ(ShownText(dialog.Sample()), QStringLiteral("(a, c)"));
  using Item = std::tuple<QString, bool, bool>;
  EXPECT_EQ(Items(dialog.AxisButton(0)),
            (std::vector<Item>{{"a", true, true}, {"名称", false, false}, {"c", true, false}}));
  EXPECT_EQ(Items(dialog.AxisButton(1)),
            (std::vector<Item>{{"a", true, false}, {"名称", false, false}, {"c", true, true}}));
  // The menu's title is the axis letter, greyed.
  std::unique_ptr<QMenu> menu(dialog.AxisButton(1)->BuildMenu());
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("y"));
  EXPECT_FALSE(menu->actions().front()->isEnabled());
}

TEST_F(PlotDataDialogTest, OnlyNumericColumnsCanBeChosen) {
  PlotDataDialog dialog(nullptr, &record);
  // A chosen menu item arrives as the button's command.
  emit dialog.AxisButton(0)->commandSent(3);  // the third item: column 3
  EXPECT_EQ(record.xColumn, 3);
  EXPECT_EQ(ShownText(dialog.Sample()), QStringLiteral("(c, c)"));
  for (int32_t column : {2, 0, -1, 4, 1000}) {
    dialog.ChooseColumn(1, column);
    EXPECT_EQ(record.yColumn, 3) << column;
  }
}

TEST_F(PlotDataDialogTest, PolarFormNamesTheAxesRAndTheta) {
  record.polar = 1;
  PlotDataDialog dialog(nullptr, &record);
  EXPECT_TRUE(dialog.PolarButton()->isChecked());
  EXPECT_EQ(dialog.AxisButton(0)->text(), QStringLiteral("r"));
  EXPECT_EQ(dialog.AxisButton(1)->text(), QStringLiteral("θ"));
  auto* rectangular = dialog.findChild<QRadioButton*>();
  ASSERT_NE(rectangular, nullptr);
  rectangular->click();
  EXPECT_EQ(record.polar, 0);
  EXPECT_EQ(dialog.AxisButton(0)->text(), QStringLiteral("x"));
}

}  // namespace
}  // namespace vel::testing

namespace vel::testing {
namespace {

TEST(PlotDialogSizing, TheRowGrowsTheDialogWithinItsLimits) {
  const PlotRowMargins margins{40, 100};
  const QSize start(300, 150);
  struct Case {
    std::vector<QSize> parts;
    QSize expected;
  };
  const Case cases[] = {
      // Parts side by side plus the margin; the tallest part sets the height.
      {{{100, 20}, {200, 30}, {50, 10}}, {390, 150}},
      {{{100, 20}, {300, 80}}, {440, 180}},
      // Never below the size the dialog started with.
      {{{10, 10}}, {300, 150}},
      {{}, {300, 150}},
      // Never beyond 800 × 600.
      {{{2000, 20}, {10, 900}}, {800, 600}},
      // A part without a size hint adds nothing.
      {{{-1, -1}, {400, 20}}, {440, 150}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlotDialogSize(margins, c.parts, start), c.expected) << c.parts.size();
  }
  // A dialog that started larger than the limit keeps its size.
  EXPECT_EQ(PlotDialogSize(margins, {{2000, 20}}, QSize(900, 700)), QSize(900, 700));
}

TEST(PlotDialogSizing, ALongFieldGrowsTheDialogAndAShortOneShrinksItBack) {
  QWidget dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  auto* field = new QLabel(QStringLiteral("a"), &dialog);
  row->addWidget(new QLabel(QStringLiteral("("), &dialog));
  row->addWidget(field);
  layout->addLayout(row);
  layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
  dialog.adjustSize();
  const QSize start = dialog.size();
  const QPoint corner(30, 40);
  dialog.move(corner);
  PlotRowFit fit;
  fit.Measure(&dialog, {row->itemAt(0)->widget(), field});

  field->setText(QString(60, u'W'));
  fit.Fit(&dialog);
  EXPECT_GT(dialog.width(), start.width());
  EXPECT_LE(dialog.width(), 800);
  EXPECT_EQ(dialog.pos(), corner);

  field->setText(QString(2000, u'W'));
  fit.Fit(&dialog);
  EXPECT_EQ(dialog.width(), 800);

  field->setText(QStringLiteral("a"));
  fit.Fit(&dialog);
  EXPECT_EQ(dialog.size(), start);
}

}  // namespace
}  // namespace vel::testing
