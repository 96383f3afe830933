/*
 * Runs a local socket on which a host of the same user drives the program by text lines. A new
 * connection passes a user check, then its lines go from OnReadyRead through Handle to the
 * ContractTarget, and the reply goes back on the same socket. Sockets that asked to watch stay in
 * a list until they disconnect, and notices go to them unasked. The connection count follows the
 * accepted sockets, and its fall to zero tells the owner that the host has gone.
 */
#include "app/contract/window_contract.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>

#include "packaging/format/peer_credentials.h"

namespace vel {

QString ContractSocketPath() {
  // Qt makes sure the runtime folder exists and is private to the user.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QLatin1Char('/') +
         QString::fromStdString(ContractSocketName(QCoreApplication::applicationPid()));
}

WindowContractServer::WindowContractServer(ContractTarget* target, QObject* parent)
    : QObject(parent), target_(target), server_(new QLocalServer(this)) {
  // The access option takes effect when the server starts to listen, so it is set here, ahead of
  // any Listen call.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &WindowContractServer::OnNewConnection);
}

WindowContractServer::~WindowContractServer() {
  Close();
}

bool WindowContractServer::Listen(const QString& path) {
  Close();
  // A socket left by a process that had our id before; only ours is removed.
  const QFileInfo stale(path);
  if (stale.exists() && stale.ownerId() == geteuid()) QLocalServer::removeServer(path);
  return server_->listen(path);
}

QString WindowContractServer::Path() const {
  return server_->fullServerName();
}

void WindowContractServer::Close() {
  if (server_->isListening()) server_->close();
}

void WindowContractServer::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // The check comes before the count and the signal connections, so dropping a foreign socket
    // neither changes connections_ nor emits AllConnectionsClosed.
    if (!PeerIsSameUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++connections_;
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      // The pointer leaves the watcher list before the socket is freed, as NotifyLine writes to
      // whatever the list holds. With two hosts connected, the first loss takes the count from 2
      // to 1 silently, and the second, from 1 to 0, emits the signal.
      std::erase(watchers_, socket);
      socket->deleteLater();
      if (--connections_ == 0) emit AllConnectionsClosed();
    });
  }
}

void WindowContractServer::OnReadyRead(QLocalSocket* socket) {
  // A request may run a nested event loop (a message box while a document
  // opens), in which the connection can go away.
  const QPointer<QLocalSocket> guard(socket);
  auto connected = [&guard] {
    return guard != nullptr && guard->state() == QLocalSocket::ConnectedState;
  };
  while (connected() && guard->canReadLine()) {
    // The limit leaves room for the longest allowed line and its newline. canReadLine has seen a
    // newline, so a result without one was cut by the limit.
    QByteArray line = guard->readLine(static_cast<qint64>(kContractMaxLine) + 2);
    if (!line.endsWith('\n')) {
      Refuse(guard);  // longer than any request
      return;
    }
    line.chop(1);
    const std::string reply = Handle(std::string_view(line.constData(), line.size()), guard);
    if (!connected()) return;
    guard->write(reply.data(), static_cast<qint64>(reply.size()));
    guard->write("\n", 1);
    // A close request may end the program before the loop runs again.
    guard->flush();
  }
  // Without a newline the loop never sees the line, so an endless one is caught by its buffered
  // size; exactly kContractMaxLine bytes may still wait for their newline.
  if (connected() && guard->bytesAvailable() > static_cast<qint64>(kContractMaxLine)) {
    Refuse(guard);
  }
}

// disconnectFromServer sends what is still buffered before it closes, so the host gets the reply;
// the rest of its input goes unanswered.
void WindowContractServer::Refuse(QLocalSocket* socket) {
  socket->write(kContractReplyBadRequest);
  socket->write("\n", 1);
  socket->disconnectFromServer();
}

void WindowContractServer::Notify(uint32_t command) {
  NotifyLine(FormatContractNotice(command));
}

void WindowContractServer::NotifyLine(const std::string& line) {
  const std::string notice = line + "\n";
  // A failed write can drop a watcher from the list during the walk.
  const std::vector<QLocalSocket*> watchers = watchers_;
  for (QLocalSocket* socket : watchers) {
    socket->write(notice.data(), static_cast<qint64>(notice.size()));
    socket->flush();
  }
}

std::string WindowContractServer::Handle(std::string_view line, QLocalSocket* socket) {
  const std::optional<ContractRequest> request = ParseContractRequest(line);
  if (!request) return kContractReplyBadRequest;
  using Kind = ContractRequest::Kind;
  switch (request->kind) {
    case Kind::kCommand:
      return target_->RunCommand(request->command) ? kContractReplyOk : kContractReplyRefused;
    case Kind::kOpen:
      return target_->OpenDocument(QString::fromStdString(request->path)) ? kContractReplyOk
                                                                          : kContractReplyRefused;
    case Kind::kBar:
      target_->SetBarShown(request->bar, request->shown);
      return kContractReplyOk;
    case Kind::kRestrict:
      target_->Restrict(request->restriction);
      return kContractReplyOk;
    case Kind::kShow:
      target_->ShowMainWindow();
      return kContractReplyOk;
    case Kind::kClose:
      return target_->CloseMainWindow() ? kContractReplyOk : kContractReplyRefused;
    case Kind::kState:
      return FormatContractState(target_->State());
    case Kind::kScroll:
      return target_->Scroll(request->vertical, request->step) ? kContractReplyOk
                                                               : kContractReplyRefused;
    case Kind::kPage:
      return target_->SelectPage(request->page) ? kContractReplyOk : kContractReplyRefused;
    case Kind::kPageKey:
      return target_->TurnPage(request->step) ? kContractReplyOk : kContractReplyRefused;
    case Kind::kWatch:
      // A watch needs a connection to send notices to, so a direct call without one is refused. A
      // repeated watch also answers ok but adds no second entry, which would send each notice
      // twice.
      if (socket == nullptr) return kContractReplyRefused;
      if (std::find(watchers_.begin(), watchers_.end(), socket) == watchers_.end()) {
        watchers_.push_back(socket);
      }
      return kContractReplyOk;
  }
  return kContractReplyBadRequest;
}

}  // namespace vel
