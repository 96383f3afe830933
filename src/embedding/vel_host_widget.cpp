/*
 * Lets a widget in a Qt host window hold the process-wide program managed by HostProgram, and
 * keeps the widget's properties and document bytes ready for the host to store. A show event leads
 * through WriteEmbeddedCopy to the choice of document, which goes straight to InitFromFile or is
 * first fetched by a polled download. Once the program has started, TrackHost sets up event
 * filters, a timer and X11 key grabs around the host's top window, and UntrackHost undoes them.
 * Filtered and grabbed keys meet in handleHostKey, which calls back into the widget's
 * HostKeyTarget methods. Since the program passes between widgets, setters and handlers first ask
 * whether this one is the holder.
 */
#include "embedding/vel_host_widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>

#include "document/url_download.h"
#include "embedding/control_document.h"
#include "embedding/floating_toolbar.h"
#include "embedding/host_program.h"
#include "engine/memory/reserve_alloc.h"
#include "packaging/hosting/x11_windows.h"

namespace vel {

namespace {

// Shared by the widgets of the process; while it is empty, Message falls back to a modal box.
VelHostWidget::MessageHandler g_messageHandler;
// Numbers are handed out once and not returned, so two widgets of one process do not share a
// temporary file name, even after one is destroyed.
std::atomic<int> g_nextHostNumber{1};

constexpr int kHostDownloadPollMs = 50;
constexpr int32_t kHostConnectTimeoutMs = 30000;
// Also paces the check for lost keyboard focus in TickToolbar, so Ctrl+Alt grabs can outlive the
// focus by about this long.
constexpr int kHostToolbarTickMs = 100;

// A key press of the host as the control's key number; 0 for keys the
// control does not know.
int32_t HostKeyOfEvent(const QKeyEvent& event) {
  const int key = event.key();
  switch (key) {
    case Qt::Key_Space:
      return hostkey::kSpace;
    case Qt::Key_PageUp:
      return hostkey::kPageUp;
    case Qt::Key_PageDown:
      return hostkey::kPageDown;
    case Qt::Key_Left:
      return hostkey::kLeft;
    case Qt::Key_Up:
      return hostkey::kUp;
    case Qt::Key_Right:
      return hostkey::kRight;
    case Qt::Key_Down:
      return hostkey::kDown;
    default:
      break;
  }
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    // Offset from 1, so keypad 3 gives 2 and becomes kKeypad1 + 2. Digit 0 is outside the range
    // and ends as 0, not a control key.
    const int32_t digit = key - Qt::Key_1;
    return (event.modifiers() & Qt::KeypadModifier) ? hostkey::kKeypad1 + digit
                                                    : hostkey::kDigit1 + digit;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // the letters' own numbers
  return 0;
}

// The X key symbol of a control key (as X11's keysymdef numbers them).
uint32_t KeysymOfHostKey(int32_t key) {
  switch (key) {
    case hostkey::kSpace:
      return 0x0020;
    case hostkey::kPageUp:
      return 0xff55;
    case hostkey::kPageDown:
      return 0xff56;
    case hostkey::kLeft:
      return 0xff51;
    case hostkey::kUp:
      return 0xff52;
    case hostkey::kRight:
      return 0xff53;
    case hostkey::kDown:
      return 0xff54;
    default:
      break;
  }
  // The control's digit numbers are passed on unchanged, so they have to stay equal to the X key
  // symbols of the digits.
  if (key >= hostkey::kDigit1 && key <= hostkey::kDigit9) return static_cast<uint32_t>(key);
  if (key >= hostkey::kKeypad1 && key <= hostkey::kKeypad9) {
    // Keypad symbols run consecutively from 0xffb1: keypad 5 is offset 4 and gives 0xffb5.
    return 0xffb1 + static_cast<uint32_t>(key - hostkey::kKeypad1);
  }
  // X has separate symbols for capital and small letters, and the small one is used here: 'A' (65)
  // becomes 97, the symbol of 'a'.
  if (key >= 'A' && key <= 'Z') return static_cast<uint32_t>(key - 'A' + 'a');
  return 0;
}

// Answers whether a key would be used up, doing nothing.
struct HostKeyProbe : HostKeyTarget {
  void ToggleFullScreen() override {}
  void ToggleShow() override {}
  void ToggleMenu() override {}
  void ToggleTool() override {}
  void ScrollKey(int32_t) override {}
  void PageDigit(int32_t) override {}
  void PageKey(int32_t) override {}
  void ProgramCommand(uint32_t) override {}
  void SlideCommand(uint32_t) override {}
};

// A single zero byte marks "no document". bytes_ is kept at this marker instead of an empty array,
// so code that sets bytes_ has to turn empty input into it.
QByteArray NoStoredDocument() {
  return QByteArray(1, '\0');
}

// The whole file, or nothing when it cannot be read or is too long.
std::optional<QByteArray> ReadHostFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Checked before reading, so an oversized file is not loaded into memory.
  if (static_cast<uint64_t>(file.size()) > kEmbeddedDocumentMaximumBytes) return std::nullopt;
  QByteArray bytes = file.readAll();
  // A short read counts as a failure, so a truncated document is not stored. An empty file passes
  // and comes back as an empty array, which callers must tell apart from nullopt.
  if (bytes.size() != file.size()) return std::nullopt;
  return bytes;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
// leaves an earlier copy intact. commit() also reports a failed write(), which is why that result
// is not checked separately.
bool WriteHostFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  return file.commit();
}

}  // namespace

