// Typing a caption in place in the program's window: the text tool's click
// opens an edit, keys type into it, a fraction comes from the symbol bar and
// a click on a segment's length measurement puts a reference to it into the
// text; dragging the segment's end rebuilds the caption's text; a double
// click edits the caption again, and Undo takes that edit back; the caption
// with its reference survives a save and a reopen.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/caption_wiring.h"
#include "app/format_bar.h"
#include "app/in_place_wiring.h"
#include "app/keyboard_wiring.h"
#include "app/text_color_command.h"
#include "commands/construct_commands.h"
#include "document/document_environment.h"
#include "document/engine_document.h"
#include "engine/caption_record.h"
#include "engine/selection.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/undo_apply.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "shell_fixture.h"
#include "text/captions.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"
#include "text/install.h"
#include "text/text_editor.h"
#include "text/text_template.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kLengthRecord = 34;
constexpr uint32_t kFractionButton = 32804;

class InPlaceScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ResetCurrentToolForTesting();
    ShellFixture::SetUp();
    InstallTextLibrary();
    InstallConstructCommands();
    InstallCaptionWiring();
    InstallInPlaceWiring();
    InstallKeyboardWiring();  // Enter on a selection opens its text
  }
  void TearDown() override {
    answer = SaveAnswer::kNo;
    if (manager != nullptr) manager->CloseAllDocuments();
    UninstallKeyboardWiring();
    UninstallInPlaceWiring();
    UninstallCaptionWiring();
    InstallTextRecordServices(nullptr);
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
    ShellFixture::TearDown();
    ResetCurrentToolForTesting();
  }

  static std::vector<GObj*> Captions(Sketch* sketch) {
    std::vector<GObj*> out;
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (obj->classIndex == kClassCaption && obj->row != kRowTextOnPoint) out.push_back(obj);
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
  VelAppDoc* NewDocument(SketchView** view, Sketch** sketch) {
    VelAppDoc* document = manager->OnFileNew();
    if (document == nullptr) return nullptr;
    ChildFrame* frame = manager->FrameOf(document);
    frame->resize(900, 700);
    area->setActiveSubWindow(frame);
    QCoreApplication::processEvents();
    *view = frame->View();
    *sketch = SketchOf(document);
    SetCurrentSketch(*sketch, nullptr);
    return document;
  }
  static QPoint Centre(SketchView* view, const ShortRect& r) {
    return view->ToClient(ScreenPoint{static_cast<int16_t>((r.left + r.right) / 2),
                                      static_cast<int16_t>((r.top + r.bottom) / 2)});
  }
};

