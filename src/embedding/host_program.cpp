#include "embedding/host_program.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "embedding/control_document.h"
#include "embedding/vel_host_widget.h"
#include "packaging/hosting/contract_client.h"
#include "packaging/hosting/x11_windows.h"

namespace vel {

namespace {

HostProgram* g_hostProgram = nullptr;
QString g_programPath;
ProgramLauncher g_launcher;

constexpr int kHostDocumentWaitMs = 5000;
constexpr int kHostPollMs = 20;
// How long the program has to end once its host lets it go; then it is
// killed, whatever dialog it shows.
constexpr int kHostEndGraceMs = 3000;

class DisplayProgramLink : public ProgramLink {
 public:
  DisplayProgramLink(StartedProgram started, std::unique_ptr<ContractClient> watch)
      : started_(std::move(started)), watch_(std::move(watch)) {}
  ~DisplayProgramLink() override = default;

  bool Alive() override { return ProcessAlive(started_.pid) && started_.client->Connected(); }
  std::string Send(const ContractRequest& request) override {
    return started_.client->Send(request);
  }
  uint32_t Window() const override { return started_.window; }
  int64_t Pid() const override { return started_.pid; }

 private:
  StartedProgram started_;
  std::unique_ptr<ContractClient> watch_;
};

}  // namespace

ProgramLaunch LaunchProgramOnDisplay(const ProgramLaunchRequest& request) {
  ProgramLaunch launch;
  ProgramStartOptions options;
  options.program = request.program;
  options.workingFolder = request.folder;
  // The program removes the folder itself should the host die first.
  options.environment.push_back(std::string(kContractHostFolderVariable) + "=" + request.folder);
  StartedProgram started;
  launch.outcome = StartHiddenProgram(options, &started);
  if (launch.outcome != ProgramStartOutcome::kStarted) return launch;
  // The notices come on a connection of their own, checked as the first.
  auto watch = std::make_unique<ContractClient>();
  if (!watch->Connect(X11StringProperty(started.window, kContractSocketProperty), started.pid,
                      5000) ||
      !watch->Watch(request.onNotice)) {
    EndProcess(started.pid);
    launch.outcome = ProgramStartOutcome::kNotConnected;
    return launch;
  }
  // Should the host end without closing it, the display gives the window
  // back rather than destroying it with ours.
  KeepOnRunnerExit(started.window);
  launch.link = std::make_unique<DisplayProgramLink>(std::move(started), std::move(watch));
  return launch;
}

HostProgram* HostProgram::Instance() {
  if (g_hostProgram == nullptr) g_hostProgram = new HostProgram();
  return g_hostProgram;
}

bool HostProgram::Exists() {
  return g_hostProgram != nullptr;
}

void HostProgram::SetProgramPath(const QString& path) {
  // The program starts in the private folder: a relative path would not
  // name it there.
  g_programPath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString HostProgram::ProgramPath() {
  if (!g_programPath.isEmpty()) return g_programPath;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/vel5cr5");
}

void HostProgram::SetLauncher(ProgramLauncher launcher) {
  g_launcher = std::move(launcher);
}

HostProgram::HostProgram() = default;

HostProgram::~HostProgram() {
  Shutdown(true);
  if (g_hostProgram == this) g_hostProgram = nullptr;
}

void HostProgram::Attach(VelHostWidget* widget) {
  if (std::find(widgets_.begin(), widgets_.end(), widget) == widgets_.end()) {
    widgets_.push_back(widget);
  }
}

void HostProgram::Detach(VelHostWidget* widget) {
  std::erase(widgets_, widget);
  // The last widget: the program goes at once; closing its document first
  // would only wait on a save question.
  if (widgets_.empty()) {
    delete this;
    return;
  }
  if (current_ == widget) {
    MinWin();
    current_ = nullptr;
  }
  // The window must not go down with the widget that held it.
  if (container_ != nullptr && container_->parentWidget() == widget) {
    container_->hide();
    container_->setParent(nullptr);
  }
}

bool HostProgram::EnsureStarted() {
  if (link_ != nullptr && link_->Alive()) return true;
  // The program went away: start afresh. The widgets' copies in the
  // folder stay.
  if (link_ != nullptr) Shutdown(false);
  if (Folder().isEmpty()) return false;
  ProgramLaunchRequest request;
  request.program = ProgramPath().toStdString();
  request.folder = folder_.toStdString();
  QPointer<HostProgram> self(this);
  request.onNotice = [self](const ContractNotice& notice) {
    if (self != nullptr) self->OnNotice(notice);
  };
  ProgramLaunch launch = g_launcher ? g_launcher(request) : LaunchProgramOnDisplay(request);
  lastOutcome_ = launch.outcome;
  if (launch.outcome != ProgramStartOutcome::kStarted || launch.link == nullptr) return false;
  link_ = std::move(launch.link);
  documentOpen_ = false;
  // The program opens an untitled document as it starts: a widget's
  // document takes its place.
  Ok(CommandRequest(kContractCloseCommand));
  WaitForDocuments(0);
  // The menu and toolbox show only when a widget asks; the status bar and
  // the scroll bars never (the page tabs stay, for the pages).
  Ok(BarRequest(ContractBar::kStatus, false));
  Ok(BarRequest(ContractBar::kScrollBars, false));
  if (const uint32_t window = link_->Window(); window != 0) {
    foreign_ = QWindow::fromWinId(static_cast<WId>(window));
    container_ = QWidget::createWindowContainer(foreign_, nullptr);
    container_->setFocusPolicy(Qt::StrongFocus);
  }
  return true;
}

QString HostProgram::Folder() {
  if (folder_.isEmpty()) {
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/velhost-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) folder_ = QString::fromLocal8Bit(pattern);
  }
  return folder_;
}

bool HostProgram::Ok(const ContractRequest& request) {
  // Anything but "ok" (nothing, a malformed line) counts as refused.
  return link_ != nullptr && link_->Send(request) == kContractReplyOk;
}

std::optional<ContractState> HostProgram::ProgramState() {
  if (link_ == nullptr) return std::nullopt;
  return ParseContractState(link_->Send(SimpleRequest(ContractRequest::Kind::kState)));
}

bool HostProgram::WaitForDocuments(int32_t count) {
  // Commands are posted in the program: the answer to a state request that
  // follows at once may come before the command has run.
  QElapsedTimer clock;
  clock.start();
  while (true) {
    const std::optional<ContractState> state = ProgramState();
    if (!state) return false;
    if (state->documents == count) return true;
    if (clock.elapsed() > kHostDocumentWaitMs) return false;
    QThread::msleep(kHostPollMs);
  }
}

bool HostProgram::Init(VelHostWidget* widget, const QString& file, bool menu, bool tool,
                       bool show) {
  if (!EnsureStarted()) return false;
  current_ = widget;
  place_ = 1;
  shown_ = show;
  if (container_ != nullptr) {
    container_->setParent(widget);
    PlaceContainer();
  }
  // A document the program still shows stays; nothing else opens.
  const std::optional<ContractState> state = ProgramState();
  if (!file.isEmpty() && state && state->documents == 0) {
    ContractRequest open;
    open.kind = ContractRequest::Kind::kOpen;
    open.path = QDir(file).absolutePath().toStdString();
    Ok(open);
  }
  documentOpen_ = true;
  SetMenu(menu);
  Ok(SimpleRequest(ContractRequest::Kind::kShow));
  if (container_ != nullptr) container_->setVisible(show);
  SetTool(tool);
  return true;
}

void HostProgram::SetMenu(bool shown) {
  menuShown_ = shown;
  Ok(BarRequest(ContractBar::kMenu, shown));
}

void HostProgram::SetTool(bool shown) {
  toolShown_ = shown;
  const std::optional<ContractState> state = ProgramState();
  if (state && state->toolbox != shown) Ok(CommandRequest(kContractToolboxCommand));
}

void HostProgram::SetShown(bool shown) {
  if (!documentOpen_) return;
  shown_ = shown;
  if (container_ != nullptr) container_->setVisible(shown);
}

void HostProgram::SetFullScreen(bool on) {
  fullScreen_ = on;
  Position(on ? -1 : 1);
}

void HostProgram::Position(int place) {
  place_ = place;
  PlaceContainer();
}

void HostProgram::PlaceContainer() {
  if (container_ == nullptr || current_ == nullptr) return;
  QWidget* host = current_;
  if (place_ == -1 && current_->parentWidget() != nullptr) host = current_->parentWidget();
  if (container_->parentWidget() != host) {
    container_->setParent(host);  // which hides it
    container_->setVisible(shown_ && documentOpen_);
  }
  if (place_ == 0) {
    container_->setGeometry(0, 0, 0, 0);
  } else if (host == current_) {
    container_->setGeometry(current_->rect());
  } else {
    container_->setGeometry(host->rect());
  }
  container_->raise();
  // The program places its menus and dialogs by where it thinks it is.
  const uint32_t window = link_ != nullptr ? link_->Window() : 0;
  if (window != 0 && container_->isVisible()) {
    const QPoint origin = container_->mapToGlobal(QPoint(0, 0));
    TellWindowItsPlace(window, origin.x(), origin.y(), container_->width(), container_->height());
  }
}

bool HostProgram::Scroll(int32_t keyCode) {
  const std::optional<LineScroll> scroll = ScrollForKey(keyCode);
  if (!scroll) return false;
  ContractRequest request;
  request.kind = ContractRequest::Kind::kScroll;
  request.vertical = scroll->vertical;
  request.step = scroll->step;
  return Ok(request);
}

bool HostProgram::ViewTab(int32_t keyCode) {
  const std::optional<int32_t> page = PageForKey(keyCode);
  if (!page) return false;
  ContractRequest request;
  request.kind = ContractRequest::Kind::kPage;
  request.page = *page;
  return Ok(request);
}

bool HostProgram::PageKey(int32_t step) {
  if (!documentOpen_) return false;
  ContractRequest request;
  request.kind = ContractRequest::Kind::kPageKey;
  request.step = step < 0 ? -1 : 1;
  return Ok(request);
}

bool HostProgram::Command(uint32_t command) {
  if (!documentOpen_) return false;
  return Ok(CommandRequest(command));
}

void HostProgram::MinWin() {
  if (link_ == nullptr) return;
  SetTool(false);
  Ok(CommandRequest(kContractCloseCommand));
  WaitForDocuments(0);
  if (container_ != nullptr) container_->hide();
  documentOpen_ = false;
  fullScreen_ = false;
  current_ = nullptr;
}

void HostProgram::OnNotice(const ContractNotice& notice) {
  switch (notice.kind) {
    case ContractNotice::Kind::kCommand:
      if (notice.command == kContractFileSaveCommand) emit ProgramSaved();
      break;
    case ContractNotice::Kind::kFrame:
      frameOpen_ = notice.opened;
      break;
    case ContractNotice::Kind::kTabs:
      tabRightEdges_ = notice.rightEdges;
      break;
  }
}

void HostProgram::Shutdown(bool removeFolder) {
  if (link_ != nullptr) {
    const int64_t pid = link_->Pid();
    const uint32_t window = link_->Window();
    // The program must not lose its window with our container.
    if (window != 0 && X11WindowExists(window)) ReparentToRoot(window);
    Ok(SimpleRequest(ContractRequest::Kind::kClose));
    // Without its host's connections the program ends without questions.
    link_.reset();
    QElapsedTimer clock;
    clock.start();
    while (pid > 0 && ProcessAlive(pid) && clock.elapsed() < kHostEndGraceMs) {
      QThread::msleep(kHostPollMs);
    }
    KillProcess(pid);
  }
  delete container_.data();
  container_ = nullptr;
  foreign_ = nullptr;
  if (removeFolder && !folder_.isEmpty()) {
    QDir(folder_).removeRecursively();
    folder_.clear();
  }
  documentOpen_ = false;
  current_ = nullptr;
}

}  // namespace vel
