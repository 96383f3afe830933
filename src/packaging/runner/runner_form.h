#pragma once
// The runner's window: it holds the program's main window, shows a strip of
// window buttons when the pointer nears its top edge (title bar hidden),
// answers the two hot keys, and gives the display back at the end.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "packaging/hosting/contract_client.h"
#include "packaging/hosting/x11_windows.h"
#include "packaging/runner/runner.h"
#include "packaging/runner/runner_layout.h"

class QPushButton;
class QSocketNotifier;
class QTimer;
class QWindow;

namespace vel {

inline constexpr char kMenuHotKeyMarker[] = "Vel_Show_Hide_Menu";
inline constexpr char kToolHotKeyMarker[] = "Vel_Show_Hide_Tool";

class RunnerForm : public QWidget {
  Q_OBJECT

 public:
  RunnerForm();
  ~RunnerForm() override;

  // Before the program starts: window style, geometry, hot keys.
  void Prepare(const RunnerStartup& startup, const std::string& executablePath);
  // Takes the program's main window in; `client` is connected to it.
  void Embed(X11Window programWindow, std::unique_ptr<ContractClient> client);
  // After the start: bars, timers, showing (the rest of the start-up).
  void Finish();
  // Ends a start that failed after Prepare: the display is given back.
  void Abandon();

  ContractClient* Client() const { return client_.get(); }
  X11Window ProgramWindow() const { return programWindow_; }
  const RunnerStartup& Startup() const { return startup_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FitHostedWindow();
  void TellProgramItsPlace();
  // The hosted window's size in the display's pixels.
  QSize HostedSizeOnDisplay() const;
  void OnWatch();
  void OnProgramWatch();
  void OnShowOnce();
  void ToggleMenu();
  void ToggleToolbox();
  void OnHotKeyEvents();
  void RestoreDisplay();
  void ReallyClose();

  RunnerStartup startup_;
  std::string geometryPath_;
  std::unique_ptr<ContractClient> client_;
  X11Window programWindow_ = 0;
  QWindow* foreign_ = nullptr;
  QWidget* container_ = nullptr;
  QPushButton* menuButton_;
  QPushButton* toolButton_;
  QPushButton* minButton_;
  QPushButton* maxButton_;
  QPushButton* normalButton_;
  QPushButton* closeButton_;
  QTimer* watch_;         // the button strip (title bar hidden)
  QTimer* programWatch_;  // ends the runner once the program has gone
  QTimer* showOnce_;
  int32_t topOffset_ = 0;
  uint16_t savedScreenWidth_ = 0;
  uint16_t savedScreenHeight_ = 0;
  std::unique_ptr<HotKeyGrabs> hotKeys_;
  QSocketNotifier* hotKeyNotifier_ = nullptr;
  uint8_t menuKey_ = 0;
  uint8_t toolKey_ = 0;
  bool hotKeysRegistered_ = false;
  bool displayRestored_ = false;
  bool closeRequested_ = false;
  bool closing_ = false;
};

// Sets the screen size through the display server's size switch; false
// when the display offers no such size or the switch fails.
bool ChangeScreenSize(uint16_t width, uint16_t height);

}  // namespace vel
