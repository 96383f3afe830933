// Typing a caption in place in the program's window: the text tool's click
// opens an edit, keys type into it, a fraction comes from the symbol bar and
// a click on a segment's length measurement puts a reference to it into the
// text; dragging the segment's end rebuilds the caption's text; a double
// click edits the caption again, and Undo takes that edit back; the caption
// with its reference survives a save and a reopen.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/documents/document_class.h"
#include "app/frame/format_bar.h"
#include "app/frame/frame_commands.h"
#include "app/frame/main_frame.h"
#include "dialogs/graph/parameter_dialog.h"
#include "document/document_environment.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/base/object_class.h"
#include "engine/objects/caption_record.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/captions.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"
#include "text/text_editor.h"
#include "text/text_template.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kInPlaceLengthRecord = 34;
constexpr int32_t kInPlaceUndoRecord = 25;
constexpr int32_t kInPlaceNewParameterRecord = 122;
constexpr uint32_t kInPlaceFractionButton = 32804;

class InPlaceScenario : public ProgramFixture {
 protected:
  std::vector<GObj*> Captions(Sketch* sketch) {
    std::vector<GObj*> out;
    for (GObj* obj : Objects(sketch)) {
      if (obj->classIndex == ToIndex(ObjectClass::Caption) &&
          RowOf(*obj) != ConstraintRow::PeggedText)
        out.push_back(obj);
    }
    return out;
  }
  static std::string Plain(const GObj* obj) {
    return WritePlainTextUtf8(AsCaption(obj)->text.root);
  }
  static std::string PlainValue(GObj* value) {
    return WritePlainTextUtf8(AsValueObject(value)->labelNode);
  }
  // The next property chooser that opens: its entries go to *entries
  // (checked ones marked with "*"), entry `index` is chosen (-1 closes it).
  static void AnswerPropertyMenu(int index, QStringList* entries) {
    // The menu opens inside the press; the timer looks for it until then.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, index, entries] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) {
        if (++*tries > 500) timer->deleteLater();
        return;
      }
      timer->stop();
      timer->deleteLater();
      for (QAction* action : menu->actions()) {
        entries->push_back(action->text() + (action->isChecked() ? QStringLiteral("*") : ""));
      }
      if (index >= 0 && index < menu->actions().size()) {
        menu->actions().at(index)->trigger();
      }
      menu->close();
    });
    timer->start(5);
  }
  // File ▸ New Sketch; its view and sketch.
  VelAppDoc* NewDocument(SketchView** view, Sketch** sketch) {
    VelAppDoc* document = NewSketch();
    if (document == nullptr) return nullptr;
    *view = ActiveView();
    *sketch = ActiveSketch();
    return document;
  }
  // Captions' references and the edited object resolve in the shown
  // sketch.
  int32_t InPlaceReferenceCount(GObj* caption) {
    return CaptionReferenceCount(*ActiveSketch(), caption);
  }
  GObj* InPlaceEdited() { return InPlaceTextEdit::Object(); }
  // Empty paper, at the view's lower right (new texts and values appear at
  // its upper left).
  QPoint InPlaceAway() const {
    return ActiveView()->viewport()->rect().bottomRight() - QPoint(30, 30);
  }
  QPoint Centre(const ShortRect& r) {
    return ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>((r.left + r.right) / 2),
                                              static_cast<int16_t>((r.top + r.bottom) / 2)});
  }
  QPoint InPlaceAt(int x, int y) {
    return ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)});
  }
  // Measure ▸ New Parameter of the value, with nothing selected.
  GObj* InPlaceParameter(const QString& value) {
    OnModal([value](QWidget* window) {
      auto* dialog = qobject_cast<ParameterDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      TypeInto(dialog->ValueEdit(), value);
      dialog->OkButton()->click();
    });
    Click(InPlaceAway());
    if (!Command(kInPlaceNewParameterRecord)) return nullptr;
    GObj* made = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsParameterObject(o)) made = o;
    }
    return made;
  }
  // The colour dialog: its starting colour to *starts, then the colour
  // chosen (OK) or, without one, Cancel.
  void InPlaceAnswerColor(std::optional<QColor> choose, std::vector<uint32_t>* starts) {
    OnModal([choose, starts](QWidget* window) {
      auto* dialog = qobject_cast<QColorDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      const QColor c = dialog->currentColor();
      starts->push_back(static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                        (static_cast<uint32_t>(c.blue()) << 16));
      if (choose) {
        dialog->setCurrentColor(*choose);
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
  }
};

TEST_F(InPlaceScenario, ACaptionWithAFractionAndALengthFollowsTheSegmentAndSurvivesAReopen) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  const std::vector<GObj*> midpoints = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(midpoints.size(), 3u);
  GObj* side = nullptr;
  GObj* vertex = nullptr;
  {
    side = ParentAt(*sketch, midpoints[0], 0);
    ASSERT_NE(side, nullptr);
    vertex = ParentAt(*sketch, side, 0);
  }
  ASSERT_NE(vertex, nullptr);

  // The side's length, measured from the menu with the side clicked on.
  Click(InPlaceAway());
  Click((ClientOf(vertex) * 3 + ClientOf(midpoints[0])) / 4);
  ASSERT_TRUE(Command(kInPlaceLengthRecord));
  GObj* length = nullptr;
  { length = sketch->At(sketch->selectionHead); }
  ASSERT_NE(length, nullptr);
  ASSERT_TRUE(IsValueObject(length));
  { ASSERT_EQ(ParentAt(*sketch, length, 0), side); }
  const std::string lengthBefore = PlainValue(length);

  // The text tool's click opens an edit on a new caption; nothing is in
  // the history yet.
  ASSERT_TRUE(ChooseTool(kToolText));
  UndoRecord* historyBefore = sketch->undoCurrent;
  Click(InPlaceAt(120, 100));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  ASSERT_EQ(InPlaceTextEdit::Mode(), kEditCaption);
  EXPECT_EQ(sketch->undoCurrent, historyBefore);

  Type(QStringLiteral("L="));
  // The symbol bar's fraction button, as its click sends it.
  ASSERT_TRUE(Frame()->OnCommand(kInPlaceFractionButton, CommandSource::kControl));
  Type(QStringLiteral("1"));
  Key(Qt::Key_Tab);
  Type(QStringLiteral("2"));
  Key(Qt::Key_End, Qt::ControlModifier);
  Type(QStringLiteral(" "));
  // A click on the measurement offers its value and its name; the value
  // goes in.
  QStringList offered;
  AnswerPropertyMenu(0, &offered);
  Click(Centre(length->screenRect));
  ASSERT_EQ(offered.size(), 2);
  EXPECT_EQ(offered[0].toStdString(), lengthBefore + "*");  // the value is the default
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  Settle(1500);
  EXPECT_EQ(FlyingBoxCount(), 0);
  Key(Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());

  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  GObj* caption = captions[0];
  EXPECT_EQ(caption->row, ToIndex(ConstraintRow::HyperlinkText));
  EXPECT_EQ(InPlaceReferenceCount(caption), 1);
  {
    EXPECT_EQ(ParentAt(*sketch, caption, 0), length);
    EXPECT_TRUE(IsSelected(caption));
  }
  EXPECT_EQ(caption->hidden, 0);
  const std::string typed = Plain(caption);
  EXPECT_EQ(typed.rfind("L=", 0), 0u) << typed;
  EXPECT_NE(typed.find(lengthBefore), std::string::npos) << typed << " / " << lengthBefore;
  // The creation is one step.
  ASSERT_NE(sketch->undoCurrent, historyBefore);
  EXPECT_EQ(sketch->undoCurrent->prev, historyBefore);

  // Dragging the segment's end: the caption shows the new length.
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  const QPoint from = ClientOf(vertex);
  Drag(from, from + QPoint(-60, 40));
  const std::string lengthAfter = PlainValue(length);
  ASSERT_NE(lengthAfter, lengthBefore);
  const std::string followed = Plain(caption);
  EXPECT_NE(followed.find(lengthAfter), std::string::npos) << followed;
  EXPECT_EQ(followed.find(lengthBefore), std::string::npos) << followed;

  // A double click edits it again; Undo takes the edit back.
  // On its first letters, away from the reference (which drags).
  const ShortRect box = caption->screenRect;
  DoubleClick(
      Centre(ShortRect{box.left, box.top, static_cast<int16_t>(box.left + 12), box.bottom}));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  EXPECT_EQ(InPlaceEdited(), caption);
  Key(Qt::Key_End, Qt::ControlModifier);
  Type(QStringLiteral("!"));
  Key(Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_EQ(Plain(caption), followed + "!");
  ASSERT_TRUE(Command(kInPlaceUndoRecord));
  EXPECT_EQ(Plain(caption), followed);
  EXPECT_EQ(InPlaceReferenceCount(caption), 1);

  // Saved and reopened, the caption still names the measurement.
  const QString saved = work.filePath(QStringLiteral("caption.vel"));
  ASSERT_FALSE(SaveAs(saved).isEmpty());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("关闭")}));
  ASSERT_NE(Open(saved), nullptr);
  Sketch* again = ActiveSketch();
  captions = Captions(again);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(Plain(captions[0]), followed);
  ASSERT_EQ(InPlaceReferenceCount(captions[0]), 1);
  GObj* reopenedLength = ParentAt(*again, captions[0], 0);
  ASSERT_TRUE(IsValueObject(reopenedLength));
  EXPECT_EQ(PlainValue(reopenedLength), lengthAfter);
}

