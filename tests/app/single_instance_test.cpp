/*
 * Checks how a later start finds a copy that is already running and passes it a document path or a
 * command id over a local socket. A test builds a server on the fixture's recording handlers, lets
 * it listen on the fixture's name, calls the client function, then compares the returned result
 * with what the handlers recorded. Listening has to come before the hand-over, since a name nobody
 * serves reads as no running copy. The later tests add the lock file, which picks the start that
 * runs when it can be used and leaves the decision to the socket when it cannot.
 */
#include "app/contract/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

namespace vel {
namespace {

// A running copy and a later start in one process: the hand-over's own
// event loop serves the server end.
class SingleInstance : public ::testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so every test has its own directory and no
  // socket or lock file carries over.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    name = dir.filePath(QStringLiteral("Vel5MainWin"));
  }

  // The handlers write into the fixture through the captured pointer, which holds because the
  // servers are locals of the test body and die before the fixture.
  SingleInstanceHandlers Recording() {
    return {
        .activate =
            [this] {
              ++activations;
              return enabled;
            },
        .openDocument = [this](const QString& path) { opened.push_back(path); },
        .runCommand = [this](uint32_t id) { commands.push_back(id); },
    };
  }

  QTemporaryDir dir;
  QString name;
  // Read at each activation, not when the handlers are made; false makes the server answer busy.
  bool enabled = true;
  int activations = 0;
  std::vector<QString> opened;
  std::vector<uint32_t> commands;
};

TEST_F(SingleInstance, NoRunningCopyLetsTheStartGoOn) {
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000),
            HandOverResult::kNoOtherCopy);
}

TEST_F(SingleInstance, DocumentPathGoesToTheRunningCopy) {
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  // The space and the non-ASCII characters would show a path that was split or wrongly encoded on
  // its way.
  QString path = QStringLiteral("/home/u/文档/a b.vel");
  EXPECT_EQ(HandOverToRunningCopy(name, path, 5000), HandOverResult::kAccepted);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(opened, std::vector<QString>{path});

  // A start without a document only brings the copy to the front.
  EXPECT_EQ(HandOverToRunningCopy(name, QString(), 5000), HandOverResult::kAccepted);
  // The counts run on through the test: two activations in all, but still the one document from
  // the first hand-over.
  EXPECT_EQ(activations, 2);
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(SingleInstance, CopyWithModalDialogAnswersBusyAndOpensNothing) {
  enabled = false;
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000), HandOverResult::kBusy);
  // The copy is asked to activate first, and its refusal keeps the path from being opened.
  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(opened.empty());
}

TEST_F(SingleInstance, CommandIdReachesTheRunningCopy) {
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  // The id needs more than one byte; cut to its low byte it would arrive as 5.
  EXPECT_EQ(SendCommandToRunningCopy(name, 0x9005, 5000), HandOverResult::kAccepted);
  EXPECT_EQ(commands, std::vector<uint32_t>{0x9005});
}

TEST_F(SingleInstance, SecondServerDoesNotTakeALiveName) {
  SingleInstanceServer first(Recording());
  ASSERT_TRUE(first.Listen(name));
  SingleInstanceServer second(Recording());
  EXPECT_FALSE(second.Listen(name));
  // Acceptance here shows that the failed second Listen left the first server's socket in place.
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000), HandOverResult::kAccepted);
}

TEST_F(SingleInstance, SocketLeftByADeadCopyIsReplaced) {
  // A bound socket file with nobody listening, as a crashed copy leaves it.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  QByteArray path = QFile::encodeName(name);
  // Strictly less, so the zeroed address keeps a terminating null after the copied path.
  ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor does not remove the socket file, which is the leftover this test needs.
  close(fd);
  ASSERT_TRUE(QFile::exists(name));
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000),
            HandOverResult::kNoOtherCopy);

  SingleInstanceServer server(Recording());
  // Binding to an existing path fails, so Listen has to clear the dead file first.
  ASSERT_TRUE(server.Listen(name));
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000), HandOverResult::kAccepted);
}

TEST_F(SingleInstance, OneHolderOfTheLockAtATime) {
  const QString lockPath = name + QStringLiteral(".lock");
  SingleInstanceLock first;
  SingleInstanceLock second;
  EXPECT_EQ(first.TryAcquire(lockPath), SingleInstanceLock::Outcome::kAcquired);
  EXPECT_TRUE(first.Held());
  // Both locks live in one process, so exclusion must work between holders, not just between
  // processes.
  EXPECT_EQ(second.TryAcquire(lockPath), SingleInstanceLock::Outcome::kHeldElsewhere);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_EQ(second.TryAcquire(lockPath), SingleInstanceLock::Outcome::kAcquired);
  EXPECT_EQ(SingleInstanceLock().TryAcquire(dir.filePath(QStringLiteral("missing/x.lock"))),
            SingleInstanceLock::Outcome::kUnavailable);
}

TEST_F(SingleInstance, TheStartThatGetsTheLockRunsAndTheOthersHandOver) {
  const QString lockPath = name + QStringLiteral(".lock");
  SingleInstanceLock running;
  EXPECT_EQ(ClaimOrHandOver(&running, lockPath, name, QString(), 5000),
            HandOverResult::kNoOtherCopy);
  EXPECT_TRUE(running.Held());
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  SingleInstanceLock later;
  EXPECT_EQ(ClaimOrHandOver(&later, lockPath, name, QStringLiteral("/b.vel"), 5000),
            HandOverResult::kAccepted);
  EXPECT_FALSE(later.Held());
  EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("/b.vel")});

  // A holder that never listens is taken for a busy copy once the wait is over.
  server.Close();
  // The short wait matters because this call has to sit it out.
  EXPECT_EQ(ClaimOrHandOver(&later, lockPath, name, QString(), 200), HandOverResult::kBusy);
  // Once it is gone, the next start runs.
  running.Release();
  // The same lock object was refused twice above and can still acquire.
  EXPECT_EQ(ClaimOrHandOver(&later, lockPath, name, QString(), 200), HandOverResult::kNoOtherCopy);
  EXPECT_TRUE(later.Held());
}

TEST_F(SingleInstance, WithoutALockOnlyTheRunningCopysAnswerDecides) {
  const QString nowhere = dir.filePath(QStringLiteral("missing/Vel5MainWin.lock"));
  SingleInstanceLock lock;
  // The lock's directory does not exist, so the lock is unavailable and the unanswered socket
  // alone lets the start go on.
  EXPECT_EQ(ClaimOrHandOver(&lock, nowhere, name, QString(), 5000), HandOverResult::kNoOtherCopy);
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  EXPECT_EQ(ClaimOrHandOver(&lock, nowhere, name, QString(), 5000), HandOverResult::kAccepted);
}

TEST_F(SingleInstance, ServerNameIsPerUserAndNamedAfterTheMainWindowClass) {
  QString serverName = SingleInstanceServerName();
  EXPECT_TRUE(serverName.endsWith(QStringLiteral("/Vel5MainWin")));
  EXPECT_TRUE(serverName.startsWith(QLatin1Char('/')));
  EXPECT_EQ(SingleInstanceLockPath(), serverName + QStringLiteral(".lock"));
}

}  // namespace
}  // namespace vel
