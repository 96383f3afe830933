// Edit ▸ 参数选项 and, with Shift, 高级参数选项 in the program as main wires
// it: units for the current sketch only, a background colour for the
// sketch and new sketches that a restarted program keeps, the sample
// maximum that the sample fields follow at once, the start pages, the
// sheet without a document, OpenGL refused without a context, and a reset
// that Cancel takes back.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/frame/main_frame.h"
#include "dialogs/preferences/preference_sheet.h"
#include "commands/command_rows.h"
#include "document/page.h"
#include "document/preferences.h"
#include "engine/base/constraint_row.h"
#include "engine/runtime/exit_request.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "render/gl_back_buffer.h"
#include "text/text_colors.h"
#include "text/text_template.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

// Drives the two forms of the preference sheet from the Edit menu and checks what each change does
// to the stored application preferences, the active sketch's defaults and, for the background, the
// drawn view. Steps for the windows are queued before the menu item is chosen, because the sheet
// and the windows it opens are answered while the menu call is still running. The steps run in the
// order the windows open, and once the sheet is closed none may be left in the queue. A control
// that opens a further window is clicked from a queued call, so that the current step can end
// before the next window needs its own.
constexpr int kEditPreferencesUnits = 0;
constexpr int kColorTab = 1;
constexpr int kTextTab = 2;
constexpr int kToolsTab = 3;
// These two count the tabs of the advanced sheet, while the four above count those of the ordinary
// one. The numbers overlap: 1 is the colour page in one sheet and the sampling page in the other,
// so an index is only meaningful together with the sheet that was opened.
constexpr int kSamplingTab = 1;
constexpr int kSystemTab = 2;

