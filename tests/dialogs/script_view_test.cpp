// The script view over a fake script: help text and controls, row heights
// and text size limits with the held "+" button, drawing of done and next
// rows and separators, dragging givens (across the group separator), the
// style context menu, hiding, and printing a long script to PDF.
#include "dialogs/custom_tools/script_view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "engine/services/modules.h"
#include "text/install.h"
#include "text/text_node.h"
#include "text/text_node_types.h"

namespace vel::testing {
namespace {

using Kind = ScriptViewRowKind;
using State = ScriptViewRowState;

struct FakeRow {
  Kind kind;
  std::u16string text;
  bool draggable = false;
  bool hasObject = false;
  State state = State::kPlain;
};

// Also reused for style choices, where from is the row, to the item id and moves the colour.
struct MoveCall {
  int32_t from, to, moves;
};

// Answers the view from rows, prompt and buttons, which the tests change directly, and logs the
// calls the view makes. After adding or removing rows a test calls ResetScriptView with the new
// count.
class FakeScript : public ScriptViewSource {
 public:
  // The tests name rows by number from 1, one more than the vector index: givens are 2, 5 and 6,
  // separators 3 and 7, titles 1, 4 and 8, steps 9 and 10. Changing the list shifts the numbers
  // the tests expect.
  FakeScript() {
    // 假设 / one automatic given / dotted / 前提条件 / two givens / solid /
    // 操作步骤 / two steps.
    rows = {
        {Kind::kText, u"假设："},
        {Kind::kText, u"1. A", true, true},
        {Kind::kDottedSeparator, u""},
        {Kind::kText, u"前提条件："},
        {Kind::kText, u"1. B", true, true},
        {Kind::kText, u"2. C", true, true},
        {Kind::kSolidSeparator, u""},
        {Kind::kText, u"操作步骤："},
        {Kind::kText, u"1. 构造线段 BC。", false, true},
        {Kind::kText, u"2. 构造中点 D。", false, true},
    };
  }
  int32_t RowCount() override { return static_cast<int32_t>(rows.size()); }
  ScriptViewRow Row(int32_t row) override {
    if (row < 1 || row > RowCount()) return {};
    const FakeRow& r = rows[row - 1];
    return {r.kind, r.state, r.hasObject, r.draggable};
  }
  // Needs a row from 1 to RowCount(). Builds a new text run on each call, and none for a
  // separator, whose text is empty.
  TextNode* RowText(int32_t row) override {
    const FakeRow& r = rows[row - 1];
    if (r.text.empty()) return nullptr;
    return NewTextRun(nullptr, r.text.data(), static_cast<int32_t>(r.text.size()));
  }
  QString Prompt(bool* showButtons) override {
    *showButtons = buttons;
    return prompt;
  }
  void RunSteps(bool all) override { runs.push_back(all); }
  // Reports success but leaves rows as they are, so row numbers still mean the same rows after a
  // drag.
  bool MoveGiven(int32_t from, int32_t to, int32_t moves) override {
    this->moves.push_back({from, to, moves});
    return true;
  }
  void HighlightRow(int32_t row) override { highlights.push_back(row); }
  void ShowRowProperties(int32_t row) override { properties.push_back(row); }
  bool RowStyle(int32_t row, ScriptRowStyle* out) override {
    out->genusAndLabel = QStringLiteral("线段 BC");
    // True for titles as well, since they are text and not draggable; they get no menu because
    // they have no object.
    out->step = rows[row - 1].kind == Kind::kText && !rows[row - 1].draggable;
    out->attributes = kStyleAttrColor | kStyleAttrLineStyle | kStyleAttrLineWidth | kStyleAttrTrace;
    out->lineStyle = 1;  // dashed
    out->lineWidth = 1;
    out->rgb = 0xFF0000;
    return true;
  }
  void ChooseStyleItem(int32_t row, int32_t id, uint32_t rgb) override {
    chosen.push_back({row, id, static_cast<int32_t>(rgb)});
  }
  void CommentEdited() override { ++commentEdits; }
  void ViewHidden() override { ++hidden; }

