/*
 * Plays both sides of a program start in one process: a server that stands for the running copy,
 * and calls that stand for the later start. Each test gives them a socket path in a temporary
 * folder, and the later start's call returns a HandOverResult that says whether to run, or that
 * the other copy accepted or is busy. The activate handler's return value chooses between accepted
 * and busy, and is asked before the call returns. Documents and commands are delivered afterwards
 * from the event loop, so a test must turn the loop before it checks them. The lock tests add a
 * lock file beside the socket, which settles who runs when no server listens yet.
 */
#include "app/contract/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <vector>

namespace vel {
namespace {

// A running copy and a later start in one process: the hand-over's own
// event loop serves the server end.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // A full path, so the socket lies in this test's own folder and cannot meet a running program
    // or another test.
    name = dir.filePath(QStringLiteral("Vel5MainWin"));
  }

  // The handlers capture the fixture and read enabled when they are called, not when they are
  // built. The servers are locals of the test bodies, so they are gone before the fixture is.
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

  // Requests run once the server's handler has returned.
  static void Settle() { QCoreApplication::processEvents(); }

  QTemporaryDir dir;
  QString name;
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
  // Characters outside ASCII and a space: the path must arrive whole, neither re-encoded wrongly
  // nor cut at the blank.
  QString path = QStringLiteral("/home/u/文档/a b.vel");
  EXPECT_EQ(HandOverToRunningCopy(name, path, 5000), HandOverResult::kAccepted);
  EXPECT_EQ(activations, 1);
  Settle();
  EXPECT_EQ(opened, std::vector<QString>{path});

  // A start without a document only brings the copy to the front.
  EXPECT_EQ(HandOverToRunningCopy(name, QString(), 5000), HandOverResult::kAccepted);
  EXPECT_EQ(activations, 2);
  Settle();
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(SingleInstance, CopyWithModalDialogAnswersBusyAndOpensNothing) {
  enabled = false;
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000), HandOverResult::kBusy);
  // The copy was asked once even though it declined; the refusal comes from activate itself, and
  // the path is then dropped.
  EXPECT_EQ(activations, 1);
  Settle();
  EXPECT_TRUE(opened.empty());
}

TEST_F(SingleInstance, CommandIdReachesTheRunningCopy) {
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  EXPECT_EQ(SendCommandToRunningCopy(name, 0x9005, 5000), HandOverResult::kAccepted);
  Settle();
  EXPECT_EQ(commands, std::vector<uint32_t>{0x9005});
}

TEST_F(SingleInstance, SecondServerDoesNotTakeALiveName) {
  SingleInstanceServer first(Recording());
  ASSERT_TRUE(first.Listen(name));
  SingleInstanceServer second(Recording());
  // Listen has to tell a live socket from a leftover one. Had it removed the first server's file,
  // the hand-over below would find nobody.
  EXPECT_FALSE(second.Listen(name));
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000), HandOverResult::kAccepted);
}

TEST_F(SingleInstance, SocketLeftByADeadCopyIsReplaced) {
  // A bound socket file with nobody listening, as a crashed copy leaves it.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  QByteArray path = QFile::encodeName(name);
  // Strictly less, so that the zeroed address keeps a terminating null after the copied bytes; a
  // longer temporary path would overrun sun_path.
  ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor does not remove the file, and listen was never called on it, so later
  // connections are refused.
  close(fd);
  ASSERT_TRUE(QFile::exists(name));
  // A socket file alone does not count as a running copy; somebody has to answer.
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000),
            HandOverResult::kNoOtherCopy);

  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000), HandOverResult::kAccepted);
}

TEST_F(SingleInstance, OneHolderOfTheLockAtATime) {
  const QString lockPath = name + QStringLiteral(".lock");
  SingleInstanceLock first;
  SingleInstanceLock second;
  EXPECT_EQ(first.TryAcquire(lockPath), SingleInstanceLock::Outcome::kAcquired);
  EXPECT_TRUE(first.Held());
  // Both locks live in one process, so the lock must exclude by holder. A lock owned by the
  // process, as POSIX record locks are, would let the second one in.
  EXPECT_EQ(second.TryAcquire(lockPath), SingleInstanceLock::Outcome::kHeldElsewhere);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_EQ(second.TryAcquire(lockPath), SingleInstanceLock::Outcome::kAcquired);
  // The folder does not exist, so no lock file can be made. That is reported apart from a lock
  // held by someone else, because a start reacts differently to the two.
  EXPECT_EQ(SingleInstanceLock().TryAcquire(dir.filePath(QStringLiteral("missing/x.lock"))),
            SingleInstanceLock::Outcome::kUnavailable);
}

