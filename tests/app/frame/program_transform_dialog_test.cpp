// The Transform menu's Translate and Rotate dialogs in the program as main
// wires it: the typed amount is the one the image uses, however the dialog
// is left with OK; Cancel and Escape leave the sketch and its history as
// they were; the view keeps showing the sketch while the dialog is open;
// the dialog opens where it opened before; and while it is open the main
// window's menus and shortcuts do nothing.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/frame/main_frame.h"
#include "commands/edit/clipboard_selection.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_position.h"
#include "dialogs/base/vel_dialog.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/transform/transform_dialog.h"
#include "engine/geometry/angles.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

// Control ids of the dialogs' amount fields.
constexpr uint16_t kTranslateDistanceEdit = 1019;
constexpr uint16_t kRotateAngleField = 1032;

class TransformDialogs : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    ASSERT_EQ(vertices.size(), 3u);
  }
  size_t ObjectCount() { return Objects(ActiveSketch()).size(); }
  // The newest point of the sketch other than the given ones.
  GObj* NewestPoint() {
    GObj* newest = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (o->classIndex == ToIndex(ObjectClass::Point) && RowOf(*o) != ConstraintRow::Free)
        newest = o;
    }
    return newest;
  }
  static double Distance(GObj* a, GObj* b) {
    return std::hypot(AsPoint(a)->x - AsPoint(b)->x, AsPoint(a)->y - AsPoint(b)->y);
  }
  QString UndoText() {
    QAction* undo = FindMenuAction({"编辑", "撤消"});
    if (undo == nullptr) {
      // The item names the step: find it by its start.
      for (QAction* a : FindMenuAction({"编辑"})->menu()->actions()) {
        if (a->text().startsWith(QStringLiteral("撤消"))) return a->text();
      }
      return {};
    }
    return undo->text();
  }
  std::vector<GObj*> vertices;
};

// Typed, Tab to the next control, then Enter: the image lies at the typed
// distance in the sketch's unit.
TEST_F(TransformDialogs, TranslateByTheTypedDistanceAfterTabAndEnter) {
  GObj* source = vertices[0];
  SelectOnly(source);
  const size_t before = ObjectCount();
  OnModal([](QWidget* window) {
    auto* edit = qobject_cast<QLineEdit*>(Control(window, kTranslateDistanceEdit));
    ASSERT_NE(edit, nullptr);
    TypeInto(edit, QStringLiteral("3"));
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle(30);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : window, Qt::Key_Return);
  });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_EQ(ObjectCount(), before + 1);
  GObj* image = NewestPoint();
  ASSERT_NE(image, nullptr);
  const int32_t unit = ActiveSketch()->defaults.lengthUnit;
  const double expected = unit == 0 ? 3.0 : 3.0 * PixelsPerLengthUnit(unit);
  EXPECT_NEAR(Distance(image, source), expected, 0.5);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Typed and OK pressed at once (no Tab): the rotated image appears.