// Documents name the fonts of their texts by face, so a caption keeps its
// face through a save and a reopen wherever that face sits in the table.
TEST_F(InPlaceScenario, ACaptionsFontIsSavedByItsFaceName) {
  const int32_t times = TimesFaceIndex() + 1;
  std::string face;
  uint16_t word = 0;
  if (!FaceNameForFile(times, &face, &word) || face.empty()) GTEST_SKIP() << "no fonts";
  ASSERT_TRUE(DocumentEnv().FontFaceName(times, &face, &word));
  EXPECT_EQ(DocumentEnv().LookupFileFont(face.data(), face.size()), times);

  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(InPlaceAt(100, 100));
  Type(QStringLiteral("abc"));
  Key(Qt::Key_Escape);
  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  // The face chosen in the format bar's font box, the caption selected.
  FormatBarControls* bar = Frame()->FormatControls();
  ASSERT_NE(bar, nullptr);
  Idle();
  const int entry = bar->FontBox()->findData(times);
  ASSERT_GE(entry, 0);
  bar->FontBox()->setCurrentIndex(entry);
  Settle();
  ASSERT_EQ(captions[0]->textStyle.font, times);

  const QString saved = work.filePath(QStringLiteral("font.vel"));
  EXPECT_TRUE(SaveAs(saved).contains(QByteArray::fromStdString(face)));
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("关闭")}));
  ASSERT_NE(Open(saved), nullptr);
  captions = Captions(ActiveSketch());
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0]->textStyle.font, times);
}

