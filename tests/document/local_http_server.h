#pragma once
// A tiny HTTP server on 127.0.0.1 at a port of the system's choice, for
// download tests. It serves one connection at a time with the reply the
// test set, records the request heads, and stops with the object or, at
// the latest, after a fixed time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel::testing {

class LocalHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string headers;  // extra header lines, each ending in "\r\n"
    int delayMs = 0;      // before the answer
    bool stall = false;   // read the request, then never answer
  };

  LocalHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LocalHttpServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  bool Running() const { return port_ != 0; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void SetReply(const Reply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = reply;
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // A port on which nothing listens: bound but never listening, so that
  // connections are refused and no other test's server can take it while
  // the holder lives.
  class ClosedPort {
   public:
    ClosedPort() : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof(address);
      if (socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
          getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port_ = ntohs(address.sin_port);
      }
    }
    ~ClosedPort() {
      if (socket_ >= 0) close(socket_);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    uint16_t port() const { return port_; }

   private:
    int socket_;
    uint16_t port_ = 0;
  };

 private:
  static constexpr auto kLifetime = std::chrono::seconds(30);
  static constexpr int kPollMs = 20;

  bool Alive() const { return !stop_ && std::chrono::steady_clock::now() < deadline_; }

  // Waits until the socket has data (or the server must stop).
  bool WaitReadable(int fd) const {
    while (Alive()) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, kPollMs) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (WaitReadable(listener_)) {
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      Answer(connection);
      close(connection);
    }
  }

  void Answer(int connection) {
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 &&
           WaitReadable(connection)) {
      const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<size_t>(n));
    }
    Reply reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(head);
      reply = reply_;
    }
    if (reply.stall) {
      // Hold the connection until the client goes away or the server stops.
      while (WaitReadable(connection)) {
        if (recv(connection, buffer, sizeof(buffer), 0) <= 0) return;
      }
      return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
    while (Alive() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) +
                       " Reply\r\nContent-Length: " + std::to_string(reply.body.size()) +
                       "\r\nConnection: close\r\n" + reply.headers + "\r\n" + reply.body;
    size_t sent = 0;
    while (sent < text.size() && Alive()) {
      const ssize_t n = send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + kLifetime;
  std::thread thread_;
  std::mutex mutex_;
  Reply reply_;
  std::vector<std::string> requests_;
};

}  // namespace vel::testing