VelHostWidget::VelHostWidget(QWidget* parent)
    : QWidget(parent),
      tempName_(QString::number(g_nextHostNumber++) + QStringLiteral(".vel")),
      bytes_(NoStoredDocument()),
      downloadPoll_(new QTimer(this)),
      toolbarTimer_(new QTimer(this)) {
  // Paired with Detach in the destructor.
  HostProgram::Instance()->Attach(this);
  // The signal reaches each attached widget; OnProgramSaved sorts out whether the save concerns
  // this one.
  connect(HostProgram::Instance(), &HostProgram::ProgramSaved, this,
          &VelHostWidget::OnProgramSaved);
  downloadPoll_->setInterval(kHostDownloadPollMs);
  connect(downloadPoll_, &QTimer::timeout, this, &VelHostWidget::PollDownload);
  toolbarTimer_->setInterval(kHostToolbarTickMs);
  connect(toolbarTimer_, &QTimer::timeout, this, &VelHostWidget::TickToolbar);
  // Gives the widget its own window in the window system instead of drawing into its parent's.
  setAttribute(Qt::WA_NativeWindow);
}

// The order matters: grabs and filters go while the host window is still known, the program is let
// go while this widget is still attached, and the copy is removed before Detach because its path
// is built from HostProgram's folder.
VelHostWidget::~VelHostWidget() {
  UntrackHost();
  CancelDownload();
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->MinWin();
  QFile::remove(temporaryCopyPath());
  // The last widget takes the program and the private folder with it.
  program->Detach(this);
}

// The same defaults appear as fallbacks in readProperties and as member initialisers in the
// header; a change has to be made in all three.
QVariantMap VelHostWidget::DefaultProperties() {
  return {{kVelFileProperty, QString()},
          {kShowMenuProperty, false},
          {kShowToolProperty, false},
          {kShowWinProperty, true},
          {kEmbFileProperty, false},
          {kWmodeProperty, 1},
          {kEmbeddedBytesProperty, NoStoredDocument()}};
}

