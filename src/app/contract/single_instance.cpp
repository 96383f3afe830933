#include "app/contract/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#include "engine/base/little_endian.h"
#include "packaging/format/peer_credentials.h"

namespace vel {
namespace {

// Request: kind (u32 LE), payload length in bytes (u32 LE), payload.
// Answer: one byte, 1 accepted, 0 busy.
constexpr uint32_t kOpenRequest = 1;     // payload: UTF-16LE path, may be empty
constexpr uint32_t kCommandRequest = 2;  // payload: u32 LE command id
constexpr int kHeaderSize = 8;
constexpr uint32_t kMaxPayload = 2 * 4096;  // a path of at most 4096 UTF-16 units
constexpr char kAccepted = 1;
constexpr char kBusy = 0;
// How often a start that waits for the lock holder to listen asks again.
constexpr int kClaimRetryMs = 25;

void PutU32(QByteArray* out, uint32_t v) {
  uint8_t bytes[4];
  le::Put32(bytes, v);
  out->append(reinterpret_cast<const char*>(bytes), 4);
}

// The bytes are copied out first: an empty array's data is a shared
// one-byte block, which a field read straight from it would overrun.
uint32_t GetU32(const QByteArray& in, int at) {
  if (at < 0 || in.size() < 4 || at > in.size() - 4) return 0;
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(in.at(at + i));
  return le::Get32(bytes);
}

QByteArray EncodeRequest(uint32_t kind, const QByteArray& payload) {
  QByteArray out;
  PutU32(&out, kind);
  PutU32(&out, static_cast<uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

QByteArray EncodePath(const QString& path) {
  QByteArray bytes;
  for (QChar c : path) {
    uint8_t unit[2];
    le::Put16(unit, c.unicode());
    bytes.append(reinterpret_cast<const char*>(unit), 2);
  }
  return bytes;
}

QString DecodePath(const QByteArray& bytes) {
  QString path;
  for (int i = 0; i + 1 < bytes.size(); i += 2) {
    const uint8_t unit[2] = {static_cast<uint8_t>(bytes.at(i)),
                             static_cast<uint8_t>(bytes.at(i + 1))};
    path.append(QChar(le::Get16(unit)));
  }
  return path;
}

HandOverResult SendRequest(const QString& serverName, const QByteArray& request, int timeoutMs) {
  QLocalSocket socket;
  QEventLoop loop;
  bool done = false;
  bool connected = false;
  HandOverResult result = HandOverResult::kNoOtherCopy;
  auto finish = [&](HandOverResult r) {
    if (done) return;
    done = true;
    result = r;
    loop.quit();
  };
  QObject::connect(&socket, &QLocalSocket::connected, [&] {
    connected = true;
    socket.write(request);
  });
  QObject::connect(&socket, &QLocalSocket::readyRead, [&] {
    char answer = kBusy;
    if (socket.read(&answer, 1) == 1) {
      finish(answer == kAccepted ? HandOverResult::kAccepted : HandOverResult::kBusy);
    }
  });
  // A copy that lets us connect and then drops or ignores us is not able to
  // take the request; the user decides as for a busy copy.
  auto lost = [&] {
    char answer = kBusy;
    if (socket.bytesAvailable() > 0 && socket.read(&answer, 1) == 1) {
      finish(answer == kAccepted ? HandOverResult::kAccepted : HandOverResult::kBusy);
    }
    finish(connected ? HandOverResult::kBusy : HandOverResult::kNoOtherCopy);
  };
  QObject::connect(&socket, &QLocalSocket::errorOccurred, lost);
  QObject::connect(&socket, &QLocalSocket::disconnected, lost);
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, lost);
  socket.connectToServer(serverName);
  if (!done && socket.state() == QLocalSocket::UnconnectedState) lost();
  if (!done) {
    timer.start(timeoutMs);
    loop.exec();
  }
  return result;
}

}  // namespace

QString SingleInstanceDisplayName(const QString& x11Display, const QString& waylandDisplay) {
  QString display = x11Display;
  if (!display.isEmpty()) {
    // ":0" and ":0.0" are one desktop: the screen number does not count.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.lastIndexOf(QLatin1Char('.'));
    if (colon >= 0 && dot > colon) display.truncate(dot);
  } else {
    display = waylandDisplay;
  }
  QString name = QLatin1String(kMainWindowClass);
  if (display.isEmpty()) return name;
  // Any character that could leave the folder or trouble a file name.
  for (QChar& c : display) {
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char(':') &&
        c != QLatin1Char('.') && c != QLatin1Char('-')) {
      c = QLatin1Char('_');
    }
  }
  return name + QLatin1Char('-') + display;
}

QString SingleInstanceServerName() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return folder + QLatin1Char('/') +
         SingleInstanceDisplayName(qEnvironmentVariable("DISPLAY"),
                                   qEnvironmentVariable("WAYLAND_DISPLAY"));
}