class PreferencesScenario : public ProgramFixture {
 protected:
  // Shift as the keyboard reports it to the menus.
  void HoldShift(bool down) {
    // Always sent: a click with Shift leaves it in the last modifiers.
    if (Frame() == nullptr) return;
    // The key goes to the native window instead of a widget, so that Qt takes it in as window
    // system input and updates the modifiers it reports. Before the native window exists there is
    // no handle, and the call does nothing.
    QWindow* window = Frame()->windowHandle();
    if (window == nullptr) return;
    if (down) {
      QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
    } else {
      // The release carries no modifier because Qt takes the state from the event: passing Shift
      // here would leave it reported as held.
      QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
    }
  }
  // Opens the sheet from the Edit menu (advanced: with Shift held) and
  // runs the step in it.
  // Steps in `then` answer the windows that open after the sheet's step.
  void Preferences(bool advanced, const std::function<void(PreferenceSheet*)>& step,
                   std::vector<ModalStep> then = {}) {
    // Set inside the step, so that a menu item that opens nothing, or opens some other window, is
    // told apart from a sheet whose step ran.
    bool ran = false;
    OnModal([&](QWidget* w) {
      auto* sheet = qobject_cast<PreferenceSheet*>(w);
      // The second cast serves only the failure text: if a message box came up in place of the
      // sheet, its wording is printed.
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className()
                                << (box != nullptr ? box->text().toStdString() : std::string());
      ran = true;
      step(sheet);
    });
    // Queued behind the sheet's own step, in the order given, which has to be the order in which
    // the windows appear.
    for (ModalStep& next : then) OnModal(std::move(next));
    // Sent for the ordinary sheet as well: there it is a release, which clears a Shift left over
    // from an earlier click such as the one in MeasureFirstSide. Without it the menu could offer
    // the advanced form.
    HoldShift(advanced);
    const bool opened = Menu({"编辑", advanced ? "高级参数选项" : "参数选项"});
    // Released before anything is asserted, so that a failure below does not leave Shift held for
    // the steps that follow.
    HoldShift(false);
    QAction* item = FindMenuAction({"编辑", advanced ? "高级参数选项" : "参数选项"});
    ASSERT_TRUE(opened) << (item != nullptr ? item->text().toStdString() : "no item") << " "
                        << messages.join(u'|').toStdString();
    EXPECT_TRUE(ran) << "no sheet opened";
    EXPECT_EQ(PendingModalSteps(), 0u);
    // The queued steps refer to locals of this call and of the test. Any step left over is dropped
    // here, before it could run on a later window with those locals gone.
    ClearModalSteps();
    Settle();
  }
  // A click on the sheet's tab, as the user moves to the page.
  static QWidget* ShowTab(PreferenceSheet* sheet, int index) {
    QTabBar* tabs = sheet->Tabs()->tabBar();
    // A sheet can open on the page it was last left on, so the tab is clicked only when another
    // page is showing.
    if (sheet->ActiveIndex() != index) {
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    }
    EXPECT_EQ(sheet->ActiveIndex(), index);
    return sheet->Page(index);
  }
  static void Choose(QWidget* page, uint16_t id, int entry) {
    auto* combo = qobject_cast<QComboBox*>(Control(page, id));
    ASSERT_NE(combo, nullptr) << id;
    combo->setCurrentIndex(entry);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand for the page's handler to see the choice.
    emit combo->activated(entry);
  }
  // A click that opens a window of its own runs after the step returns:
  // that window's step is the next one.
  static void Later(std::function<void()> action) {
    // Clicking directly would open the new window inside the running step, which could not return
    // until that window closed. The queued call runs from the event loop instead. Pointers
    // captured by the action must still be valid then, which holds as long as the sheet stays
    // open.
    QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
  }
  // The sheet again, after a window it opened closed.
  static ModalStep OnSheet(std::function<void(PreferenceSheet*)> step) {
    // The step is captured by value because it runs long after this function has returned. It has
    // no flag of its own: if the sheet does not come back, the count of pending steps in
    // Preferences shows it.
    return [step](QWidget* w) {
      auto* sheet = qobject_cast<PreferenceSheet*>(w);
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className()
                                << (box != nullptr ? box->text().toStdString() : std::string());
      step(sheet);
    };
  }
  // A message box answered OK, its text kept.
  static ModalStep Message(QString* text) {
    // Only the pointer is kept, so the string must outlive the step. A later step may read it,
    // since the box has been answered by then.
    return [text](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr) << w->metaObject()->className();
      *text = box->text();
      box->button(QMessageBox::Ok)->click();
    };
  }
  static QString MeasurementText(GObj* m) {
    // A measurement without a label node gives an empty string, so a check for a unit name fails
    // with a message and no null node is read.
    TextNode* node = AsValueObject(m)->labelNode;
    return node != nullptr ? QString::fromStdString(WritePlainTextUtf8(node)) : QString();
  }
  // Selects the first two free points and measures their distance. The click near the corner
  // empties the selection first, and Shift adds the second point to the first. The new measurement
  // is taken to be the last object of the sketch; null comes back if there are too few points, the
  // menu item fails or the last object is no value.
  GObj* MeasureFirstSide() {
    const std::vector<GObj*> points = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    if (points.size() < 2) return nullptr;
    Click(QPoint(5, 5));
    Click(ClientOf(points[0]));
    Click(ClientOf(points[1]), Qt::ShiftModifier);
    if (!Menu({"度量", "距离"})) return nullptr;
    const std::vector<GObj*> all = Objects(ActiveSketch());
    return !all.empty() && IsValueObject(all.back()) ? all.back() : nullptr;
  }
};

