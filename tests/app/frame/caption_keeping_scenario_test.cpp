// What a teacher types and formats in a caption stays in the document: the
// text typed is kept whichever way the edit ends (another tool, Save, Close,
// Escape, another page), and a caption's styles, per run and for the whole
// text, come back from the saved file exactly.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>
#include <QToolButton>
#include <regex>
#include <string>
#include <vector>

#include "app/documents/document_class.h"
#include "app/frame/color_swatches.h"
#include "app/frame/format_bar.h"
#include "app/frame/frame_commands.h"
#include "app/frame/main_frame.h"
#include "command_records.h"
#include "commands/menu_builder.h"
#include "document/preferences.h"
#include "engine/base/object_class.h"
#include "engine/base/text_style.h"
#include "engine/objects/caption_record.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"
#include "text/text_template.h"

namespace vel {
namespace program_testing {
namespace {

class CaptionKeepingScenario : public ProgramFixture {
 protected:
  std::vector<GObj*> TextsOf(Sketch* sketch) {
    std::vector<GObj*> out;
    for (GObj* obj : Objects(sketch)) {
      if (obj->classIndex == ToIndex(ObjectClass::Caption) &&
          RowOf(*obj) != ConstraintRow::PeggedText)
        out.push_back(obj);
    }
    return out;
  }
  static std::string TemplateOf(const GObj* obj) {
    return QString::fromStdU16String(WriteTemplateString(AsCaption(obj)->text.root)).toStdString();
  }
  static std::string WithoutWrapRecords(const std::string& text) {
    return std::regex_replace(text, std::regex("<F1[0-9A-Fa-fx]*>"), "");
  }
  QPoint SketchAt(int x, int y) {
    return ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)});
  }
  // The text tool's click on empty paper and "abc" typed: the edit is open.
  void TypeNewCaption() {
    ASSERT_TRUE(ChooseTool(kToolText));
    Click(SketchAt(100, 100));
    ASSERT_TRUE(InPlaceTextEdit::IsOpen());
    Type(QStringLiteral("abc"));
  }
  // The document reopened from the file: the template of its one caption
  // ("" when there is none or more than one).
  // The document's bytes as 另存为 writes them, nothing selected; the
  // selection comes back afterwards.
  QByteArray Bytes() {
    QCoreApplication::processEvents();
    ViewImage();
    std::vector<GObj*> selected;
    for (GObj* obj : Objects(ActiveSketch())) {
      if (IsSelected(obj)) selected.push_back(obj);
    }
    ClearSelection(*ActiveSketch());
    const QString path = work.filePath(QStringLiteral("state.vel"));
    EXPECT_TRUE(ActiveDocument()->SaveDocumentAs(path, true));
    for (GObj* obj : selected) SelectObject(*ActiveSketch(), obj);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  std::string ReopenedCaption(const QString& path) {
    if (Open(path) == nullptr) return "<not opened>";
    const std::vector<GObj*> texts = TextsOf(ActiveSketch());
    return texts.size() == 1 ? TemplateOf(texts[0]) : std::string();
  }
};

// However the edit ends, the saved file holds what was typed.
TEST_F(CaptionKeepingScenario, TheTypedTextIsSavedWhicheverWayTheEditEnds) {
  struct Ending {
    const char* name;
    int32_t tool;  // 0: Escape; -1: nothing before Save
  };
  const std::vector<Ending> endings = {
      {"the arrow tool", kToolTranslateArrow},
      {"the compass tool", kToolCompass},
      {"Escape", 0},
      {"nothing before Save", -1},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    ASSERT_NE(NewSketch(), nullptr);
    TypeNewCaption();
    if (ending.tool > 0) {
      ASSERT_TRUE(ChooseTool(ending.tool));
    } else if (ending.tool == 0) {
      Key(Qt::Key_Escape);
    }
    const QString path = work.filePath(QString::fromUtf8(ending.name) + QStringLiteral(".vel"));
    ASSERT_FALSE(SaveAs(path).isEmpty());
    EXPECT_FALSE(InPlaceTextEdit::IsOpen());
    ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("关闭")}));
    EXPECT_NE(ReopenedCaption(path).find("abc"), std::string::npos) << ReopenedCaption(path);
    ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("关闭")}));
  }
}

// Closing a saved document while a caption is typed: the save question
// is about the typed text, and Yes writes it.
TEST_F(CaptionKeepingScenario, ClosingWhileTypingSavesTheTypedText) {
  ASSERT_NE(NewSketch(), nullptr);
  const QString path = work.filePath(QStringLiteral("closing.vel"));
  ASSERT_FALSE(SaveAs(path).isEmpty());
  TypeNewCaption();
  AnswerMessageBox(QMessageBox::Yes);
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("关闭")}));
  EXPECT_EQ(PendingModalSteps(), 0u) << "the save question was not asked";
  EXPECT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_NE(ReopenedCaption(path).find("abc"), std::string::npos) << ReopenedCaption(path);
}

