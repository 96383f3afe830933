// The custom transformation editor over its caller's list: the selection
// reported by id, renaming at every edit (a refused name takes the
// caller's correction), deleting with the selection kept in place,
// moving an entry as a drop does, names from documents cut on a character
// boundary, and OK or Cancel as the dialog's answer.
#include "dialogs/transform/custom_transform_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/base/control_id.h"

namespace vel {
namespace {

// Typed as keys with their text: QTest::keyClicks takes Latin-1 only.
void TypeText(QWidget* field, const QString& text) {
  // Goes by UTF-16 unit, so a character outside the basic plane would arrive as two separate key
  // events.
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Builds an entry the way the list stores it, so any shortening done by StoreUserString applies to
// test data as well.
UserStringList::Name Stored(const std::u16string& text) {
  UserStringList::Name name;
  StoreUserString(&name, QString::fromStdU16String(text));
  return name;
}

// Holds the list that the editors under test change in place. Its callbacks capture nothing and
// find the fixture again through userData; reported collects the ids passed to selectionChanged,
// and a test sets check when it wants to judge names itself.
class CustomTransformEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
    // Ids differ from positions on purpose of the checks: selection counts from 1 with 0 for none,
    // so selection 2 means row 1 and id 12.
    SetNames({u"甲", u"乙", u"丙"}, {11, 12, 13});
    list.editable = 1;
    list.dragAllowed = 1;
    list.userData = this;
    list.selectionChanged = [](int32_t id, void* user) {
      static_cast<CustomTransformEditorTest*>(user)->reported.push_back(id);
    };
    list.checkName = [](int32_t id, char16_t* name, void* user) -> int32_t {
      auto* test = static_cast<CustomTransformEditorTest*>(user);
      // With no check installed, every name is accepted as typed.
      if (!test->check) return 1;
      std::u16string text = name;
      const bool accepted = test->check(id, &text);
      const UserStringList::Name corrected = Stored(text);
      // Copies the whole fixed-size name, not just the text up to its terminator, so the buffer
      // behind name must have room for a full entry. This happens for accepted names too, which
      // come back as the check left them.
      std::copy(corrected.begin(), corrected.end(), name);
      return accepted ? 1 : 0;
    };
  }
  // The main window is a member of the fixture, so the pointer must be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  // Names, ids and count describe the same entries and must stay the same length; count is taken
  // from the ids.
  void SetNames(const std::vector<std::u16string>& names, const std::vector<int32_t>& ids) {
    list.names.clear();
    for (const std::u16string& name : names) list.names.push_back(Stored(name));
    list.ids = ids;
    list.count = static_cast<int32_t>(ids.size());
  }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < list.count; ++i) {
      out.push_back(UserStringText(list.names[static_cast<size_t>(i)]).toStdU16String());
    }
    return out;
  }
  std::u16string Name(size_t i) const { return UserStringText(list.names[i]).toStdU16String(); }

  QMainWindow main;
  UserStringList list;
  std::vector<int32_t> reported;
  std::function<bool(int32_t, std::u16string*)> check;
};

TEST_F(CustomTransformEditorTest, SelectionIsReportedByIdAndShownInTheNameField) {
  list.selection = 2;
  CustomTransformEditor editor(&list);
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("编辑自定义变换"));
  EXPECT_EQ(FindControl(&editor, kTransformEditorListId), editor.List());
  EXPECT_EQ(FindControl(&editor, kTransformEditorNameFieldId), editor.NameField());
  EXPECT_EQ(FindControl(&editor, kTransformEditorDeleteId), editor.DeleteButton());
  EXPECT_EQ(editor.List()->count(), 3);
  EXPECT_EQ(editor.NameField()->text(), QStringLiteral("乙"));
  // Constructing the editor already reports the initial selection, before any user action.
  EXPECT_EQ(reported, std::vector<int32_t>{12});
  editor.List()->setCurrentRow(2);
  EXPECT_EQ(list.selection, 3);
  EXPECT_EQ(editor.NameField()->text(), QStringLiteral("丙"));
  // Row -1 is Qt's way of saying that no row is current. It becomes selection 0, is reported as id
  // 0, and leaves the field empty and disabled.
  editor.List()->setCurrentRow(-1);
  EXPECT_EQ(list.selection, 0);
  EXPECT_TRUE(editor.NameField()->text().isEmpty());
  EXPECT_FALSE(editor.NameField()->isEnabled());
  EXPECT_EQ(reported, (std::vector<int32_t>{12, 13, 0}));
}

