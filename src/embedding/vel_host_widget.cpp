#include "embedding/vel_host_widget.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QMessageBox>
#include <QSaveFile>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>

#include "document/url_download.h"
#include "embedding/control_document.h"
#include "embedding/host_program.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {

namespace {

VelHostWidget::MessageHandler g_messageHandler;
std::atomic<int> g_nextHostNumber{1};

constexpr int kHostDownloadPollMs = 50;
constexpr int32_t kHostConnectTimeoutMs = 30000;

QByteArray NoStoredDocument() {
  return QByteArray(1, '\0');
}

// The whole file, or nothing when it cannot be read or is too long.
std::optional<QByteArray> ReadHostFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (static_cast<uint64_t>(file.size()) > kEmbeddedDocumentMaximumBytes) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (bytes.size() != file.size()) return std::nullopt;
  return bytes;
}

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
      downloadPoll_(new QTimer(this)) {
  HostProgram::Instance()->Attach(this);
  connect(HostProgram::Instance(), &HostProgram::ProgramSaved, this,
          &VelHostWidget::OnProgramSaved);
  downloadPoll_->setInterval(kHostDownloadPollMs);
  connect(downloadPoll_, &QTimer::timeout, this, &VelHostWidget::PollDownload);
  setAttribute(Qt::WA_NativeWindow);
}

VelHostWidget::~VelHostWidget() {
  CancelDownload();
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->MinWin();
  QFile::remove(temporaryCopyPath());
  // The last widget takes the program and the private folder with it.
  program->Detach(this);
}

QVariantMap VelHostWidget::DefaultProperties() {
  return {{kVelFileProperty, QString()},
          {kShowMenuProperty, false},
          {kShowToolProperty, false},
          {kShowWinProperty, true},
          {kEmbFileProperty, false},
          {kWmodeProperty, 1},
          {kEmbeddedBytesProperty, NoStoredDocument()}};
}

void VelHostWidget::readProperties(const QVariantMap& stored) {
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
  if (bytes_.isEmpty()) bytes_ = NoStoredDocument();
  dirty_ = false;
}

QVariantMap VelHostWidget::writeProperties() {
  if (dirty_) SyncEmbeddedData(1);
  return {{kVelFileProperty, velFile_},    {kShowMenuProperty, showMenu_},
          {kShowToolProperty, showTool_},  {kShowWinProperty, showWin_},
          {kEmbFileProperty, embFile_},    {kWmodeProperty, wmode_},
          {kEmbeddedBytesProperty, bytes_}};
}

void VelHostWidget::setVelFile(const QString& file) {
  velFile_ = file;
  SyncEmbeddedData(0);
  emit propertyChanged(QString::fromLatin1(kVelFileProperty));
}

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
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + tempName_;
}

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
      velFile_.clear();
      embFile_ = false;
      return;
    }
    currentDocument_ = local;
  }
  if (!embFile_) return;
  if (mode == 1 && !dirty_) {
    bytes_ = kept;
    return;
  }
  const std::optional<QByteArray> saved = ReadHostFile(currentDocument_);
  if (!saved) {
    // The host keeps what it had rather than an empty document; the next
    // write tries again.
    if (mode == 1) bytes_ = kept;
    return;
  }
  bytes_ = saved->isEmpty() ? NoStoredDocument() : *saved;
  dirty_ = false;
  const QString copy = temporaryCopyPath();
  if (!copy.isEmpty() && (copy == currentDocument_ || WriteHostFile(copy, bytes_))) {
    currentDocument_ = copy;
  }
}

void VelHostWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous() || showPending_) return;
  // After the host has finished showing its window.
  showPending_ = true;
  QTimer::singleShot(0, this, [this] {
    showPending_ = false;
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
  if (program->Current() == this && program->DocumentOpen()) return;
  WriteEmbeddedCopy();
  switch (ClassifyDocumentSource(currentDocument_.toStdString())) {
    case DocumentSource::kWeb:
      // The program gets the document once it is here.
      StartDownload(currentDocument_);
      return;
    case DocumentSource::kRefused:
      InitFromFile(QString());
      return;
    default:
      InitFromFile(currentDocument_);
      return;
  }
}

void VelHostWidget::HideControl() {
  CancelDownload();
  HostProgram* program = HostProgram::Instance();
  if (program->Current() == this) program->MinWin();
}

bool VelHostWidget::InitFromFile(const QString& path) {
  const bool ok = HostProgram::Instance()->Init(this, path, showMenu_, showTool_, showWin_);
  emit documentShown(ok);
  return ok;
}

bool VelHostWidget::StartDownload(const QString& address) {
  CancelDownload();
  Status error = kStatusOk;
  download_ =
      StartUrlDownload(address.toStdU16String().c_str(), true, kHostConnectTimeoutMs, &error);
  if (download_ == nullptr) {
    Message(QMessageBox::Critical, QStringLiteral("提示"),
            QStringLiteral("下载数据失败！\n\n说明：") + QString::number(error));
    return false;
  }
  downloadPoll_->start();
  return true;
}

void VelHostWidget::PollDownload() {
  if (download_ == nullptr) {
    downloadPoll_->stop();
    return;
  }
  DownloadResult result;
  if (!PollUrlDownload(download_, &result)) return;
  download_ = nullptr;
  downloadPoll_->stop();
  if (result.state != kDownloadFinished) {
    FreeMemory(result.data);
    const QString description =
        result.httpStatus != 0 ? QString::number(result.httpStatus) : QString::number(result.error);
    Message(QMessageBox::Critical, QStringLiteral("提示"),
            QStringLiteral("在异步下载期间发生了一个错误....\n\n说明：") + description);
    return;
  }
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
  if (isVisible()) InitFromFile(path);
}

void VelHostWidget::CancelDownload() {
  downloadPoll_->stop();
  if (download_ != nullptr) CancelUrlDownload(download_);
  download_ = nullptr;
}

void VelHostWidget::OnProgramSaved() {
  if (HostProgram::Instance()->Current() != this || !embFile_) return;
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
    extension = velFile_.right(4);
    const QFileInfo current(QString::fromStdString(LocalPathOf(velFile_.toStdString())));
    if (!current.filePath().isEmpty() && current.absoluteDir().exists()) {
      folder = current.absolutePath();
    }
  }
  QStringList filters;
  for (const auto& [name, patterns] : OrderFilterForExtension(filter, extension.toStdString())) {
    // The toolkit reads a filter's patterns from its parentheses, blank
    // separated.
    QString shown = QString::fromStdString(name);
    shown.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << shown;
  }
  QFileDialog dialog(parent != nullptr ? parent : this, title, folder);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

}  // namespace vel