// A caption formatted as a teacher does (bold, italic, Times and red for the
// whole text, one word underlined and larger) comes back from the file with
// every style, in its runs, in its own style and on screen.
TEST_F(CaptionKeepingScenario, ACaptionsStylesComeBackFromTheFile) {
  const int32_t times = TimesFaceIndex() + 1;
  std::string face;
  uint16_t word = 0;
  if (!FaceNameForFile(times, &face, &word) || face.empty()) GTEST_SKIP() << "no fonts";
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(SketchAt(100, 100));
  Type(QStringLiteral("ab cd"));
  // The last word underlined and a size step larger, as a run.
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  FormatBarControls* bar = Frame()->FormatControls();
  ASSERT_NE(bar, nullptr);
  Idle();
  bar->Underline()->trigger();
  const int larger = bar->SizeBox()->findText(QStringLiteral("18"));
  ASSERT_GE(larger, 0);
  bar->SizeBox()->setCurrentIndex(larger);
  // As the box's list sends a pick.
  emit bar->SizeBox()->activated(larger);
  Settle();
  Key(Qt::Key_Escape);
  std::vector<GObj*> texts = TextsOf(ActiveSketch());
  ASSERT_EQ(texts.size(), 1u);
  GObj* caption = texts[0];
  ASSERT_TRUE(IsSelected(caption));
  // The whole text: bold and italic keys, the font box, the colour dialog.
  Key(Qt::Key_B, Qt::ControlModifier);
  Key(Qt::Key_I, Qt::ControlModifier);
  Idle();
  const int entry = bar->FontBox()->findData(times);
  ASSERT_GE(entry, 0);
  bar->FontBox()->setCurrentIndex(entry);
  Settle();
  OnModal([](QWidget* window) {
    auto* dialog = qobject_cast<QColorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->setCurrentColor(QColor(0xd0, 0x10, 0x20));
    dialog->accept();
  });
  bar->ColorButton()->click();
  Settle();
  ASSERT_EQ(PendingModalSteps(), 0u);
  const TextStyle own = caption->textStyle;
  const TextStyle drawn = AsCaption(caption)->text.style;
  EXPECT_EQ(own.weight, 2);
  EXPECT_EQ(own.slant, 2);
  EXPECT_EQ(own.font, times);
  EXPECT_EQ(drawn.red, 0xd0 + 1);
  const std::string typed = TemplateOf(caption);
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Click(QPoint(5, 5));
  Idle();
  const QImage before = ViewImage();

  const QString path = work.filePath(QStringLiteral("styled.vel"));
  ASSERT_FALSE(SaveAs(path).isEmpty());
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("关闭")}));
  ASSERT_NE(Open(path), nullptr);
  texts = TextsOf(ActiveSketch());
  ASSERT_EQ(texts.size(), 1u);
  // The runs and their styles; the wrap record's width is fitted to the
  // lines again when a document is read.
  EXPECT_EQ(WithoutWrapRecords(TemplateOf(texts[0])), WithoutWrapRecords(typed));
  EXPECT_EQ(texts[0]->textStyle, own);
  EXPECT_EQ(AsCaption(texts[0])->text.style, drawn);
  Click(QPoint(5, 5));
  Idle();
  const QImage after = ViewImage();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before) << "the reopened caption looks different";
}

// 显示 ▸ 颜色's swatch colours a selected caption, runs and all, as one
// step of the history.
TEST_F(CaptionKeepingScenario, TheColourMenuColoursASelectedCaption) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  const uint32_t steps = ActiveSketch()->undoPushCount;
  constexpr int32_t kSwatch = 4;
  const QColor colour = SwatchColor(kSwatch);
  Idle();
  ASSERT_TRUE(Frame()->OnCommand(kFirstColorSwatchId + kSwatch, CommandSource::kMenu));
  EXPECT_EQ(Beeps(), 0);
  const TextStyle& style = AsCaption(caption)->text.style;
  EXPECT_EQ(style.red, colour.red() + 1);
  EXPECT_EQ(style.green, colour.green() + 1);
  EXPECT_EQ(style.blue, colour.blue() + 1);
  EXPECT_EQ(caption->textStyle.red, colour.red() + 1);
  EXPECT_EQ(ActiveSketch()->undoPushCount, steps + 1);
}

