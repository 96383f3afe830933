// The Properties sheet changes a document exactly: on every object of the
// feature documents, every page's controls changed and Cancel leaves the
// saved bytes as they were (opening the sheet names nothing); changed and
// OK is one step that Undo takes back to the bytes before and Redo to the
// bytes after.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "app/documents/document_class.h"
#include "app/frame/frame_commands.h"
#include "command_records.h"
#include "dialogs/base/control_id.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_menu.h"
#include "engine/sketch/undo_record.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "properties/property_page_kind.h"

namespace vel {
namespace program_testing {
namespace {

class PropertiesUndoScenario : public ProgramFixture {
 protected:
  // The document's bytes as File ▸ 另存为 writes them, with nothing
  // selected (the sheet selects its object, and the file keeps the
  // selection).
  QByteArray Bytes() {
    // Labels are placed when they are drawn: the document as the user sees it.
    QCoreApplication::processEvents();
    ViewImage();
    ClearSelection(*ActiveSketch());
    const QString path = work.filePath(QStringLiteral("state.vel"));
    EXPECT_TRUE(ActiveDocument()->SaveDocumentAs(path, true));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  // Every control a user can change on the page shown, changed once:
  // boxes ticked or cleared, the next choice, a digit typed at the end of
  // each field, sliders a page on. Lists and buttons that open other
  // windows or move the sheet are left alone.
  static int ChangeControls(QWidget* page) {
    int changed = 0;
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(page) || !w->isEnabled()) continue;
      if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        if (!radio->isChecked()) {
          radio->click();
          ++changed;
        }
      } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->click();
        ++changed;
      } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->count() > 1) {
          combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
          ++changed;
        }
      } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
        spin->stepUp();
        ++changed;
      } else if (auto* slider = qobject_cast<QSlider*>(w)) {
        slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        ++changed;
      } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (line->isReadOnly() || qobject_cast<QDoubleSpinBox*>(w->parentWidget()) != nullptr) {
          continue;
        }
        line->setFocus();
        line->end(false);
        QTest::keyClicks(line, QStringLiteral("2"));
        ++changed;
      }
    }
    return changed;
  }

  // Opens the object's sheet from the Edit menu, changes every page, and
  // closes it with the button; the number of controls changed.
  int ChangeEverything(GObj* obj, uint16_t closeWith, bool objectAndLabelPages = true) {
    ClearSelection(*ActiveSketch());
    SelectObject(*ActiveSketch(), obj);
    int changed = 0;
    bool ran = false;
    OnModal([&](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ran = true;
      if (sheet == nullptr) {
        ADD_FAILURE() << w->metaObject()->className();
        w->close();
        return;
      }
      for (int i = 0; i < sheet->Tabs()->count(); ++i) {
        const QString tab = sheet->Tabs()->tabText(i);
        if (!objectAndLabelPages &&
            (tab == QStringLiteral("对象") || tab == QStringLiteral("标签")))
          continue;
        sheet->Tabs()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        QWidget* page = sheet->Tabs()->currentWidget();
        const int n = page != nullptr ? ChangeControls(page) : 0;
        if (n > 0 && sheet->ActivePage() != nullptr)
          pagesChanged.insert(sheet->ActivePage()->PageId());
        changed += n;
      }
      ClickControl(sheet, closeWith);
      // A page that refuses what was typed keeps the sheet open.
      if (sheet->isVisible()) ClickControl(sheet, kControlIdCancel);
    });
    EXPECT_TRUE(Command(kPropertiesRecord));
    EXPECT_TRUE(ran) << "no sheet opened";
    ClearModalSteps();
    messages.clear();
    return changed;
  }

  void OkUndoRedo(bool objectAndLabelPages);
  // OK, Undo and Redo on every object of the active document; the steps.
  int OkUndoRedoOnEveryObject(bool objectAndLabelPages);

  // The kinds of the pages whose controls were changed.
  std::set<int32_t> pagesChanged;

  static constexpr int32_t kPropertiesRecord = 81;
  static constexpr int32_t kDefineGridRecord = 57;
  static constexpr int32_t kDrawingFunctionRecord = 146;
};

