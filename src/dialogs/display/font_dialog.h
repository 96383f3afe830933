#pragma once
// The font dialog "文本样式" edits one text style: face, size, bold,
// italic, underline and colour, with a live sample "示例". The text style
// dialog, opened from the Preferences' Text page, edits the six label
// styles of new objects with the same controls, one kind at a time.
// Attributes left unset (0) stay unset unless the user sets them: the
// style buttons start indeterminate and the face and size lists show
// nothing.
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "dialogs/base/vel_dialog.h"
#include "engine/base/text_style.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vel {

// What the font dialogs ask of the program: the colour menu and picker of
// the text colour commands, and telling the user of a size it refuses.
class FontDialogShell {
 public:
  virtual ~FontDialogShell() = default;
  // The colour menu under the button: the colour chosen (0x00BBGGRR), or
  // none when the user cancelled.
  virtual std::optional<uint32_t> ColorMenu(QWidget* button, std::optional<uint32_t> current,
                                            QWidget* dialog) = 0;
  // The colour picker, starting at the colour given.
  virtual std::optional<uint32_t> PickColor(uint32_t start) = 0;
  virtual void TellProblem(QWidget* parent, const QString& text) = 0;
};

inline constexpr uint16_t kFontFaceListId = 1121;
inline constexpr uint16_t kFontSizeBoxId = 1122;
inline constexpr uint16_t kFontBoldBoxId = 1123;
inline constexpr uint16_t kFontItalicBoxId = 1124;
inline constexpr uint16_t kFontUnderlineBoxId = 1125;
inline constexpr uint16_t kFontColorMenuId = 1248;
inline constexpr uint16_t kFontColorButtonId = 1249;
inline constexpr uint16_t kFontSampleId = 1266;
inline constexpr uint16_t kTextStyleKindListId = 1293;
inline constexpr int32_t kFontDialogHelpTopic = 33;
inline constexpr int32_t kTextStyleDialogHelpTopic = 66;
inline constexpr char16_t kFontSizeInvalidText[] = u"必须输入一个有效的数字。";
inline constexpr int32_t kTextStyleKindCount = 6;

class FontDialog : public VelDialog {
  Q_OBJECT

 public:
  // Edits a copy of *style; OK copies the result back. An empty title
  // keeps "文本样式".
  FontDialog(FontDialogShell& shell, TextStyle* style, const QString& title,
             QWidget* parent = nullptr);

  QComboBox* FaceList() const { return face_; }
  QComboBox* SizeBox() const { return size_; }
  QCheckBox* StyleBox(int i) const { return styleBoxes_[static_cast<size_t>(i)]; }
  QToolButton* ColorMenuButton() const { return colorMenu_; }
  QPushButton* ColorButton() const { return color_; }
  QWidget* Sample() const { return sample_; }
  // The style as the controls show it now (what the sample draws).
  TextStyle SampleStyle();
  // Sets the colour of the edited style (0x00BBGGRR).
  void SetColor(uint32_t colour);

 protected:
  // The style the controls edit.
  virtual TextStyle* Edited() { return &working_; }
  // Reads the controls into the style (strict: an unreadable size is
  // told and fails) or writes the style to them.
  bool ExchangeFields(bool read) override;
  void ReadInto(TextStyle* style, bool strict);
  void WriteFrom(const TextStyle& style);
  // The dialog's rows, for the text style dialog to add its own.
  QVBoxLayout* Layout() const { return layout_; }
  virtual void Commit() {
    if (request_ != nullptr) *request_ = working_;
  }

 private:
  void FillFaces();
  void FaceChosen();
  void ColorMenu();
  void ColorPick();
  void Repaint();

  FontDialogShell& shell_;
  TextStyle* request_;
  TextStyle working_;
  QVBoxLayout* layout_ = nullptr;
  QComboBox* face_ = nullptr;
  QComboBox* size_ = nullptr;
  std::array<QCheckBox*, 3> styleBoxes_{};
  QToolButton* colorMenu_ = nullptr;
  QPushButton* color_ = nullptr;
  QWidget* sample_ = nullptr;
  QString lastFace_;
  bool cutting_ = false;
  bool filling_ = false;
};

// Edits the six label styles (label, caption, value and function, action
// button, table, axis numbers); the apply-to boxes mirror the page's.
class TextStyleDialog : public FontDialog {
  Q_OBJECT

 public:
  TextStyleDialog(FontDialogShell& shell, std::array<TextStyle, kTextStyleKindCount>* styles,
                  QCheckBox* pageSketchBox, QCheckBox* pageNewBox, QWidget* parent = nullptr);

  QListWidget* KindList() const { return kinds_; }
  QCheckBox* SketchBox() const { return sketchBox_; }
  QCheckBox* NewBox() const { return newBox_; }
  int32_t CurrentKind() const { return current_; }

 protected:
  TextStyle* Edited() override { return &kindStyles_[static_cast<size_t>(current_)]; }
  void Commit() override { *styles_ = kindStyles_; }

 private:
  void KindChosen(int row);
  void ScopeClicked(QCheckBox* clicked, QCheckBox* other);

  std::array<TextStyle, kTextStyleKindCount>* styles_;
  std::array<TextStyle, kTextStyleKindCount> kindStyles_;
  QCheckBox* pageSketchBox_;
  QCheckBox* pageNewBox_;
  QListWidget* kinds_ = nullptr;
  QCheckBox* sketchBox_ = nullptr;
  QCheckBox* newBox_ = nullptr;
  int32_t current_ = 0;
};

}  // namespace vel