// Everything selected in a caption being typed (Ctrl+A) shows the text on
// the selection's tint, as any selection does.
TEST_F(CaptionKeepingScenario, SelectingAllOfATypedCaptionKeepsItReadable) {
  ASSERT_NE(NewSketch(), nullptr);
  TypeNewCaption();
  Type(QStringLiteral("WWW"));
  Idle();
  const ShortRect box = InPlaceTextEdit::Box();
  ASSERT_FALSE(box.IsEmpty());
  const QRect area(ActiveView()->ToClient(ScreenPoint{box.left, box.top}),
                   ActiveView()->ToClient(ScreenPoint{box.right, box.bottom}));
  auto inked = [&] {
    const QImage image = ViewImage();
    int dark = 0;
    for (int y = area.top(); y < area.bottom(); ++y) {
      for (int x = area.left(); x < area.right(); ++x) {
        if (!image.rect().contains(x, y)) continue;
        const QRgb p = image.pixel(x, y);
        if (qRed(p) < 96 && qGreen(p) < 96 && qBlue(p) < 96) ++dark;
      }
    }
    return dark;
  };
  const int typed = inked();
  ASSERT_GT(typed, 20);
  Key(Qt::Key_A, Qt::ControlModifier);
  Idle();
  EXPECT_GT(inked(), typed / 2) << "the selection hides the text";
}

// Printing lays texts out at the printer's scale for the page alone: on
// screen every caption keeps its box and its lines.
TEST_F(CaptionKeepingScenario, PrintingLeavesTheTextsOnScreenAsTheyWere) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(SketchAt(60, 80));
  Type(QStringLiteral("The sum of the angles of a triangle = 180 degrees, always"));
  Key(Qt::Key_Escape);
  std::vector<GObj*> texts = TextsOf(ActiveSketch());
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Click(QPoint(5, 5));
  Idle();
  const ShortRect box = texts[0]->screenRect;
  const QImage before = ViewImage();
  ASSERT_TRUE(PrintToPdf(work.filePath(QStringLiteral("printed.pdf"))).has_value());
  Idle();
  EXPECT_EQ(texts[0]->screenRect, box);
  EXPECT_TRUE(ViewImage() == before) << "the screen changed after printing";
  // A click on the text still selects it, and its box is the same.
  Click(MiddleOf(texts[0]));
  EXPECT_TRUE(IsSelected(texts[0]));
  EXPECT_EQ(texts[0]->screenRect, box);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel

namespace vel::program_testing {
namespace {

// Each style change on a selected caption is one step: Undo gives back the
// caption as it was drawn, runs and all (the saved bytes before it), Redo
// the change again.
TEST_F(CaptionKeepingScenario, EachStyleChangeOnASelectedCaptionIsOneStepUndoTakesBack) {
  const char* const changes[] = {"Ctrl+B", "Ctrl+I", "format bar underline", "colour menu"};
  // The changes become the program's default text styles too: later
  // scenarios start from the ones before.
  const auto defaults = AppPreferences().doc.textStyles;
  struct Restore {
    decltype(AppPreferences().doc.textStyles) styles;
    ~Restore() { AppPreferences().doc.textStyles = styles; }
  } restore{defaults};
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(changes[i]);
    Idle();
    const QByteArray before = Bytes();
    const std::string runsBefore = TemplateOf(caption);
    const TextStyle drawnBefore = AsCaption(caption)->text.style;
    const uint32_t steps = ActiveSketch()->undoPushCount;
    switch (i) {
      case 0:
        Key(Qt::Key_B, Qt::ControlModifier);
        break;
      case 1:
        Key(Qt::Key_I, Qt::ControlModifier);
        break;
      case 2:
        Frame()->FormatControls()->Underline()->trigger();
        break;
      default:
        ASSERT_TRUE(Frame()->OnCommand(kFirstColorSwatchId + 4, CommandSource::kMenu));
    }
    Settle();
    EXPECT_EQ(ActiveSketch()->undoPushCount, steps + 1) << "one step";
    const QByteArray after = Bytes();
    const std::string runsAfter = TemplateOf(caption);
    EXPECT_NE(after, before) << "the change shows in the file";
    ASSERT_TRUE(Command(app_testing::kUndoRecord));
    EXPECT_EQ(TemplateOf(caption), runsBefore);
    EXPECT_EQ(AsCaption(caption)->text.style, drawnBefore);
    EXPECT_TRUE(Bytes() == before) << "Undo gives the bytes from before";
    ASSERT_TRUE(Command(kRedoRecord));
    EXPECT_EQ(TemplateOf(caption), runsAfter);
    EXPECT_TRUE(Bytes() == after) << "Redo gives the change again";
    // The next change starts from the caption selected again.
    ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
    Click(QPoint(5, 5));
    Click(MiddleOf(caption));
    ASSERT_TRUE(IsSelected(caption));
  }
}

}  // namespace
}  // namespace vel::program_testing
