#include "packaging/runner/runner_form.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include "packaging/runner/geometry_file.h"

namespace vel {

namespace {

// The form's design width; the strip's buttons keep their distance from
// its right edge.
constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 600;
constexpr int kWatchMs = 300;
constexpr int kShowOnceMs = 10;
constexpr int kClosePollMs = 100;
constexpr char kShowMenuText[] = "显示菜单";
constexpr char kHideMenuText[] = "隐藏菜单";

struct ButtonPlace {
  int x;
  int width;
  const char* text;
};
constexpr ButtonPlace kMenuPlace{479, 60, kShowMenuText};
constexpr ButtonPlace kToolPlace{546, 45, "工具栏"};
constexpr ButtonPlace kMinPlace{598, 45, "最小化"};
constexpr ButtonPlace kMaxPlace{649, 45, "最大化"};
constexpr ButtonPlace kNormalPlace{701, 38, "还原"};
constexpr ButtonPlace kClosePlace{746, 38, "关闭"};

QPushButton* MakeButton(QWidget* parent, const ButtonPlace& place) {
  auto* button = new QPushButton(QString::fromUtf8(place.text), parent);
  button->setFocusPolicy(Qt::NoFocus);
  button->resize(place.width, kStripButtonHeight);
  button->hide();
  return button;
}

void PlaceButton(QPushButton* button, const ButtonPlace& place, int formWidth) {
  button->move(formWidth - (kDesignWidth - place.x), 0);
}

}  // namespace

bool ChangeScreenSize(uint16_t width, uint16_t height) {
  if (width == 0 || height == 0) return false;
  const QString size = QString::number(width) + QLatin1Char('x') + QString::number(height);
  return QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("-s"), size}) == 0;
}

RunnerForm::RunnerForm() {
  setWindowTitle(QString::fromUtf8(kRunnerCaption));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(kDesignWidth, kDesignHeight);
  menuButton_ = MakeButton(this, kMenuPlace);
  toolButton_ = MakeButton(this, kToolPlace);
  minButton_ = MakeButton(this, kMinPlace);
  maxButton_ = MakeButton(this, kMaxPlace);
  normalButton_ = MakeButton(this, kNormalPlace);
  closeButton_ = MakeButton(this, kClosePlace);
  connect(menuButton_, &QPushButton::clicked, this, &RunnerForm::ToggleMenu);
  connect(toolButton_, &QPushButton::clicked, this, &RunnerForm::ToggleToolbox);
  connect(minButton_, &QPushButton::clicked, this, &QWidget::showMinimized);
  connect(maxButton_, &QPushButton::clicked, this, [this] {
    if (client_) client_->Send(SimpleRequest(ContractRequest::Kind::kShow));
    showMaximized();
  });
  connect(normalButton_, &QPushButton::clicked, this, &QWidget::showNormal);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  watch_ = new QTimer(this);
  watch_->setInterval(kWatchMs);
  connect(watch_, &QTimer::timeout, this, &RunnerForm::OnWatch);
  programWatch_ = new QTimer(this);
  programWatch_->setInterval(kWatchMs);
  connect(programWatch_, &QTimer::timeout, this, &RunnerForm::OnProgramWatch);
  showOnce_ = new QTimer(this);
  showOnce_->setSingleShot(true);
  showOnce_->setInterval(kShowOnceMs);
  connect(showOnce_, &QTimer::timeout, this, &RunnerForm::OnShowOnce);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    savedScreenWidth_ = static_cast<uint16_t>(screen->size().width());
    savedScreenHeight_ = static_cast<uint16_t>(screen->size().height());
  }
}

RunnerForm::~RunnerForm() {
  RestoreDisplay();
  // Our window takes its children with it: the program's window is given
  // back to the display first, so that the program can still close itself.
  if (programWindow_ != 0 && X11WindowExists(programWindow_)) ReparentToRoot(programWindow_);
}