TEST_F(CustomTransformEditorTest, EveryEditRenamesAndARefusedNameTakesTheCallersCorrection) {
  std::vector<std::u16string> asked;
  check = [&](int32_t id, std::u16string* name) {
    EXPECT_EQ(id, 11);
    asked.push_back(*name);
    // Only a name made up of nothing but spaces, or an empty one, is refused; the correction is
    // handed back through the same string.
    if (name->find_first_not_of(u' ') != std::u16string::npos) return true;
    *name = u"甲";
    return false;
  };
  list.selection = 1;
  CustomTransformEditor editor(&list);
  QLineEdit* field = editor.NameField();
  field->setFocus();
  // With the old name selected, the first typed character replaces it instead of being added to
  // it.
  field->selectAll();
  TypeText(field, QStringLiteral("旋"));
  EXPECT_EQ(Name(0), u"旋");
  EXPECT_EQ(editor.List()->item(0)->text(), QStringLiteral("旋"));
  TypeText(field, QStringLiteral("转"));
  EXPECT_EQ(Name(0), u"旋转");
  field->selectAll();
  TypeText(field, QStringLiteral(" "));
  EXPECT_EQ(Name(0), u"甲");
  EXPECT_EQ(editor.List()->item(0)->text(), QStringLiteral("甲"));
  // One question per keystroke: putting the correction in place does not ask a fourth time.
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"旋", u"旋转", u" "}));
  // The other entries are untouched.
  EXPECT_EQ(Name(1), u"乙");
}

TEST_F(CustomTransformEditorTest, WithoutSelectionOrRenamingTheFieldChangesNothing) {
  {
    CustomTransformEditor editor(&list);
    editor.show();
    // The list taking the focus makes an entry current, not selected.
    editor.List()->setFocus(Qt::TabFocusReason);
    // Lets the pending show and focus events reach the list before its state is checked.
    QApplication::processEvents();
    EXPECT_EQ(list.selection, 0);
    // The single 0 comes from construction; gaining the focus must not add a second report.
    EXPECT_EQ(reported, std::vector<int32_t>{0});
    EXPECT_FALSE(editor.NameField()->isEnabled());
    editor.DeleteButton()->click();
    EXPECT_EQ(list.count, 3);
    // Called directly, so the method itself has to cope with there being no selected entry.
    editor.List()->ApplyEditedName();
    EXPECT_EQ(Name(0), u"甲");
  }
  list.editable = 0;
  list.selection = 1;
  CustomTransformEditor editor(&list);
  EXPECT_TRUE(editor.NameField()->isReadOnly());
  // Read-only stops typing but not setText, so the field now differs from the stored name and only
  // the list's editable setting keeps the name from being applied.
  editor.NameField()->setText(QStringLiteral("新"));
  editor.List()->ApplyEditedName();
  EXPECT_EQ(Name(0), u"甲");
}