TEST_F(InPlaceScenario, ACaptionWithAFractionAndALengthFollowsTheSegmentAndSurvivesAReopen) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  SetCurrentSketch(sketch, nullptr);
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(sketch, &vertex, &midpoint));
  GObj* side = ParentAt(midpoint, 0);
  ASSERT_NE(side, nullptr);

  // The side's length, measured from the menu.
  ClearSelection();
  SelectObject(side);
  FlushCommandRefresh();
  ASSERT_TRUE(window->RunCommandRecord(kLengthRecord));
  GObj* length = ObjectAt(sketch->selectionHead);
  ASSERT_TRUE(IsValueObject(length));
  FrameTick();
  const std::string lengthBefore = PlainValue(length);

  // The text tool's click opens an edit on a new caption; nothing is in
  // the history yet.
  ASSERT_TRUE(SetCurrentTool(kToolText));
  UndoRecord* historyBefore = sketch->undoCurrent;
  const QPoint at = view->ToClient(ScreenPoint{120, 100});
  QTest::mouseMove(view->viewport(), at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  ASSERT_EQ(InPlaceTextEdit::Mode(), kEditCaption);
  EXPECT_EQ(sketch->undoCurrent, historyBefore);

  QTest::keyClicks(view, QStringLiteral("L="));
  ASSERT_TRUE(window->OnCommand(kFractionButton, CommandSource::kControl));
  QTest::keyClicks(view, QStringLiteral("1"));
  QTest::keyClick(view, Qt::Key_Tab);
  QTest::keyClicks(view, QStringLiteral("2"));
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(view, QStringLiteral(" "));
  // A click on the measurement offers its value and its name; the value
  // goes in.
  const QPoint onLength = Centre(view, length->screenRect);
  QStringList offered;
  AnswerPropertyMenu(0, &offered);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLength);
  ASSERT_EQ(offered.size(), 2);
  EXPECT_EQ(offered[0].toStdString(), lengthBefore + "*");  // the value is the default
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  EXPECT_EQ(FlyingBoxCount(), 1);
  for (int i = 0; i < 30; ++i) FrameTick();
  EXPECT_EQ(FlyingBoxCount(), 0);
  QTest::keyClick(view, Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());

  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  GObj* caption = captions[0];
  EXPECT_EQ(caption->row, kRowCaptionWithReferences);
  EXPECT_EQ(CaptionReferenceCount(caption), 1);
  EXPECT_EQ(ParentAt(caption, 0), length);
  EXPECT_EQ(caption->hidden, 0);
  EXPECT_TRUE(IsSelected(caption));
  const std::string typed = Plain(caption);
  EXPECT_EQ(typed.rfind("L=", 0), 0u) << typed;
  EXPECT_NE(typed.find(lengthBefore), std::string::npos) << typed << " / " << lengthBefore;
  // The creation is one step.
  ASSERT_NE(sketch->undoCurrent, historyBefore);
  EXPECT_EQ(sketch->undoCurrent->prev, historyBefore);

  // Dragging the segment's end: the caption shows the new length.
  ASSERT_TRUE(SetCurrentTool(kToolTranslateArrow));
  ASSERT_NO_FATAL_FAILURE(DragBy(view, vertex, -60, 40));
  const std::string lengthAfter = PlainValue(length);
  ASSERT_NE(lengthAfter, lengthBefore);
  const std::string followed = Plain(caption);
  EXPECT_NE(followed.find(lengthAfter), std::string::npos) << followed;
  EXPECT_EQ(followed.find(lengthBefore), std::string::npos) << followed;

  // A double click edits it again; Undo takes the edit back.
  // On its first letters, away from the reference (which drags).
  const ShortRect box = caption->screenRect;
  const QPoint onCaption =
      Centre(view, ShortRect{box.left, box.top, static_cast<int16_t>(box.left + 12), box.bottom});
  QTest::mouseMove(view->viewport(), onCaption);
  // As the window system sends it: press, release, double click, release.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onCaption);
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(onCaption),
                    view->viewport()->mapToGlobal(QPointF(onCaption)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &twice);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onCaption);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  EXPECT_EQ(InPlaceTextEdit::Object(), caption);
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(view, QStringLiteral("!"));
  QTest::keyClick(view, Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_EQ(Plain(caption), followed + "!");
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_EQ(Plain(caption), followed);
  EXPECT_EQ(CaptionReferenceCount(caption), 1);

  // Saved and reopened, the caption still names the measurement.
  const QString saved = work.filePath(QStringLiteral("caption.vel"));
  dialogs.answers.push_back({saved});
  ASSERT_TRUE(document->DoSave(QString(), true));
  EXPECT_TRUE(reported.empty());
  ASSERT_TRUE(manager->CloseAllDocuments());
  VelAppDoc* reopened = OpenChecked(saved);
  ASSERT_NE(reopened, nullptr);
  Sketch* again = SketchOf(reopened);
  SetCurrentSketch(again, nullptr);
  captions = Captions(again);
  ASSERT_EQ(captions.size(), 1u);
  const std::string reopenedText = Plain(captions[0]);
  EXPECT_EQ(reopenedText, followed);
  ASSERT_EQ(CaptionReferenceCount(captions[0]), 1);
  GObj* reopenedLength = ParentAt(captions[0], 0);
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
  VelAppDoc* document = NewDocument(&view, &sketch);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(SetCurrentTool(kToolText));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    view->ToClient(ScreenPoint{100, 100}));
  QTest::keyClicks(view, QStringLiteral("abc"));
  QTest::keyClick(view, Qt::Key_Escape);
  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  AsCaption(captions[0])->text.style.font = static_cast<int16_t>(times);
  captions[0]->textStyle.font = static_cast<int16_t>(times);

  const QString saved = work.filePath(QStringLiteral("font.vel"));
  dialogs.answers.push_back({saved});
  ASSERT_TRUE(document->DoSave(QString(), true));
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(QByteArray::fromStdString(face)));
  file.close();
  ASSERT_TRUE(manager->CloseAllDocuments());
  VelAppDoc* reopened = OpenChecked(saved);
  ASSERT_NE(reopened, nullptr);
  SetCurrentSketch(SketchOf(reopened), nullptr);
  captions = Captions(SketchOf(reopened));
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0]->textStyle.font, times);
}

