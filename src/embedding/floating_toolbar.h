#pragma once
// The floating toolbar a presenter uses while the host shows full screen:
// six round buttons (menu, toolbox, full screen, show, next and previous
// slide) on a frameless, stay-on-top window that hides at the screen's
// edge, leaving a thin strip, until the pointer touches the strip.
#include <QImage>
#include <QWidget>

namespace vel {

inline constexpr int kToolbarWidth = 310;
inline constexpr int kToolbarHeight = 68;
inline constexpr int kToolbarCell = 46;
inline constexpr int kToolbarNormalRow = 16;
inline constexpr int kToolbarPressedRow = 69;
inline constexpr int kToolbarButtonCount = 6;
// The buttons' left edges, in the order of ToolbarButton.
inline constexpr int kToolbarCellLeft[kToolbarButtonCount] = {17, 63, 109, 155, 201, 247};

enum class ToolbarButton { kMenu, kTool, kFullScreen, kShow, kNextSlide, kPreviousSlide };

// The toolbar's drawing: 317 x 148 with alpha; borders of 7 (left and
// right) and 6 (top and bottom) pixels, the six buttons at y 16 and, pressed,
// at y 69.
QImage MakeToolbarSprite();
// The window's look at `width` x `height`, nine-slice fashion: the corners
// copied, the edges stretched, the button row as the centre.
QImage ComposeToolbarSurface(const QImage& sprite, int width, int height);

class FloatingToolbar : public QWidget {
  Q_OBJECT

 public:
  FloatingToolbar();

  // One step of sliding: out of sight but its strip while the pointer is
  // elsewhere, whole while the pointer is on it. Hidden while the host does
  // not cover the screen.
  void Follow(bool hostCoversScreen);
  const QImage& Surface() const { return surface_; }
  // The button under a point of the window; -1 for none.
  static int ButtonAt(const QPoint& point);

 signals:
  void clicked(vel::ToolbarButton button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void DrawCell(int button, bool pressed);

  QImage sprite_;
  QImage surface_;
  int pressed_ = -1;
  bool placed_ = false;
  bool translucent_ = false;
};

}  // namespace vel
