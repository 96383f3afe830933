// The Properties sheet's pages in the program as main wires it: a label
// typed with a symbol name, the children menu moving the sheet, a
// measurement's precision, a locus's sample count and a plot's domain.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string_view>

#include "constructions/locus.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/menu_button.h"
#include "dialogs/graph/plot_dialogs.h"
#include "dialogs/number/calculator_dialog.h"
#include "dialogs/sheets/object_label_pages.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "dialogs/sheets/plot_page.h"
#include "dialogs/sheets/value_function_pages.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "properties/property_page_kind.h"
#include "text/text_references.h"
#include "values/calculation.h"
#include "values/expression_test_support.h"
#include "values/sampled_function.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

// Drives the object Properties sheet through menus, clicks and keys, and checks what its pages
// write to the object. A test opens a sample, finds or makes an object and hands PropertiesOf a
// step; the step is queued, the menu opens the sheet, and the step works in it and closes it with
// OK or Cancel. Checks on the object follow once the menu call has returned. Undo records are
// counted before and after, so a test can tell that one OK made one step. Later fixtures derive
// from this one and add plots and functions read off a drawing.
class PropertyPagesScenario : public ProgramFixture {
 protected:
  // Returns void because a fatal gtest assertion can only be used in a void function.
  void OpenSample(const char* file) {
    ASSERT_NE(Open(SamplePath(QString::fromLatin1(file))), nullptr);
  }
  GObj* Vertex(const QString& label) {
    for (GObj* obj : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
      if (LabelOf(obj) == label) return obj;
    }
    return nullptr;
  }
  // Null stands for none as well as for several, so a caller's check against null also proves that
  // the object is the only one of its row.
  GObj* OnlyOfRow(ConstraintRow row) {
    const std::vector<GObj*> found = ObjectsOfRow(ActiveSketch(), ToIndex(row));
    return found.size() == 1 ? found.front() : nullptr;
  }
  // The steps the Undo item can take back.
  uint32_t Steps() const {
    // Counts from the current record back along prev. Tests compare this with an earlier count, so
    // steps made while setting up do not matter.
    uint32_t n = 0;
    for (const UndoRecord* r = ActiveSketch()->undoCurrent; r != nullptr; r = r->prev) ++n;
    return n;
  }
  // Opens the sheet on `obj` from the Edit menu and runs `step` in it.
  void PropertiesOf(GObj* obj, const std::function<void(ObjectPropertiesSheet*)>& step) {
    // A click on empty paper, then on the object where it is drawn.
    Click(QPoint(5, 5));
    if (ClassOf(obj) == ObjectClass::Point) {
      Click(ClientOf(obj));
    } else if (ClassOf(obj) == ObjectClass::Straight) {
      Click(MiddleOf(obj));
    } else if (ClassOf(obj) == ObjectClass::Locus) {
      // A curve need not pass through the middle of its box, so the click goes to one of its own
      // samples; with 50 samples that is index 16.
      const PlotSample* on = AsLocus(obj)->PointSample(AsLocus(obj)->sampleCount / 3);
      Click(ClientOf(on->x, on->y));
    } else {
      // The name at the left: a parameter's number takes presses itself.
      const QPoint middle = MiddleOf(obj);
      // Only x is taken from the converted corner, 4 units in from the left edge; y comes from the
      // middle of the box, so the press lands at mid-height of the text.
      Click(QPoint(ActiveView()
                       ->ToClient(ScreenPoint{static_cast<int16_t>(obj->screenRect.left + 4),
                                              obj->screenRect.top})
                       .x(),
                   middle.y()));
    }
    bool ran = false;
    // Queued before the menu is used, because the step runs while the menu call is still going on;
    // that is also why capturing locals by reference works. A failed assertion in here leaves only
    // the lambda, and ran then stays false for the check below.
    OnModal([&](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
      ran = true;
      step(sheet);
    });
    ASSERT_TRUE(Menu({"编辑", "属性"}));
    EXPECT_TRUE(ran) << "no sheet opened";
    EXPECT_EQ(PendingModalSteps(), 0u);
    // A step left in the queue would otherwise run in the next dialog a test opens.
    ClearModalSteps();
  }
  // Clicks the tab of the page kind; false when the sheet has no such page.
  static bool ShowPage(ObjectPropertiesSheet* sheet, PropertyPageKind kind) {
    // Pages are found by id and not by tab position, since which pages a sheet has depends on the
    // object.
    for (int i = 0; i < sheet->PageCount(); ++i) {
      if (sheet->Page(i)->PageId() != ToIndex(kind)) continue;
      QTabBar* tabs = sheet->Tabs()->tabBar();
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
      // Read back from the sheet, so a tab click that did not switch the page counts as a failure
      // too.
      return sheet->ActiveIndex() == i;
    }
    return false;
  }
};