// A click with the text tool and another click elsewhere, nothing typed:
// no caption stays and the history is as it was.
TEST_F(InPlaceScenario, AnEmptyNewCaptionLeavesNothingBehind) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  ASSERT_TRUE(SetCurrentTool(kToolText));
  UndoRecord* before = sketch->undoCurrent;
  const QPoint at = view->ToClient(ScreenPoint{100, 100});
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  const QPoint away = view->ToClient(ScreenPoint{400, 300});
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, away);
  EXPECT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_TRUE(Captions(sketch).empty());
  EXPECT_EQ(sketch->undoCurrent, before);
}

// Enter with nothing open edits what is selected: a parameter's value
// (all of it selected, so typing replaces it), else a caption.
TEST_F(InPlaceScenario, EnterEditsTheSelectedParametersValue) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  ChildFrame* frame = manager->FrameOf(document);
  frame->resize(900, 700);
  area->setActiveSubWindow(frame);
  QCoreApplication::processEvents();
  SketchView* view = frame->View();
  Sketch* sketch = SketchOf(document);
  SetCurrentSketch(sketch, nullptr);
  GObj* parameter = CreateParameterWithValue(3.0);
  ASSERT_NE(parameter, nullptr);
  // As the New Parameter command makes it when the value box is asked for.
  AsCalculation(parameter)->editableInPlace = 1;
  ValueObject::RebuildLabel(parameter);
  GObj::RecomputeAndInvalidate(parameter);
  FrameTick();

  ClearSelection();
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_FALSE(InPlaceTextEdit::IsOpen()) << "nothing selected, nothing to edit";
  SelectObject(parameter);
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  EXPECT_EQ(InPlaceTextEdit::Mode(), kEditParameterValue);
  EXPECT_EQ(InPlaceTextEdit::Object(), parameter);
  QTest::keyClicks(view, QStringLiteral("5"));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_DOUBLE_EQ(AsValueObject(parameter)->value, 5.0);
}

// The format bar's controls act on the text being typed: bold, a size from
// the size box (a bad one changes nothing) and a colour; a style over the
// whole text becomes the caption's own. Without a text they are off.
TEST_F(InPlaceScenario, TheFormatBarStylesTheTextBeingTyped) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  ChildFrame* frame = manager->FrameOf(document);
  frame->resize(900, 700);
  area->setActiveSubWindow(frame);
  QCoreApplication::processEvents();
  SketchView* view = frame->View();
  Sketch* sketch = SketchOf(document);
  SetCurrentSketch(sketch, nullptr);
  FormatBarControls* bar = window->FormatControls();
  ASSERT_NE(bar, nullptr);
  ClearSelection();
  bar->Update();
  EXPECT_FALSE(bar->FontBox()->isEnabled());
  EXPECT_FALSE(bar->Bold()->isEnabled());

  ASSERT_TRUE(SetCurrentTool(kToolText));
  const QPoint at = view->ToClient(ScreenPoint{100, 100});
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  QTest::keyClicks(view, QStringLiteral("abc"));
  InPlaceTextEdit::Command(kEditSelectAll, false);
  EXPECT_TRUE(bar->Bold()->isEnabled());
  EXPECT_FALSE(bar->Bold()->isChecked());
  bar->Bold()->trigger();
  EXPECT_TRUE(bar->Bold()->isChecked());
  bar->SizeBox()->setEditText(QStringLiteral("0"));
  EXPECT_FALSE(bar->ApplySizeEntry());
  bar->SizeBox()->setEditText(QStringLiteral("24"));
  EXPECT_TRUE(bar->ApplySizeEntry());
  EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("24"));
  FormatBarControls::SetColorPicker([](uint32_t) { return std::optional<uint32_t>(0x0000ff); });
  bar->ColorButton()->click();
  FormatBarControls::SetColorPicker(nullptr);
  QTest::keyClick(view, Qt::Key_Escape);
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
  bar->Update();
  EXPECT_TRUE(bar->Bold()->isChecked());
  EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("24"));
}