// Assigns the fields directly instead of through the setters, so loading emits no propertyChanged
// and does not touch the disk or the program.
void VelHostWidget::readProperties(const QVariantMap& stored) {
  // Types are matched exactly, without QVariant's conversions: a flag stored as the string "true"
  // or the number 1 reads as its fallback.
  auto text = [&stored](const char* key, const QString& fallback) {
    const QVariant value = stored.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
  };
  auto flag = [&stored](const char* key, bool fallback) {
    const QVariant value = stored.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
  };
  velFile_ = text(kVelFileProperty, QString());
  showMenu_ = flag(kShowMenuProperty, false);
  showTool_ = flag(kShowToolProperty, false);
  showWin_ = flag(kShowWinProperty, true);
  embFile_ = flag(kEmbFileProperty, false);
  const QVariant mode = stored.value(QString::fromLatin1(kWmodeProperty));
  wmode_ = mode.typeId() == QMetaType::Int ? mode.toInt() : 1;
  const QVariant bytes = stored.value(QString::fromLatin1(kEmbeddedBytesProperty));
  bytes_ = bytes.typeId() == QMetaType::QByteArray &&
                   static_cast<size_t>(bytes.toByteArray().size()) <= kEmbeddedDocumentMaximumBytes
               ? bytes.toByteArray()
               : NoStoredDocument();
  // A stored empty array passes the type and size test above, so it is turned into the marker
  // here.
  if (bytes_.isEmpty()) bytes_ = NoStoredDocument();
  // The bytes just loaded replace the old state, so an earlier save must not overwrite them at the
  // next write.
  dirty_ = false;
}

QVariantMap VelHostWidget::writeProperties() {
  // The sync may change embFile_ as well as bytes_, so it has to run before the map is built.
  if (dirty_) SyncEmbeddedData(1);
  return {{kVelFileProperty, velFile_},    {kShowMenuProperty, showMenu_},
          {kShowToolProperty, showTool_},  {kShowWinProperty, showWin_},
          {kEmbFileProperty, embFile_},    {kWmodeProperty, wmode_},
          {kEmbeddedBytesProperty, bytes_}};
}

void VelHostWidget::setVelFile(const QString& file) {
  velFile_ = file;
  // Runs before the signal, so a host that reads the properties in its slot sees the outcome,
  // including a path that was cleared because the file does not exist.
  SyncEmbeddedData(0);
  emit propertyChanged(QString::fromLatin1(kVelFileProperty));
}

// The value is kept even when another widget holds the program; InitFromFile passes it on when
// this one next takes over. setShowTool and setShowWin work the same way.
void VelHostWidget::setShowMenu(bool shown) {
  showMenu_ = shown;
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->SetMenu(shown);
  emit propertyChanged(QString::fromLatin1(kShowMenuProperty));
}

void VelHostWidget::setShowTool(bool shown) {
  showTool_ = shown;
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->SetTool(shown);
  emit propertyChanged(QString::fromLatin1(kShowToolProperty));
}

void VelHostWidget::setShowWin(bool shown) {
  showWin_ = shown;
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->SetShown(shown);
  emit propertyChanged(QString::fromLatin1(kShowWinProperty));
}

void VelHostWidget::setEmbFile(bool on) {
  embFile_ = on;
  // Turning the property on reads the file at once. It can be off again afterwards, when there is
  // no document, a web address or a missing file.
  SyncEmbeddedData(0);
  emit propertyChanged(QString::fromLatin1(kEmbFileProperty));
}

void VelHostWidget::setWmode(int mode) {
  wmode_ = mode;
  emit propertyChanged(QString::fromLatin1(kWmodeProperty));
}

bool VelHostWidget::setEmbeddedBytes(const QByteArray& bytes) {
  if (static_cast<size_t>(bytes.size()) > kEmbeddedDocumentMaximumBytes) return false;
  bytes_ = bytes.isEmpty() ? NoStoredDocument() : bytes;
  emit propertyChanged(QString::fromLatin1(kEmbeddedBytesProperty));
  return true;
}

QString VelHostWidget::temporaryCopyPath() const {
  const QString folder = HostProgram::Instance()->Folder();
  // An empty result means there is no private folder; callers that write the copy test for it
  // first.
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + tempName_;
}