TEST_F(PropertyPagesScenario, ASymbolNameBecomesItsCharacterAsTypedAndClearingHidesTheLabel) {
  OpenSample("labelled_triangle.vel");
  GObj* a = Vertex(QStringLiteral("A"));
  ASSERT_NE(a, nullptr);
  const uint32_t steps = Steps();
  PropertiesOf(a, [](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Label));
    auto* text = qobject_cast<QLineEdit*>(Control(sheet, kLabelPageTextId));
    ASSERT_NE(text, nullptr);
    TypeInto(text, QStringLiteral("{alpha}1"));
    // Checked before OK: the replacement happens in the edit box during typing, not when the label
    // is stored.
    EXPECT_EQ(text->text(), QStringLiteral("α1"));
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  EXPECT_EQ(LabelOf(a), QStringLiteral("α1"));
  EXPECT_TRUE(LabelShown(a));
  EXPECT_EQ(Steps(), steps + 1);

  PropertiesOf(a, [](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Label));
    auto* text = qobject_cast<QLineEdit*>(Control(sheet, kLabelPageTextId));
    ASSERT_NE(text, nullptr);
    text->setFocus();
    text->selectAll();
    // A real key press and not setText: QLineEdit reports textEdited for a user's edits only, and
    // setText does not emit it.
    QTest::keyClick(text, Qt::Key_Delete);
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  EXPECT_FALSE(LabelShown(a));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(LabelShown(a));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(PropertyPagesScenario, TheChildrenMenuListsTheSegmentsAndMovesTheSheet) {
  OpenSample("labelled_triangle.vel");
  GObj* a = Vertex(QStringLiteral("A"));
  ASSERT_NE(a, nullptr);
  // Filled inside the step and checked after the sheet has closed; an activeAfter of -1 means that
  // no page was active.
  QStringList items;
  QString titleAfter;
  int activeAfter = -1;
  PropertiesOf(a, [&](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Object));
    auto* parents = qobject_cast<MenuButton*>(Control(sheet, kObjectPageParentsId));
    auto* children = qobject_cast<MenuButton*>(Control(sheet, kObjectPageChildrenId));
    ASSERT_TRUE(parents != nullptr && children != nullptr);
    // A free point has no parents.
    EXPECT_EQ(parents->text(), QStringLiteral("无父对象"));
    EXPECT_FALSE(parents->isEnabled());
    EXPECT_TRUE(children->isEnabled());
    EXPECT_TRUE(children->text().startsWith(QStringLiteral("子对象")));
    // The user picks the first segment the menu lists.
    children->runMenu = [&items](QMenu* menu, QPoint) -> int32_t {
      int32_t chosen = -1;
      for (QAction* action : menu->actions()) {
        // The data is what the pick returns, so entries without any, such as separators, cannot be
        // chosen and are not listed.
        if (!action->data().isValid()) continue;
        items << action->text();
        // The test on chosen keeps the first segment, while the loop goes on to collect the texts
        // of the remaining entries.
        if (chosen < 0 && action->text().startsWith(QStringLiteral("线段"))) {
          chosen = action->data().toInt();
        }
      }
      return chosen;
    };
    children->OpenButton();
    // Read straight after the pick, without letting events run in between, so the sheet has to
    // have moved by the time OpenButton returns.
    titleAfter = sheet->windowTitle();
    activeAfter = sheet->ActivePage() != nullptr ? sheet->ActivePage()->PageId() : -1;
    EXPECT_TRUE(ClickControl(sheet, kControlIdCancel));
  });
  ASSERT_FALSE(items.isEmpty());
  // A corner of the triangle is an end of two sides, hence at least two segments; further children
  // are allowed.
  EXPECT_GE(items.filter(QStringLiteral("线段")).size(), 2) << items.join(u'|').toStdString();
  EXPECT_TRUE(titleAfter.startsWith(QStringLiteral("线段"))) << titleAfter.toStdString();
  EXPECT_EQ(activeAfter, ToIndex(PropertyPageKind::Object));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The Object page tells how the object is made, each object it names a