void RunnerForm::Prepare(const RunnerStartup& startup, const std::string& executablePath) {
  startup_ = startup;
  geometryPath_ = GeometryFilePathFor(executablePath);
  setWindowTitle(QString::fromStdString(startup.caption));
  if (startup.flags.Windowed && startup.haveGeometry) {
    setGeometry(startup.geometry.left, startup.geometry.top, startup.geometry.width,
                startup.geometry.height);
  }
  if (startup.windowStyle == RunnerWindowStyle::kNoCaption) {
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint);
    setWindowFlag(Qt::WindowTitleHint, false);
  } else if (startup.windowStyle == RunnerWindowStyle::kBorderless) {
    setWindowFlag(Qt::FramelessWindowHint);
  }
  // The native window must exist before the program's window goes into it.
  winId();
  if (!MarkerHeldByOther(kMenuHotKeyMarker) && !MarkerHeldByOther(kToolHotKeyMarker)) {
    ClaimMarker(kMenuHotKeyMarker, static_cast<X11Window>(winId()));
    ClaimMarker(kToolHotKeyMarker, static_cast<X11Window>(winId()));
    hotKeys_ = std::make_unique<HotKeyGrabs>();
    menuKey_ = hotKeys_->GrabCtrlAltFunctionKey(4);
    toolKey_ = hotKeys_->GrabCtrlAltFunctionKey(5);
    hotKeysRegistered_ = true;
    if (hotKeys_->FileDescriptor() >= 0) {
      hotKeyNotifier_ =
          new QSocketNotifier(hotKeys_->FileDescriptor(), QSocketNotifier::Read, this);
      connect(hotKeyNotifier_, &QSocketNotifier::activated, this, &RunnerForm::OnHotKeyEvents);
    }
  }
}

void RunnerForm::Embed(X11Window programWindow, std::unique_ptr<ContractClient> client) {
  programWindow_ = programWindow;
  client_ = std::move(client);
  KeepOnRunnerExit(programWindow);
  foreign_ = QWindow::fromWinId(static_cast<WId>(programWindow));
  container_ = QWidget::createWindowContainer(foreign_, this);
  // A native container takes the program's window in at once; otherwise it
  // sits in a stand-in window until ours is first shown.
  container_->winId();
  // The buttons stay above the program's window.
  container_->lower();
  container_->setFocusPolicy(Qt::StrongFocus);
  FitHostedWindow();
}

void RunnerForm::Finish() {
  const PackagingFlags& flags = startup_.flags;
  menuButton_->setText(QString::fromUtf8(startup_.menuShown ? kHideMenuText : kShowMenuText));
  if (client_) {
    if (flags.HideMenu) client_->Send(BarRequest(ContractBar::kMenu, false));
    if (flags.NoScrollBars) client_->Send(BarRequest(ContractBar::kPageBars, false));
    client_->Send(BarRequest(ContractBar::kStatus, false));
    if (flags.HideToolbox) client_->Send(BarRequest(ContractBar::kToolbox, false));
  }
  if (flags.HideTitleBar) watch_->start();
  // The runner has nothing to show without the program, in any style.
  programWatch_->start();
  if (flags.Windowed) {
    show();
    if (client_) client_->Send(SimpleRequest(ContractRequest::Kind::kShow));
  } else {
    showOnce_->start();
  }
  FitHostedWindow();
}

void RunnerForm::Abandon() {
  RestoreDisplay();
  programWindow_ = 0;
}

void RunnerForm::OnShowOnce() {
  showOnce_->stop();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Without a window manager nobody makes a window full screen: take the
    // screen ourselves.
    setGeometry(screen->geometry());
  }
  // A package that is not windowed fills the screen: a maximised window
  // would keep the desktop's title bar and panels. Desktops have no
  // taskbar setting to borrow either; full screen keeps the panels out of
  // sight for as long as it shows.
  showFullScreen();
  if (client_) client_->Send(SimpleRequest(ContractRequest::Kind::kShow));
  FitHostedWindow();
}

void RunnerForm::FitHostedWindow() {
  for (auto [button, place] : {std::pair{menuButton_, kMenuPlace},
                               {toolButton_, kToolPlace},
                               {minButton_, kMinPlace},
                               {maxButton_, kMaxPlace},
                               {normalButton_, kNormalPlace},
                               {closeButton_, kClosePlace}}) {
    PlaceButton(button, place, width());
  }
  if (container_ == nullptr) return;
  const QRect outer = frameGeometry();
  const HostedRect rect = HostedWindowRect(startup_.flags.NoScrollBars, topOffset_, outer.width(),
                                           outer.height(), width(), height());
  container_->setGeometry(rect.x, rect.y, rect.width, rect.height);
  // The program may have sized its window itself when it showed it, which
  // the toolkit does not hear of: the window is placed on the display.
  const QSize size = HostedSizeOnDisplay();
  PlaceX11Window(programWindow_, 0, 0, size.width(), size.height());
  TellProgramItsPlace();
}

QSize RunnerForm::HostedSizeOnDisplay() const {
  if (container_ == nullptr) return {};
  // The display counts device pixels, the widgets scaled ones.
  const qreal ratio = container_->devicePixelRatioF();
  return {qRound(container_->width() * ratio), qRound(container_->height() * ratio)};
}

void RunnerForm::TellProgramItsPlace() {
  if (container_ == nullptr || programWindow_ == 0 || !isVisible()) return;
  // The program's window moves with ours without hearing of it; its menus
  // would open where it last thought it was.
  const QPoint origin = container_->mapToGlobal(QPoint(0, 0));
  const qreal ratio = container_->devicePixelRatioF();
  const QSize size = HostedSizeOnDisplay();
  TellWindowItsPlace(programWindow_, qRound(origin.x() * ratio), qRound(origin.y() * ratio),
                     size.width(), size.height());
}

void RunnerForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitHostedWindow();
}

void RunnerForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  TellProgramItsPlace();
}

void RunnerForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Where the window really went is known once it is on the screen.
  QTimer::singleShot(0, this, &RunnerForm::TellProgramItsPlace);
}

void RunnerForm::OnProgramWatch() {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  if (!X11WindowGeometry(programWindow_, &x, &y, &width, &height) ||
      (client_ && !client_->Connected())) {
    ReallyClose();
    return;
  }
  // Put back in place when the program has moved or sized its window.
  const QSize size = HostedSizeOnDisplay();
  if (container_ != nullptr &&
      (x != 0 || y != 0 || width != size.width() || height != size.height())) {
    FitHostedWindow();
  }
}

void RunnerForm::OnWatch() {
  const QPoint pointer = QCursor::pos();
  const QRect outer = frameGeometry();
  const std::optional<ButtonStrip> strip =
      DecideButtonStrip(pointer.x(), pointer.y(), outer.left(), outer.top(), menuButton_->x(),
                        startup_.menuShown, startup_.flags.HideContextMenu);
  if (!strip) return;
  menuButton_->setVisible(strip->menu);
  toolButton_->setVisible(strip->tool);
  minButton_->setVisible(strip->minimize);
  maxButton_->setVisible(strip->maximize);
  normalButton_->setVisible(strip->restore);
  closeButton_->setVisible(strip->close);
  const int32_t offset = strip->topOffset == 0 ? 0 : maxButton_->height();
  if (offset != topOffset_) {
    topOffset_ = offset;
    FitHostedWindow();
  }
}

void RunnerForm::ToggleMenu() {
  startup_.menuShown = !startup_.menuShown;
  if (client_) client_->Send(BarRequest(ContractBar::kMenu, startup_.menuShown));
  menuButton_->setText(QString::fromUtf8(startup_.menuShown ? kHideMenuText : kShowMenuText));
}

void RunnerForm::ToggleToolbox() {
  if (client_) client_->Send(CommandRequest(kShowHideToolboxCommand));
}

void RunnerForm::OnHotKeyEvents() {
  if (!hotKeys_) return;
  for (uint8_t key : hotKeys_->TakePresses()) {
    if (key == menuKey_) ToggleMenu();
    if (key == toolKey_) ToggleToolbox();
  }
}

void RunnerForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || windowHandle() == nullptr) return;
  const bool watching = watch_->isActive();
  watch_->stop();
  windowHandle()->startSystemMove();
  if (watching) watch_->start();
}

void RunnerForm::mouseDoubleClickEvent(QMouseEvent*) {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void RunnerForm::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  const bool programThere = client_ && client_->Connected() && X11WindowExists(programWindow_);
  if (programThere && !closeRequested_) {
    // The program closes itself, offering to save its document; the runner
    // follows once the program's window is gone, and stays if the user
    // keeps the program open. Asking again ends the runner regardless.
    closeRequested_ = true;
    client_->Send(SimpleRequest(ContractRequest::Kind::kClose));
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
      if (!X11WindowExists(programWindow_) || !client_->Connected()) {
        poll->stop();
        ReallyClose();
      }
    });
    poll->start(kClosePollMs);
    event->ignore();
    return;
  }
  ReallyClose();
  event->accept();
}

void RunnerForm::ReallyClose() {
  if (closing_) return;
  closing_ = true;
  watch_->stop();
  programWatch_->stop();
  // The first windowed run leaves its geometry for the next; an existing
  // file is the user's and stays as it is.
  if (startup_.flags.Windowed && !geometryPath_.empty()) {
    const QRect outer = frameGeometry();
    WindowGeometry geometry{outer.left(), outer.top(), outer.width(), outer.height(), false};
    WriteGeometryFileIfMissing(geometryPath_, geometry);
  }
  close();
}

void RunnerForm::RestoreDisplay() {
  if (displayRestored_) return;
  displayRestored_ = true;
  if (hotKeysRegistered_) {
    delete hotKeyNotifier_;
    hotKeyNotifier_ = nullptr;
    hotKeys_.reset();
    ReleaseMarker(kMenuHotKeyMarker, static_cast<X11Window>(winId()));
    ReleaseMarker(kToolHotKeyMarker, static_cast<X11Window>(winId()));
    hotKeysRegistered_ = false;
  }
  if (startup_.resolutionChanged && startup_.flags.SetResolution) {
    ChangeScreenSize(savedScreenWidth_, savedScreenHeight_);
  }
}

}  // namespace vel