// Settles currentDocument_ for the coming show: first the plain source, with a local one turned
// into a path, then the private copy if stored bytes are in use. If the copy cannot be written,
// the plain source stands.
void VelHostWidget::WriteEmbeddedCopy() {
  const std::string file = velFile_.toStdString();
  currentDocument_ = ClassifyDocumentSource(file) == DocumentSource::kLocal
                         ? QString::fromStdString(LocalPathOf(file))
                         : velFile_;
  if (!embFile_ || !EmbeddedBytesUsable(static_cast<size_t>(bytes_.size()))) return;
  // Written afresh at every show: what the host stores is what shows.
  const QString copy = temporaryCopyPath();
  if (!copy.isEmpty() && WriteHostFile(copy, bytes_)) currentDocument_ = copy;
}

// Starts by dropping the stored bytes and puts something back only on the paths that earn it, so
// each early return decides what the host will store. Mode 0 rereads the file VelFile names; mode
// 1 rereads the file the program was given, after a save.
void VelHostWidget::SyncEmbeddedData(int mode) {
  const QByteArray kept = bytes_;
  bytes_ = NoStoredDocument();
  const std::string file = velFile_.toStdString();
  const DocumentSource source = ClassifyDocumentSource(file);
  // No document, or one on the web: nothing to keep. A file: address is a
  // local file.
  if (source == DocumentSource::kNone || source == DocumentSource::kWeb ||
      (source == DocumentSource::kRefused && LooksLikeAddress(file))) {
    embFile_ = false;
    return;
  }
  if (mode == 0) {
    const QString local = QString::fromStdString(LocalPathOf(file));
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
      // A name without a file behind it is not kept, so the host will not store a path that was
      // already missing when it was set.
      velFile_.clear();
      embFile_ = false;
      return;
    }
    currentDocument_ = local;
  }
  // With storing off, bytes_ stays at the marker set at the top.
  if (!embFile_) return;
  if (mode == 1 && !dirty_) {
    bytes_ = kept;
    return;
  }
  // In mode 1 this is often the private copy, since that is the file the program was given when
  // stored bytes were shown.
  const std::optional<QByteArray> saved = ReadHostFile(currentDocument_);
  if (!saved) {
    // The host keeps what it had rather than an empty document; the next
    // write tries again.
    if (mode == 1) bytes_ = kept;
    // dirty_ is left set here, which is what makes the next writeProperties try again. In mode 0
    // the old bytes belong to the previous document and are not brought back.
    return;
  }
  bytes_ = saved->isEmpty() ? NoStoredDocument() : *saved;
  dirty_ = false;
  const QString copy = temporaryCopyPath();
  // When the bytes were read from the copy itself there is nothing to write; otherwise the copy is
  // brought up to date and becomes the current document.
  if (!copy.isEmpty() && (copy == currentDocument_ || WriteHostFile(copy, bytes_))) {
    currentDocument_ = copy;
  }
}

void VelHostWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring a minimised window, and the
  // program was kept through those. The pending flag folds several shows into one start.
  if (event->spontaneous() || showPending_) return;
  // After the host has finished showing its window.
  showPending_ = true;
  QTimer::singleShot(0, this, [this] {
    showPending_ = false;
    // The host may have hidden the widget again before the timer ran. Passing this as context also
    // drops the call if the widget is destroyed first.
    if (isVisible()) ShowControl();
  });
}

void VelHostWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A minimised host keeps its document.
  if (!event->spontaneous()) HideControl();
}

void VelHostWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->Position(program->FullScreen() ? -1 : 1);
}

void VelHostWidget::ShowControl() {
  if (!runMode_) return;
  HostProgram* program = HostProgram::Instance();
  // Showing again while the document is still open must not reload it, which would overwrite the
  // private copy with the stored bytes.
  if (program->Current() == this && program->DocumentOpen()) return;
  WriteEmbeddedCopy();
  // Classifies currentDocument_, not velFile_: with a web address in VelFile but usable stored
  // bytes, the copy was just written and counts as local, so nothing is downloaded.
  switch (ClassifyDocumentSource(currentDocument_.toStdString())) {
    case DocumentSource::kWeb:
      // The program gets the document once it is here.
      StartDownload(currentDocument_);
      return;
    case DocumentSource::kRefused:
      // A refused source still starts the program, but with an empty path.
      InitFromFile(QString());
      return;
    default:
      InitFromFile(currentDocument_);
      return;
  }
}

