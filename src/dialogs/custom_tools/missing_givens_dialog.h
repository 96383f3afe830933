#pragma once
// The missing-givens dialog: tells that a custom tool's givens taken from
// marks of the sketch are not there, in a formatted message above
// "继续" and "帮助(&H)". The message field is as tall as the message, so a
// long list makes the dialog taller and keeps the buttons under the text.
#include <cstdint>

#include "dialogs/base/vel_dialog.h"
#include "dialogs/controls/formatted_text_button.h"

class QPushButton;

namespace vel {

struct TextNode;

inline constexpr uint16_t kMissingGivensTextId = 1731;

class MissingGivensDialog : public VelDialog {
  Q_OBJECT

 public:
  explicit MissingGivensDialog(const TextNode* message, QWidget* parent = nullptr);

  FormattedTextButton* TextField() const { return field_; }
  QPushButton* ContinueButton() const { return continue_; }
  QPushButton* HelpButton() const { return help_; }

 protected:
  DialogPositionSlot& PositionSlot() override;

 private:
  FormattedTextButton* field_ = nullptr;
  QPushButton* continue_ = nullptr;
  QPushButton* help_ = nullptr;
};

// Runs the dialog modally over the message (which stays the caller's).
void RunMissingGivensDialog(const TextNode* message);

}  // namespace vel