  std::vector<FakeRow> rows;
  QString prompt = QStringLiteral("应用被选工具前，请先选择点");
  bool buttons = false;
  std::vector<bool> runs;
  std::vector<MoveCall> moves;
  std::vector<int32_t> highlights, properties;
  std::vector<MoveCall> chosen;
  int commentEdits = 0;
  int hidden = 0;
};

class ScriptViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTextDrawing(ProgramModules());
    view.resize(360, 480);
    view.show();
    view.ResetScriptView(source.RowCount(), QStringLiteral("请在此输入您的注释。"));
    // Lets the pending show and layout events run, so that RowCentre finds the items at their
    // final places.
    QCoreApplication::processEvents();
  }
  // Centre of a row in viewport coordinates, as the mouse events below need it; the list counts
  // from 0.
  QPoint RowCentre(int32_t row) {
    return view.StepList()->visualItemRect(view.StepList()->item(row - 1)).center();
  }
  // Declared before the view, which is built with its address and so is destroyed first.
  FakeScript source;
  ScriptView view{&source};
};

TEST_F(ScriptViewTest, EmptyViewShowsOnlyTheHelpTextAndAsksToHide) {
  EXPECT_TRUE(view.HelpLabel()->isHidden());
  EXPECT_FALSE(view.Splitter()->isHidden());
  EXPECT_EQ(view.CommentEdit()->toPlainText(), QStringLiteral("请在此输入您的注释。"));
  EXPECT_EQ(source.commentEdits, 0);  // putting the tool's comment in is no edit

  int hideRequests = 0;
  QObject::connect(&view, &ScriptView::hideRequested, [&] { ++hideRequests; });
  view.ResetScriptView(0, QString());
  EXPECT_EQ(hideRequests, 1);
  EXPECT_FALSE(view.HelpLabel()->isHidden());
  EXPECT_TRUE(view.Splitter()->isHidden());
  EXPECT_TRUE(view.CommentEdit()->toPlainText().isEmpty());
  EXPECT_EQ(view.StepList()->count(), 0);
  EXPECT_TRUE(view.HelpLabel()->text().startsWith(QStringLiteral("通过选择一个自定义工具")));
}

TEST_F(ScriptViewTest, CommentEditsAreReported) {
  QTest::keyClicks(view.CommentEdit(), QStringLiteral("x"));
  EXPECT_GE(source.commentEdits, 1);
  EXPECT_EQ(view.GetScriptComment(), QStringLiteral("x请在此输入您的注释。"));
}

TEST_F(ScriptViewTest, RowHeightsFollowTextAndSeparators) {
  EXPECT_EQ(view.RowSize(3).height(), 4);  // separators
  EXPECT_EQ(view.RowSize(7).height(), 4);
  const int textHeight = view.RowSize(2).height();
  EXPECT_GT(textHeight, 4);
  EXPECT_GT(view.RowSize(9).width(), view.RowSize(2).width() - 1);  // one extent for all
  view.SetTextSize(24);
  EXPECT_GT(view.RowSize(2).height(), textHeight);
  // The list item for row 2 keeps a size hint of its own, which has to follow the new text size.
  EXPECT_EQ(view.StepList()->item(1)->sizeHint().height(), view.RowSize(2).height());
}

TEST_F(ScriptViewTest, TextSizeButtonsStopAtEightAndTwoHundredFiftySeven) {
  // One below the upper limit: the first click reaches 257 and the second changes nothing. From 9
  // the lower limit 8 is met in the same way.
  view.SetTextSize(256);
  view.LargerButton()->click();
  EXPECT_EQ(view.TextSize(), 257);
  view.LargerButton()->click();
  EXPECT_EQ(view.TextSize(), 257);
  view.SetTextSize(9);
  view.SmallerButton()->click();
  view.SmallerButton()->click();
  EXPECT_EQ(view.TextSize(), 8);
}

TEST_F(ScriptViewTest, HoldingPlusRepeatsEveryQuarterSecond) {
  view.SetTextSize(12);
  QTest::mousePress(view.LargerButton(), Qt::LeftButton);
  QTest::qWait(640);  // repeats near 250 and 500 ms
  QTest::mouseRelease(view.LargerButton(), Qt::LeftButton);
  // Two repeats take 12 to 14; the upper bound leaves two steps of room for the press itself and
  // for late or extra timer ticks.
  EXPECT_GE(view.TextSize(), 14);
  EXPECT_LE(view.TextSize(), 16);
}

TEST_F(ScriptViewTest, PromptOrStepButtons) {
  view.RefreshScriptPrompt();
  EXPECT_FALSE(view.PromptLabel()->isHidden());
  EXPECT_TRUE(view.NextStepButton()->isHidden());
  EXPECT_EQ(view.PromptLabel()->text(), source.prompt);
  source.buttons = true;
  view.RefreshScriptPrompt();
  EXPECT_TRUE(view.PromptLabel()->isHidden());
  EXPECT_FALSE(view.NextStepButton()->isHidden());
  view.NextStepButton()->click();
  view.AllStepsButton()->click();
  EXPECT_EQ(source.runs, (std::vector<bool>{false, true}));
}