// Safe to repeat: the steps do nothing when there is no tracking or download, and the program is
// released only if this widget holds it.
void VelHostWidget::HideControl() {
  UntrackHost();
  CancelDownload();
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->MinWin();
}

// Tracking starts only on success; the signal is sent either way, so the host also learns of a
// failure.
bool VelHostWidget::InitFromFile(const QString& path) {
  const bool ok = HostProgram::Instance()->Init(this, path, showMenu_, showTool_, showWin_);
  if (ok) TrackHost();
  emit documentShown(ok);
  return ok;
}

bool VelHostWidget::StartDownload(const QString& address) {
  // One transfer at a time: a new one replaces the old.
  CancelDownload();
  Status error = kStatusOk;
  download_ =
      StartUrlDownload(address.toStdU16String().c_str(), true, kHostConnectTimeoutMs, &error);
  if (download_ == nullptr) {
    Message(QMessageBox::Critical, QStringLiteral("提示"),
            QStringLiteral("下载数据失败！\n\n说明：") +
                QString::fromStdU16String(DownloadFailureText(error, 0)));
    return false;
  }
  downloadPoll_->start();
  return true;
}

// Runs on each timer tick until the transfer ends, then writes the data to the private copy and
// starts the program with it.
void VelHostWidget::PollDownload() {
  if (download_ == nullptr) {
    downloadPoll_->stop();
    return;
  }
  DownloadResult result;
  if (!PollUrlDownload(download_, &result)) return;
  // Cleared and stopped before any message: the message box runs its own event loop, in which
  // further ticks would poll the finished transfer again.
  download_ = nullptr;
  downloadPoll_->stop();
  if (result.state != kDownloadFinished) {
    FreeMemory(result.data);
    Message(QMessageBox::Critical, QStringLiteral("提示"),
            QStringLiteral("在异步下载期间发生了一个错误....\n\n说明：") +
                QString::fromStdU16String(DownloadFailureText(result.error, result.httpStatus)));
    return;
  }
  // QByteArray copies the data here, so the buffer can be freed right after. The failure branch
  // frees its buffer as well.
  const QByteArray bytes(static_cast<const char*>(result.data),
                         static_cast<qsizetype>(result.length));
  FreeMemory(result.data);
  if (bytes.isEmpty()) {
    Message(QMessageBox::Warning, QStringLiteral("错误："),
            QStringLiteral("连接错误或远程服务器不响应！"));
    return;
  }
  const QString path = temporaryCopyPath();
  if (path.isEmpty() || !WriteHostFile(path, bytes)) return;
  // A widget hidden by now does not take the program.
  if (isVisible()) InitFromFile(path);
}

// Leaves the timer stopped and the pointer null, so it can be called at any time, with or without
// a transfer.
void VelHostWidget::CancelDownload() {
  downloadPoll_->stop();
  if (download_ != nullptr) CancelUrlDownload(download_);
  download_ = nullptr;
}

void VelHostWidget::OnProgramSaved() {
  if (HostProgram::Instance()->Current() != this || !embFile_) return;
  // Only a note that the bytes are out of date; the file is read in writeProperties, so several
  // saves between two writes cost one read.
  dirty_ = true;
  // The host marks its document changed and writes the properties later.
  emit propertyChanged(QString::fromLatin1(kEmbeddedBytesProperty));
}

void VelHostWidget::Message(int icon, const QString& title, const QString& text) {
  if (g_messageHandler) {
    g_messageHandler(icon, title, text);
    return;
  }
  QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text, QMessageBox::Ok, this);
  box.exec();
}

void VelHostWidget::setMessageHandler(MessageHandler handler) {
  g_messageHandler = std::move(handler);
}

void VelHostWidget::setProgramPath(const QString& path) {
  HostProgram::SetProgramPath(path);
}

bool VelHostWidget::scroll(int keyCode) {
  HostProgram* program = HostProgram::Instance();
  return program->Current() == this && program->Scroll(keyCode);
}

bool VelHostWidget::viewTab(int keyCode) {
  HostProgram* program = HostProgram::Instance();
  return program->Current() == this && program->ViewTab(keyCode);
}

