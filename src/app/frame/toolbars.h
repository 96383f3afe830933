#pragma once
// The program's picture tool bars: the toolbox, with one button per
// toolbox item and a palette of the item's variants on press-and-hold,
// and the symbol bar. Their pictures come in a normal and a disabled
// series; where the toolbox has a high-contrast form, a high-contrast
// palette shows it instead (the pictures in the palette's text colour,
// with no disabled series of their own).
#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "interaction/current_tool.h"

class QPainter;

namespace vel {

class PointerStateMachine;
class Workspace;

class Modules;

// Sends a command id to the window that carries commands out.
using BarCommandSink = std::function<void(uint32_t id)>;

// Whether a palette reads as high contrast: its window and text colours
// are (nearly) black and white.
bool IsHighContrastPalette(const QPalette& palette);

// The toolbox bars hear the toolbox's refresh and tool changes, and tool
// commands put their tool on its button, through these (registered once).
void InstallToolboxBarRefresh(Modules& modules);

class ImageListToolBar : public QToolBar {
  Q_OBJECT

 public:
  // A series of pictures: how one is drawn, and whether it is there to
  // draw (asked without drawing it).
  struct PictureSource {
    QPixmap (*draw)(int n, bool disabled, qreal devicePixelRatio) = nullptr;
    bool (*present)(int n) = nullptr;
  };

  explicit ImageListToolBar(QWidget* parent = nullptr);

  // Takes the picture series: with ids, the bar's buttons are made from
  // them first (0 a separator) and each button takes the next picture in
  // order; without ids, the series has count pictures. highContrastForm:
  // the bar has a high-contrast form. False when a picture is missing.
  // A picture is drawn only when a button first shows it.
  bool LoadButtonImages(QSize imageSize, PictureSource source, bool highContrastForm,
                        const std::vector<uint32_t>& ids, int count, QSize buttonSize);
  // Puts the pictures of the current palette on the buttons.
  void ApplyImageLists();
  bool HighContrast() const { return highContrast_; }
  bool ShowsHighContrastForm() const { return highContrast_ && highContrastForm_; }
  // The button of a command, or null.
  QToolButton* ButtonOf(uint32_t id) const;
  QAction* ActionOf(uint32_t id) const;
  // Which picture a button's action shows.
  void SetButtonImage(QAction* action, int image);
  int ButtonImage(const QAction* action) const;
  // The picture n as the bar shows it now (high-contrast form included).
  QPixmap Picture(int n) const;
  QSize ButtonSize() const { return buttonSize_; }
  QSize ImageSize() const { return imageSize_; }

 signals:
  void commandTriggered(uint32_t id);

 protected:
  QAction* AddCommandButton(uint32_t id);
  void ApplyIcon(QAction* action);
  void changeEvent(QEvent* event) override;

 private:
  QSize imageSize_;
  QSize buttonSize_;
  bool highContrast_ = false;
  bool highContrastForm_ = false;
  PictureSource source_;
  int pictureCount_ = 0;
  // The high-contrast form of each picture, drawn when first asked for
  // (null until then); emptied when the palette changes.
  mutable std::vector<QPixmap> highContrastPictures_;
};

class VelToolBar;

// The toolbox's buttons: press-and-hold opens the variants of the item.
class ToolboxButton : public QToolButton {
  Q_OBJECT

 public:
  ToolboxButton(VelToolBar* bar, int item);
  int Item() const { return item_; }
  bool DropDown() const { return dropDown_; }
  void SetDropDown(bool dropDown) { dropDown_ = dropDown; }
  bool HoldPending() const { return holdTimer_.isActive(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void OpenPalette();
  void Finish();
  // The palette (or the custom tools' menu) opens on the press.
  bool OpensAtOnce() const;

  VelToolBar* bar_;
  int item_;
  bool dropDown_ = false;
  bool tracking_ = false;
  bool paletteShown_ = false;
  QBasicTimer holdTimer_;
};

class VelToolBar : public ImageListToolBar {
  Q_OBJECT

 public:
  static constexpr int kImageCount = 34;
  static constexpr int kHoldMs = 400;

  // Loads the pictures; Valid() is false when one is missing.
  // The toolbox of the workspace, whose pointer machine holds the current
  // tool.
  explicit VelToolBar(Workspace& workspace, QWidget* parent = nullptr);
  PointerStateMachine& Machine() const { return machine_; }
  ~VelToolBar() override;
  bool Valid() const { return valid_; }

  // One button per top-level toolbox item; called when the toolbox is
  // installed or replaced.
  void LayoutToolboxButtons();
  // The button of item n (from 1), or null.
  ToolboxButton* ItemButton(int item) const;
  int ItemButtonCount() const { return static_cast<int>(buttons_.size()); }
  // Puts tool k on the button of item n (a group shows its variants).
  void ShowToolOnButton(int item, int32_t tool);
  // Checked and enabled states of the buttons from the current tool.
  void UpdateButtonStates();
  // Where the palette of an item opens and on which side (0 cells to the
  // right, 1 to the left, 2 downward).
  int PaletteSide(const QRect& buttonRect, QPoint* anchor) const;
  // Draws one toolbox cell of button size at (left, top) with picture
  // 2n - 2, pressed or not.
  void DrawToolButton(QPainter* painter, int top, int n, int left, bool pressed) const;
  // Runs the palette of item n's variants; the chosen cell (0 the tool on
  // the button, e the e-th entry) or -1. Tests may replace it.
  std::function<int(int item, QPoint anchor, int side)> runPalette;
  // The toolbox refresh runs after the current event, once for a burst.
  bool RefreshPending() const { return refreshPending_; }
  void FlushRefresh();

  void OnToolboxRefresh();
  void OnCurrentToolChanged(int32_t tool);
  // Every toolbox bar alive.
  static const std::vector<VelToolBar*>& Bars();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class ToolboxButton;
  int RunPaletteWindow(int item, QPoint anchor, int side);
  // Press-and-hold result of item n's button.
  void PaletteChosen(int item, int cell);

  bool valid_ = false;
  bool refreshPending_ = false;
  PointerStateMachine& machine_;
  std::vector<ToolboxButton*> buttons_;
};

// The palette of a toolbox item: its current tool first, then each
// variant; the pointer chooses a cell, a release or a key ends it.
class ToolPalette : public QWidget {
  Q_OBJECT

 public:
  ToolPalette(VelToolBar* bar, int item, QPoint anchor, int side);
  int CellCount() const { return static_cast<int>(tools_.size()); }
  int HotCell() const { return hot_; }
  // Shows the palette and waits for the choice; -1 when none.
  int Run();
  // The cell under a point of the palette, or -1.
  int CellAt(QPoint point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void End();
  QRect CellRect(int cell) const;

  VelToolBar* bar_;
  int side_;
  std::vector<int32_t> tools_;
  int hot_ = -1;
  bool done_ = false;
};

// The symbol bar: the symbols and marks put into formatted text.
class SymbolBar : public ImageListToolBar {
  Q_OBJECT

 public:
  static constexpr uint32_t kOtherSymbolsCommand = 32819;

  explicit SymbolBar(QWidget* parent = nullptr);
  bool Valid() const { return valid_; }
  bool Moved() const { return moved_; }
  // The command ids in bar order, 0 for a separator.
  static const std::vector<uint32_t>& CommandIds();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  bool valid_ = false;
  bool moved_ = false;
};

}  // namespace vel