// Choosing a text colour: the picker starts from the edited text's colour
// (0x10000 when it has none) or from the first selected object's colour; a
// cancel changes nothing; the chosen colour styles the text, and the
// format bar's colour button runs the same command.
TEST_F(InPlaceScenario, ChoosingATextColourStartsFromTheTextAndAppliesTheChoice) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  std::vector<uint32_t> starts;
  std::optional<uint32_t> answer;
  SetTextColorPicker([&](uint32_t start) {
    starts.push_back(start);
    return answer;
  });

  ASSERT_TRUE(SetCurrentTool(kToolText));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    view->ToClient(ScreenPoint{120, 120}));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  QTest::keyClicks(view, QStringLiteral("xyz"));
  InPlaceTextEdit::Command(kEditSelectAll, false);
  // A cancel applies nothing; a text without its own colour starts the
  // picker at 0x10000.
  TextStyle caret;
  ASSERT_TRUE(GetCurrentTextStyle(&caret));
  const bool coloured = caret.red > 0 && caret.green > 0 && caret.blue > 0;
  EXPECT_FALSE(ChooseTextColorCommand(0));
  ASSERT_EQ(starts.size(), 1u);
  if (!coloured) {
    EXPECT_EQ(starts[0], 0x10000u);
  }
  answer = 0x00336699u;
  EXPECT_TRUE(ChooseTextColorCommand(1));
  // The next pick starts from the colour the text has now.
  answer.reset();
  ChooseTextColorCommand(0);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[2], 0x00336699u);
  QTest::keyClick(view, Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  const TextStyle& style = AsCaption(captions[0])->text.style;
  EXPECT_EQ(style.red, 0x99 + 1);
  EXPECT_EQ(style.green, 0x66 + 1);
  EXPECT_EQ(style.blue, 0x33 + 1);

  // Without an editor the picker starts from the first selected object's
  // colour, and the colour button runs the command.
  SetCurrentSketch(sketch, nullptr);
  ClearSelection();
  captions[0]->color = 0x00102030u;
  SelectObject(captions[0]);
  FormatBarControls* bar = window->FormatControls();
  ASSERT_NE(bar, nullptr);
  bar->Update();
  answer = 0x000000ffu;
  bar->ColorButton()->click();
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[3], 0x00102030u);
  EXPECT_EQ(AsCaption(captions[0])->text.style.red, 0xff + 1);
  EXPECT_EQ(AsCaption(captions[0])->text.style.blue, 1);
  SetTextColorPicker(nullptr);
}