void VelHostWidget::setFullScreen(bool on) {
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->SetFullScreen(on);
}

bool VelHostWidget::fullScreen() const {
  HostProgram* program = HostProgram::Instance();
  return program->Current() == this && program->FullScreen();
}

QString VelHostWidget::chooseDocument(QWidget* parent) {
  const QString title = QStringLiteral("打开维创绘图文件");
  const std::string filter = "维创绘图文件(*.vel;*.vl4)|*.vel;*.vl4";
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  QString extension = QStringLiteral(".vel");
  QString folder = desktop;
  if (!velFile_.trimmed().isEmpty()) {
    // Both kinds have an extension of four characters with the dot, so "plan.vl4" gives ".vl4",
    // which decides the order of the filters below.
    extension = velFile_.right(4);
    const QFileInfo current(QString::fromStdString(LocalPathOf(velFile_.toStdString())));
    // The folder must still exist; otherwise the dialog opens on the desktop.
    if (!current.filePath().isEmpty() && current.absoluteDir().exists()) {
      folder = current.absolutePath();
    }
  }
  QStringList filters;
  for (const auto& [name, patterns] : OrderFilterForExtension(filter, extension.toStdString())) {
    // The toolkit reads a filter's patterns from its parentheses, blank
    // separated.
    QString shown = QString::fromStdString(name);
    // The name already carries the patterns: "(*.vel;*.vl4)" becomes "(*.vel *.vl4)". The separate
    // patterns value is therefore not used.
    shown.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << shown;
  }
  QFileDialog dialog(parent != nullptr ? parent : this, title, folder);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  // Only returns the path; the caller has to pass it to setVelFile for it to take effect.
  return dialog.selectedFiles().constFirst();
}

// Stricter than comparing Current(): the link must exist and the program must still be running, so
// keys are not swallowed for a program that has ended.
bool VelHostWidget::HoldsProgram() const {
  const HostProgram* program = HostProgram::Instance();
  return program->Current() == this && program->Link() != nullptr && program->Link()->Alive();
}

bool VelHostWidget::handleHostKey(int key, bool ctrl, bool alt) {
  // Keys after the program ended, or while another widget holds it, do
  // nothing and go on to the host.
  if (!HoldsProgram()) return false;
  return HandleHostKey(*this, key, ctrl, alt, HostProgram::Instance()->DocumentOpen());
}

void VelHostWidget::ToggleFullScreen() {
  setFullScreen(!fullScreen());
}

void VelHostWidget::ToggleShow() {
  // Goes through the setter, so a toggle by key or toolbar also updates the stored property and
  // tells the host. The menu and tool toggles do the same.
  setShowWin(!showWin_);
}

void VelHostWidget::ToggleMenu() {
  setShowMenu(!showMenu_);
}

void VelHostWidget::ToggleTool() {
  setShowTool(!showTool_);
}

void VelHostWidget::ScrollKey(int32_t key) {
  scroll(key);
}

void VelHostWidget::PageDigit(int32_t key) {
  viewTab(key);
}

void VelHostWidget::PageKey(int32_t step) {
  // No holder check here or in ProgramCommand: they are reached through handleHostKey, which has
  // already made it.
  HostProgram::Instance()->PageKey(step);
}

void VelHostWidget::ProgramCommand(uint32_t command) {
  HostProgram::Instance()->Command(command);
}

void VelHostWidget::SlideCommand(uint32_t command) {
  if (command == kNextSlideCommand) emit nextSlideRequested();
  if (command == kPreviousSlideCommand) emit previousSlideRequested();
}

int VelHostWidget::pageAt(int x) const {
  return PageAt(HostProgram::Instance()->TabRightEdges(), x).value_or(-1);
}

QList<int> VelHostWidget::tabRightEdges() const {
  const std::vector<int32_t>& edges = HostProgram::Instance()->TabRightEdges();
  return QList<int>(edges.begin(), edges.end());
}

