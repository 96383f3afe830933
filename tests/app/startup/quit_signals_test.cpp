// The quit signals reach the event loop as the Quit command's request, and
// the window-contract sockets of copies that are gone are cleared away.
#include "app/startup/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/exit_request.h"
#include "packaging/format/contract_protocol.h"

namespace vel {
namespace {

TEST(QuitSignals, TermAndIntArriveInTheEventLoopInOrder) {
  std::vector<int> received;
  {
    QuitSignals quit([&](int signal) { received.push_back(signal); });
    ASSERT_TRUE(quit.Installed());
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    // Nothing runs inside the handler; the loop delivers them.
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
  }
  EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
  // With the object gone the signals have their default action again.
  struct sigaction action;
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(QuitSignals, ASignalAsksForTheQuitWithTheSaveOffer) {
  CancelExitRequest();
  RequestQuitFromSignal(SIGTERM);
  int32_t saveFirst = 0;
  int32_t unconditional = 0;
  ASSERT_TRUE(GetExitRequest(&saveFirst, &unconditional));
  EXPECT_EQ(saveFirst, 1);
  EXPECT_EQ(unconditional, 1);
  CancelExitRequest();
}

// A socket file bound and left, as a killed process leaves it.
bool MakeQuitSocketFile(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  if (static_cast<size_t>(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// The id of a process that has ended.
pid_t DeadProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(StaleSockets, OnlyOurSocketsOfProcessesThatAreGoneAreRemoved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto socketName = [](int64_t pid) {
    return QString::fromStdString(ContractSocketName(pid));
  };
  const pid_t dead = DeadProcessId();
  const QString stale = dir.filePath(socketName(dead));
  const QString live = dir.filePath(socketName(::getppid()));
  const QString own = dir.filePath(socketName(::getpid()));
  const QString other = dir.filePath(QStringLiteral("Vel5MainWin"));
  for (const QString& path : {stale, live, own, other})
    ASSERT_TRUE(MakeQuitSocketFile(path)) << path.toStdString();
  // A plain file under such a name is not a socket the program made.
  const QString plain = dir.filePath(socketName(DeadProcessId()));
  QFile file(plain);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  EXPECT_EQ(RemoveStaleContractSockets(dir.path()), 1);
  EXPECT_FALSE(QFile::exists(stale));
  for (const QString& path : {live, own, other, plain})
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
  EXPECT_EQ(RemoveStaleContractSockets(dir.path()), 0);
  EXPECT_EQ(RemoveStaleContractSockets(QString()), 0);
}

}  // namespace
}  // namespace vel
