/*
 * Talks to a host over a local socket in lines of text. Connect keeps the connection only when the
 * peer is the expected process under this user. Send is a blocking exchange of one line each way,
 * and State and Watch build on it. Once Watch succeeds, its handler takes the incoming lines as
 * notices, so a later Send would not see its reply and the client should be used for listening
 * only.
 */
#include "packaging/hosting/contract_client.h"

#include <unistd.h>

#include <QLocalSocket>
#include <memory>

#include "packaging/format/peer_credentials.h"

namespace vel {

namespace {

bool PeerIs(qintptr descriptor, int64_t pid) {
  PeerCredentials peer;
  return ReadPeerCredentials(descriptor, &peer) && peer.pid == pid && peer.uid == geteuid();
}

}  // namespace

ContractClient::ContractClient() : socket_(std::make_unique<QLocalSocket>()) {}
ContractClient::~ContractClient() = default;

bool ContractClient::Connect(const std::string& path, int64_t pid, int timeoutMs) {
  // The socket is reused, so an earlier connection, or an attempt that timed out, has to be
  // cleared first.
  Disconnect();
  socket_->connectToServer(QString::fromStdString(path));
  if (!socket_->waitForConnected(timeoutMs)) return false;
  // The peer is checked before any request is written to it.
  if (!PeerIs(socket_->socketDescriptor(), pid)) {
    socket_->abort();
    return false;
  }
  return true;
}

bool ContractClient::Connected() const {
  return socket_->state() == QLocalSocket::ConnectedState;
}

void ContractClient::Disconnect() {
  if (socket_->state() != QLocalSocket::UnconnectedState) socket_->abort();
}

std::string ContractClient::Send(const ContractRequest& request, int timeoutMs) {
  const std::string line = FormatContractRequest(request);
  // An empty result stands for a request without text, a missing connection or a timeout; a blank
  // reply line looks the same.
  if (line.empty() || !Connected()) return {};
  socket_->write(line.data(), static_cast<qint64>(line.size()));
  socket_->write("\n", 1);
  // A reply that comes after its time would answer the next request.
  if (!socket_->waitForBytesWritten(timeoutMs)) {
    socket_->abort();
    return {};
  }
  // The time limit starts afresh with each wait: at 1000 ms, a slow write and a reply arriving in
  // two pieces can take almost 3 seconds.
  while (!socket_->canReadLine()) {
    if (!socket_->waitForReadyRead(timeoutMs)) {
      socket_->abort();
      return {};
    }
  }
  QByteArray reply = socket_->readLine(static_cast<qint64>(kContractMaxLine));
  if (reply.endsWith('\n')) reply.chop(1);
  return reply.toStdString();
}

std::optional<ContractState> ContractClient::State() {
  return ParseContractState(Send(SimpleRequest(ContractRequest::Kind::kState)));
}

bool ContractClient::Watch(std::function<void(const ContractNotice&)> onNotice) {
  if (Send(SimpleRequest(ContractRequest::Kind::kWatch)) != kContractReplyOk) return false;
  // The handlers capture the socket, not this client. With the socket as context, Qt drops the
  // connection and any queued calls when it is destroyed.
  QLocalSocket* socket = socket_.get();
  auto handler = std::make_shared<std::function<void(const ContractNotice&)>>(std::move(onNotice));
  auto read = [socket, handler] {
    while (socket->canReadLine()) {
      // The extra byte leaves room for the newline after a line of full length.
      QByteArray line = socket->readLine(static_cast<qint64>(kContractMaxLine) + 1);
      if (line.endsWith('\n')) line.chop(1);
      const std::optional<ContractNotice> notice =
          ParseContractNotice(std::string_view(line.constData(), line.size()));
      // The host's answer to a notice may run a dialog's own event loop,
      // in which this connection can close and go: it runs after the read,
      // and not at all once the socket is gone.
      if (notice) {
        QMetaObject::invokeMethod(
            socket, [handler, notice = *notice] { (*handler)(notice); }, Qt::QueuedConnection);
      }
    }
    // A line longer than any notice is not ours to wait for.
    if (socket->bytesAvailable() > static_cast<qint64>(kContractMaxLine)) socket->abort();
  };
  QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
  // Notices that came with the reply.
  if (socket->canReadLine()) QMetaObject::invokeMethod(socket, read, Qt::QueuedConnection);
  return true;
}

// This builder and those below set the kind and the fields that go with it, and leave the rest as
// ContractRequest constructs them.
ContractRequest CommandRequest(uint32_t id) {
  ContractRequest request;
  request.kind = ContractRequest::Kind::kCommand;
  request.command = id;
  return request;
}

ContractRequest BarRequest(ContractBar bar, bool shown) {
  ContractRequest request;
  request.kind = ContractRequest::Kind::kBar;
  request.bar = bar;
  request.shown = shown;
  return request;
}

ContractRequest RestrictRequest(ContractRestriction restriction) {
  ContractRequest request;
  request.kind = ContractRequest::Kind::kRestrict;
  request.restriction = restriction;
  return request;
}

ContractRequest SimpleRequest(ContractRequest::Kind kind) {
  ContractRequest request;
  request.kind = kind;
  return request;
}

}  // namespace vel
