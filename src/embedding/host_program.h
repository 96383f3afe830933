#pragma once
// The one program that serves every host widget of a process: started on
// first need with its main window hidden, in a private folder of its own;
// its window goes into the widget shown last, opens that widget's
// document, and follows the widget's menu, toolbox, visibility and full
// screen settings. Between two widgets it waits hidden without a
// document; when the last widget goes it is closed.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packaging/format/contract_protocol.h"
#include "packaging/hosting/program_start.h"

class QWidget;
class QWindow;

namespace vel {

class VelHostWidget;

// What the host asks of the program; the program's socket, or a stand-in.
class ProgramLink {
 public:
  virtual ~ProgramLink() = default;
  virtual bool Alive() = 0;
  // The reply line; empty when the program did not answer.
  virtual std::string Send(const ContractRequest& request) = 0;
  // The program's main window on the display; 0 without one.
  virtual uint32_t Window() const = 0;
  virtual int64_t Pid() const = 0;
};

struct ProgramLaunchRequest {
  std::string program;
  std::string folder;  // the private folder, the program's working folder
  // The program's notices (save, document windows, page tabs).
  std::function<void(const ContractNotice&)> onNotice;
};
struct ProgramLaunch {
  ProgramStartOutcome outcome = ProgramStartOutcome::kNotStarted;
  std::unique_ptr<ProgramLink> link;
};
using ProgramLauncher = std::function<ProgramLaunch(const ProgramLaunchRequest&)>;

// Starts the real program on the display and connects twice: once to
// drive it, once to hear its notices.
ProgramLaunch LaunchProgramOnDisplay(const ProgramLaunchRequest& request);

class HostProgram : public QObject {
  Q_OBJECT

 public:
  // The process's one program, made on first use (not yet started).
  static HostProgram* Instance();
  // Whether it exists (a widget has been made and not all are gone).
  static bool Exists();
  // The program to start: by default vel5cr5 beside the host's executable.
  static void SetProgramPath(const QString& path);
  static QString ProgramPath();
  // Tests drive a stand-in through this (empty: the real program).
  static void SetLauncher(ProgramLauncher launcher);

  void Attach(VelHostWidget* widget);
  // The last widget gone: the program is closed and the private folder
  // removed.
  void Detach(VelHostWidget* widget);

  // Starts the program when it does not run; false when it cannot.
  bool EnsureStarted();
  ProgramStartOutcome LastStartOutcome() const { return lastOutcome_; }
  bool Started() const { return link_ != nullptr; }
  int64_t ProgramPid() const { return link_ ? link_->Pid() : 0; }
  // The private folder (made on first need, private to the user); empty
  // when it cannot be made.
  QString Folder();

  // Opens the document in the program (when it shows none) for this
  // widget and takes the program's window in over it.
  bool Init(VelHostWidget* widget, const QString& file, bool menu, bool tool, bool show);
  VelHostWidget* Current() const { return current_; }
  bool DocumentOpen() const { return documentOpen_; }

  void SetMenu(bool shown);
  bool Menu() const { return menuShown_; }
  // Asks the program only when its toolbox is not already so.
  void SetTool(bool shown);
  bool Tool() const { return toolShown_; }
  // Only while a document is open.
  void SetShown(bool shown);
  bool Shown() const { return shown_; }
  void SetFullScreen(bool on);
  bool FullScreen() const { return fullScreen_; }
  // 1: over the current widget; -1: over the widget's parent; 0 collapsed.
  void Position(int place);
  // An arrow key scrolls the document one line; false for other keys.
  bool Scroll(int32_t keyCode);
  // Digit keys 1-9 select pages 0-8.
  bool ViewTab(int32_t keyCode);
  // The program's own page keys (-1 previous, 1 next) and its commands.
  bool PageKey(int32_t step);
  bool Command(uint32_t command);
  // Closes the document and hides the program; it waits for the next
  // widget.
  void MinWin();

  // The right edges of the page tabs the program last reported.
  const std::vector<int32_t>& TabRightEdges() const { return tabRightEdges_; }
  bool DocumentFrameOpen() const { return frameOpen_; }
  ProgramLink* Link() const { return link_.get(); }

 signals:
  // The program ran its Save command.
  void ProgramSaved();

 private:
  HostProgram();
  ~HostProgram() override;
  void OnNotice(const ContractNotice& notice);
  // Closes the program; with `removeFolder` the private folder goes too.
  void Shutdown(bool removeFolder);
  void PlaceContainer();
  bool Ok(const ContractRequest& request);
  std::optional<ContractState> ProgramState();
  bool WaitForDocuments(int32_t count);

  std::vector<VelHostWidget*> widgets_;
  std::unique_ptr<ProgramLink> link_;
  ProgramStartOutcome lastOutcome_ = ProgramStartOutcome::kNotStarted;
  QString folder_;
  QPointer<VelHostWidget> current_;
  QWindow* foreign_ = nullptr;
  QPointer<QWidget> container_;
  int place_ = 1;
  bool documentOpen_ = false;
  bool menuShown_ = false;
  bool toolShown_ = false;
  bool shown_ = false;
  bool fullScreen_ = false;
  bool frameOpen_ = false;
  std::vector<int32_t> tabRightEdges_;
};

}  // namespace vel
