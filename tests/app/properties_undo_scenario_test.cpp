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
#include <string>

#include "app/documents/document_class.h"
#include "app/frame/frame_commands.h"
#include "command_records.h"
#include "dialogs/control_id.h"
#include "dialogs/object_properties_sheet.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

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
        if (QWidget* page = sheet->Tabs()->currentWidget()) changed += ChangeControls(page);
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

  static constexpr int32_t kPropertiesRecord = 81;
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
void PropertiesUndoScenario::OkUndoRedo(bool objectAndLabelPages) {
  int steps = 0;
  for (const QString& path : PropUndoFeatureDocuments()) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_NE(Open(path), nullptr);
    const std::vector<GObj*> objects = Objects(ActiveSketch());
    for (size_t i = 0; i < objects.size(); ++i) {
      SCOPED_TRACE("object " + std::to_string(i) + " " + LabelOf(objects[i]).toStdString());
      const QByteArray before = Bytes();
      ChangeEverything(objects[i], kControlIdOk, objectAndLabelPages);
      const QByteArray after = Bytes();
      if (after == before) continue;
      ++steps;
      ASSERT_TRUE(Command(app_testing::kUndoRecord));
      EXPECT_EQ(PropUndoDifference(before, Bytes()), "") << "Undo takes OK back whole";
      ASSERT_TRUE(Command(kRedoRecord));
      EXPECT_EQ(PropUndoDifference(after, Bytes()), "") << "Redo gives it again";
      ASSERT_TRUE(Command(app_testing::kUndoRecord));
    }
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

}  // namespace
}  // namespace program_testing
}  // namespace vel