TEST_F(PreferencesScenario, InchesForTheCurrentSketchLeaveNewSketchesInCentimetres) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* ab = MeasureFirstSide();
  ASSERT_NE(ab, nullptr);
  EXPECT_TRUE(MeasurementText(ab).contains(QStringLiteral("厘米")))
      << MeasurementText(ab).toStdString();
  Sketch* sketch = ActiveSketch();
  Preferences(false, [](PreferenceSheet* sheet) {
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("参数选项"));
    ASSERT_EQ(sheet->PageCount(), 4);
    const QStringList titles = {"单位", "颜色", "文本", "工具"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet->Tabs()->tabText(i), titles[i]);
    QWidget* units = ShowTab(sheet, kEditPreferencesUnits);
    auto* current = qobject_cast<QCheckBox*>(Control(units, 1264));
    auto* fresh = qobject_cast<QCheckBox*>(Control(units, 1265));
    ASSERT_TRUE(current != nullptr && fresh != nullptr);
    // A sketch is current: only it, and the choice is the user's.
    EXPECT_TRUE(current->isChecked());
    EXPECT_FALSE(fresh->isChecked());
    EXPECT_TRUE(current->isEnabled());
    // Clearing the only checked box checks the other.
    current->click();
    EXPECT_TRUE(fresh->isChecked());
    // From "new sketches" alone, this click checks both boxes and the next clears the second,
    // which brings back the starting state. The unit chosen below therefore goes to the current
    // sketch only.
    current->click();
    fresh->click();
    EXPECT_TRUE(current->isChecked());
    EXPECT_FALSE(fresh->isChecked());
    Choose(units, 1110, 2);  // 英寸
    // Control 1 accepts the sheet and control 2 cancels it, here and in the other tests.
    ClickControl(sheet, 1);
  });
  EXPECT_EQ(ActiveSketch(), sketch);
  EXPECT_EQ(sketch->defaults.lengthUnit, 2);
  EXPECT_TRUE(MeasurementText(ab).contains(QStringLiteral("英寸")))
      << MeasurementText(ab).toStdString();
  // The application still holds unit 1, and that is what the new sketch below starts with, while
  // the open sketch has 2.
  EXPECT_EQ(AppPreferences().doc.distanceUnit, 1);
  ASSERT_NE(NewSketch(), nullptr);
  EXPECT_NE(ActiveSketch(), sketch);
  EXPECT_EQ(ActiveSketch()->defaults.lengthUnit, 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(PreferencesScenario, ABackgroundForBothRepaintsTheViewAndOutlivesTheProgram) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const QColor chosen(40, 60, 90);
  bool picked = false;
  // Answers the colour dialog that the background button opens. It stands between two steps for
  // the sheet: the first presses the button, the last accepts the sheet once the dialog has
  // closed.
  const ModalStep pickColour = [&](QWidget* w) {
    auto* dialog = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    picked = true;
    dialog->setCurrentColor(chosen);
    dialog->accept();
  };
  Preferences(false,
              [&](PreferenceSheet* sheet) {
                QWidget* colours = ShowTab(sheet, kColorTab);
                auto* fresh = qobject_cast<QCheckBox*>(Control(colours, 1265));
                ASSERT_NE(fresh, nullptr);
                fresh->click();  // the current sketch and all new ones
                Later([colours] { ClickControl(colours, 1015); });  // 背景
              },
              {pickColour, OnSheet([](PreferenceSheet* sheet) { ClickControl(sheet, 1); })});
  EXPECT_TRUE(picked);
  Settle(200);
  // Colours are stored with red in the lowest byte: 40, 60, 90 is 0x28, 0x3C, 0x5A and packs to
  // 0x5A3C28. The checks mask off the top byte, which is not part of the colour.
  const uint32_t stored = static_cast<uint32_t>(chosen.red()) |
                          static_cast<uint32_t>(chosen.green()) << 8 |
                          static_cast<uint32_t>(chosen.blue()) << 16;
  EXPECT_EQ(ActiveSketch()->defaults.colors[7] & 0xFFFFFF, stored);
  EXPECT_EQ(AppPreferences().doc.colors[7] & 0xFFFFFF, stored);
  EXPECT_EQ(ViewImage().pixelColor(3, 3), chosen);

  // File ▸ 退出 (the documents kept as they are): the program ends,
  // writing its preference file, and starts again.
  for (VelAppDoc* document : Documents()->Documents()) document->SetModifiedFlag(false);
  ASSERT_TRUE(Menu({"文件", "退出"}));
  Settle(200);
  // The fixture is taken down and set up again by hand to play a restart within one test. The
  // framework still calls TearDown after the test body, so it has to cope with a program that is
  // already gone.
  ProgramFixture::TearDown();
  {
    // The restarted program gets a fresh set of modules, so the colour has to come back from the
    // preference file. The second TearDown stays inside this block, because the modules must be in
    // force until the program has ended.
    Modules again;
    ModulesScope inForce(again);
    ProgramFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(AppPreferences().doc.colors[7] & 0xFFFFFF, stored);
    ASSERT_NE(NewSketch(), nullptr);
    EXPECT_EQ(ActiveSketch()->defaults.colors[7] & 0xFFFFFF, stored);
    Settle(200);
    EXPECT_EQ(ViewImage().pixelColor(3, 3), chosen);
    ProgramFixture::TearDown();
  }
  // Leaving through the menu sets an exit request that belongs to the process and not to the
  // fixture. It is cleared so that tests run later in the same process do not find it.
  ResetExitRequestForTesting();
}