// link; a click on one goes on to that object.
TEST_F(PropertyPagesScenario, ALinkInTheDescriptionMovesTheSheetToThatObject) {
  OpenSample("labelled_triangle.vel");
  GObj* segment = nullptr;
  // With several segments the last one is taken; which one it is does not matter, as the expected
  // endpoint is read from the link itself.
  for (GObj* s : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment))) {
    if (ClassOf(s) == ObjectClass::Straight) segment = s;
  }
  ASSERT_NE(segment, nullptr);
  QString titleAfter;
  int linksSeen = 0;
  ObjRef target = kNoObject;
  PropertiesOf(segment, [&](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Object));
    auto* description =
        qobject_cast<FormattedTextButton*>(Control(sheet, kObjectPageDescriptionId));
    ASSERT_NE(description, nullptr);
    ASSERT_NE(description->Content(), nullptr) << "a segment is described";
    ASSERT_NE(description->Links(), nullptr);
    // The user moves along the sentence until the pointer is over a name
    // other than the segment's (the hand cursor shows), and clicks it.
    QPoint over(-1, -1);
    // A grid of 3 pixels is fine enough to hit a name in the text without sending a move for each
    // pixel. A negative x in over means that nothing suitable has been found yet.
    for (int y = 0; y < description->height(); y += 3) {
      for (int x = 0; x < description->width(); x += 3) {
        // Sent directly to the widget, so the move has been handled, and HoverLink is up to date,
        // when sendEvent returns.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), description->mapToGlobal(QPointF(x, y)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(description, &move);
        const TextReferenceLink* link = description->HoverLink();
        if (link == nullptr) continue;
        // Counts grid positions that lie over a link, so one name adds many; only more than zero
        // is expected.
        ++linksSeen;
        EXPECT_EQ(description->cursor().shape(), Qt::PointingHandCursor);
        // The description may name the segment itself, and a click there would not move the sheet.
        // The first link to another object is kept, and its object is remembered for the checks
        // after the sheet has closed.
        if (over.x() < 0 && link->object != segment->self) {
          over = QPoint(x, y);
          target = link->object;
        }
      }
    }
    ASSERT_GE(over.x(), 0) << "no link to a parent";
    QTest::mouseClick(description, Qt::LeftButton, Qt::NoModifier, over);
    // Gives the event loop a moment to handle what the click may have posted before the title is
    // read.
    QTest::qWait(20);
    titleAfter = sheet->windowTitle();
    EXPECT_EQ(sheet->ActivePage()->PageId(), ToIndex(PropertyPageKind::Object));
    EXPECT_TRUE(ClickControl(sheet, kControlIdCancel));
  });
  EXPECT_GT(linksSeen, 0);
  // The sheet went on to the named endpoint.
  GObj* endpoint = ActiveSketch()->At(target);
  ASSERT_NE(endpoint, nullptr);
  EXPECT_EQ(ClassOf(endpoint), ObjectClass::Point);
  EXPECT_TRUE(titleAfter.startsWith(QStringLiteral("点"))) << titleAfter.toStdString();
  EXPECT_TRUE(titleAfter.contains(LabelOf(endpoint))) << titleAfter.toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(PropertyPagesScenario, ThousandthsGiveAMeasurementThreeDecimals) {
  OpenSample("labelled_triangle.vel");
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  // The distance needs both points, so the second is added with Shift and does not replace the
  // first.
  SelectOnly(a);
  Click(ClientOf(b), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"度量", "距离"}));
  GObj* distance = OnlyOfRow(ConstraintRow::MeasureDistance);
  ASSERT_NE(distance, nullptr);
  PropertiesOf(distance, [](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Value));
    auto* precision = qobject_cast<QComboBox*>(Control(sheet, kValuePagePrecisionId));
    ASSERT_NE(precision, nullptr);
    // The index in the list is the number of decimals: entry 3, thousandths, is stored as
    // precision 3, so the six entries stand for 0 to 5.
    ASSERT_EQ(precision->count(), 6);
    EXPECT_EQ(precision->itemText(3), QStringLiteral("千分之一"));
    // A measurement has no parameter part.
    EXPECT_FALSE(Control(sheet, kValuePageParameterId)->isVisibleTo(sheet));
    precision->setCurrentIndex(3);
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  EXPECT_EQ(AsValueObject(distance)->precision, 3);
  // The shown value has three decimals.
  const TextNode* node = AsValueObject(distance)->labelNode;
  ASSERT_NE(node, nullptr);
  char16_t text[256] = {};
  // The cast is needed because the service takes a node that is not const.
  const int32_t n = TextNodeSvc().WritePlainText(const_cast<TextNode*>(node), text, 256);
  // The count is held to 0 to 255, so neither a negative result nor one beyond the buffer can make
  // the string read outside the 256 characters.
  const QString shown = QString::fromUtf16(text, std::clamp(n, 0, 255));
  // Exactly three decimals: 1.234 matches, 1.23 has too few, and in 1.2345 the digit after the
  // third rules the match out.
  EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("\\d\\.\\d{3}(?!\\d)"))))
      << shown.toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(PropertyPagesScenario, FiftySamplesGiveTheLocusFiftyPoints) {
  OpenSample("locus.vel");
  GObj* locus = OnlyOfRow(ConstraintRow::Locus);
  ASSERT_NE(locus, nullptr);
  const uint32_t steps = Steps();
  // Kept from the sample file, so that the undo at the end can be checked without knowing the
  // number.
  const int32_t count = AsLocus(locus)->sampleCount;
  PropertiesOf(locus, [](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Plot));
    auto* samples = qobject_cast<QLineEdit*>(Control(sheet, kPlotPageSamplesId));
    ASSERT_NE(samples, nullptr);
    // A locus of a point takes at least 20 samples: the sheet says so and
    // stays open.
    TypeInto(samples, QStringLiteral("10"));
    QString said;
    // The message box is modal and holds up the OK click below until it is closed, so its answer
    // has to be scheduled before that click. If no box is up when the timer fires, said stays
    // empty and the check for 20 fails.
    QTimer::singleShot(100, [&said] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        said = box->text();
        box->accept();
      }
    });
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
    Settle();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(said.contains(QStringLiteral("20"))) << said.toStdString();
    // The same sheet goes on with a valid number; this second OK is the one that closes it.
    TypeInto(samples, QStringLiteral("50"));
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  EXPECT_EQ(AsLocus(locus)->sampleCount, 50);
  EXPECT_NE(locus->defined, 0);
  // One step that Undo takes back.
  EXPECT_EQ(Steps(), steps + 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(AsLocus(locus)->sampleCount, count);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Checks that the pages of an open sheet follow each other before OK: a label typed on the Label
// page switches the choice on the Value page. OK then stores the label as well as the display
// mode.
TEST_F(PropertyPagesScenario, ALabelTypedForAMeasurementIsTheNameItShows) {
  OpenSample("labelled_triangle.vel");
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  SelectOnly(a);
  Click(ClientOf(b), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"度量", "距离"}));
  GObj* distance = OnlyOfRow(ConstraintRow::MeasureDistance);
  ASSERT_NE(distance, nullptr);
  PropertiesOf(distance, [](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Value));
    auto* own = qobject_cast<QAbstractButton*>(Control(sheet, kValuePageOriginalId));
    auto* current = qobject_cast<QAbstractButton*>(Control(sheet, kValuePageCurrentId));
    ASSERT_TRUE(own != nullptr && current != nullptr);
    // The starting choice is checked so that the switch to the other button further down is known
    // to come from the typing.
    EXPECT_TRUE(own->isChecked());
    EXPECT_TRUE(own->text().startsWith(QStringLiteral("原标签"))) << own->text().toStdString();
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Label));
    TypeInto(Control(sheet, kLabelPageTextId), QStringLiteral("d"));
    // The typed label is what the value will show.
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Value));
    EXPECT_TRUE(current->isChecked());
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  EXPECT_EQ(AsValueObject(distance)->displayMode, kDisplayLabel);
  EXPECT_EQ(LabelOf(distance), QStringLiteral("d"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Changes two settings of one parameter in a single sheet. OK must store them as one undo step,
// and undoing it must bring the value back from 7 to 3.
TEST_F(PropertyPagesScenario, AParametersValueAndEntryBoxAreSetOnTheValuePage) {
  OpenSample("labelled_triangle.vel");
  GObj* t = MakeParameter(QStringLiteral("3"));
  ASSERT_NE(t, nullptr);
  const uint32_t steps = Steps();
  PropertiesOf(t, [](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Value));
    // A parameter is its own name: the first button is off.
    // (The Parameter page has a control of the same id.)
    QWidget* page = sheet->PageOfKind(ToIndex(PropertyPageKind::Value));
    EXPECT_FALSE(Control(page, kValuePageOriginalId)->isEnabled());
    QWidget* value = Control(sheet, kValuePageParameterId);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->isVisibleTo(sheet));
    auto* box = qobject_cast<QCheckBox*>(Control(sheet, kValuePageEditBoxId));
    ASSERT_NE(box, nullptr);
    TypeInto(value, QStringLiteral("7"));
    // The box's starting state is not assumed; the test only asks that a click turns it over.
    const bool had = box->isChecked();
    box->click();
    EXPECT_NE(box->isChecked(), had);
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  EXPECT_DOUBLE_EQ(AsValueObject(t)->value, 7.0);
  EXPECT_EQ(Steps(), steps + 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(AsValueObject(t)->value, 3.0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The Graph menu's records: define a grid, a new function, the
// parametric curve of two functions.
constexpr int32_t kDefineGridRecord = 57;
constexpr int32_t kNewFunctionRecord = 106;
constexpr int32_t kParametricCurveRecord = 147;

// Makes a parametric plot the way a user does, from a grid and two functions entered in their
// dialogs, and edits its domain in the sheet. The makers return null when a command is refused or
// the result is not found, so a test has to check the curve before using it.
class PlotDomainScenario : public PropertyPagesScenario {
 protected:
  // A spot 30 pixels in from the bottom right corner, used as empty paper to drop the selection
  // before the next command or click.
  QPoint Away() const { return ActiveView()->viewport()->rect().bottomRight() - QPoint(30, 30); }
  // The box is in the sketch's screen coordinates, while clicks need the view's, hence the
  // conversion. The sums are int and have to be narrowed again for ScreenPoint; edges at 100 and
  // 161 give 130.
  QPoint Middle(const GObj* obj) const {
    return ActiveView()->ToClient(
        ScreenPoint{static_cast<int16_t>((obj->screenRect.left + obj->screenRect.right) / 2),
                    static_cast<int16_t>((obj->screenRect.top + obj->screenRect.bottom) / 2)});
  }
  GObj* NewFunction(std::string_view source) {
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    // The tokens are captured by value, so the queued step does not depend on this call's locals.
    OnModal([tokens](QWidget* window) {
      auto* dialog = qobject_cast<CalculatorDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      for (uint16_t token : tokens) dialog->Editor()->InsertToken(token);
      dialog->OkButton()->click();
    });
    Click(Away());
    if (!Command(kNewFunctionRecord)) return nullptr;
    GObj* made = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      // No break, so the last function in object order wins: the second call gets the sine and not
      // the cosine made before it.
      if (IsFunctionObject(o)) made = o;
    }
    return made;
  }
  // A parametric curve of cos and sin over 0 to 360.
  GObj* Curve() {
    if (!Command(kDefineGridRecord)) return nullptr;
    GObj* x = NewFunction("3 * cos(x)");
    GObj* y = NewFunction("3 * sin(x)");
    if (x == nullptr || y == nullptr) return nullptr;
    // The new function may still be selected, so the selection is cleared first and then built
    // from x and y, in that order.
    Click(Away());
    Click(Middle(x));
    Click(Middle(y), Qt::ShiftModifier);
    OnModal([](QWidget* window) {
      auto* dialog = qobject_cast<PlotCurveDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      // Only the upper end is typed. The old text is selected first, so that 360 replaces it and
      // is not added to it; the lower end keeps the dialog's 0.
      dialog->DomainEdit(1)->selectAll();
      QTest::keyClicks(dialog->DomainEdit(1), QStringLiteral("360"));
      dialog->PlotButton()->click();
    });
    if (!Command(kParametricCurveRecord)) return nullptr;
    return OnlyOfRow(ConstraintRow::ParametricPlot);
  }
  // The sheet on the curve with the two ends typed on its Plot page.
  void TypeDomain(GObj* curve, const QString& low, const QString& high) {
    Click(Away());
    // Queued before the curve is clicked and the menu is used, since the sheet is already up, and
    // the step running, before the menu call returns.
    OnModal([&](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
      ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Plot));
      // Between the two ends: "≤ x ≤" in formatted text.
      QWidget* found = Control(sheet, kPlotPageDomainVariableId);
      auto* variable = qobject_cast<FormattedTextButton*>(found);
      ASSERT_NE(variable, nullptr)
          << (found != nullptr ? found->metaObject()->className() : "none");
      EXPECT_NE(variable->Content(), nullptr);
      EXPECT_TRUE(variable->isVisible());
      TypeInto(Control(sheet, kPlotPageDomainMinId), low);
      TypeInto(Control(sheet, kPlotPageDomainMaxId), high);
      EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
    });
    // Looked up anew on each call, because a changed domain moves the samples and an earlier
    // position might no longer lie on the curve.
    const PlotSample* on = AsLocus(curve)->PointSample(AsLocus(curve)->sampleCount / 5);
    Click(ClientOf(on->x, on->y));
    ASSERT_TRUE(Menu({"编辑", "属性"}));
    EXPECT_EQ(PendingModalSteps(), 0u);
    ClearModalSteps();
  }
};

TEST_F(PlotDomainScenario, ReversedEndsAreSwappedEqualEndsIgnoredAndAChangeIsOneStep) {
  OpenSample("triangle.vel");
  GObj* curve = Curve();
  ASSERT_NE(curve, nullptr);
  // Makes sure that the 360 typed in the plot dialog arrived, since the undo check at the end
  // expects it back.
  ASSERT_DOUBLE_EQ(AsLocus(curve)->domainMax, 360.0);
  const uint32_t steps = Steps();
  // Typed as low 180 and high -90; the smaller number must end up in domainMin.
  TypeDomain(curve, QStringLiteral("180"), QStringLiteral("-90"));
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMin, -90.0);
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMax, 180.0);
  EXPECT_EQ(Steps(), steps + 1);
  // Equal ends would leave an empty domain. OK still closes the sheet, but the stored ends stay at
  // -90 and 180 and no undo record is added.
  TypeDomain(curve, QStringLiteral("45"), QStringLiteral("45"));
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMin, -90.0);
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMax, 180.0);
  EXPECT_EQ(Steps(), steps + 1);
  // A single undo goes straight back to 0 and 360, which also shows that the ignored entry left
  // nothing of its own to undo.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMin, 0.0);
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMax, 360.0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A function read off a drawing: the smoothing bar applies as it moves
// and Cancel takes it back; OK keeps it.
class DrawingFunctionScenario : public PlotDomainScenario {
 protected:
  static constexpr int32_t kDrawingFunctionRecord = 146;
  // A zigzag of marker ink becomes a picture, and the picture a function.
  GObj* DrawingFunction() {
    if (!Command(kDefineGridRecord) || !ChooseTool(kToolMarker)) return nullptr;
    QWidget* viewport = ActiveView()->viewport();
    const QPoint from(60, 60);
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // Each move goes 10 pixels right, and 30 down on odd steps only: (70, 90), (80, 60), (90, 90)
    // and so on to (180, 60), where the button is released.
    for (int i = 1; i <= 12; ++i) {
      QTest::mouseMove(viewport, from + QPoint(i * 10, (i % 2) * 30));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(120, 0));
    Settle();
    // The marker is put away before the picture is looked for; the selecting click further down
    // also needs the arrow.
    if (!ChooseTool(kToolTranslateArrow)) return nullptr;
    GObj* picture = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (ClassOf(o) == ObjectClass::Picture) picture = o;
    }
    if (picture == nullptr) return nullptr;
    Click(Away());
    // This is (70, 90), the first corner of the zigzag, so the click falls on ink and not into a
    // gap between the strokes.
    Click(from + QPoint(10, 30));
    // The command works on the selection, so a click that missed the picture ends here with null.
    if (!IsSelected(picture) || !Command(kDrawingFunctionRecord)) return nullptr;
    return OnlyOfRow(ConstraintRow::HeightFunction);
  }
  // The function's values across its samples.
  static std::vector<double> Values(GObj* f) {
    const SampledFunction& samples = AsCalculation(f)->sampled;
    std::vector<double> out;
    for (int32_t i = 0; i < samples.count; i += 4) {
      double y = 0.0;
      // Spreads the index over the sampled range: with 101 samples, index 0 gives firstX and index
      // 100 gives lastX. The max keeps the divisor at 1 when there is a single sample.
      const double x =
          samples.firstX + (samples.lastX - samples.firstX) * i / std::max(samples.count - 1, 1);
      // Places where the function has no value are skipped, so two results can differ in length as
      // well as in numbers.
      if (SampledFunction::Evaluate(&samples, x, &y)) out.push_back(y);
    }
    return out;
  }
  static int32_t Level(GObj* f, Sketch* sketch) {
    // Stays -1 if no level is written, which matches none of the levels 0 to 7 on the bar.
    int32_t level = -1;
    SampledFunction::GetSmoothing(*sketch, f, &level);
    return level;
  }
  // The sheet on the function from the Edit menu, on its Function page.
  void OnFunctionPage(GObj* f, const std::function<void(ObjectPropertiesSheet*, QSlider*)>& step) {
    OnModal([&](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
      ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Function));
      auto* bar = qobject_cast<QSlider*>(Control(sheet, kFunctionPageSmoothingId));
      ASSERT_NE(bar, nullptr);
      step(sheet, bar);
    });
    // The new function stands selected; later the user clicks its name.
    if (!IsSelected(f)) {
      // Pressed near the left edge at mid-height, as PropertiesOf does for texts.
      Click(QPoint(ActiveView()
                       ->ToClient(ScreenPoint{static_cast<int16_t>(f->screenRect.left + 4),
                                              f->screenRect.top})
                       .x(),
                   MiddleOf(f).y()));
    }
    ASSERT_TRUE(IsSelected(f));
    ASSERT_TRUE(Menu({"编辑", "属性"}));
    EXPECT_EQ(PendingModalSteps(), 0u);
    ClearModalSteps();
  }
};

