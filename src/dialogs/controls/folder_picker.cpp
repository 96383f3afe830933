/*
 * Adapts Qt's file dialog to choosing a folder and copies the result into the caller's request.
 * The constructor takes the starting folder, texts and check state from the request; accept writes
 * the path and check state back once the path is known to fit. The dialog keeps only a pointer, so
 * the request must outlive it.
 */
#include "dialogs/controls/folder_picker.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QMessageBox>

namespace vel {

QString FolderPathTooLongText() {
  return QStringLiteral("文件夹的路径太长，请选择路径较短的文件夹。");
}

FolderPickerDialog::FolderPickerDialog(FolderRequest* request, QWidget* parent)
    : QFileDialog(parent), request_(request) {
  // The Qt dialog is needed because the code below finds its child widgets by name and adds to its
  // grid layout, which a native dialog does not offer.
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly);
  setLabelText(QFileDialog::FileName, QStringLiteral("文件夹名："));
  if (!request_->path.empty()) {
    const QString initial =
        QString::fromUtf8(request_->path.data(), static_cast<qsizetype>(request_->path.size()))
            .left(kFolderInitialChars);
    setDirectory(initial);
  }
  if (!request_->title.isNull()) setWindowTitle(request_->title);
  if (!request_->okText.isNull()) setLabelText(QFileDialog::Accept, request_->okText);
  // Nothing can be typed and no file type chosen: only folders are picked.
  for (const char* name : {"fileNameLabel", "fileNameEdit", "fileTypeLabel", "fileTypeCombo"}) {
    if (QWidget* control = findChild<QWidget*>(QLatin1String(name))) control->hide();
  }
  if (!request_->checkText.isNull()) {
    check_ = new QCheckBox(request_->checkText, this);
    check_->setChecked(request_->checkState != 0);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addWidget(check_, grid->rowCount(), 0, 1, -1);
    }
  }
}

QString FolderPickerDialog::ChosenFolder() const {
  QString folder = QDir::cleanPath(directory().absolutePath());
  QString selected;
  for (const char* name : {"listView", "treeView"}) {
    const auto* view = findChild<QAbstractItemView*>(QLatin1String(name));
    // The dialog shows either its list or its detail view, so a selection in the hidden one must
    // not count.
    if (view == nullptr || !view->isVisible() || view->selectionModel() == nullptr) continue;
    const QModelIndexList rows = view->selectionModel()->selectedRows(0);
    if (!rows.isEmpty()) {
      selected = rows.front().data(Qt::DisplayRole).toString();
      break;
    }
  }
  if (selected.isEmpty()) return folder;
  // A root already ends with its separator.
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder + selected;
}

void FolderPickerDialog::accept() {
  const QByteArray bytes = ChosenFolder().toUtf8();
  // The limit counts UTF-8 bytes, not characters: 2047 bytes still pass, and 683 Chinese
  // characters of three bytes each make 2049 and are refused.
  if (static_cast<size_t>(bytes.size()) >= kFolderPathRoom) {
    QMessageBox::warning(this, windowTitle(), FolderPathTooLongText());
    return;
  }
  request_->path.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (check_ != nullptr) request_->checkState = check_->isChecked() ? 1 : 0;
  // Closes the dialog directly, since QFileDialog::accept would go by the file name field, which
  // is hidden here.
  QDialog::done(QDialog::Accepted);
}

bool RunFolderPicker(FolderRequest* request, QWidget* parent) {
  if (request == nullptr) return false;
  FolderPickerDialog dialog(request, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vel
