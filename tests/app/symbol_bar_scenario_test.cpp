// The symbol bar on the text editor that is open on the active sketch:
// greyed without one, inserting structures and symbols and setting
// overlines with one.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QImage>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "app/symbol_bar_commands.h"
#include "app/symbol_grid.h"
#include "app/toolbars.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "shell_fixture.h"
#include "text/active_text_editor.h"
#include "text/install.h"
#include "text/text_editor.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {
namespace {

using shell_testing::ShellFixture;

// Gives each test a shell window with a new sketch and an editor holding the two letters "ab",
// drawn on an off-screen image. The editor is not made active here: a test does that with
// SetActiveTextEditor, which lets it look at the bar without an editor first.
class SymbolBarScenarioTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallTextDrawing();
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    InitDrawContext(&context, &dc);
    ASSERT_TRUE(window->OnCommand(0x9000, CommandSource::kMenu));  // File > New
    QCoreApplication::processEvents();
    sketch = CommandHostSvc().ActiveDocumentSketch();
    ASSERT_NE(sketch, nullptr);
    TextDrawState state;
    state.context = &context;
    state.style.size = 20;
    TextNode* text = nullptr;
    // Zero means the template was parsed. The two letters give the caret positions 0 to 2 that the
    // tests use.
    ASSERT_EQ(ParseTextTemplate(&text, u"<T'ab'>"), 0);
    TextEditorCallbacks callbacks;
    callbacks.commandRefresh = [] {};
    editor = TextEditor::Create(text, state, 0, 0, std::move(callbacks));
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    // Detaches the editor while both it and the sketch still exist, so the sketch is not left with
    // a pointer to a destroyed editor.
    SetActiveTextEditor(sketch, nullptr);
    // The chooser set by a test captures that test's locals by reference and must not outlive
    // them.
    SetSymbolChooser(nullptr);
    // The editor was created with a state that points to the context, so it goes before the
    // context's surface is freed.
    editor.reset();
    FreeDrawContextSurface(&context);
    ShellFixture::TearDown();
  }
  bool Enabled(uint32_t id) { return window->Symbols()->ActionOf(id)->isEnabled(); }
  // The editor's text as template markup, so that comparisons cover the nesting as well as the
  // letters.
  std::u16string Text() {
    TemplateWriteOptions options;
    options.flags = kWriteQuoteRuns;
    return WriteTemplateString(editor->Text(), &options);
  }

  // The order matters: dc is initialised with the address of image, and SetUp then ties context to
  // dc.
  QImage image{200, 60, QImage::Format_ARGB32_Premultiplied};
  DeviceContext dc{&image};
  RenderContext context;
  Sketch* sketch = nullptr;
  std::unique_ptr<TextEditor> editor;
};

TEST_F(SymbolBarScenarioTest, ButtonsFollowTheOpenEditor) {
  EXPECT_FALSE(Enabled(32804));
  // The command counts as handled even when it has nothing to act on, so the beep count is what
  // tells the cases apart.
  EXPECT_TRUE(window->OnCommand(32804, CommandSource::kControl));
  EXPECT_EQ(window->beeps, 1) << "no editor and no hook: a beep";
  SetActiveTextEditor(sketch, editor.get());
  EXPECT_TRUE(Enabled(32804));
  EXPECT_TRUE(Enabled(SymbolBar::kOtherSymbolsCommand));
  SetActiveTextEditor(sketch, nullptr);
  EXPECT_FALSE(Enabled(32800));
}

