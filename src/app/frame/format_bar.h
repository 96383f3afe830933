#pragma once
// The text format bar's controls: the font box, the size box, bold, italic
// and underline, the text colour button, and the button that shows or
// hides the math symbol panel. They show the style of the
// text being edited in place (or of the selected texts) and apply what
// the user picks to it.
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QToolBar;
class QToolButton;

namespace vel {

// Standard sizes of the size box, in points.
inline constexpr int kFormatBarSizes[] = {9, 10, 12, 14, 16, 18, 24, 36, 48, 64, 72};
// The sizes the size box takes, in points.
inline constexpr int kFormatBarMinSize = 1;
inline constexpr int kFormatBarMaxSize = 1638;

class FormatBarControls : public QObject {
 public:
  // Fills the bar with the controls (children of the bar).
  explicit FormatBarControls(QToolBar* bar);

  // Shows the current text style, or disables the controls without one.
  void Update();
  // Applies the size typed or chosen in the size box; false (nothing
  // applied) for an entry that is not a size from 1 to 1638 points.
  bool ApplySizeEntry();

  QComboBox* FontBox() const { return font_; }
  QComboBox* SizeBox() const { return size_; }
  QAction* Bold() const { return bold_; }
  QAction* Italic() const { return italic_; }
  QAction* Underline() const { return underline_; }
  QToolButton* ColorButton() const { return color_; }
  // The arrow beside the colour button that drops the colour popup; the
  // main frame owns the popup's command and connects to its click.
  QToolButton* ColorMenuButton() const { return colorMenu_; }
  // Shows or hides the symbol panel; the main frame owns the panel and
  // connects to the action's trigger.
  QAction* SymbolPanel() const { return symbolPanel_; }

 private:
  void FillFonts();
  void ApplyFont(int index);
  void PickColor();

  QComboBox* font_ = nullptr;
  QComboBox* size_ = nullptr;
  QAction* bold_ = nullptr;
  QAction* italic_ = nullptr;
  QAction* underline_ = nullptr;
  QToolButton* color_ = nullptr;
  QToolButton* colorMenu_ = nullptr;
  QAction* symbolPanel_ = nullptr;
  bool updating_ = false;
};

}  // namespace vel
