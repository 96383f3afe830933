// Qt's key, input-method and mouse events reach the formatted text editor,
// and its clipboard texts travel through QClipboard.
#include "dialogs/controls/text_editor_events.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "dialogs/controls/text_clipboard_qt.h"
#include "text/layout_fixture.h"
#include "text/text_editor.h"

namespace vel {
namespace {

using testing_text::LayoutFixture;
using testing_text::Parse;
using testing_text::Write;

// Builds an editor over a parsed text, with a clock the tests set by hand and a counter for beeps.
// Tests send it Qt events and compare the written markup or the selection.
class TextEditorEventsTest : public LayoutFixture {
 protected:
  TextEditor& Edit(const char16_t* text) {
    TextEditorCallbacks callbacks;
    callbacks.beep = [this] { ++beeps; };
    callbacks.commandRefresh = [] {};
    // The clock lambda reads now at the time of the call, so a test moves the editor's time by
    // changing that field.
    editor = TextEditor::Create(Parse(text).release(), state, 10, 10, std::move(callbacks),
                                [this] { return now; });
    return *editor;
  }
  // Sends only the press and answers whether the editor took it; false means the key is left to
  // the view.
  bool Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    return EditorKeyPress(*editor, event, &clipboard);
  }
  std::u16string Text() { return Write(editor->Text()); }
  void TearDown() override {
    // The editor was created with the layout fixture's state, so it must go before the base class
    // tears that down.
    editor.reset();
    LayoutFixture::TearDown();
  }

  std::unique_ptr<TextEditor> editor;
  QtTextClipboard clipboard;
  int64_t now = 1000;
  int beeps = 0;
};

TEST_F(TextEditorEventsTest, KeysBecomeCommands) {
  Edit(u"<T'one two'>");
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    int32_t start, end;
  } cases[] = {
      {Qt::Key_End, Qt::NoModifier, 7, 7},       {Qt::Key_Left, Qt::ShiftModifier, 6, 7},
      {Qt::Key_Left, Qt::ControlModifier, 4, 4}, {Qt::Key_Home, Qt::ShiftModifier, 0, 4},
      {Qt::Key_Right, Qt::NoModifier, 4, 4},     {Qt::Key_A, Qt::ControlModifier, 0, 7},
  };
  // The cases share one editor and each starts from the selection the last one left. In the seven
  // characters of "one two", End gives 7, Shift+Left selects 6 to 7, and Ctrl+Left drops to 4, the
  // start of "two". Shift+Home then selects 0 to 4, and a plain Right collapses that to its end at
  // 4 instead of moving on to 5.
  for (const Case& c : cases) {
    EXPECT_TRUE(Key(c.key, c.mods));
    EXPECT_EQ(editor->SelectionStart(), c.start) << c.key;
    EXPECT_EQ(editor->SelectionEnd(), c.end) << c.key;
  }
  // Ctrl+A, the last case, left the whole text selected.
  EXPECT_TRUE(Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
  EXPECT_EQ(Text(), u"<T'x'>") << "typing replaces the selection";
  // Qt delivers a control character as the text of this key. It must neither be typed nor reported
  // as handled.
  EXPECT_FALSE(Key(Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11")))
      << "an unknown control key is left to the view";
  EXPECT_FALSE(Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")));
  // Undo goes back a single step here: the first Ctrl+Z restores the replaced text, and the second
  // returns to the typed x.
  EXPECT_TRUE(Key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_EQ(Text(), u"<T'one two'>");
  EXPECT_TRUE(Key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_EQ(Text(), u"<T'x'>") << "the same key undoes the undo";
}

TEST_F(TextEditorEventsTest, InputMethodCommitIsTyped) {
  Edit(u"<T'ab'>");
  // Puts the caret between a and b, so the two committed characters land there and the caret ends
  // at 1 + 2 = 3.
  editor->SetSelection(1, 1);
  QInputMethodEvent preedit(QStringLiteral("zhong"), {});
  // A preedit without a commit string is text still being composed, so nothing goes into the
  // editor yet.
  EXPECT_FALSE(EditorInputMethod(*editor, preedit)) << "the preedit stays with the method";
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("中文"));
  EXPECT_TRUE(EditorInputMethod(*editor, commit));
  EXPECT_EQ(Text(), u"<T'a中文b'>");
  EXPECT_EQ(editor->SelectionEnd(), 3);
}

TEST_F(TextEditorEventsTest, ClipboardKeysUseThePrivateFormat) {
  Edit(u"<H<T'a'><SW2<T'bc'>>>");
  // Position 0 to 1 is the plain a, and 1 to 3 is the bold bc. Only the bold part is copied.
  editor->SetSelection(1, 3);
  EXPECT_TRUE(Key(Qt::Key_C, Qt::ControlModifier));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data(QString::fromLatin1(kTextTemplateMimeType)), QByteArray("<SW2<T'bc'>>"));
  // The plain text travels beside the private format, without markup, for programs that know only
  // text.
  EXPECT_EQ(data->text(), QStringLiteral("bc"));
  EXPECT_TRUE(data->hasFormat(QString::fromLatin1(kTextLongNamesMimeType)));
  // Pasting at the start sets the copy apart from the original at the end. If the plain text were
  // used, the SW2 markup would be missing from it.
  editor->SetSelection(0, 0);
  EXPECT_TRUE(Key(Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(Text(), u"<H<SW2<T'bc'>><T'a'><SW2<T'bc'>>>") << "the bold survives the paste";
  // setText replaces the whole clipboard content, private format included, so the next paste has
  // only plain text to work from.
  QGuiApplication::clipboard()->setText(QStringLiteral("p\r\nq"));
  editor->SetSelection(0, 0);
  EXPECT_TRUE(Key(Qt::Key_Insert, Qt::ShiftModifier));
  EXPECT_EQ(Write(editor->Text()).find(u"<VL"), 0u) << "plain text breaks the line";
}

TEST_F(TextEditorEventsTest, QtDoubleClickEventsFollowTheEditorsOwnRule) {
  Edit(u"<T'hello world'>");
  const QPointF at(40, 20);
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  EXPECT_TRUE(EditorMouseEvent(*editor, press, at.toPoint()));
  EXPECT_TRUE(EditorMouseEvent(*editor, release, at.toPoint()));
  // The first press was at 1000 and this one comes at 1800. Qt calls it a double click, but the
  // editor measures the gap itself and finds it too long.
  now += 800;
  EXPECT_TRUE(EditorMouseEvent(*editor, twice, at.toPoint()));
  EXPECT_TRUE(editor->IsCaret()) << "too late for the editor: a plain press";
  EXPECT_TRUE(EditorMouseEvent(*editor, release, at.toPoint()));
  // Now 1900, only 100 after the last press, so the same Qt event selects the word. The time limit
  // lies between these two gaps.
  now += 100;
  EXPECT_TRUE(EditorMouseEvent(*editor, twice, at.toPoint()));
  EXPECT_FALSE(editor->IsCaret()) << "in time: the word";
}

}  // namespace
}  // namespace vel
