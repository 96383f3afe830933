// The built program as separate processes: copies started together leave
// exactly one running, a quit signal ends that one in order with its
// sockets removed, and a start from the build tree registers nothing with
// the desktop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "app/contract/single_instance.h"
#include "packaging/format/contract_protocol.h"

namespace vel {
namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCopies = 4;

class ProgramProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    for (const char* folder : {"runtime", "config", "data", "cache"}) {
      ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
    }
    QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), Path("data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), Path("cache"));
    environment.remove(QStringLiteral("VELORA_START_HIDDEN"));
    // The desktop names the running copy; offscreen, nothing connects to it.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-7"));
  }
  void TearDown() override {
    for (auto& process : processes) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
  }

  QString Path(const char* relative) const {
    return QDir(home.path()).filePath(QString::fromLatin1(relative));
  }
  QProcess* Start(const QString& desktop = QStringLiteral("wayland-7")) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment own = environment;
    own.insert(QStringLiteral("WAYLAND_DISPLAY"), desktop);
    process->setProcessEnvironment(own);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(VEL5_PATH), {});
    processes.push_back(std::move(process));
    return processes.back().get();
  }
  QString ContractSocket(qint64 pid) const {
    return QDir(Path("runtime")).filePath(QString::fromStdString(ContractSocketName(pid)));
  }
  static int Running(const std::vector<QProcess*>& started) {
    int n = 0;
    for (QProcess* p : started) n += p->state() != QProcess::NotRunning ? 1 : 0;
    return n;
  }

  QTemporaryDir home;
  QProcessEnvironment environment;
  std::vector<std::unique_ptr<QProcess>> processes;
};

bool MakeSocketFile(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  std::memcpy(address.sun_path, name.constData(),
              std::min(sizeof address.sun_path - 1, static_cast<size_t>(name.size())));
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

TEST_F(ProgramProcess, CopiesStartedTogetherLeaveOneAndATermSignalEndsItInOrder) {
  // A contract socket left by a copy that was killed.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const QString stale = ContractSocket(child);
  ASSERT_TRUE(MakeSocketFile(stale));

  std::vector<QProcess*> started;
  for (int i = 0; i < kCopies; ++i) started.push_back(Start());
  for (QProcess* p : started) ASSERT_TRUE(p->waitForStarted(kStartTimeoutMs));
  // Every copy but one hands over to the one that runs and ends.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kStartTimeoutMs && Running(started) > 1) {
    for (QProcess* p : started) p->waitForFinished(50);
  }
  ASSERT_EQ(Running(started), 1);
  QProcess* survivor = nullptr;
  for (QProcess* p : started) {
    if (p->state() != QProcess::NotRunning) {
      survivor = p;
    } else {
      EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(p->exitCode(), 0);
    }
  }
  ASSERT_NE(survivor, nullptr);
  // The survivor listens for later starts and for hosts, and the socket of
  // the killed copy is gone.
  const QString contract = ContractSocket(survivor->processId());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(contract); }, kStartTimeoutMs));
  EXPECT_TRUE(
      QFile::exists(QDir(Path("runtime")).filePath(QStringLiteral("Vel5MainWin-wayland-7"))));
  EXPECT_FALSE(QFile::exists(stale));
  // Started from the build tree, it registered nothing with the desktop.
  EXPECT_FALSE(QFile::exists(
      QDir(Path("data")).filePath(QStringLiteral("applications/velora-vel5.desktop"))));
  EXPECT_FALSE(QFile::exists(
      QDir(Path("data")).filePath(QStringLiteral("mime/packages/velora-sketch.xml"))));

  // A later start hands over too.
  QProcess* later = Start();
  ASSERT_TRUE(later->waitForFinished(kStartTimeoutMs));
  EXPECT_EQ(later->exitCode(), 0);
  EXPECT_EQ(survivor->state(), QProcess::Running);

  // SIGTERM: the new, unmodified document asks nothing; the program ends
  // normally and takes its sockets with it.
  survivor->terminate();
  ASSERT_TRUE(survivor->waitForFinished(kStartTimeoutMs));
  EXPECT_EQ(survivor->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(survivor->exitCode(), 0);
  EXPECT_FALSE(QFile::exists(contract));
  EXPECT_FALSE(
      QFile::exists(QDir(Path("runtime")).filePath(QStringLiteral("Vel5MainWin-wayland-7"))));
  // The ordered shut-down saved the settings.
  bool settings = false;
  QDirIterator files(Path("config"), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) settings |= files.next().endsWith(QStringLiteral(".ini"));
  EXPECT_TRUE(settings);
}

TEST_F(ProgramProcess, AStartWaitsForTheCopyThatIsStillStartingAndHandsOver) {
  // The running copy as it is between its check and its listening: it holds
  // the lock, and nobody answers on the socket yet.
  const QString runtime = Path("runtime");
  SingleInstanceLock first;
  ASSERT_EQ(first.TryAcquire(QDir(runtime).filePath(QStringLiteral("Vel5MainWin-wayland-7.lock"))),
            SingleInstanceLock::Outcome::kAcquired);
  int activations = 0;
  SingleInstanceServer server({.activate =
                                   [&] {
                                     ++activations;
                                     return true;
                                   },
                               .openDocument = {},
                               .runCommand = {}});
  QProcess* later = Start();
  ASSERT_TRUE(later->waitForStarted(kStartTimeoutMs));
  // The later start neither runs nor gives up while the first one starts.
  QTest::qWait(1000);
  ASSERT_EQ(later->state(), QProcess::Running);
  EXPECT_FALSE(QFile::exists(ContractSocket(later->processId())));
  ASSERT_TRUE(server.Listen(QDir(runtime).filePath(QStringLiteral("Vel5MainWin-wayland-7"))));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return later->state() == QProcess::NotRunning; }, kStartTimeoutMs));
  EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later->exitCode(), 0);
  EXPECT_EQ(activations, 1);
}

TEST_F(ProgramProcess, EachDesktopHasItsOwnRunningCopy) {
  // Two logins of one user: a start on the second desktop runs a copy of
  // its own instead of opening its window on the first.
  QProcess* first = Start(QStringLiteral("wayland-7"));
  ASSERT_TRUE(first->waitForStarted(kStartTimeoutMs));
  const QString runtime = Path("runtime");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return QFile::exists(QDir(runtime).filePath(QStringLiteral("Vel5MainWin-wayland-7")));
      },
      kStartTimeoutMs));
  QProcess* second = Start(QStringLiteral("wayland-8"));
  ASSERT_TRUE(second->waitForStarted(kStartTimeoutMs));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return QFile::exists(QDir(runtime).filePath(QStringLiteral("Vel5MainWin-wayland-8")));
      },
      kStartTimeoutMs));
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_EQ(second->state(), QProcess::Running);
  // A later start on the second desktop hands over to that copy.
  QProcess* later = Start(QStringLiteral("wayland-8"));
  ASSERT_TRUE(later->waitForFinished(kStartTimeoutMs));
  EXPECT_EQ(later->exitCode(), 0);
  for (QProcess* p : {first, second}) {
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(p->exitCode(), 0);
  }
}

}  // namespace
}  // namespace vel