// Where two saves part: the tag of the first record that differs, with
// both payloads when they are short.
std::string PropUndoDifference(const QByteArray& expected, const QByteArray& actual) {
  if (expected == actual) return {};
  qsizetype at = 4;
  while (at + 8 <= expected.size() && at + 8 <= actual.size()) {
    uint32_t length = 0;
    uint32_t tag = 0;
    std::memcpy(&length, expected.constData() + at, 4);
    std::memcpy(&tag, expected.constData() + at + 4, 4);
    const qsizetype padded = 8 + static_cast<qsizetype>(length) + (length % 2);
    const QByteArray a = expected.mid(at, padded);
    const QByteArray b = actual.mid(at, padded);
    if (a != b) {
      return "record tag " + std::to_string(tag) + " at " + std::to_string(at) +
             (padded <= 80 ? ": " + a.toHex().toStdString() + " / " + b.toHex().toStdString()
                           : std::string());
    }
    at += padded;
  }
  return "sizes " + std::to_string(expected.size()) + " / " + std::to_string(actual.size());
}

std::vector<QString> PropUndoFeatureDocuments() {
  std::vector<QString> out;
  QDirIterator it(QStringLiteral(VELORA_FEATURES_DIR), {QStringLiteral("*.vel")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out.push_back(it.next());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(PropertiesUndoScenario, CancelChangesNothingOnAnyPageOfAnyObject) {
  int sheets = 0;
  int controls = 0;
  for (const QString& path : PropUndoFeatureDocuments()) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_NE(Open(path), nullptr);
    const std::vector<GObj*> objects = Objects(ActiveSketch());
    for (size_t i = 0; i < objects.size(); ++i) {
      SCOPED_TRACE("object " + std::to_string(i) + " " + LabelOf(objects[i]).toStdString());
      const QByteArray before = Bytes();
      const uint32_t steps = ActiveSketch()->undoPushCount;
      controls += ChangeEverything(objects[i], kControlIdCancel);
      ++sheets;
      EXPECT_EQ(ActiveSketch()->undoPushCount, steps) << "Cancel records nothing";
      EXPECT_EQ(PropUndoDifference(before, Bytes()), "") << "Cancel changes nothing";
    }
    ActiveDocument()->SetModifiedFlag(false);
    ASSERT_TRUE(Command(app_testing::kCloseRecord));
  }
  EXPECT_GT(sheets, 20);
  EXPECT_GT(controls, 60);
}

// OK with every control changed is one step: one Undo gives the bytes
// from before the sheet, Redo those after it. objectAndLabelPages: the Object
// and Label pages are changed too.
int PropertiesUndoScenario::OkUndoRedoOnEveryObject(bool objectAndLabelPages) {
  int steps = 0;
  const std::vector<GObj*> objects = Objects(ActiveSketch());
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE("object " + std::to_string(i) + " " + LabelOf(objects[i]).toStdString());
    const QByteArray before = Bytes();
    ChangeEverything(objects[i], kControlIdOk, objectAndLabelPages);
    const QByteArray after = Bytes();
    if (after == before) continue;
    ++steps;
    EXPECT_TRUE(Command(app_testing::kUndoRecord));
    EXPECT_EQ(PropUndoDifference(before, Bytes()), "") << "Undo takes OK back whole";
    EXPECT_TRUE(Command(kRedoRecord));
    EXPECT_EQ(PropUndoDifference(after, Bytes()), "") << "Redo gives it again";
    EXPECT_TRUE(Command(app_testing::kUndoRecord));
  }
  return steps;
}

void PropertiesUndoScenario::OkUndoRedo(bool objectAndLabelPages) {
  int steps = 0;
  for (const QString& path : PropUndoFeatureDocuments()) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_NE(Open(path), nullptr);
    steps += OkUndoRedoOnEveryObject(objectAndLabelPages);
    ActiveDocument()->SetModifiedFlag(false);
    ASSERT_TRUE(Command(app_testing::kCloseRecord));
  }
  EXPECT_GT(steps, 5);
}

