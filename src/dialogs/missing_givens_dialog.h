#pragma once
// The missing-givens dialog: tells that a custom tool's givens taken from
// marks of the sketch are not there, in a formatted message above
// "继续" and "帮助(&H)". The message field is as tall as the message, so a
// long list makes the dialog taller and keeps the buttons under the text.
#include <QSize>
#include <QWidget>
#include <cstdint>

#include "dialogs/vel_dialog.h"

class QPushButton;

namespace vel {

struct TextNode;

inline constexpr uint16_t kMissingGivensTextId = 1731;

// A read-only field showing a formatted text in the dialog font (face 1 of
// the font table, 13 pixels).
class FormattedTextField : public QWidget {
 public:
  // Shows a copy of the text (null: nothing).
  explicit FormattedTextField(const TextNode* text, QWidget* parent = nullptr);
  ~FormattedTextField() override;
  FormattedTextField(const FormattedTextField&) = delete;
  FormattedTextField& operator=(const FormattedTextField&) = delete;

  const TextNode* Text() const { return text_; }
  // The laid-out text's size, margins included.
  QSize TextSize() const { return textSize_; }
  QSize sizeHint() const override { return textSize_; }
  QSize minimumSizeHint() const override { return textSize_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextNode* text_ = nullptr;
  QSize textSize_;
};

class MissingGivensDialog : public VelDialog {
  Q_OBJECT

 public:
  explicit MissingGivensDialog(const TextNode* message, QWidget* parent = nullptr);

  FormattedTextField* TextField() const { return field_; }
  QPushButton* ContinueButton() const { return continue_; }
  QPushButton* HelpButton() const { return help_; }

 protected:
  DialogPositionSlot& PositionSlot() override;

 private:
  FormattedTextField* field_ = nullptr;
  QPushButton* continue_ = nullptr;
  QPushButton* help_ = nullptr;
};

// Runs the dialog modally over the message (which stays the caller's).
void RunMissingGivensDialog(const TextNode* message);

// The dialogs library's answers to the engine's dialog seam.
void InstallDialogServicesImpl();
void UninstallDialogServicesImpl();

}  // namespace vel