TEST_F(PreferencesScenario, TheSampleFieldsFollowTheMaximumAsItIsTyped) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  // Both sample fields are above the new maximum: each is refused.
  QString locusRefusal;
  QString plotRefusal;
  // Runs after both message boxes, when the refused sheet is in front again, so both texts can be
  // checked here. The values 250 and 260 lie within 20 to 300 and differ, so a mix-up of the two
  // fields would show in the results.
  const ModalStep lower = OnSheet([&](PreferenceSheet* sheet) {
    EXPECT_EQ(locusRefusal, QStringLiteral("请输入一个在20与300之间的值。"));
    EXPECT_EQ(plotRefusal, QStringLiteral("请输入一个在20与300之间的值。"));
    TypeInto(Control(sheet->Page(kSamplingTab), 1256), QStringLiteral("250"));
    TypeInto(Control(sheet->Page(kSamplingTab), 1257), QStringLiteral("260"));
    ClickControl(sheet, 1);
  });
  Preferences(true,
              [&](PreferenceSheet* sheet) {
                EXPECT_EQ(sheet->windowTitle(), QStringLiteral("高级参数选项"));
                ASSERT_EQ(sheet->PageCount(), 3);
                EXPECT_EQ(sheet->Tabs()->tabText(0), QStringLiteral("输出"));
                QWidget* sampling = ShowTab(sheet, kSamplingTab);
                TypeInto(Control(sampling, 1258), QStringLiteral("300"));
                // The locus field refuses what the new maximum no longer allows.
                TypeInto(Control(sampling, 1256), QStringLiteral("400"));
                // One click on OK brings up both refusals, the locus field's and then the plot
                // field's. Their range already ends at 300, although that maximum has only been
                // typed and not yet stored.
                Later([sheet] { ClickControl(sheet, 1); });
              },
              {Message(&locusRefusal), Message(&plotRefusal), lower});
  EXPECT_EQ(AppPreferences().maxLocusSamples, 300);
  EXPECT_EQ(AppPreferences().locusSamples, 250);
  EXPECT_EQ(AppPreferences().plotSamples, 260);
  // The document service has to give the same values as the application's preferences, so both are
  // checked.
  EXPECT_EQ(DocumentSvc().Preferences().maxSampleCount, 300);
  EXPECT_EQ(DocumentSvc().Preferences().locusSampleCount, 250);
}

// The maximum has a fixed range of its own, ending at 500000. The typed 700000 is refused, and
// after Cancel the stored 250000 still stands.
TEST_F(PreferencesScenario, TooManyMaximumSamplesAreRefusedWithTheRange) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  QString refusal;
  Preferences(true,
              [&](PreferenceSheet* sheet) {
                QWidget* sampling = ShowTab(sheet, kSamplingTab);
                TypeInto(Control(sampling, 1258), QStringLiteral("700000"));
                Later([sheet] { ClickControl(sheet, 1); });
              },
              {Message(&refusal), OnSheet([](PreferenceSheet* sheet) { ClickControl(sheet, 2); })});
  EXPECT_EQ(refusal, QStringLiteral("请输入一个在20与500000之间的值。"));
  EXPECT_EQ(AppPreferences().maxLocusSamples, 250000);
}

