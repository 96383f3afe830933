// The folder picker: OK answers the folder shown or the subfolder selected
// in its list (no doubled separator at the root), the check box only with
// its text, Cancel and a refused path leave the request as it was.
#include "dialogs/controls/folder_picker.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

namespace vel {
namespace {

std::string Utf8(const QString& text) {
  return text.toStdString();
}

// The dialog's list, once it lists the folder's entries.
QAbstractItemView* ShownList(FolderPickerDialog& dialog, int rows) {
  auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
  if (list == nullptr) return nullptr;
  QElapsedTimer waited;
  waited.start();
  while (list->model()->rowCount(list->rootIndex()) < rows && waited.elapsed() < 3000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return list;
}

// Selects the entry named `name` in the list.
bool SelectEntry(QAbstractItemView* list, const QString& name) {
  QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
    const QModelIndex index = model->index(row, 0, list->rootIndex());
    if (index.data().toString() == name) {
      list->selectionModel()->select(
          index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      return true;
    }
  }
  return false;
}

class FolderPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("甲/乙")));
    request.path = Utf8(root.filePath(QStringLiteral("甲")));
  }
  QTemporaryDir root;
  FolderRequest request;
};

TEST_F(FolderPickerTest, OkAnswersTheShownFolderOrTheSelectedSubfolder) {
  request.title = QStringLiteral("选择文件夹");
  request.okText = QStringLiteral("选择");
  {
    FolderPickerDialog dialog(&request);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择文件夹"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("选择"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QStringLiteral("文件夹名："));
    // Nothing can be typed: the name field is hidden.
    auto* name = dialog.findChild<QWidget*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isVisible());
    EXPECT_EQ(dialog.CheckBox(), nullptr);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(request.path, Utf8(root.filePath(QStringLiteral("甲"))));

  FolderPickerDialog dialog(&request);
  dialog.show();
  QAbstractItemView* list = ShownList(dialog, 1);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(SelectEntry(list, QStringLiteral("乙")));
  dialog.accept();
  EXPECT_EQ(request.path, Utf8(root.filePath(QStringLiteral("甲/乙"))));
}

TEST_F(FolderPickerTest, TheRootGetsNoSecondSeparator) {
  request.path = "/";
  FolderPickerDialog dialog(&request);
  dialog.show();
  QAbstractItemView* list = ShownList(dialog, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dialog.ChosenFolder(), QStringLiteral("/"));
  ASSERT_TRUE(SelectEntry(list, QStringLiteral("tmp")));
  EXPECT_EQ(dialog.ChosenFolder(), QStringLiteral("/tmp"));
}

TEST_F(FolderPickerTest, TheCheckBoxShowsWithItsTextAndCarriesItsState) {
  request.checkText = QStringLiteral("创建示例工具");
  request.checkState = 1;
  FolderPickerDialog dialog(&request);
  dialog.show();
  ASSERT_NE(dialog.CheckBox(), nullptr);
  EXPECT_EQ(dialog.CheckBox()->text(), QStringLiteral("创建示例工具"));
  EXPECT_TRUE(dialog.CheckBox()->isChecked());
  dialog.CheckBox()->setChecked(false);
  dialog.accept();
  EXPECT_EQ(request.checkState, 0);

  // Without its text there is no box and the state stays as it was.
  FolderRequest plain;
  plain.path = request.path;
  plain.checkState = 7;
  FolderPickerDialog second(&plain);
  second.show();
  EXPECT_EQ(second.findChild<QCheckBox*>(), nullptr);
  second.accept();
  EXPECT_EQ(plain.checkState, 7);
}

// Cancel, and OK on a path too long for the request (refused with a
// message, the dialog staying open), leave the request as it was.
TEST_F(FolderPickerTest, CancelAndATooLongPathLeaveTheRequest) {
  const std::string before = request.path;
  int steps = 0;
  QTimer::singleShot(50, [&] {
    ++steps;
    if (auto* dialog = qobject_cast<FolderPickerDialog*>(QApplication::activeModalWidget())) {
      dialog->reject();
    }
  });
  EXPECT_FALSE(RunFolderPicker(&request));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(request.path, before);

  // A folder whose path reaches 2048 bytes: nested names of 200 bytes.
  QString deep = root.path();
  const QString part(66, QChar(u'深'));  // 198 bytes in UTF-8
  while (deep.toUtf8().size() < static_cast<qsizetype>(kFolderPathRoom)) {
    deep += u'/' + part;
  }
  if (!QDir().mkpath(deep)) GTEST_SKIP() << "the file system refuses so deep a path";
  FolderRequest longer;
  QString told;
  FolderPickerDialog dialog(&longer);
  dialog.setDirectory(deep);
  dialog.show();
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      told = box->text();
      box->accept();
    }
  });
  dialog.accept();
  EXPECT_EQ(told, FolderPathTooLongText());
  EXPECT_TRUE(longer.path.empty());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vel