// A click with the text tool and another click elsewhere, nothing typed:
// no caption stays and the history is as it was.
TEST_F(InPlaceScenario, AnEmptyNewCaptionLeavesNothingBehind) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  UndoRecord* before = sketch->undoCurrent;
  Click(InPlaceAt(100, 100));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  Click(InPlaceAt(400, 300));
  EXPECT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_TRUE(Captions(sketch).empty());
  EXPECT_EQ(sketch->undoCurrent, before);
}

// Enter with nothing open edits what is selected: a parameter's value
// (all of it selected, so typing replaces it), else a caption.
TEST_F(InPlaceScenario, EnterEditsTheSelectedParametersValue) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  GObj* parameter = InPlaceParameter(QStringLiteral("3"));
  ASSERT_NE(parameter, nullptr);

  Click(InPlaceAway());
  Key(Qt::Key_Return);
  EXPECT_FALSE(InPlaceTextEdit::IsOpen()) << "nothing selected, nothing to edit";
  // The parameter shows nothing but its value box, where a click opens
  // the edit itself; Select All (Ctrl+A) selects it, the sketch's only
  // object.
  Key(Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(ActiveSketch()->selectionHead, parameter->self);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  Key(Qt::Key_Return);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  EXPECT_EQ(InPlaceTextEdit::Mode(), kEditParameterValue);
  EXPECT_EQ(InPlaceEdited(), parameter);
  Type(QStringLiteral("5"));
  Key(Qt::Key_Return);
  EXPECT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_DOUBLE_EQ(AsValueObject(parameter)->value, 5.0);
}