TEST_F(PreferencesScenario, EachSheetOpensOnItsOwnPages) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Preferences(false, [](PreferenceSheet* sheet) {
    ShowTab(sheet, kTextTab);
    ClickControl(sheet, 2);
  });
  Preferences(true, [](PreferenceSheet* sheet) {
    // Page ids run on across both sheets: the ordinary pages start at 0, and the first advanced
    // page is 4 although its tab index is 0.
    EXPECT_EQ(sheet->ActivePage()->PageId(), 4);  // 输出, not the Text page
    ShowTab(sheet, kSystemTab);
    ClickControl(sheet, 2);
  });
  Preferences(false, [](PreferenceSheet* sheet) {
    // The ordinary sheet was left on the text page, but the advanced one was opened in between, so
    // it starts at its first page again.
    EXPECT_EQ(sheet->ActivePage()->PageId(), 0);  // 单位
    ShowTab(sheet, kTextTab);
    ClickControl(sheet, 2);
  });
  Preferences(false, [](PreferenceSheet* sheet) {
    // The same form opened twice in a row returns to the page it was left on, here id 2. Leaving
    // by Cancel does not prevent that.
    EXPECT_EQ(sheet->ActivePage()->PageId(), 2);
    ClickControl(sheet, 2);
  });
}

// With no current sketch there is nothing to choose between: both boxes are disabled and "new
// sketches" is the checked one, so the angle unit goes to the application and from there to the
// next sketch.
TEST_F(PreferencesScenario, WithoutADocumentTheChangesGoToNewSketches) {
  Preferences(false, [](PreferenceSheet* sheet) {
    QWidget* units = ShowTab(sheet, kEditPreferencesUnits);
    auto* current = qobject_cast<QCheckBox*>(Control(units, 1264));
    auto* fresh = qobject_cast<QCheckBox*>(Control(units, 1265));
    ASSERT_TRUE(current != nullptr && fresh != nullptr);
    EXPECT_FALSE(current->isEnabled());
    EXPECT_FALSE(fresh->isEnabled());
    EXPECT_FALSE(current->isChecked());
    EXPECT_TRUE(fresh->isChecked());
    Choose(units, 1111, 0);  // 弧度
    ClickControl(sheet, 1);
  });
  EXPECT_EQ(AppPreferences().doc.angleUnit, 0);
  ASSERT_NE(NewSketch(), nullptr);
  EXPECT_EQ(ActiveSketch()->defaults.angleUnit, 0);
}

// Opacity and selectability belong to the application, so they change here even though the box for
// new sketches is left as it was.
TEST_F(PreferencesScenario, TheToolsPageReachesTheApplicationForTheCurrentSketch) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Preferences(false, [](PreferenceSheet* sheet) {
    QWidget* tools = ShowTab(sheet, kToolsTab);
    auto* opacity = qobject_cast<QLineEdit*>(Control(tools, 1252));
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->text(), QStringLiteral("50.0"));
    TypeInto(opacity, QStringLiteral("5"));  // boundary hidden: at least 10 %
    Choose(tools, 1442, 1);                  // 中等
    ClickControl(sheet, 1);
  });
  // The field is in percent and the stored value is a fraction: the typed 5 is raised to 10 and
  // becomes 0.1.
  EXPECT_FLOAT_EQ(AppPreferences().polygonOpacity, 0.1f);
  // The list entry is translated, not stored by its index: entry 1 becomes 5, and the document
  // service gives the same number as its pick radius.
  EXPECT_EQ(AppPreferences().selectability, 5);
  EXPECT_EQ(DocumentSvc().Preferences().basePickRadius, 5);
}