TEST_F(SingleInstance, TheStartThatGetsTheLockRunsAndTheOthersHandOver) {
  const QString lockPath = name + QStringLiteral(".lock");
  SingleInstanceLock running;
  EXPECT_EQ(ClaimOrHandOver(&running, lockPath, name, QString(), 5000),
            HandOverResult::kNoOtherCopy);
  // A start told that there is no other copy keeps the lock while it runs; this is what sends the
  // next one to the socket.
  EXPECT_TRUE(running.Held());
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  SingleInstanceLock later;
  EXPECT_EQ(ClaimOrHandOver(&later, lockPath, name, QStringLiteral("/b.vel"), 5000),
            HandOverResult::kAccepted);
  EXPECT_FALSE(later.Held());
  Settle();
  EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("/b.vel")});

  // A holder that never listens is taken for a busy copy once the wait is over.
  server.Close();
  // The lock is still held although the server is closed, so this call uses up its whole wait;
  // hence 200 instead of 5000.
  EXPECT_EQ(ClaimOrHandOver(&later, lockPath, name, QString(), 200), HandOverResult::kBusy);
  // Once it is gone, the next start runs.
  running.Release();
  EXPECT_EQ(ClaimOrHandOver(&later, lockPath, name, QString(), 200), HandOverResult::kNoOtherCopy);
  EXPECT_TRUE(later.Held());
}

TEST_F(SingleInstance, WithoutALockOnlyTheRunningCopysAnswerDecides) {
  const QString nowhere = dir.filePath(QStringLiteral("missing/Vel5MainWin.lock"));
  SingleInstanceLock lock;
  // With the lock unavailable, the socket alone decides: nobody answers here, so the start runs,
  // and once a server listens the same call hands over.
  EXPECT_EQ(ClaimOrHandOver(&lock, nowhere, name, QString(), 5000), HandOverResult::kNoOtherCopy);
  SingleInstanceServer server(Recording());
  ASSERT_TRUE(server.Listen(name));
  EXPECT_EQ(ClaimOrHandOver(&lock, nowhere, name, QString(), 5000), HandOverResult::kAccepted);
}

TEST_F(SingleInstance, AnOpenThatAsksTheUserRunsAfterTheConnectionIsDone) {
  // The running copy's open shows a message and waits in its own event
  // loop, in which the asking start reads its answer and goes (the two
  // processes of the double-open test on X11 show the crash this was).
  bool openRunning = true;
  SingleInstanceServer server({.activate = [] { return true; },
                               .openDocument =
                                   [&](const QString& path) {
                                     opened.push_back(path);
                                     QEventLoop dialog;
                                     QTimer::singleShot(200, &dialog, &QEventLoop::quit);
                                     dialog.exec();
                                     openRunning = false;
                                   },
                               .runCommand = {}});
  ASSERT_TRUE(server.Listen(name));
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/a.vel"), 5000), HandOverResult::kAccepted);
  // The flag starts out true and is cleared after the inner loop ends, so this waits for the
  // handler to finish, not merely to begin.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !openRunning; }, 5000));
  // The server goes on answering.
  EXPECT_EQ(HandOverToRunningCopy(name, QStringLiteral("/b.vel"), 5000), HandOverResult::kAccepted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 5000));
  EXPECT_EQ(opened.back(), QStringLiteral("/b.vel"));
}

TEST_F(SingleInstance, ServerNameIsPerUserAndDesktopAndNamedAfterTheMainWindowClass) {
  QString serverName = SingleInstanceServerName();
  EXPECT_TRUE(serverName.contains(QStringLiteral("/Vel5MainWin")));
  EXPECT_TRUE(serverName.startsWith(QLatin1Char('/')));
  EXPECT_EQ(SingleInstanceLockPath(), serverName + QStringLiteral(".lock"));
  // The X11 display wins when both are set, and a Wayland name counts only without one. Only a dot
  // after the colon starts the screen number, so host.example:12.0 keeps its host and becomes
  // host.example:12. Each slash turns into an underscore, which makes ../../x/:1 into .._.._x_:1.
  // With neither set there is no suffix and no dash.
  const struct {
    const char* x11;
    const char* wayland;
    const char* name;
  } cases[] = {
      {":0", "", "Vel5MainWin-:0"},
      // The screen number is no other desktop.
      {":0.1", "", "Vel5MainWin-:0"},
      {"host.example:12.0", "", "Vel5MainWin-host.example:12"},
      {":58", "wayland-0", "Vel5MainWin-:58"},
      {"", "wayland-0", "Vel5MainWin-wayland-0"},
      // Nothing that leaves the folder.
      {"../../x/:1", "", "Vel5MainWin-.._.._x_:1"},
      {"", "", "Vel5MainWin"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SingleInstanceDisplayName(QString::fromUtf8(c.x11), QString::fromUtf8(c.wayland)),
              QString::fromUtf8(c.name))
        << c.x11 << " " << c.wayland;
  }
}

}  // namespace
}  // namespace vel