TEST_F(TransformDialogs, RotateByTheTypedAngleWithTheOkButton) {
  GObj* centre = vertices[0];
  GObj* source = vertices[1];
  SelectOnly(centre);
  ASSERT_TRUE(Menu({"变换", "标记中心"}));
  SelectOnly(source);
  const size_t before = ObjectCount();
  OnModal([](QWidget* window) {
    TypeInto(Control(window, kRotateAngleField), QStringLiteral("60"));
    ASSERT_TRUE(ClickControl(window, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"变换", "旋转"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_EQ(ObjectCount(), before + 1);
  GObj* image = NewestPoint();
  ASSERT_NE(image, nullptr);
  EXPECT_NEAR(Distance(image, centre), Distance(source, centre), 0.01);
  // 60 degrees: the chord equals the radius.
  EXPECT_NEAR(Distance(image, source), Distance(source, centre), 0.01);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Each dialog's buttons say what they do, in the program's own words, with
// their mnemonics.
TEST_F(TransformDialogs, TheButtonsNameTheirTransform) {
  struct Case {
    const char* row;
    const char* ok;
  };
  const Case cases[] = {{"平移", "平移(&T)"}, {"旋转", "旋转(&R)"}, {"缩放", "缩放(&D)"}};
  SelectOnly(vertices[0]);
  ASSERT_TRUE(Menu({"变换", "标记中心"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SelectOnly(vertices[1]);
    QStringList texts;
    OnModal([&texts](QWidget* window) {
      for (uint16_t id : {kControlIdOk, kControlIdCancel, kControlIdHelp}) {
        auto* button = qobject_cast<QAbstractButton*>(Control(window, id));
        texts << (button != nullptr ? button->text() : QStringLiteral("?"));
      }
      ASSERT_TRUE(ClickControl(window, kControlIdCancel));
    });
    ASSERT_TRUE(Menu({"变换", QString::fromUtf8(c.row)}));
    ASSERT_EQ(PendingModalSteps(), 0u);
    EXPECT_EQ(texts.join(u'|').toStdString(), std::string(c.ok) + "|取消(&C)|帮助(&H)");
  }
}

// Leaving without OK: no image, and the history is as it was.
TEST_F(TransformDialogs, CancelAndEscapeLeaveTheSketchAndHistoryAsBefore) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> leave;
  };
  const Case cases[] = {
      {"Cancel button",
       [](QWidget* w) {
         TypeInto(Control(w, kTranslateDistanceEdit), QStringLiteral("2"));
         ASSERT_TRUE(ClickControl(w, kControlIdCancel));
       }},
      {"Escape",
       [](QWidget* w) {
         QLineEdit* edit = qobject_cast<QLineEdit*>(Control(w, kTranslateDistanceEdit));
         TypeInto(edit, QStringLiteral("2"));
         QTest::keyClick(edit, Qt::Key_Escape);
       }},
      {"Escape untouched", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectOnly(vertices[2]);
    const size_t before = ObjectCount();
    UndoRecord* history = ActiveSketch()->undoCurrent;
    const QString undoText = UndoText();
    OnModal(c.leave);
    ASSERT_TRUE(Menu({"变换", "平移"}));
    EXPECT_EQ(PendingModalSteps(), 0u);
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_EQ(ActiveSketch()->undoCurrent, history);
    EXPECT_EQ(UndoText(), undoText);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The pixels around each vertex as the view shows them now.
QImage Around(const QImage& view, QPoint at) {
  return view.copy(at.x() - 6, at.y() - 6, 13, 13);
}

TEST_F(TransformDialogs, TheViewKeepsShowingTheSketchWhileTheDialogIsOpen) {
  SelectOnly(vertices[0]);
  Settle(200);
  const QImage before = ViewImage();
  std::vector<QPoint> places;
  for (GObj* v : vertices) places.push_back(ClientOf(v));
  std::vector<QImage> shown;
  OnModal([&](QWidget* window) {
    // Paints that the dialog's opening asked for, then the view's picture.
    Settle(300);
    const QImage during = ViewImage();
    for (const QPoint& at : places) shown.push_back(Around(during, at));
    ASSERT_TRUE(ClickControl(window, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  ASSERT_EQ(shown.size(), places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i], Around(before, places[i]));
  }
}

// Control ids of the dialogs' rows.
constexpr uint16_t kByVectorRadio = 1018;
constexpr uint16_t kTailText = 1029;
constexpr uint16_t kHeadText = 1028;
constexpr uint16_t kRotateMarkedRadio = 1031;
constexpr uint16_t kRotateFixedRadio = 1030;
constexpr uint16_t kRotateUnit = 1033;
constexpr uint16_t kTranslateAngleUnit = 1047;
constexpr uint16_t kCentreText = 1035;

bool ControlShown(QWidget* window, uint16_t id) {
  QWidget* w = FindControl(window, id);
  return w != nullptr && w->isVisibleTo(window);
}
bool Enabled(QWidget* window, uint16_t id) {
  QWidget* w = FindControl(window, id);
  return w != nullptr && w->isEnabled();
}
bool HasText(QWidget* window, uint16_t id) {
  auto* text = qobject_cast<FormattedTextButton*>(FindControl(window, id));
  return text != nullptr && text->Content() != nullptr;
}
QString LabelText(QWidget* window, uint16_t id) {
  auto* label = qobject_cast<QLabel*>(FindControl(window, id));
  return label != nullptr ? label->text() : QStringLiteral("?");
}

// With a vector marked, Translate opens on 标记: only the from and to rows
// show, naming the vector's tail and head.
TEST_F(TransformDialogs, ByMarkedVectorShowsOnlyTheFromAndToRows) {
  SelectOnly(vertices[0]);
  Click(ClientOf(vertices[1]), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"变换", "标记向量"}));
  SelectOnly(vertices[2]);
  std::vector<uint16_t> shown;
  bool vectorChosen = false;
  bool named = false;
  OnModal([&](QWidget* window) {
    Settle(30);
    auto* radio = qobject_cast<QAbstractButton*>(Control(window, kByVectorRadio));
    vectorChosen = radio != nullptr && radio->isEnabled() && radio->isChecked();
    for (uint16_t id : {1019, 1023, 1030, 1031, 1032, 1033, 1041, 1042, 1043, 1044, 1045, 1046,
                        1047, 1048, 1049, 1050, 1051, 1053, 1054, 1055, 1056, 1028, 1029}) {
      if (ControlShown(window, id)) shown.push_back(id);
    }
    named = HasText(window, kTailText) && HasText(window, kHeadText);
    ASSERT_TRUE(ClickControl(window, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  EXPECT_TRUE(vectorChosen);
  EXPECT_EQ(shown, (std::vector<uint16_t>{1053, 1054, 1028, 1029}));
  EXPECT_TRUE(named);
}

// Without a marked angle the marked-angle choice is greyed and the typed
// angle shows; the centre is named.
TEST_F(TransformDialogs, RotateWithoutAMarkedAngleGreysTheMarkedChoice) {
  SelectOnly(vertices[0]);
  ASSERT_TRUE(Menu({"变换", "标记中心"}));
  SelectOnly(vertices[1]);
  bool fixedOn = false, markedOn = true, editShown = false, centreNamed = false;
  OnModal([&](QWidget* window) {
    Settle(30);
    fixedOn = Enabled(window, kRotateFixedRadio);
    markedOn = Enabled(window, kRotateMarkedRadio);
    editShown = ControlShown(window, kRotateAngleField);
    centreNamed = HasText(window, kCentreText);
    ASSERT_TRUE(ClickControl(window, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"变换", "旋转"}));
  EXPECT_TRUE(fixedOn);
  EXPECT_FALSE(markedOn);
  EXPECT_TRUE(editShown);
  EXPECT_TRUE(centreNamed);
}

// The amounts' unit labels follow the sketch's angle unit.
TEST_F(TransformDialogs, AngleUnitLabelsFollowTheSketch) {
  struct Case {
    int32_t angleUnit;
    const char* rotate;
    const char* translate;
  };
  const Case cases[] = {{0, "弧度", "弧度"}, {1, "度", "°"}};
  SelectOnly(vertices[0]);
  ASSERT_TRUE(Menu({"变换", "标记中心"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angleUnit);
    ActiveSketch()->defaults.angleUnit = c.angleUnit;
    SelectOnly(vertices[1]);
    QString rotate, translate;
    OnModal([&](QWidget* window) {
      rotate = LabelText(window, kRotateUnit);
      ASSERT_TRUE(ClickControl(window, kControlIdCancel));
    });
    ASSERT_TRUE(Menu({"变换", "旋转"}));
    OnModal([&](QWidget* window) {
      translate = LabelText(window, kTranslateAngleUnit);
      ASSERT_TRUE(ClickControl(window, kControlIdCancel));
    });
    ASSERT_TRUE(Menu({"变换", "平移"}));
    EXPECT_EQ(rotate.toStdString(), c.rotate);
    EXPECT_EQ(translate.toStdString(), c.translate);
  }
}

// The centre goes (its mark is cleared) while Rotate is open: OK says a
// centre must be marked and the dialog stays; nothing is made.
TEST_F(TransformDialogs, OkWithoutAMarkedCentreWarnsAndStays) {
  SelectOnly(vertices[0]);
  ASSERT_TRUE(Menu({"变换", "标记中心"}));
  SelectOnly(vertices[1]);
  const size_t before = ObjectCount();
  bool stayed = false;
  bool centreNamed = true;
  QString warning;
  OnModal([&](QWidget* window) {
    Settle(30);
    ClearMark(*ActiveSketch(), kSlotCentre);
    TypeInto(Control(window, kRotateAngleField), QStringLiteral("30"));
    centreNamed = HasText(window, kCentreText);
    // The warning opens inside this step: answered here.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        warning = box->text();
        box->accept();
      }
    });
    answer.start(20);
    ASSERT_TRUE(ClickControl(window, kControlIdOk));
    answer.stop();
    Settle(30);
    stayed = window->isVisible();
    ASSERT_TRUE(ClickControl(window, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"变换", "旋转"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(centreNamed);
  EXPECT_EQ(warning, QStringLiteral("点击确认之前必须标记一个中心。"));
  EXPECT_EQ(ObjectCount(), before);
}

// On a coordinate system's plotted point the dialog's preview is made in
// the system's frame: leaving must still take every trace of it away, and
// the view keeps showing the sketch and the preview's image meanwhile.
class TransformOnCoordinates : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath(QStringLiteral("coordinates.vel"))), nullptr);
    for (GObj* obj : Objects(ActiveSketch())) {
      if (RowOf(*obj) == ConstraintRow::PlotFixedXY) plotted = obj;
    }
    ASSERT_NE(plotted, nullptr);
  }
  QString UndoText() {
    for (QAction* a : FindMenuAction({"编辑"})->menu()->actions()) {
      if (a->text().startsWith(QStringLiteral("撤消"))) return a->text();
    }
    return {};
  }
  GObj* plotted = nullptr;
};

TEST_F(TransformOnCoordinates, EscapeLeavesNoImageAndNoHistory) {
  SelectOnly(plotted);
  const size_t before = Objects(ActiveSketch()).size();
  UndoRecord* history = ActiveSketch()->undoCurrent;
  const QString undoText = UndoText();
  size_t during = 0;
  OnModal([&](QWidget* window) {
    Settle(100);
    during = Objects(ActiveSketch()).size();
    QTest::keyClick(window, Qt::Key_Escape);
  });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  // The preview's image existed while the dialog was open.
  EXPECT_GT(during, before);
  EXPECT_EQ(Objects(ActiveSketch()).size(), before);
  EXPECT_EQ(ActiveSketch()->undoCurrent, history);
  EXPECT_EQ(UndoText(), undoText);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The first opening is placed clear of the selected point and of the
// preview's image, which the default place (centred, a third down the
// window) would cover here.
TEST_F(TransformOnCoordinates, TheFirstOpeningLeavesTheSelectionAndPreviewInSight) {
  TransformDialogPositionSlot() = {};
  SelectOnly(plotted);
  Settle(100);
  QWidget* viewport = ActiveView()->viewport();
  const QPoint plottedAt = viewport->mapToGlobal(ClientOf(plotted));
  QRect frame;
  QPoint previewAt;
  bool previewShown = false;
  OnModal([&](QWidget* window) {
    Settle(100);
    frame = window->frameGeometry();
    for (GObj* o : Objects(ActiveSketch())) {
      if ((o->displayFlags & kDisplayProvisional) != 0 &&
          o->classIndex == ToIndex(ObjectClass::Point)) {
        previewShown = true;
        previewAt = viewport->mapToGlobal(ClientOf(o));
      }
    }
    ASSERT_TRUE(ClickControl(window, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  ASSERT_TRUE(previewShown);
  const QRect defaultPlace(ComputeDefaultDialogPosition(Frame()->frameGeometry(), frame.size()),
                           frame.size());
  ASSERT_TRUE(defaultPlace.contains(plottedAt) || defaultPlace.contains(previewAt))
      << "the fixture no longer shows the fault";
  EXPECT_FALSE(frame.contains(plottedAt));
  EXPECT_FALSE(frame.contains(previewAt));
}

// A radio of the dialog as a user clicks it: pressed and released on it.
void ClickRadio(QWidget* window, uint16_t id) {
  auto* radio = qobject_cast<QAbstractButton*>(FindControl(window, id));
  ASSERT_NE(radio, nullptr) << id;
  ASSERT_TRUE(radio->isEnabled()) << id;
  QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
  QTest::qWait(30);
}
bool Checked(QWidget* window, uint16_t id) {
  auto* radio = qobject_cast<QAbstractButton*>(FindControl(window, id));
  return radio != nullptr && radio->isChecked();
}

// With an angle marked, Translate's amounts each choose fixed or marked on
// their own: the angle's two choices exclude each other and show the typed
// angle or the marked one; 直角坐标 shows the horizontal and vertical
// amounts, previews them and translates by them.
TEST_F(TransformDialogs, TranslateChoicesAreExclusiveAndRectangularTranslatesByXAndY) {
  SelectOnly(vertices[0]);
  Click(ClientOf(vertices[1]), Qt::ShiftModifier);
  Click(ClientOf(vertices[2]), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"变换", "标记角度"}));
  GObj* source = vertices[0];
  SelectOnly(source);
  const size_t before = ObjectCount();
  struct Seen {
    bool fixedChecked, markedChecked, editShown, markedTextShown;
  };
  Seen fixedAngle{}, markedAngle{};
  bool rectShown = false, polarHidden = false, distanceFixedKept = false;
  double previewDx = 0, previewDy = 0;
  OnModal([&](QWidget* window) {
    Settle(30);
    ClickRadio(window, 1048);  // 固定角度
    fixedAngle = {Checked(window, 1048), Checked(window, 1049), ControlShown(window, 1032),
                  ControlShown(window, 1033)};
    ClickRadio(window, 1049);  // 标记角度
    markedAngle = {Checked(window, 1048), Checked(window, 1049), ControlShown(window, 1032),
                   ControlShown(window, 1033)};
    // The distance's own choice is untouched by the angle's.
    distanceFixedKept = Checked(window, 1041);
    ClickRadio(window, 1017);  // 直角坐标
    rectShown = ControlShown(window, 1055) && ControlShown(window, 1019) && ControlShown(window, 1050) &&
                ControlShown(window, 1030) && ControlShown(window, 1043) && ControlShown(window, 1044);
    polarHidden = !ControlShown(window, 1056) && !ControlShown(window, 1048) && !ControlShown(window, 1049) &&
                  !ControlShown(window, 1032) && !ControlShown(window, 1033);
    TypeInto(Control(window, 1019), QStringLiteral("2"));
    TypeInto(Control(window, 1030), QStringLiteral("3"));
    Settle(60);
    if (GObj* preview = NewestPoint()) {
      previewDx = AsPoint(preview)->x - AsPoint(source)->x;
      previewDy = AsPoint(preview)->y - AsPoint(source)->y;
    }
    ASSERT_TRUE(ClickControl(window, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(fixedAngle.fixedChecked && !fixedAngle.markedChecked);
  EXPECT_TRUE(fixedAngle.editShown && !fixedAngle.markedTextShown);
  EXPECT_TRUE(!markedAngle.fixedChecked && markedAngle.markedChecked);
  EXPECT_TRUE(!markedAngle.editShown && markedAngle.markedTextShown);
  EXPECT_TRUE(distanceFixedKept);
  EXPECT_TRUE(rectShown);
  EXPECT_TRUE(polarHidden);
  const int32_t unit = ActiveSketch()->defaults.lengthUnit;
  const double scale = unit == 0 ? 1.0 : PixelsPerLengthUnit(unit);
  EXPECT_NEAR(std::abs(previewDx), 2 * scale, 0.5);
  EXPECT_NEAR(std::abs(previewDy), 3 * scale, 0.5);
  ASSERT_EQ(ObjectCount(), before + 1);
  GObj* image = NewestPoint();
  ASSERT_NE(image, nullptr);
  EXPECT_NEAR(std::abs(AsPoint(image)->x - AsPoint(source)->x), 2 * scale, 0.5);
  EXPECT_NEAR(std::abs(AsPoint(image)->y - AsPoint(source)->y), 3 * scale, 0.5);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(TransformDialogs, EachOpeningIsAtTheSamePlace) {
  SelectOnly(vertices[0]);
  std::vector<QPoint> corners;
  for (int i = 0; i < 3; ++i) {
    OnModal([&](QWidget* window) {
      Settle(30);
      corners.push_back(window->pos());
      ASSERT_TRUE(ClickControl(window, kControlIdCancel));
    });
    ASSERT_TRUE(Menu({"变换", "平移"}));
  }
  ASSERT_EQ(corners.size(), 3u);
  EXPECT_EQ(corners[1], corners[0]);
  EXPECT_EQ(corners[2], corners[0]);
  // Below the menu bar, not over it.
  EXPECT_GT(corners[0].y(), Frame()->geometry().top());
}

// Counts the program's dialogs as they are shown.
class DialogCounter : public QObject {
 public:
  DialogCounter() { qApp->installEventFilter(this); }
  ~DialogCounter() override { qApp->removeEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<VelDialog*>(watched) != nullptr) ++shown;
    return false;
  }
};

// While Translate is open, the frame's menu rows and shortcuts, typed in
// the dialog or in the sketch view, must neither open a second dialog nor
// change the sketch under it: one dialog, and one image after OK.
TEST_F(TransformDialogs, TheFramesMenusAndShortcutsWaitWhileTranslateIsOpen) {
  GObj* source = vertices[1];
  SelectOnly(source);
  const size_t before = ObjectCount();
  const bool labelShown = LabelShown(source);
  DialogCounter dialogs;
  int selectedDuring = -1;
  bool labelShownDuring = labelShown;
  long long objectsDuring = 0;
  int extraDialogs = 0;
  OnModal([&](QWidget* window) {
    // A second dialog would run its own loop inside this step: it is
    // counted and closed, so that the test fails instead of waiting.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<QDialog*>(w);
        if (other != nullptr && other != window && other->isVisible()) {
          ++extraDialogs;
          other->reject();
        }
      }
    });
    closer.start(50);
    Settle(30);
    // With the dialog's preview of the image.
    const size_t atOpen = ObjectCount();
    QWidget* view = ActiveView()->viewport();
    // The same row again, and the Transform menu's mnemonic.
    Menu({"变换", "平移"});
    QTest::keyClick(Frame(), Qt::Key_T, Qt::AltModifier);
    Settle(30);
    // Show/Hide Labels, Select All and New Function, typed where the
    // focus is and in the sketch view.
    for (QWidget* target : {QApplication::focusWidget(), view, static_cast<QWidget*>(Frame())}) {
      if (target == nullptr) continue;
      for (Qt::Key key : {Qt::Key_K, Qt::Key_A, Qt::Key_G}) {
        QTest::keyClick(target, key, Qt::ControlModifier);
        Settle(30);
      }
    }
    // A click on the menu bar's Transform title.
    QMenuBar* bar = Frame()->menuBar();
    for (QAction* a : bar->actions()) {
      if (a->text().startsWith(QStringLiteral("变换"))) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(a).center());
      }
    }
    Settle(60);
    {
      const Sketch* shown = ActiveSketch();
      selectedDuring = 0;
      for (GObj* o = shown->At(shown->selectionHead); o != nullptr;
           o = shown->At(o->nextSelected)) {
        ++selectedDuring;
      }
    }
    labelShownDuring = LabelShown(source);
    objectsDuring = static_cast<long long>(ObjectCount()) - static_cast<long long>(atOpen);
    closer.stop();
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ADD_FAILURE() << "a menu opened: " << popup->metaObject()->className();
      popup->close();
    }
    TypeInto(Control(window, kTranslateDistanceEdit), QStringLiteral("2"));
    ASSERT_TRUE(ClickControl(window, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  Settle(100);
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_EQ(extraDialogs, 0);
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u'|').toStdString();
  EXPECT_EQ(selectedDuring, 1);
  EXPECT_EQ(labelShownDuring, labelShown);
  EXPECT_EQ(objectsDuring, 0);
  EXPECT_EQ(ObjectCount(), before + 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel

namespace vel {
namespace program_testing {
namespace {

// The marked centre is deleted while Rotate is open: its name goes from
// the dialog at once, not at the next edit of a field.
TEST_F(TransformDialogs, ADeletedCentreLeavesTheDialogAtOnce) {
  SelectOnly(vertices[0]);
  ASSERT_TRUE(Menu({"变换", "标记中心"}));
  SelectOnly(vertices[1]);
  bool namedBefore = false;
  bool namedAfter = true;
  OnModal([&](QWidget* window) {
    Settle(30);
    namedBefore = HasText(window, kCentreText);
    Sketch& sketch = *ActiveSketch();
    ClearSelection(sketch);
    SelectObject(sketch, vertices[0]);
    ASSERT_TRUE(DeleteSelectedObjects(sketch));
    Settle(30);
    namedAfter = HasText(window, kCentreText);
    ASSERT_TRUE(ClickControl(window, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"变换", "旋转"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(namedBefore);
  EXPECT_FALSE(namedAfter);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