// Emptying an existing caption and clicking away deletes it as the Delete
// command would: one step, which Undo brings back whole.
TEST_F(InPlaceScenario, AnEmptiedCaptionIsDeletedAsOneStepThatUndoBringsBack) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  ASSERT_TRUE(SetCurrentTool(kToolText));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    view->ToClient(ScreenPoint{100, 100}));
  QTest::keyClicks(view, QStringLiteral("ab"));
  QTest::keyClick(view, Qt::Key_Escape);
  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  GObj* caption = captions[0];
  UndoRecord* made = sketch->undoCurrent;

  // Enter on the selected caption opens it; everything goes.
  ASSERT_TRUE(IsSelected(caption));
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  InPlaceTextEdit::Command(kEditSelectAll, false);
  QTest::keyClick(view, Qt::Key_Backspace);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    view->ToClient(ScreenPoint{500, 400}));
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_TRUE(Captions(sketch).empty());
  ASSERT_NE(sketch->undoCurrent, made);
  EXPECT_EQ(sketch->undoCurrent->prev, made);

  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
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
  ASSERT_TRUE(SetCurrentTool(kToolText));
  UndoRecord* before = sketch->undoCurrent;
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    view->ToClient(ScreenPoint{100, 100}));
  QTest::keyClicks(view, QStringLiteral("at "));
  ASSERT_TRUE(SetCurrentTool(kToolPoint));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  const QPoint press = view->ToClient(ScreenPoint{300, 250});
  const QPoint release = view->ToClient(ScreenPoint{340, 280});
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, press);
  QTest::mouseMove(view->viewport(), release);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, release);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  QTest::keyClick(view, Qt::Key_Escape);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());

  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  ASSERT_EQ(CaptionReferenceCount(captions[0]), 1);
  GObj* point = ParentAt(captions[0], 0);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->classIndex, kClassPoint);
  EXPECT_EQ(point->screenRect.left, 340);
  EXPECT_EQ(point->screenRect.top, 280);
  // Two steps: the point, then the caption.
  ASSERT_NE(sketch->undoCurrent, before);
  ASSERT_NE(sketch->undoCurrent->prev, nullptr);
  EXPECT_EQ(sketch->undoCurrent->prev->prev, before);
  const ObjRef pointRef = point->self;
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_TRUE(Captions(sketch).empty());
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_TRUE(ObjectAt(pointRef) == nullptr || !GObj::IsLinked(ObjectAt(pointRef)));
}

// A click on a measurement while typing offers its value and its name, the
// value checked; the name chosen goes in as a name; a dismissed chooser
// puts nothing in.
TEST_F(InPlaceScenario, ThePropertyChooserPutsInTheChosenProperty) {
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  ASSERT_NE(NewDocument(&view, &sketch), nullptr);
  GObj* parameter = CreateParameterWithValue(3.0);
  ASSERT_NE(parameter, nullptr);
  // The offscreen shell lays out no value texts by itself.
  ValueObject::RebuildLabel(parameter);
  GObj::RecomputeAndInvalidate(parameter);
  FrameTick();
  ASSERT_FALSE(parameter->screenRect.IsEmpty());
  ASSERT_TRUE(SetCurrentTool(kToolText));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    view->ToClient(ScreenPoint{100, 300}));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  QStringList offered;
  AnswerPropertyMenu(-1, &offered);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Centre(view, parameter->screenRect));
  ASSERT_EQ(offered.size(), 2);
  EXPECT_TRUE(offered[0].endsWith(QStringLiteral("*")));
  EXPECT_FALSE(offered[1].endsWith(QStringLiteral("*")));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  offered.clear();
  AnswerPropertyMenu(1, &offered);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Centre(view, parameter->screenRect));
  ASSERT_EQ(offered.size(), 2);
  QTest::keyClick(view, Qt::Key_Escape);
  std::vector<GObj*> captions = Captions(sketch);
  ASSERT_EQ(captions.size(), 1u);
  ASSERT_EQ(CaptionReferenceCount(captions[0]), 1);
  CaptionReference entry;
  ASSERT_TRUE(GetCaptionReference(captions[0], 0, &entry));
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
  QToolBar* bar = window->FormatBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->isVisible());
  ASSERT_TRUE(SetCurrentTool(kToolText));
  for (int32_t asks : {1, 0}) {
    PageAt(document->Engine(), 0)->preferences.showTextToolbar = asks;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->ToClient(ScreenPoint{100, 100}));
    ASSERT_TRUE(InPlaceTextEdit::IsOpen());
    EXPECT_EQ(bar->isVisible(), asks != 0);
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_FALSE(InPlaceTextEdit::IsOpen());
    EXPECT_FALSE(bar->isVisible()) << asks;
  }
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
