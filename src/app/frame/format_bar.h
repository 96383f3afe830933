#pragma once
// The text format bar's controls: the font box, the size box, bold, italic
// and underline, the text colour button, and the button that shows or
// hides the math symbol panel. They show the style of the
// text being edited in place (or of the selected texts) and apply what
// the user picks to it.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "dialogs/controls/text_style_fields.h"

class QAction;
class QComboBox;
class QEvent;
class QKeyEvent;
class QPixmap;
class QToolBar;
class QToolButton;

namespace vel {

struct ListenerNode;
struct TextStyle;

class FormatBarControls : public QObject {
 public:
  // Fills the bar with the controls (children of the bar).
  explicit FormatBarControls(QToolBar* bar);
  ~FormatBarControls() override;

  // Shows the current text style, or disables the controls without one.
  void Update();
  // Applies the size typed or chosen in the size box; false (nothing
  // applied) for an entry that is not a size from 1 to 1638 points, which
  // is told in a message box and gives the last size back.
  bool ApplySizeEntry();
  // Applies the face typed or chosen in the font box: the item of that
  // name, else the first starting with it; false (the last face back)
  // when none does.
  bool ApplyFontEntry(bool closeUp);
  // Fills the font box: every face with its table index, the recently
  // used ones on top above a separator (index 0).
  void FillFonts();

  // The size (twentieths) and face the boxes go back to after a bad entry.
  int32_t LastSize() const { return lastSize_; }
  QString LastFace() const { return lastFace_; }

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool BoxKey(QComboBox* box, QKeyEvent* key);
  void ShowSize(int32_t twentieths);
  void RefillSizes();
  void ApplyFont(int32_t entry);
  void PickColor();
  void LeaveBoxes();
  void BarHidden();
  static void FontsChanged(void* sender, void* object, int32_t event);

  QToolBar* bar_ = nullptr;
  QComboBox* font_ = nullptr;
  QComboBox* size_ = nullptr;
  QAction* bold_ = nullptr;
  QAction* italic_ = nullptr;
  QAction* underline_ = nullptr;
  QToolButton* color_ = nullptr;
  QToolButton* colorMenu_ = nullptr;
  QAction* symbolPanel_ = nullptr;
  ListenerNode* fontListener_ = nullptr;
  int32_t lastSize_ = 0;
  QString lastFace_;
  bool updating_ = false;
  bool enabled_ = false;
};

}  // namespace vel