// Called after each successful start. If the widget was moved to another top-level window
// meanwhile, the old one is released first; with the same window nothing is set up twice.
void VelHostWidget::TrackHost() {
  QWidget* top = window();
  if (hostTop_ == top) return;
  UntrackHost();
  hostTop_ = top;
  hostTop_->installEventFilter(this);
  // Keys go to whichever child has the focus, which a filter on the top window alone would not
  // see. Events for the top window now pass eventFilter twice, so its handling has to bear
  // repetition.
  qApp->installEventFilter(this);
  toolbarTimer_->start();
  if (hostTop_->isActiveWindow()) ArmGrabs(true);
}

void VelHostWidget::UntrackHost() {
  ArmGrabs(false);
  toolbarTimer_->stop();
  if (toolbar_ != nullptr) toolbar_->hide();
  // qApp is null once the application object is gone, and the destructor can still come here then.
  if (qApp != nullptr) qApp->removeEventFilter(this);
  if (hostTop_ != nullptr) hostTop_->removeEventFilter(this);
  hostTop_ = nullptr;
}

void VelHostWidget::ArmGrabs(bool on) {
  if (!on) {
    // The notifier watches the grabs' descriptor, so it goes before the grabs that own it.
    delete grabNotifier_;
    grabNotifier_ = nullptr;
    grabs_.reset();  // which ungrabs
    grabbedKeys_.clear();
    return;
  }
  // Arming while already armed does nothing, so repeated activations are harmless.
  if (grabs_ != nullptr || hostTop_ == nullptr || !HoldsProgram() || !X11Available()) return;
  grabs_ = std::make_unique<HotKeyGrabs>();
  if (grabs_->FileDescriptor() < 0) {
    grabs_.reset();
    return;
  }
  // Only on the host's own window: elsewhere on the desktop the keys stay
  // the desktop's.
  const auto window = static_cast<X11Window>(hostTop_->winId());
  QList<int> refused;
  for (int32_t key : CtrlAltHostKeys()) {
    const uint8_t code = grabs_->GrabCtrlAltKey(window, KeysymOfHostKey(key));
    // A code of 0 means the display refused the key. The others are stored with their control key,
    // because presses are reported by code alone.
    if (code != 0) {
      grabbedKeys_.emplace_back(code, key);
    } else {
      refused.append(key);
    }
  }
  grabNotifier_ = new QSocketNotifier(grabs_->FileDescriptor(), QSocketNotifier::Read, this);
  connect(grabNotifier_, &QSocketNotifier::activated, this, &VelHostWidget::OnGrabbedKeys);
  // Grabs are renewed as focus comes and goes; comparing with the last list keeps the host from
  // being told the same thing each time.
  if (refused != refusedKeys_) {
    refusedKeys_ = refused;
    if (!refused.isEmpty()) emit hostKeysRefused(refused);
  }
}

void VelHostWidget::OnGrabbedKeys() {
  if (grabs_ == nullptr) return;
  for (uint8_t code : grabs_->TakePresses()) {
    for (const auto& [grabbed, key] : grabbedKeys_) {
      if (grabbed == code) {
        handleHostKey(key, true, true);
        // Leaving the loop is required, not just quicker: handling the key may have cleared
        // grabbedKeys_, and going on would use an invalid iterator.
        break;
      }
    }
    // A key may have ended the grabs (the program went away).
    if (grabs_ == nullptr) return;
  }
}