TEST_F(ScriptViewTest, DoneRowsAreTintedNextRowsFramedSeparatorsDottedOrSolid) {
  source.rows[1].state = State::kDone;
  source.rows[4].state = State::kNext;
  // Paints one row on white, so a pixel that is still white was not touched. The painter ends
  // before the image is returned, as an image should not be handed on while it is being painted.
  auto paint = [&](int32_t row) {
    QImage image(200, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.PaintRow(&painter, QRect(0, 0, 200, 20), row);
    painter.end();
    return image;
  };
  const QImage done = paint(2);
  EXPECT_EQ(QColor(done.pixel(199, 10)), QColor(153, 204, 255));
  const QImage next = paint(5);
  EXPECT_EQ(QColor(next.pixel(1, 10)), QColor(255, 128, 128));   // left edge
  EXPECT_EQ(QColor(next.pixel(150, 0)), QColor(255, 128, 128));  // top edge
  EXPECT_EQ(QColor(next.pixel(199, 10)), QColor(Qt::white));     // no right edge
  auto blackOnLine = [](const QImage& image) {
    int n = 0;
    // Counts the black pixels at y = 2, where the separator line runs: 200 for a solid line over
    // the full width, fewer but some for a dotted one.
    for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, 2)) == QColor(Qt::black);
    return n;
  };
  const int dotted = blackOnLine(paint(3));
  const int solid = blackOnLine(paint(7));
  EXPECT_EQ(solid, 200);
  EXPECT_GT(dotted, 0);
  EXPECT_LT(dotted, solid);
}

TEST_F(ScriptViewTest, MovesCountGivenRowsAndTheGroupSeparator) {
  ScriptStepList* list = view.StepList();
  struct Case {
    int32_t start, drop, moves;
  };
  // Each given passed and the separator between the groups count as one move, the title in row 4
  // does not. From 6 to 2 that is row 5, the separator and row 2, so 3; from 5 to 6 it is 1.
  const Case cases[] = {{6, 5, 1}, {5, 6, 1}, {5, 2, 2}, {6, 2, 3}, {2, 6, 3}, {5, 5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(list->CountMoves(c.start, c.drop), c.moves) << c.start << "->" << c.drop;
  }
  // Over a step or a title the drop goes to the nearest given row.
  EXPECT_EQ(list->FindDropRow(RowCentre(4).y()), 5);
  // The last given, as no given lies below the steps; a position above the list yields the first
  // one, row 2.
  EXPECT_EQ(list->FindDropRow(RowCentre(9).y()), 6);
  EXPECT_EQ(list->FindDropRow(-5), 2);
}

TEST_F(ScriptViewTest, DraggingAGivenOverTheSeparatorMovesItIntoTheOtherGroup) {
  QWidget* viewport = view.StepList()->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, RowCentre(6));
  // The press alone starts the drag, with the pressed row as its own target, which would count 0
  // moves.
  EXPECT_EQ(view.DropTargetRow(), 6);
  QTest::mouseMove(viewport, RowCentre(2));
  EXPECT_EQ(view.StepList()->InsertionRow(), 2);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, RowCentre(2));
  ASSERT_EQ(source.moves.size(), 1u);
  EXPECT_EQ(source.moves[0].from, 6);
  EXPECT_EQ(source.moves[0].to, 2);
  EXPECT_EQ(source.moves[0].moves, 3);
  EXPECT_EQ(view.DropTargetRow(), 0);
  EXPECT_FALSE(view.StepList()->Dragging());
  // The press highlighted the given's object; the end of the drag removed it.
  EXPECT_EQ(source.highlights.front(), 6);
  EXPECT_EQ(source.highlights.back(), 0);

  // A step row is not dragged; a press and release there moves nothing.
  QTest::mousePress(viewport, Qt::LeftButton, {}, RowCentre(9));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, RowCentre(5));
  EXPECT_EQ(source.moves.size(), 1u);
  // Escape cancels a drag.
  QTest::mousePress(viewport, Qt::LeftButton, {}, RowCentre(5));
  // The release that follows must find no drag left to finish.
  QTest::keyClick(view.StepList(), Qt::Key_Escape);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, RowCentre(2));
  EXPECT_EQ(source.moves.size(), 1u);
}