// The pages of values, plots, buttons, markers and the rest.
TEST_F(PropertiesUndoScenario, OkOnTheOwnPagesOfEveryObjectIsOneStepUndoTakesBackWhole) {
  OkUndoRedo(false);
}

// With the Object and Label pages: hidden and shown (also what a button
// hid), renamed, labels shown and hidden.
TEST_F(PropertiesUndoScenario, OkOnEveryPageOfEveryObjectIsOneStepUndoTakesBackWhole) {
  OkUndoRedo(true);
}

// The pages the feature documents lack: a coordinate system's axes, a
// table, a parameter and a function drawn with the marker.
TEST_F(PropertiesUndoScenario, OkOnTheAxisTableParameterAndFunctionPagesIsOneStep) {
  for (const char* sample : {"coordinates.vel", "table.vel"}) {
    SCOPED_TRACE(sample);
    ASSERT_NE(Open(SamplePath(QString::fromLatin1(sample))), nullptr);
    EXPECT_GT(OkUndoRedoOnEveryObject(false), 0);
    ActiveDocument()->SetModifiedFlag(false);
    ASSERT_TRUE(Command(app_testing::kCloseRecord));
  }
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_NE(MakeParameter(QStringLiteral("3")), nullptr);
  // A zigzag of marker ink on a grid becomes a picture, and the picture a
  // function.
  ASSERT_TRUE(Command(kDefineGridRecord));
  ASSERT_TRUE(ChooseTool(kToolMarker));
  QWidget* viewport = ActiveView()->viewport();
  const QPoint from(60, 60);
  QTest::mouseMove(viewport, from);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= 12; ++i) QTest::mouseMove(viewport, from + QPoint(i * 10, (i % 2) * 30));
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(120, 0));
  Settle();
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Click(QPoint(5, 5));
  Click(from + QPoint(10, 30));
  ASSERT_TRUE(Command(kDrawingFunctionRecord));
  EXPECT_GT(OkUndoRedoOnEveryObject(false), 0);
  for (PropertyPageKind kind : {PropertyPageKind::Axis, PropertyPageKind::Table,
                                PropertyPageKind::Parameter, PropertyPageKind::Function}) {
    EXPECT_EQ(pagesChanged.count(ToIndex(kind)), 1u) << "page " << ToIndex(kind);
  }
}

// OK on a measurement's sheet, every page changed, leaves one step, and
// the Undo item names it.
TEST_F(PropertiesUndoScenario, OkOnAMeasurementIsOneNamedStep) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
  std::vector<GObj*> vertices;
  for (GObj* obj : Objects(ActiveSketch())) {
    if (RowOf(*obj) == ConstraintRow::Free) vertices.push_back(obj);
  }
  ASSERT_GE(vertices.size(), 2u);
  SelectOnly(vertices[0]);
  Click(ClientOf(vertices[1]), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"度量", "距离"}));
  GObj* distance = nullptr;
  for (GObj* obj : Objects(ActiveSketch())) {
    if (RowOf(*obj) == ConstraintRow::MeasureDistance) distance = obj;
  }
  ASSERT_NE(distance, nullptr);
  const QByteArray before = Bytes();
  UndoRecord* const current = ActiveSketch()->undoCurrent;
  EXPECT_GT(ChangeEverything(distance, kControlIdOk), 2);
  ASSERT_NE(ActiveSketch()->undoCurrent, current);
  EXPECT_EQ(ActiveSketch()->undoCurrent->prev, current) << "one step";
  char16_t text[kUndoMenuTextLimit + 1] = {};
  GetUndoMenuText(ActiveSketch(), text, kUndoMenuTextLimit + 1, 69, u"撤消^A");
  EXPECT_EQ(QString::fromUtf16(text), QStringLiteral("撤消改变"));
  ASSERT_TRUE(Command(app_testing::kUndoRecord));
  EXPECT_EQ(ActiveSketch()->undoCurrent, current);
  EXPECT_EQ(PropUndoDifference(before, Bytes()), "");
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
