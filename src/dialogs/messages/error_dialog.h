#pragma once
// The program's own message box: sized to its text, with any mix of OK,
// Yes, No and Cancel, and a Help button that opens a help topic while the
// box stays open. Used once start-up is complete.
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

#include "dialogs/base/vel_dialog.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace vel {

// Button flags; the dialog's result is the flag of the button pressed.
inline constexpr int32_t kErrorOk = 0x1;
inline constexpr int32_t kErrorCancel = 0x2;
inline constexpr int32_t kErrorYes = 0x4;
inline constexpr int32_t kErrorNo = 0x8;

// Control ids of the box.
inline constexpr uint16_t kErrorTextId = 1077;
inline constexpr uint16_t kErrorOkId = 1;
inline constexpr uint16_t kErrorCancelId = 2;
inline constexpr uint16_t kErrorYesId = 6;
inline constexpr uint16_t kErrorNoId = 7;
inline constexpr uint16_t kErrorHelpId = 57670;

// Where the box's parts go for a measured text. Buttons in the order OK,
// Cancel, Yes, No, Help; a hidden button keeps an empty rectangle.
struct ErrorDialogGeometry {
  QSize client;
  QRect text;
  std::array<QRect, 5> buttons;
  // The text is taller than the box may grow: it scrolls in its place.
  bool scrolls = false;
};

// The box's layout for a text of the measured size (word-wrapped into the
// text area's width), the buttons the flags show and a Help button when
// the topic is not 0. maxClientHeight and maxClientWidth: the work area's
// room (0: none).
ErrorDialogGeometry LayOutErrorDialog(QSize measured, int32_t flags, int32_t helpTopic,
                                      int32_t maxClientHeight, int32_t maxClientWidth = 0);
// A text longer than this shows cut, ending in an ellipsis: no one reads
// further in a message box, and laying it out would take minutes.
inline constexpr int kErrorDialogMaxShownText = 64 * 1024;
// The text as the box shows it: cut to the limit above; with `breakAnywhere`
// a word too long for any line may break inside (a zero-width space every
// few characters of it).
QString ErrorDialogShownText(const QString& text, bool breakAnywhere);
// The text area and client size before the text is measured.
QRect ErrorDialogTextArea();

class ErrorDialog : public VelDialog {
  Q_OBJECT

 public:
  ErrorDialog(const QString& caption, QWidget* owner, const QString& text, int32_t flags,
              int32_t helpTopic);

  // 1 OK, 2 Cancel (also Escape and the close button), 4 Yes, 8 No.
  int32_t Run();

  QLabel* TextLabel() const { return label_; }
  QScrollArea* TextArea() const { return area_; }
  // The button of a flag (kErrorOk ...), or of Help with 0.
  QPushButton* Button(int32_t flag) const;
  const ErrorDialogGeometry& Geometry() const { return geometry_; }

  void reject() override;

 protected:
  DialogPositionSlot& PositionSlot() override;

 private:
  QPushButton* AddButton(const char* text, uint16_t id, int32_t result);

  QLabel* label_ = nullptr;
  QScrollArea* area_ = nullptr;
  std::array<QPushButton*, 5> buttons_{};
  ErrorDialogGeometry geometry_;
};

// The box's flags for the engine's message flags: bit 0 OK (bit 1 adds
// Cancel); else bits 2 and 3 together Yes and No (bit 1 adds Cancel); else
// OK.
int32_t ErrorDialogFlags(uint32_t messageFlags);

}  // namespace vel
