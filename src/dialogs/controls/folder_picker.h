#pragma once
// The folder picker: a file dialog that lists folders only and returns
// the folder it shows, or the folder selected in its list; the file name
// and type fields are hidden, and a check box with the caller's text may
// sit below the list.
#include <QFileDialog>
#include <QString>
#include <cstdint>
#include <string>

class QCheckBox;

namespace vel {

// A path of this many UTF-8 bytes or more does not fit the request.
inline constexpr size_t kFolderPathRoom = 2048;
// The initial folder is read up to this many characters.
inline constexpr int kFolderInitialChars = 260;

// What the caller asks and gets: null texts leave the dialog's own
// (without a check-box text there is no check box, and checkState is
// untouched).
struct FolderRequest {
  QString title;
  QString checkText;
  QString okText;
  std::string path;  // UTF-8: the initial folder in, the chosen one out
  int32_t checkState = 0;
};

class FolderPickerDialog : public QFileDialog {
  Q_OBJECT

 public:
  // The request stays the caller's; it changes only on a confirmed OK.
  explicit FolderPickerDialog(FolderRequest* request, QWidget* parent = nullptr);

  // The folder OK would return: the one shown, or the list's selected
  // subfolder in it.
  QString ChosenFolder() const;
  QCheckBox* CheckBox() const { return check_; }

  // OK: the chosen folder and the box's state go into the request; a path
  // too long for it is refused with a message and the dialog stays.
  void accept() override;

 private:
  FolderRequest* request_;
  QCheckBox* check_ = nullptr;
};

// Runs the picker modally; true when the user confirmed a folder.
bool RunFolderPicker(FolderRequest* request, QWidget* parent = nullptr);

// The message a too long folder path is refused with.
QString FolderPathTooLongText();

}  // namespace vel