TEST_F(DrawingFunctionScenario, TheSmoothingBarAppliesAsItMovesAndCancelTakesItBack) {
  OpenSample("triangle.vel");
  GObj* f = DrawingFunction();
  ASSERT_NE(f, nullptr);
  Sketch* sketch = ActiveSketch();
  const int32_t before = Level(f, sketch);
  const std::vector<double> valuesBefore = Values(f);
  ASSERT_FALSE(valuesBefore.empty());
  // The end of the bar away from the present level, so that the key press below really changes
  // something.
  const int32_t target = before == 7 ? 0 : 7;
  int32_t levelWhileOpen = -1;
  std::vector<double> valuesWhileOpen;
  OnFunctionPage(f, [&](ObjectPropertiesSheet* sheet, QSlider* bar) {
    EXPECT_EQ(bar->value(), before);
    EXPECT_EQ(bar->maximum(), 7);
    // The user drags the bar to the far end, a step at a time.
    bar->setFocus();
    // In a QSlider the End key goes to the maximum and Home to the minimum, so one key press
    // reaches the target.
    QTest::keyClick(bar, target == 7 ? Qt::Key_End : Qt::Key_Home);
    // Level and values are read while the sheet is still open; after Cancel they could no longer
    // show that the bar applied at once.
    levelWhileOpen = Level(f, sketch);
    valuesWhileOpen = Values(f);
    EXPECT_TRUE(ClickControl(sheet, kControlIdCancel));
  });
  EXPECT_EQ(levelWhileOpen, target);
  EXPECT_NE(valuesWhileOpen, valuesBefore) << "the plot did not follow the bar";
  EXPECT_EQ(Level(f, sketch), before);
  // The doubles are compared without a tolerance, so Cancel has to bring back exactly the same
  // values and not just close ones.
  EXPECT_EQ(Values(f), valuesBefore);
  // OK keeps the level.
  OnFunctionPage(f, [&](ObjectPropertiesSheet* sheet, QSlider* bar) {
    bar->setFocus();
    QTest::keyClick(bar, target == 7 ? Qt::Key_End : Qt::Key_Home);
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  // The same key press as before, but this time the level has to outlive the sheet.
  EXPECT_EQ(Level(f, sketch), target);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
