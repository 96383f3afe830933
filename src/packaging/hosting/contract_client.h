#pragma once
// A host's end of the window contract: a connection to the program's
// socket that is accepted only when the process at the other end is the
// one the host started.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "packaging/format/contract_protocol.h"

class QLocalSocket;

namespace vel {

class ContractClient {
 public:
  ContractClient();
  ~ContractClient();
  ContractClient(const ContractClient&) = delete;
  ContractClient& operator=(const ContractClient&) = delete;

  // Connects to `path`; false when that fails or the peer is not `pid`.
  bool Connect(const std::string& path, int64_t pid, int timeoutMs);
  bool Connected() const;
  void Disconnect();

  // Sends one request and waits for its reply line; empty on failure.
  std::string Send(const ContractRequest& request, int timeoutMs = 5000);
  bool SendOk(const ContractRequest& request) { return Send(request) == kContractReplyOk; }
  std::optional<ContractState> State();

  // Turns this connection into one that only listens: the program's
  // notices reach `onNotice` from the event loop; lines that are no notice
  // are passed over. False when the program refused.
  bool Watch(std::function<void(const ContractNotice&)> onNotice);

 private:
  std::unique_ptr<QLocalSocket> socket_;
};

// Request shorthands.
ContractRequest CommandRequest(uint32_t id);
ContractRequest BarRequest(ContractBar bar, bool shown);
ContractRequest RestrictRequest(ContractRestriction restriction);
ContractRequest SimpleRequest(ContractRequest::Kind kind);

}  // namespace vel