bool VelHostWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hostTop_) {
    switch (event->type()) {
      case QEvent::WindowActivate:
        ArmGrabs(true);
        break;
      case QEvent::WindowDeactivate:
        // The program taking the keyboard inside the host deactivates the
        // host's window too: the keys stay grabbed for it.
        QTimer::singleShot(0, this, [this] { ArmGrabs(KeysWanted()); });
        break;
      case QEvent::Move:
      case QEvent::Resize:
        // Moving the host sends this widget no resize event, so the program is repositioned from
        // here too.
        if (HoldsProgram()) {
          HostProgram* program = HostProgram::Instance();
          program->Position(program->FullScreen() ? -1 : 1);
        }
        break;
      default:
        break;
    }
  }
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* receiver = qobject_cast<QWidget*>(watched);
  // The filter sits on the whole application; keys for the host's other windows and dialogs are
  // left alone.
  if (receiver == nullptr || hostTop_ == nullptr || receiver->window() != hostTop_) return false;
  // Once a press, where it is delivered first, not again as it goes up to
  // the parents.
  QWidget* focus = QApplication::focusWidget();
  if (receiver != (focus != nullptr ? focus : hostTop_.data())) return false;
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  const int32_t key = HostKeyOfEvent(*keyEvent);
  if (key == 0 || !HoldsProgram()) return false;
  const bool ctrl = keyEvent->modifiers() & Qt::ControlModifier;
  const bool alt = keyEvent->modifiers() & Qt::AltModifier;
  if (type == QEvent::ShortcutOverride) {
    // The host's own shortcuts (its Save) must not take a key we use up.
    HostKeyProbe probe;
    // Qt sends ShortcutOverride before the key press. The probe runs the same key rules without
    // acting, so the action happens once, at the press that follows.
    if (!HandleHostKey(probe, key, ctrl, alt, true)) return false;
    // Accepting makes Qt deliver the key as an ordinary press instead of triggering a shortcut.
    event->accept();
    return true;
  }
  return handleHostKey(key, ctrl, alt);
}

bool VelHostWidget::HostCoversScreen() const {
  if (hostTop_ == nullptr || !hostTop_->isVisible()) return false;
  const QScreen* screen = hostTop_->screen();
  if (screen == nullptr) return false;
  // The geometry test also catches a borderless window that fills the screen without being in the
  // full-screen state.
  return hostTop_->isFullScreen() || hostTop_->geometry() == screen->geometry();
}

bool VelHostWidget::KeysWanted() const {
  if (hostTop_ == nullptr) return false;
  return hostTop_->isActiveWindow() || X11FocusInside(static_cast<X11Window>(hostTop_->winId()));
}

void VelHostWidget::TickToolbar() {
  // Another widget took the program: its keys and toolbar are that one's.
  if (!HoldsProgram()) {
    // Also stops this timer; the next successful InitFromFile starts it again.
    UntrackHost();
    return;
  }
  // The display tells the host nothing when the keyboard goes from the
  // program to another program: checked with the toolbar's steps.
  if (grabs_ != nullptr && (hostTop_ == nullptr || !hostTop_->isActiveWindow())) {
    // Keeps the grabs while the program inside the host has the focus and drops them once it has
    // gone elsewhere.
    ArmGrabs(KeysWanted());
  }
  const bool covers = HostCoversScreen();
  if (!covers) {
    if (toolbar_ != nullptr) toolbar_->Follow(false);
    return;
  }
  // Made on first need and then kept; when the host no longer covers the screen it is only told to
  // stop following.
  if (toolbar_ == nullptr) {
    toolbar_ = std::make_unique<FloatingToolbar>();
    connect(toolbar_.get(), &FloatingToolbar::clicked, this, &VelHostWidget::OnToolbarClicked);
  }
  toolbar_->Follow(true);
}

void VelHostWidget::OnToolbarClicked(ToolbarButton button) {
  // A click can arrive after the program has ended but before the next tick hides the toolbar.
  if (!HoldsProgram()) return;
  const bool documentOpen = HostProgram::Instance()->DocumentOpen();
  switch (button) {
    case ToolbarButton::kMenu:
      ToggleMenu();
      break;
    case ToolbarButton::kTool:
      ToggleTool();
      break;
    case ToolbarButton::kFullScreen:
      ToggleFullScreen();
      // What the program covered over the host is the host's again.
      if (!fullScreen() && hostTop_ != nullptr) hostTop_->update();
      break;
    case ToolbarButton::kShow:
      ToggleShow();
      break;
    case ToolbarButton::kNextSlide:
      if (documentOpen) emit nextSlideRequested();
      break;
    case ToolbarButton::kPreviousSlide:
      if (documentOpen) emit previousSlideRequested();
      break;
  }
}

}  // namespace vel