QString SingleInstanceLockPath() {
  return SingleInstanceServerName() + QStringLiteral(".lock");
}

SingleInstanceLock::~SingleInstanceLock() {
  Release();
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire(const QString& path) {
  if (fd_ >= 0) return Outcome::kAcquired;
  const QByteArray name = path.toLocal8Bit();
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Outcome::kUnavailable;
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Outcome::kHeldElsewhere : Outcome::kUnavailable;
  }
  fd_ = fd;
  return Outcome::kAcquired;
}

void SingleInstanceLock::Release() {
  if (fd_ < 0) return;
  // The file stays: removing it would let a start that opened it already
  // lock a name no later start finds.
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

SingleInstanceServer::SingleInstanceServer(SingleInstanceHandlers handlers)
    : handlers_(std::move(handlers)) {}

SingleInstanceServer::~SingleInstanceServer() {
  Close();
}

bool SingleInstanceServer::Listen(const QString& name) {
  Close();
  // Listening replaces any socket file of that name, a live copy's too, so
  // ask first whether someone answers.
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(0)) return false;
  probe.abort();
  QLocalServer::removeServer(name);  // left by a copy that died
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    server_.reset();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { Accept(); });
  return true;
}

void SingleInstanceServer::Close() {
  if (server_) server_->close();
  server_.reset();
}

bool SingleInstanceServer::IsListening() const {
  return server_ && server_->isListening();
}

void SingleInstanceServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The runtime folder is private to the user already; the peer check
    // keeps another user's process out even where the socket lies elsewhere.
    if (!PeerIsSameUser(socket->socketDescriptor())) {
      socket->abort();
      continue;
    }
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { Serve(socket); });
    if (socket->bytesAvailable() > 0) Serve(socket);
  }
}

void SingleInstanceServer::Serve(QLocalSocket* socket) {
  if (socket->bytesAvailable() < kHeaderSize) return;
  QByteArray header = socket->peek(kHeaderSize);
  uint32_t kind = GetU32(header, 0);
  uint32_t length = GetU32(header, 4);
  bool valid = (kind == kOpenRequest && length <= kMaxPayload && length % 2 == 0) ||
               (kind == kCommandRequest && length == 4);
  if (!valid) {
    socket->abort();
    return;
  }
  if (socket->bytesAvailable() < kHeaderSize + static_cast<qint64>(length)) return;
  socket->read(kHeaderSize);
  QByteArray payload = socket->read(length);
  bool enabled = handlers_.activate ? handlers_.activate() : true;
  socket->write(QByteArray(1, enabled ? kAccepted : kBusy));
  socket->flush();
  socket->disconnectFromServer();
  // A copy with a modal dialog open only comes to the front; the request
  // is the asking start's to carry out if the user lets it run.
  if (!enabled) return;
  // Opening may ask the user (a document open elsewhere, a damaged file):
  // that runs its own event loop, in which this connection ends and its
  // socket goes. The request is carried out after the handler returns.
  QTimer::singleShot(0, server_.get(), [this, kind, payload] {
    if (kind == kOpenRequest) {
      QString path = DecodePath(payload);
      if (!path.isEmpty() && handlers_.openDocument) handlers_.openDocument(path);
    } else if (handlers_.runCommand) {
      handlers_.runCommand(GetU32(payload, 0));
    }
  });
}

HandOverResult HandOverToRunningCopy(const QString& serverName, const QString& documentPath,
                                     int timeoutMs) {
  return SendRequest(serverName, EncodeRequest(kOpenRequest, EncodePath(documentPath)), timeoutMs);
}

HandOverResult ClaimOrHandOver(SingleInstanceLock* lock, const QString& lockPath,
                               const QString& serverName, const QString& documentPath,
                               int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const SingleInstanceLock::Outcome outcome =
        lock != nullptr ? lock->TryAcquire(lockPath) : SingleInstanceLock::Outcome::kUnavailable;
    if (outcome == SingleInstanceLock::Outcome::kAcquired) return HandOverResult::kNoOtherCopy;
    const int left = std::max(1, timeoutMs - static_cast<int>(clock.elapsed()));
    const HandOverResult result = HandOverToRunningCopy(serverName, documentPath, left);
    if (result != HandOverResult::kNoOtherCopy) return result;
    if (outcome == SingleInstanceLock::Outcome::kUnavailable) return result;
    // The holder is between taking the lock and listening, or going away.
    if (clock.elapsed() >= timeoutMs) return HandOverResult::kBusy;
    QThread::msleep(kClaimRetryMs);
  }
}

HandOverResult SendCommandToRunningCopy(const QString& serverName, uint32_t commandId,
                                        int timeoutMs) {
  QByteArray payload;
  PutU32(&payload, commandId);
  return SendRequest(serverName, EncodeRequest(kCommandRequest, payload), timeoutMs);
}

}  // namespace vel