TEST_F(SymbolBarScenarioTest, CommandsActOnTheEditor) {
  SetActiveTextEditor(sketch, editor.get());
  // An empty selection after "ab": the structure goes in behind the letters, with "?" in each of
  // its two slots.
  editor->SetSelection(2, 2);
  EXPECT_TRUE(window->OnCommand(32804, CommandSource::kControl));
  EXPECT_EQ(Text(), u"<H<T'ab'></<T'?'><T'?'>>>");
  // Selects just the two letters, so the decoration wraps them inside the outer row and leaves the
  // structure after them alone.
  editor->SetSelection(0, 2);
  EXPECT_TRUE(window->OnCommand(32801, CommandSource::kControl));  // ray over the selection
  EXPECT_EQ(Text().substr(0, 13), u"<H<SO3<T'ab'>");
  editor->SetSelection(0, 0);
  EXPECT_TRUE(window->OnCommand(32813, CommandSource::kControl));  // pi
  EXPECT_NE(Text().find(u"<!70>"), std::u16string::npos);
  int32_t offered = 0;
  SetSymbolChooser([&](QWidget*) {
    ++offered;
    // 176 is B0 in hexadecimal, the form in which the markup below shows the symbol.
    return 176;
  });
  editor->SetSelection(0, 0);
  EXPECT_TRUE(window->OnCommand(SymbolBar::kOtherSymbolsCommand, CommandSource::kControl));
  EXPECT_EQ(offered, 1);
  EXPECT_NE(Text().find(u"<!B0>"), std::u16string::npos);
  EXPECT_EQ(editor->SelectionEnd(), 1) << "the caret after the chosen symbol";
}

// Each listed id yields either an editor command or a decoration, with the other field zero. Plain
// symbols are commands made of 0x800 combined with the symbol's code.
TEST(SymbolBarCommandsTest, TheBarsIdsAndTheirActions) {
  struct Case {
    uint32_t id;
    int32_t command;
    int16_t decoration;
  } cases[] = {{32800, 0, 2},  {32803, 0, 5},  {32804, 21, 0},          {32805, 26, 0},
               {32808, 23, 0}, {32811, 27, 0}, {32812, 0x800 | 208, 0}, {32815, 0x800 | 176, 0}};
  for (const Case& c : cases) {
    SymbolBarAction action;
    ASSERT_TRUE(SymbolBarActionOf(c.id, &action)) << c.id;
    EXPECT_EQ(action.editorCommand, c.command) << c.id;
    EXPECT_EQ(action.decoration, c.decoration) << c.id;
  }
  EXPECT_FALSE(SymbolBarActionOf(32816, nullptr));
  EXPECT_EQ(OtherSymbolCodes().front(), 258);
  EXPECT_EQ(OtherSymbolCodes().back(), 106);
}

// The popup's body: four columns of eight, each button giving its code.
TEST_F(SymbolBarScenarioTest, TheOtherSymbolsStandInColumnsOfEight) {
  int32_t picked = 0;
  // Created without a parent, so the unique_ptr is its sole owner.
  std::unique_ptr<QWidget> grid(NewSymbolGrid(
      OtherSymbolCodes(), [&picked](int32_t code) { picked = code; }, nullptr));
  auto* layout = qobject_cast<QGridLayout*>(grid->layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->rowCount(), 8);
  EXPECT_EQ(layout->columnCount(), 4);
  const QList<QToolButton*> buttons = grid->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 32);
  for (QToolButton* button : buttons) {
    const int index = layout->indexOf(button);
    int row = 0, column = 0, rows = 0, columns = 0;
    layout->getItemPosition(index, &row, &column, &rows, &columns);
    const int32_t code = button->property("symbolCode").toInt();
    // The position in the code list gives the expected cell, filled down each column first: index
    // 8 belongs at row 0, column 1, and index 31 at row 7, column 3.
    const auto at = std::find(OtherSymbolCodes().begin(), OtherSymbolCodes().end(), code);
    ASSERT_NE(at, OtherSymbolCodes().end()) << code;
    const int order = static_cast<int>(at - OtherSymbolCodes().begin());
    EXPECT_EQ(row, order % 8) << code;
    EXPECT_EQ(column, order / 8) << code;
  }
  // The ninth symbol heads the second column; a click gives its code.
  for (QToolButton* button : buttons) {
    if (button->property("symbolCode").toInt() == OtherSymbolCodes()[8]) button->click();
  }
  EXPECT_EQ(picked, OtherSymbolCodes()[8]);
}

}  // namespace
}  // namespace vel