TEST_F(PreferencesScenario, ItalicLabelsSwitchedOffRelabelEveryObject) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> points = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_FALSE(points.empty());
  ASSERT_TRUE(ActiveSketch()->defaults.italicLabels);
  // The template form is compared because it includes the formatting; the plain text of a label
  // would read the same with and without italics.
  const std::u16string before = points[0]->label.node != nullptr
                                    ? WriteTemplateString(points[0]->label.node)
                                    : std::u16string();
  Preferences(false, [](PreferenceSheet* sheet) {
    QWidget* text = ShowTab(sheet, kTextTab);
    auto* italics = qobject_cast<QCheckBox*>(Control(text, 1160));
    ASSERT_NE(italics, nullptr);
    EXPECT_TRUE(italics->isChecked());
    italics->click();
    EXPECT_TRUE(Control(text, kPrefTextStyleButton)->isEnabled());
    ClickControl(sheet, 1);
  });
  EXPECT_FALSE(ActiveSketch()->defaults.italicLabels);
  ASSERT_NE(points[0]->label.node, nullptr);
  EXPECT_NE(WriteTemplateString(points[0]->label.node), before);
}

TEST_F(PreferencesScenario, OpenGlWithoutAContextIsRefusedAndResetIsTakenBackByCancel) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  // The type needs its namespace here because the fixture's method of the same name hides it. Both
  // snapshots are copies, taken before the sheet opens, so nothing done in the sheet can alter
  // them.
  const vel::Preferences app = AppPreferences();
  const DocumentPreferences sketchBefore = SketchPreferences(ActiveSketch());
  QString refusal;
  const ModalStep resetThenCancel = OnSheet([&](PreferenceSheet* sheet) {
    QWidget* system = sheet->Page(kSystemTab);
    EXPECT_EQ(refusal, QStringLiteral("这台计算机的显卡不支持OpenGL。"));
    // The refusal puts the list back to its first entry; the rejected choice does not stay on
    // show.
    EXPECT_EQ(qobject_cast<QComboBox*>(Control(system, 1700))->currentIndex(), 0);
    // Reset changes what the sheet holds, and the Cancel that follows must discard it. The
    // comparisons at the end would fail if the reset had already reached the application or the
    // sketch.
    ASSERT_TRUE(ClickControl(system, kPrefResetButton));
    ClickControl(sheet, 2);
  });
  Preferences(true,
              [&](PreferenceSheet* sheet) {
                QWidget* system = ShowTab(sheet, kSystemTab);
                auto* acceleration = qobject_cast<QComboBox*>(Control(system, 1700));
                ASSERT_NE(acceleration, nullptr);
                ASSERT_EQ(acceleration->count(), 2);
                EXPECT_EQ(acceleration->itemText(0), QStringLiteral("无"));
                EXPECT_EQ(acceleration->itemText(1), QStringLiteral("OpenGL"));
                // Choosing the entry brings up the refusal box at once, without waiting for OK, so
                // the choice itself has to be queued.
                Later([system] { Choose(system, 1700, 1); });
              },
              {Message(&refusal), resetThenCancel});
  EXPECT_EQ(AppPreferences().graphicsAcceleration, app.graphicsAcceleration);
  EXPECT_EQ(AppPreferences().doc, app.doc);
  EXPECT_EQ(AppPreferences().maxLocusSamples, app.maxLocusSamples);
  EXPECT_EQ(SketchPreferences(ActiveSketch()), sketchBefore);
}

TEST_F(PreferencesScenario, FadingSwitchedOnReachesTheSketchAtTheSliderSpeed) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  Preferences(false, [](PreferenceSheet* sheet) {
    QWidget* colours = ShowTab(sheet, kColorTab);
    auto* fading = qobject_cast<QCheckBox*>(Control(colours, 1159));
    ASSERT_NE(fading, nullptr);
    fading->click();
    ClickControl(sheet, 1);
  });
  // The slider of a sketch that never faded stands at 9.
  EXPECT_EQ(sketch->defaults.traceFade, 16 - 9);
  EXPECT_EQ(SketchPreferences(sketch).fadeTime, 7);
}