// The format bar's controls act on the text being typed: bold, a size from
// the size box (a bad one changes nothing) and a colour; a style over the
// whole text becomes the caption's own. Without a text they are off.
TEST_F(InPlaceScenario, TheFormatBarStylesTheTextBeingTyped) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  FormatBarControls* bar = Frame()->FormatControls();
  ASSERT_NE(bar, nullptr);
  Click(InPlaceAway());
  Idle();
  EXPECT_FALSE(bar->FontBox()->isEnabled());
  EXPECT_FALSE(bar->Bold()->isEnabled());

  ASSERT_TRUE(ChooseTool(kToolText));
  Click(InPlaceAt(100, 100));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  Type(QStringLiteral("abc"));
  Key(Qt::Key_A, Qt::ControlModifier);
  Idle();
  EXPECT_TRUE(bar->Bold()->isEnabled());
  EXPECT_FALSE(bar->Bold()->isChecked());
  bar->Bold()->trigger();
  EXPECT_TRUE(bar->Bold()->isChecked());
  bar->SizeBox()->setEditText(QStringLiteral("0"));
  EXPECT_FALSE(bar->ApplySizeEntry());
  bar->SizeBox()->setEditText(QStringLiteral("24"));
  EXPECT_TRUE(bar->ApplySizeEntry());
  EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("24"));
  std::vector<uint32_t> starts;
  InPlaceAnswerColor(QColor(0xff, 0, 0), &starts);
  bar->ColorButton()->click();
  Settle();
  EXPECT_EQ(PendingModalSteps(), 0u);
  Key(Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());

  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  const TextStyle& style = AsCaption(captions[0])->text.style;
  EXPECT_EQ(style.weight, 2);
  EXPECT_EQ(style.size, 24);
  EXPECT_EQ(style.red, 256);
  EXPECT_EQ(style.green, 1);
  EXPECT_EQ(style.blue, 1);
  // Selected, the caption shows its style on the bar.
  Idle();
  EXPECT_TRUE(bar->Bold()->isChecked());
  EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("24"));
}

// Choosing a text colour: the colour dialog starts from the edited text's
// colour (0x10000 when it has none) or from the first selected object's
// colour; a cancel changes nothing; the chosen colour styles the text.
TEST_F(InPlaceScenario, ChoosingATextColourStartsFromTheTextAndAppliesTheChoice) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  FormatBarControls* bar = Frame()->FormatControls();
  ASSERT_NE(bar, nullptr);
  std::vector<uint32_t> starts;

  ASSERT_TRUE(ChooseTool(kToolText));
  Click(InPlaceAt(120, 120));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  Type(QStringLiteral("xyz"));
  Key(Qt::Key_A, Qt::ControlModifier);
  Idle();
  // A cancel applies nothing; a text without its own colour starts the
  // dialog at 0x10000.
  TextStyle caret;
  ASSERT_TRUE(GetCurrentTextStyle(ActiveSketch(), &caret));
  const bool coloured = caret.red > 0 && caret.green > 0 && caret.blue > 0;
  InPlaceAnswerColor(std::nullopt, &starts);
  bar->ColorButton()->click();
  Settle();
  ASSERT_EQ(starts.size(), 1u);
  if (!coloured) {
    EXPECT_EQ(starts[0], 0x10000u);
  }
  InPlaceAnswerColor(QColor(0x99, 0x66, 0x33), &starts);
  bar->ColorButton()->click();
  Settle();
  // The next pick starts from the colour the text has now.
  InPlaceAnswerColor(std::nullopt, &starts);
  bar->ColorButton()->click();
  Settle();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[2], 0x00336699u);
  Key(Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  const TextStyle& style = AsCaption(captions[0])->text.style;
  EXPECT_EQ(style.red, 0x99 + 1);
  EXPECT_EQ(style.green, 0x66 + 1);
  EXPECT_EQ(style.blue, 0x33 + 1);

  // Without an editor the dialog starts from the selected caption's
  // colour, and the colour button runs the command on it.
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Click(InPlaceAway());
  Click(Centre(captions[0]->screenRect));
  { ASSERT_TRUE(IsSelected(captions[0])); }
  const uint32_t own = captions[0]->color & 0xFFFFFFu;
  Idle();
  InPlaceAnswerColor(QColor(0xff, 0, 0), &starts);
  bar->ColorButton()->click();
  Settle();
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[3], own);
  EXPECT_EQ(AsCaption(captions[0])->text.style.red, 0xff + 1);
  EXPECT_EQ(AsCaption(captions[0])->text.style.blue, 1);
}

// Emptying an existing caption and clicking away deletes it as the Delete
// command would: one step, which Undo brings back whole.
TEST_F(InPlaceScenario, AnEmptiedCaptionIsDeletedAsOneStepThatUndoBringsBack) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(InPlaceAt(100, 100));
  Type(QStringLiteral("ab"));
  Key(Qt::Key_Escape);
  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  GObj* caption = captions[0];
  UndoRecord* made = sketch->undoCurrent;

  // Enter on the selected caption opens it; everything goes.
  { ASSERT_TRUE(IsSelected(caption)); }
  Key(Qt::Key_Return);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_Backspace);
  Click(InPlaceAt(500, 400));
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_TRUE(Captions(sketch).empty());
  ASSERT_NE(sketch->undoCurrent, made);
  EXPECT_EQ(sketch->undoCurrent->prev, made);

  ASSERT_TRUE(Command(kInPlaceUndoRecord));
  captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(Plain(captions[0]), "ab");
  EXPECT_EQ(captions[0]->hidden, 0);
}