TEST_F(CustomTransformEditorTest, DeleteKeepsTheSelectionInPlace) {
  list.selection = 2;
  CustomTransformEditor editor(&list);
  // Removes position 2, id 12. Names and ids must shrink together, and position 2 then belongs to
  // id 13.
  editor.DeleteButton()->click();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"甲", u"丙"}));
  EXPECT_EQ(list.ids, (std::vector<int32_t>{11, 13}));
  // The entry that moved up into the place is selected.
  EXPECT_EQ(list.selection, 2);
  EXPECT_EQ(editor.NameField()->text(), QStringLiteral("丙"));
  // The last entry gone: its predecessor takes the selection.
  editor.DeleteButton()->click();
  EXPECT_EQ(list.selection, 1);
  EXPECT_EQ(editor.NameField()->text(), QStringLiteral("甲"));
  editor.DeleteButton()->click();
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(list.ids.empty());
  // An emptied list falls back to selection 0, and that change is reported as id 0 like any other.
  EXPECT_EQ(list.selection, 0);
  EXPECT_EQ(editor.List()->count(), 0);
  EXPECT_EQ(reported.back(), 0);
}

// The selection follows the moved entry, so it starts at from + 1 and should end at to + 1. Moving
// 0 to 2 takes id 11 to the end while 12 and 13 each step up one place.
TEST_F(CustomTransformEditorTest, MovingAnEntryRotatesNamesAndIdsTogether) {
  struct Case {
    int from;
    int to;
    std::vector<int32_t> ids;
    int selection;
  };
  const Case cases[] = {
      {0, 2, {12, 13, 11}, 3},
      {2, 0, {13, 11, 12}, 1},
      {1, 2, {11, 13, 12}, 3},
      {0, 0, {11, 12, 13}, 1},  // onto itself
  };
  // MoveItems rewrites the caller's list, so each case has to start again from this copy.
  const UserStringList original = list;
  for (const Case& c : cases) {
    list = original;
    list.selection = c.from + 1;
    CustomTransformEditor editor(&list);
    editor.List()->MoveItems(c.from, c.to);
    EXPECT_EQ(list.ids, c.ids) << c.from << "->" << c.to;
    EXPECT_EQ(list.selection, c.selection) << c.from << "->" << c.to;
    for (size_t i = 0; i < list.ids.size(); ++i) {
      // Ids were given out from 11, so the id leads back to the entry's original index: 13 - 11 =
      // 2 is the third name. This proves that each name travelled with its id.
      const auto at = static_cast<size_t>(list.ids[i] - 11);
      EXPECT_EQ(Name(i), UserStringText(original.names[at]).toStdU16String());
      EXPECT_EQ(editor.List()->item(static_cast<int>(i))->text(),
                UserStringText(original.names[at]));
    }
  }
}

TEST_F(CustomTransformEditorTest, LongNamesAreShownCutOnACharacterBoundary) {
  // 256 units from a document, and one whose 255th unit starts a pair.
  SetNames({std::u16string(256, u'x'), std::u16string(254, u'y') + u"\U0001F600"}, {1, 2});
  list.selection = 2;
  CustomTransformEditor editor(&list);
  // 255 units is the most an entry shows. In the second name the pair would fill units 255 and
  // 256, so it is dropped whole and 254 remain.
  EXPECT_EQ(editor.List()->item(0)->text(), QString(255, u'x'));
  EXPECT_EQ(editor.List()->item(1)->text(), QString(254, u'y'));
  EXPECT_EQ(editor.NameField()->text(), QString(254, u'y'));
}

TEST_F(CustomTransformEditorTest, OkAndCancelAreTheAnswer) {
  for (const uint16_t button : {kControlIdOk, kControlIdCancel}) {
    list.selection = 1;
    CustomTransformEditor editor(&list);
    // RunModal blocks until the dialog is answered, so the click is queued beforehand and
    // delivered from inside its event loop. The references it captures are still alive then, as
    // the editor outlasts the call.
    QTimer::singleShot(0, &editor, [&] {
      QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&editor, button)), Qt::LeftButton);
    });
    EXPECT_EQ(editor.RunModal(),
              button == kControlIdOk ? VelDialog::kResultOk : VelDialog::kResultCancel);
  }
}

}  // namespace
}  // namespace vel