TEST_F(ScriptViewTest, DoubleClickOpensPropertiesOfRowsWithObjects) {
  QWidget* viewport = view.StepList()->viewport();
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, RowCentre(9));
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, RowCentre(1));
  EXPECT_EQ(source.properties, (std::vector<int32_t>{9}));
}

// Searches depth first and compares the full text, with the & mnemonic. A submenu's own title is
// compared before its items, so a submenu can be found as well. Null when nothing matches.
QAction* FindAction(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
    if (action->menu() != nullptr) {
      if (QAction* inner = FindAction(action->menu(), text)) return inner;
    }
  }
  return nullptr;
}

TEST_F(ScriptViewTest, StyleMenuChecksTheCurrentLineStyle) {
  std::unique_ptr<QMenu> menu = view.BuildRowMenu(9);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("线段 BC"));
  EXPECT_FALSE(menu->actions().front()->isEnabled());
  QAction* dashed = FindAction(menu.get(), QStringLiteral("虚线(&D)"));
  QAction* solid = FindAction(menu.get(), QStringLiteral("实线(&S)"));
  ASSERT_TRUE(dashed && solid);
  EXPECT_TRUE(dashed->isChecked());
  EXPECT_FALSE(solid->isChecked());
  EXPECT_TRUE(FindAction(menu.get(), QStringLiteral("细线(&N)"))->isChecked());
  EXPECT_EQ(FindAction(menu.get(), QStringLiteral("点")), nullptr);
  ASSERT_NE(FindAction(menu.get(), QStringLiteral("颜色(&C)")), nullptr);
  // The command id travels in the action's data and reaches the source through ChooseStyleItem,
  // which logs the id in to and the colour in moves.
  view.RunRowMenuCommand(9, solid->data().toInt());
  view.RunRowMenuCommand(9, kMenuPaletteColor + 2);
  ASSERT_EQ(source.chosen.size(), 2u);
  EXPECT_EQ(source.chosen[0].to, kMenuLineSolid);
  EXPECT_EQ(source.chosen[1].moves, 0xFF8000);

  // Givens have no style items; rows without objects have no menu.
  std::unique_ptr<QMenu> given = view.BuildRowMenu(2);
  ASSERT_TRUE(given);
  // RowStyle offers a given the same attributes as a step; only its step flag, false here, keeps
  // the style items out.
  EXPECT_EQ(FindAction(given.get(), QStringLiteral("线型(&N)")), nullptr);
  EXPECT_NE(FindAction(given.get(), QStringLiteral("打印(&P)…")), nullptr);
  EXPECT_FALSE(view.BuildRowMenu(1));
}

TEST_F(ScriptViewTest, HidingTheViewEndsStepping) {
  view.hide();
  EXPECT_EQ(source.hidden, 1);
}

// Counts the page objects by searching the raw bytes, which works as long as the writer leaves
// them uncompressed. Gives -1 for a file that cannot be opened, so it matches no real count.
int PdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = file.readAll();
  int pages = 0;
  for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0;
       at = bytes.indexOf("/Type /Page", at + 1)) {
    // The page tree node /Type /Pages begins with the same 11 characters; the twelfth tells them
    // apart.
    if (bytes.mid(at, 12) != "/Type /Pages") ++pages;
  }
  return pages;
}

TEST_F(ScriptViewTest, LongScriptPrintsOnSeveralPages) {
  // Adds 148 steps to the two present, 158 rows in all; the letter runs through the alphabet, from
  // D for i = 3 and back to A at 26.
  for (int i = 3; i <= 150; ++i) {
    source.rows.push_back(
        {Kind::kText, u"构造线段 " + std::u16string(1, u'A' + i % 26), false, true});
  }
  view.ResetScriptView(source.RowCount(), QStringLiteral("一个注释"));
  view.SetScriptViewTitle(QStringLiteral("中垂线 的脚本"));
  QTemporaryDir dir;
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("script.pdf")));
  const int32_t pages = view.PrintScript(&printer);
  EXPECT_GT(pages, 1);
  // The returned count is compared with the file itself, so the document has to be finished when
  // PrintScript returns, while the printer still exists.
  EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("script.pdf"))), pages);

  // A short script fits on one page.
  source.rows.resize(10);
  view.ResetScriptView(source.RowCount(), QString());
  QPrinter small(QPrinter::ScreenResolution);
  small.setOutputFormat(QPrinter::PdfFormat);
  small.setOutputFileName(dir.filePath(QStringLiteral("short.pdf")));
  EXPECT_EQ(view.PrintScript(&small), 1);
}

}  // namespace
}  // namespace vel::testing
