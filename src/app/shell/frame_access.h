#pragma once
// The main frame as the rooms below it see it: its window, its documents,
// its bars and its command routing. The frame implements it; link opening,
// the clipboard, the window contract, the custom tools and the wiring reach
// the frame of the run through Instance() without including the frame, so
// that the frame may include them.
#include <QMetaObject>
#include <cstdint>
#include <functional>

#include "app/shell/frame_bar.h"

class QDockWidget;
class QMdiArea;
class QToolBar;
class QWidget;

namespace vel {

class VelAppDoc;
class VelDocManager;
struct CommandRowChange;

class FrameAccess {
 public:
  // The frame of the run; null while none exists.
  static FrameAccess* Instance();

  virtual QWidget* Window() = 0;
  virtual QMdiArea* MdiArea() const = 0;
  virtual VelDocManager* Documents() const = 0;
  // The document of the current child window, or null.
  virtual VelAppDoc* ActiveDocument() const = 0;

  virtual bool BarShown(FrameBar bar) const = 0;
  virtual void SetBarShown(FrameBar bar, bool shown) = 0;
  // Runs watcher after every change of the bars, whoever makes it, for as
  // long as the connection and the frame last.
  virtual QMetaObject::Connection WatchBars(std::function<void()> watcher) = 0;

  // A command id as if chosen from the frame's menus; true when the frame
  // handled it.
  virtual bool RunMenuCommand(uint32_t id) = 0;
  // A command row's new state reaches its menu items and bar buttons.
  virtual void ApplyCommandRowChange(const CommandRowChange& change) = 0;

  virtual QToolBar* FormatBar() const = 0;
  // The format bar follows the edited text's caret style.
  virtual void UpdateFormatBar() = 0;
  // The math symbol panel; it is placed by the format bar the first time
  // it shows, and again after the place is forgotten.
  virtual QToolBar* SymbolPanel() const = 0;
  virtual void ForgetSymbolPanelPlace() = 0;
  virtual QDockWidget* ScriptView() const = 0;

 protected:
  FrameAccess() = default;
  ~FrameAccess() = default;
  FrameAccess(const FrameAccess&) = delete;
  FrameAccess& operator=(const FrameAccess&) = delete;
  // The frame makes itself the frame of the run, and null when it goes.
  static void SetInstance(FrameAccess* frame);
};

// The frame's window; null without a frame.
QWidget* FrameWindow();

// The frame's script view bar. Without a frame there is no bar: it reads
// hidden and showing it does nothing. Shown, it leaves the focus on the
// sketch.
bool FrameScriptViewShown();
void ShowFrameScriptView(bool show);

}  // namespace vel