// While a caption is typed, the point tool's press on empty paper makes a
// point there (it follows the drag) and the caption names it; the point and
// the caption are two steps of the history.
TEST_F(InPlaceScenario, ThePointToolsPressOnPaperPutsANewPointIntoTheCaption) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(InPlaceAt(100, 100));
  Type(QStringLiteral("at "));
  // Choosing a tool ends the edit with the text kept; Enter on the
  // selected caption edits it again, the point tool still current.
  ASSERT_TRUE(ChooseTool(kToolPoint));
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  ASSERT_EQ(Captions(sketch).size(), 1u);
  UndoRecord* before = sketch->undoCurrent;
  Key(Qt::Key_Return);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  Key(Qt::Key_End, Qt::ControlModifier);
  Drag(InPlaceAt(300, 250), InPlaceAt(340, 280));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  Key(Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());

  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  ASSERT_EQ(InPlaceReferenceCount(captions[0]), 1);
  GObj* point = nullptr;
  { point = ParentAt(*sketch, captions[0], 0); }
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(ClassOf(point), ObjectClass::Point);
  EXPECT_EQ(point->screenRect.left, 340);
  EXPECT_EQ(point->screenRect.top, 280);
  // Two steps: the point, then the caption's edit.
  ASSERT_NE(sketch->undoCurrent, before);
  ASSERT_NE(sketch->undoCurrent->prev, nullptr);
  EXPECT_EQ(sketch->undoCurrent->prev->prev, before);
  ASSERT_TRUE(Command(kInPlaceUndoRecord));
  ASSERT_EQ(Captions(sketch).size(), 1u);
  EXPECT_EQ(InPlaceReferenceCount(Captions(sketch)[0]), 0);
  ASSERT_TRUE(Command(kInPlaceUndoRecord));
  for (GObj* o : Objects(sketch)) EXPECT_NE(o, point);
}

// A click on a measurement while typing offers its value and its name, the
// value checked; the name chosen goes in as a name; a dismissed chooser
// puts nothing in.
TEST_F(InPlaceScenario, ThePropertyChooserPutsInTheChosenProperty) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  GObj* parameter = InPlaceParameter(QStringLiteral("3"));
  ASSERT_NE(parameter, nullptr);
  ASSERT_FALSE(parameter->screenRect.IsEmpty());
  const ShortRect r = parameter->screenRect;
  const QPoint onName = InPlaceAt(r.left + 4, (r.top + r.bottom) / 2);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(InPlaceAt(100, 300));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  QStringList offered;
  AnswerPropertyMenu(-1, &offered);
  Click(onName);
  ASSERT_EQ(offered.size(), 2);
  EXPECT_TRUE(offered[0].endsWith(QStringLiteral("*")));
  EXPECT_FALSE(offered[1].endsWith(QStringLiteral("*")));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  offered.clear();
  AnswerPropertyMenu(1, &offered);
  Click(onName);
  ASSERT_EQ(offered.size(), 2);
  Key(Qt::Key_Escape);
  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  ASSERT_EQ(InPlaceReferenceCount(captions[0]), 1);
  CaptionReference entry;
  { ASSERT_TRUE(GetCaptionReference(*sketch, captions[0], 0, &entry)); }
  EXPECT_EQ(entry.kind, kReferenceName);
  EXPECT_EQ(QString::fromStdString(Plain(captions[0])), offered[1]);
}

// The text bar comes up while a caption is typed when the document asks
// for it, and goes again when the edit ends; otherwise it stays away.
TEST_F(InPlaceScenario, TheTextBarShowsForACaptionEditWhenTheDocumentAsks) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  VelAppDoc* document = NewDocument(&view, &sketch);
  ASSERT_NE(document, nullptr);
  QToolBar* bar = Frame()->FormatBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->isVisible());
  ASSERT_TRUE(ChooseTool(kToolText));
  for (int32_t asks : {1, 0}) {
    // The document's own preference, as its file or preferences set it.
    PageAt(document->Engine(), 0)->preferences.showTextToolbar = asks;
    Click(InPlaceAt(100, 100));
    ASSERT_TRUE(InPlaceTextEdit::IsOpen());
    EXPECT_EQ(bar->isVisible(), asks != 0);
    Key(Qt::Key_Escape);
    ASSERT_FALSE(InPlaceTextEdit::IsOpen());
    EXPECT_FALSE(bar->isVisible()) << asks;
  }
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