TEST_F(PreferencesScenario, ANewResolutionIsAnnouncedOnceAndWaitsForARestart) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const int32_t resolution = AppPreferences().screenResolution;
  QString notice;
  Preferences(true,
              [](PreferenceSheet* sheet) {
                QWidget* system = ShowTab(sheet, kSystemTab);
                // Centimetres: pixels per centimetre.
                EXPECT_EQ(qobject_cast<QLabel*>(Control(system, 1255))->text(),
                          QStringLiteral("像素/厘米"));
                TypeInto(Control(system, 1253), QStringLiteral("50"));
                ClickControl(sheet, 1);
              },
              {Message(&notice)});
  // The box appears after the sheet is accepted, which is why its step is queued behind the
  // sheet's.
  EXPECT_EQ(notice, QStringLiteral("为使您改变的屏幕分辨率生效，您必须退出并重新启动维创绘图。"));
  EXPECT_EQ(AppPreferences().screenResolution, 127);  // 50 × 2.54, rounded
  // Guards the test itself: had the resolution been 127 from the start, nothing would have changed
  // and there would be nothing to announce.
  EXPECT_NE(AppPreferences().screenResolution, resolution);
  // The acceleration the list showed as "OpenGL" is stored as OpenGL and
  // taken by the drawing at once.
  EXPECT_EQ(AppPreferences().graphicsAcceleration, kAccelerationOpenGL);
  EXPECT_EQ(AccelerationPreference(), kAccelerationOpenGL);
  // The stored value shown again and kept: no second notice.
  Preferences(true, [](PreferenceSheet* sheet) {
    ShowTab(sheet, kSystemTab);
    ClickControl(sheet, 1);
  });
  EXPECT_EQ(AppPreferences().screenResolution, 127);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(PreferencesScenario, TheColourMenusCustomColoursAreEditedOnTheSystemPage) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const QColor custom(12, 34, 56);
  const ModalStep editColours = [&](QWidget* w) {
    auto* dialog = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    // Qt keeps one table of custom colours for all colour dialogs, so the entry can be set without
    // working the dialog's own controls. Accepting the dialog then lets the program take the table
    // over.
    QColorDialog::setCustomColor(0, custom);
    dialog->accept();
  };
  Preferences(true,
              [](PreferenceSheet* sheet) {
                QWidget* system = ShowTab(sheet, kSystemTab);
                Later([system] { ClickControl(system, kPrefEditColorsButton); });
              },
              {editColours, OnSheet([](PreferenceSheet* sheet) { ClickControl(sheet, 1); })});
  // 12, 34, 56 is 0x0C, 0x22, 0x38. The whole value is compared without a mask, so the top byte
  // has to be zero.
  EXPECT_EQ(CustomColorTable()[0], 0x38220Cu);  // red in the low byte
}

// The Edit menu opened with Shift held shows 高级参数选项; Shift released
// before the click, the item opens the advanced sheet it shows.
TEST_F(PreferencesScenario, TheItemOpensTheFormItShowedWhenShiftIsReleasedFirst) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  QString title;
  OnModal([&](QWidget* w) {
    // Read before the cast is checked, so the title is known even if some other window opened.
    title = w->windowTitle();
    auto* sheet = qobject_cast<PreferenceSheet*>(w);
    ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
    ASSERT_TRUE(ClickControl(sheet, 2));
  });
  // The steps are spelled out because the Preferences helper keeps Shift down until the item has
  // been chosen, and here it must come up before that.
  HoldShift(true);
  QAction* item = FindMenuAction({"编辑", "高级参数选项"});
  ASSERT_NE(item, nullptr);
  HoldShift(false);
  ASSERT_TRUE(item->text().startsWith(QStringLiteral("高级参数选项")))
      << item->text().toStdString();
  // Shift is up by now, so the form has to follow from what the item showed and not from the
  // keyboard at the moment of the click.
  item->trigger();
  Settle();
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(title, QStringLiteral("高级参数选项"));
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
