#pragma once
// The splash window: a borderless picture with the About pages scrolling
// in a text area whose upper and lower edges fade. Shown at start-up (with
// a hot area that opens the learning pages) and by the About command; a
// key or a click anywhere closes it.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "engine/runtime/timers.h"

class QEvent;

namespace vel {

class RenderContext;
struct TextNode;

enum class SplashMode : int32_t { kStartup = 1, kAbout = 3 };

// Text top, left, bottom, right, scroll top, fade height, fade right edge
// in About mode and in start-up mode.
inline constexpr char16_t kSplashTextLayout[] = u"140 30 310 265 130 20 540 580";
// Hot area top, left, bottom, right (start-up mode).
inline constexpr char16_t kSplashHotAreaLayout[] = u"316 30 338 208";
inline constexpr int32_t kSplashStartupMs = 15000;
inline constexpr int32_t kSplashAboutMs = 6000;
inline constexpr int32_t kSplashScrollMs = 30;
inline constexpr double kSplashFadeFactor = 0.72;
inline constexpr int32_t kAboutPageCount = 6;
inline constexpr int32_t kAboutPageUnplaced = -0x7FFF;
inline constexpr char16_t kAboutVersion[] = u"5.06";
inline constexpr char16_t kAboutBuild[] = u"1074";

// Reads count blank-separated decimal integers; false unless all were read.
bool ReadLayoutNumbers(const char16_t* text, int32_t count, int32_t* out);

struct SplashLayout {
  QRect text;  // inclusive of left and top, right and bottom as given
  int32_t scrollTop = 0;
  int32_t fadeHeight = 0;
  int32_t fadeRight = 0;
  bool hotValid = false;
  QRect hot;
};
// The layout for a client size from the two layout strings (null: none).
SplashLayout ComputeSplashLayout(SplashMode mode, QSize client, const char16_t* textLayout,
                                 const char16_t* hotArea);

// The row factor of the fade (0..255, before the fade factor) of row i of
// a rectangle of the height.
int32_t FadeRowFactor(int32_t row, int32_t height, int32_t fade);
// The alpha mask of a page drawn in black on white over the fade
// rectangle: black with alpha growing with the ink, faded at the upper and
// lower edges. Premultiplied, the size of the page.
QImage FadeMask(const QImage& page, const QRect& fade, int32_t fadeHeight);

// The pictures of the two modes, drawn by the program (303 and 314).
QImage SplashPicture(SplashMode mode);

// Page i of the About text (0..5), built from its template; null when it
// cannot be built.
TextNode* BuildAboutPage(int32_t page);

// The scrolling sequence of About pages.
class AboutPages {
 public:
  AboutPages() = default;
  ~AboutPages();
  AboutPages(const AboutPages&) = delete;
  AboutPages& operator=(const AboutPages&) = delete;

  // Builds page 0, unplaced; false when it cannot be built.
  bool Start();
  // Places and draws the current page; one whose bottom has moved above
  // the scroll top gives way to the next, entering at the bottom + 1.
  void Advance(RenderContext* context, int32_t left, int32_t right, int32_t scrollTop,
               int32_t bottom);
  // One pixel up, once placed.
  void ScrollOne();
  bool Shown() const { return node_ != nullptr; }
  int32_t Page() const { return page_; }
  int32_t Position() const { return position_; }
  int32_t Height() const { return height_; }

 private:
  void Place(RenderContext* context, int32_t left, int32_t right, int32_t scrollTop,
             int32_t bottom);
  void Free();

  TextNode* node_ = nullptr;
  int32_t position_ = kAboutPageUnplaced;
  int32_t height_ = 0;
  int32_t page_ = 0;
};

class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  // The layout strings are the program's unless given.
  SplashWindow(QWidget* parent, SplashMode mode, bool translucent,
               const char16_t* textLayout = kSplashTextLayout,
               const char16_t* hotArea = kSplashHotAreaLayout);
  ~SplashWindow() override;

  SplashMode Mode() const { return mode_; }
  bool Translucent() const { return translucent_; }
  bool Scrolling() const { return scrolling_; }
  bool CloseTimerRunning() const { return closeTimer_.active != 0; }
  const SplashLayout& Layout() const { return layout_; }
  const AboutPages& Pages() const { return pages_; }
  // The picture with the faded page over it, as the window shows it.
  QImage Compose();

  // The application's look at every event while the splash is shown: a key
  // or button press closes the splash; true when it was aimed at it.
  bool PreTranslate(QObject* watched, QEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static int32_t OnCloseTimer(TimerTask* task, int32_t finishing);
  static int32_t OnScrollTimer(TimerTask* task, int32_t finishing);
  void StartScrolling();

  SplashMode mode_;
  bool translucent_;
  bool scrolling_ = false;
  QImage picture_;
  SplashLayout layout_;
  AboutPages pages_;
  TimerTask closeTimer_;
  TimerTask scrollTimer_;
};

// Whether the window system composes translucent windows (an X11
// compositor owns _NET_WM_CM_S<screen>): a seam of the modules, answered
// where the display is known; without an answer, never.
struct TranslucentWindowsProbe {
  bool (*available)() = nullptr;
};
bool TranslucentWindowsAvailable();

// Whether the splash shows at all (never when embedded or automated).
bool SplashAllowed();
void SetSplashAllowed(bool allowed);

// Shows the splash over the parent unless the show-splash flag is clear or
// a splash is shown; false when nothing was shown.
bool ShowSplash(QWidget* parent, SplashMode mode);
void CloseSplash();
SplashWindow* CurrentSplash();

}  // namespace vel
