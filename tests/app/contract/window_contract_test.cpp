// The program's side of the window contract: requests reach the target,
// malformed ones are refused, and the socket answers one line per request.
#include "app/contract/window_contract.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <vector>

#include "app/contract/app_contract_target.h"
#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/documents/page_tab_strip.h"
#include "document/engine_document.h"
#include "program_fixture.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

// Logs the calls it gets and answers from their arguments, so a test can provoke a refusal by its
// choice of request: command 0, a path without .vel, page 3 or a step backwards. Calls are logged
// before the answer is given, so refused ones appear too.
class RecordingTarget : public ContractTarget {
 public:
  bool RunCommand(uint32_t id) override {
    log.push_back("command " + std::to_string(id));
    return id != 0;
  }
  bool OpenDocument(const QString& path) override {
    log.push_back("open " + path.toStdString());
    return path.endsWith(QStringLiteral(".vel"));
  }
  // Only the toolbox and the menu are kept in the state; the log line does not say which bar was
  // meant.
  void SetBarShown(ContractBar bar, bool shown) override {
    if (bar == ContractBar::kToolbox) state.toolbox = shown;
    if (bar == ContractBar::kMenu) state.menu = shown;
    log.push_back(std::string("bar ") + (shown ? "1" : "0"));
  }
  void Restrict(ContractRestriction restriction) override {
    log.push_back(restriction == ContractRestriction::kNoSave ? "nosave" : "nocontextmenu");
  }
  void ShowMainWindow() override { log.push_back("show"); }
  bool CloseMainWindow() override {
    log.push_back("close");
    return !busy;
  }
  // Leaves no log entry, so a state request cannot be seen in the log.
  ContractState State() const override { return state; }
  bool Scroll(bool vertical, int32_t step) override {
    log.push_back(std::string("scroll ") + (vertical ? "v " : "h ") + std::to_string(step));
    return true;
  }
  bool SelectPage(int32_t index) override {
    log.push_back("page " + std::to_string(index));
    return index < 3;
  }
  bool TurnPage(int32_t step) override {
    log.push_back("turn " + std::to_string(step));
    return step > 0;
  }

  std::vector<std::string> log;
  ContractState state;
  bool busy = false;  // a long operation runs
};

TEST(WindowContractServer, RequestsReachTheTarget) {
  RecordingTarget target;
  WindowContractServer server(&target);
  // The lines run in order against one target, so earlier ones show in later replies: toolbox=0 in
  // the state line comes from the bar request above it. The reply refused means a well-formed
  // request that was turned down, while bad-request means a line that was not understood, such as
  // an open with a relative path.
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {"command 36923", "ok"},
      {"command 0", "refused"},
      {"open /tmp/lesson.vel", "ok"},
      {"open /tmp/notes.txt", "refused"},
      {"bar toolbox 0", "ok"},
      {"restrict nosave", "ok"},
      {"restrict nocontextmenu", "ok"},
      {"show", "ok"},
      {"close", "ok"},
      {"state", "state menu=1 toolbox=0 status=1 pagebars=1 documents=0 scrollbars=1"},
      {"scroll v -1", "ok"},
      {"page 2", "ok"},
      {"page 3", "refused"},
      {"pagekey next", "ok"},
      {"pagekey prev", "refused"},
      {"watch", "refused"},  // only a connection can watch
      {"open lesson.vel", "bad-request"},
      {"format c:", "bad-request"},
  };
  for (const auto& c : cases) EXPECT_EQ(server.Handle(c.line), c.reply) << c.line;
  // Malformed lines and the watch request are missing here, because they are answered without
  // calling the target. The page keys arrive as steps: next is 1 and prev is -1.
  EXPECT_EQ(target.log, (std::vector<std::string>{
                            "command 36923", "command 0", "open /tmp/lesson.vel",
                            "open /tmp/notes.txt", "bar 0", "nosave", "nocontextmenu", "show",
                            "close", "scroll v -1", "page 2", "page 3", "turn 1", "turn -1"}));
  // A program that cannot close now says so.
  target.busy = true;
  EXPECT_EQ(server.Handle("close"), "refused");
}

// Sends a request and returns the next single line without its line end. An empty request sends
// nothing and just reads, which is how tests pick up notices and replies still to come. After
// about five seconds without a full line the result is an empty string.
std::string Exchange(QLocalSocket* socket, const QByteArray& request) {
  socket->write(request);
  QElapsedTimer clock;
  clock.start();
  // Server and client share this thread, so the event loop must turn for the server to answer at
  // all; waiting on the client socket alone would block until its timeout.
  while (!socket->canReadLine() && clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    socket->waitForReadyRead(10);
  }
  return socket->readLine().trimmed().toStdString();
}

TEST(WindowContractServer, AnswersOverItsSocketLineByLine) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  RecordingTarget target;
  WindowContractServer server(&target);
  const QString path = folder.filePath(QStringLiteral("contract"));
  ASSERT_TRUE(server.Listen(path));
  EXPECT_EQ(server.Path(), path);

  QLocalSocket socket;
  socket.connectToServer(path);
  ASSERT_TRUE(socket.waitForConnected(2000));
  EXPECT_EQ(Exchange(&socket, "bar menu 0\n"), "ok");
  EXPECT_EQ(Exchange(&socket, "state\n"),
            "state menu=0 toolbox=1 status=1 pagebars=1 documents=0 scrollbars=1");
  // A line longer than any request is refused and ends the connection.
  EXPECT_EQ(Exchange(&socket, QByteArray(kContractMaxLine + 16, 'x')), "bad-request");
  // The disconnect may already have been handled inside Exchange, and waitForDisconnected returns
  // false on a socket that is no longer connected, so the state is checked first.
  EXPECT_TRUE(socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(2000));
}

// A server on a fresh socket with two connected clients.
struct TwoClients {
  explicit TwoClients(ContractTarget* target) : server(target) {}

  // Must succeed before either socket is used. The connections complete in the system's queue for
  // the listening socket, so waiting here needs no turn of the server's event loop.
  bool Connect() {
    const QString path = folder.filePath(QStringLiteral("contract"));
    if (!folder.isValid() || !server.Listen(path)) return false;
    first.connectToServer(path);
    second.connectToServer(path);
    return first.waitForConnected(2000) && second.waitForConnected(2000);
  }

  // Declared first so that it is destroyed last: the sockets and the server go before their folder
  // is removed.
  QTemporaryDir folder;
  WindowContractServer server;
  QLocalSocket first;
  QLocalSocket second;
};

TEST(WindowContractServer, WatchersHearOfTheFileCommands) {
  RecordingTarget target;
  TwoClients clients(&target);
  ASSERT_TRUE(clients.Connect());
  QLocalSocket& watcher = clients.first;
  QLocalSocket& other = clients.second;
  EXPECT_EQ(Exchange(&watcher, "watch\n"), "ok");
  // This round trip proves that the server has taken up the second connection, so its silence
  // later means that it was not subscribed. It also leaves no unread reply behind.
  EXPECT_EQ(Exchange(&other, "state\n").rfind("state ", 0), 0u);

  clients.server.Notify(kContractFileSaveCommand);
  EXPECT_EQ(Exchange(&watcher, ""), "notice command 57603");
  // Only the connection that asked hears it.
  QCoreApplication::processEvents();
  // The state reply has been read already, so new data here could only be a notice.
  EXPECT_FALSE(other.waitForReadyRead(100));
}

// Opening a document can show a message box, whose event loop runs while
// the request is answered.
class NestedLoopTarget : public RecordingTarget {
 public:
  // Keeps the request open for about 100 ms with events still being handled, then answers as the
  // base class does.
  bool OpenDocument(const QString& path) override {
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    return RecordingTarget::OpenDocument(path);
  }
};

TEST(WindowContractServer, RepliesKeepTheirOrderAcrossANestedEventLoop) {
  NestedLoopTarget target;
  TwoClients clients(&target);
  ASSERT_TRUE(clients.Connect());
  QLocalSocket& first = clients.first;
  QLocalSocket& second = clients.second;
  first.write("open /tmp/lesson.vel\n");
  // The server sees nothing until Exchange turns the event loop below, so the 30 ms timer is set
  // before the open request begins and fires well within its 100 ms.
  first.flush();
  // These arrive while the open request is still being answered.
  QTimer::singleShot(30, &second, [&first, &second] {
    first.write("state\n");
    first.flush();
    second.write("bar menu 0\n");
    second.flush();
  });
  // If the server answered the state request from inside the nested loop, its line would come
  // first on this connection and this check would read it instead of ok.
  EXPECT_EQ(Exchange(&first, ""), "ok");
  const std::string state = Exchange(&first, "");
  EXPECT_EQ(state.rfind("state ", 0), 0u) << state;
  // The other connection's request must not get lost either; whether it is answered during the
  // open or after it is left free.
  EXPECT_EQ(Exchange(&second, ""), "ok");
  EXPECT_FALSE(target.state.menu);
}

TEST(WindowContractServer, ReplacesAStaleSocketOfThisUser) {
  QTemporaryDir folder;
  RecordingTarget target;
  const QString path = folder.filePath(QStringLiteral("contract"));
  {
    WindowContractServer first(&target);
    ASSERT_TRUE(first.Listen(path));
  }
  // A crashed program leaves its socket file behind.
  QFile stale(path);
  // If the first server removed its socket on destruction, a plain file takes its place, so the
  // second Listen finds the name occupied in either case.
  if (!stale.exists()) {
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
  }
  WindowContractServer second(&target);
  EXPECT_TRUE(second.Listen(path));
}

// What a watching host hears of the program's document windows and page
// tabs, as the user opens, pages and closes.
class ProgramWindowNotices : public program_testing::ProgramFixture {};

TEST_F(ProgramWindowNotices, HostsHearOfDocumentWindowsAndPageTabs) {
  AppContractTarget target(Frame());
  std::vector<std::string> notices;
  target.SetNoticeSink([&notices](const std::string& notice) { notices.push_back(notice); });
  Settle();
  EXPECT_TRUE(notices.empty()) << notices.front();

  VelAppDoc* document = NewSketch();
  ASSERT_NE(document, nullptr);
  Settle();
  // A single page shows no tabs: nothing for a host to click.
  EXPECT_EQ(notices, std::vector<std::string>{"notice frame 1"});

  notices.clear();
  PageRecord* added = nullptr;
  ASSERT_EQ(SketchDocument::AddPage(document->Engine(), document->Handle(), true, &added),
            kStatusOk);
  // The page was added directly in the engine, so the tab strip has to be told to read the pages
  // again.
  document->RefreshPageTabs();
  Settle();
  QTabBar* tabs = Documents()->FrameOf(document)->PageTabs();
  ASSERT_EQ(tabs->count(), 2);
  // The line holds the tab count and then each tab's right edge, its x plus its width. Tabs of
  // width 40 and 50 starting at 0 would give "notice tabs 2 40 90".
  const std::string expected =
      "notice tabs 2 " + std::to_string(tabs->tabRect(0).x() + tabs->tabRect(0).width()) + " " +
      std::to_string(tabs->tabRect(1).x() + tabs->tabRect(1).width());
  // Adding the page and laying out its tabs must come out as one notice, not one for each step.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], expected);
  // The line also has to pass the parser for notices, with the edges rising from left to right.
  const std::optional<ContractNotice> parsed = ParseContractNotice(notices[0]);
  ASSERT_TRUE(parsed);
  EXPECT_GT(parsed->rightEdges[1], parsed->rightEdges[0]);
  EXPECT_GT(parsed->rightEdges[0], 0);

  // Repaints and page switches that leave the tabs where they are say
  // nothing.
  notices.clear();
  tabs->setCurrentIndex(1);
  tabs->update();
  Settle();
  EXPECT_TRUE(notices.empty()) << notices.front();

  document->SetModifiedFlag(false);  // closes without a question
  ASSERT_TRUE(Documents()->CloseDocument(document));
  Settle();
  // Closing reports both changes, the window first and then the tabs, although the tabs vanish
  // with the window.
  EXPECT_EQ(notices, (std::vector<std::string>{"notice frame 0", "notice tabs 0"}));
}

// A host that hides the scroll bars keeps the page tabs: they move to a row
// of their own under the sketch, and come back to the bars' row when the
// bars show again.
TEST_F(ProgramWindowNotices, HidingTheScrollBarsKeepsThePageTabs) {
  AppContractTarget target(Frame());
  // No Listen call is needed, since Handle takes a request line directly.
  WindowContractServer server(&target);
  VelAppDoc* document = NewSketch();
  ASSERT_NE(document, nullptr);
  PageRecord* added = nullptr;
  // A second page is needed because a document with one page shows no tabs that could be kept.
  ASSERT_EQ(SketchDocument::AddPage(document->Engine(), document->Handle(), true, &added),
            kStatusOk);
  document->RefreshPageTabs();
  Settle();
  ChildFrame* frame = Documents()->FrameOf(document);
  ASSERT_TRUE(frame->PageTabs()->isVisible());

  EXPECT_EQ(server.Handle("bar scrollbars 0"), "ok");
  Settle();
  EXPECT_FALSE(frame->View()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(frame->View()->verticalScrollBar()->isVisible());
  EXPECT_TRUE(frame->PageTabs()->isVisible());
  EXPECT_TRUE(frame->TabRow()->isVisible());
  // The same strip is moved between parents instead of being rebuilt, so its parent tells which
  // row it is in; the check after the bars return is the reverse of this one.
  EXPECT_TRUE(frame->TabRow()->isAncestorOf(frame->TabStrip()));
  // The row lies under the sketch, as wide as the window.
  EXPECT_GE(frame->TabRow()->geometry().top(), frame->View()->geometry().bottom());
  EXPECT_EQ(frame->TabRow()->width(), frame->View()->width());
  // A tab there still turns the page.
  frame->PageTabs()->setCurrentIndex(1);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document->Engine()), 1);
  // The real target reports what the window now shows, so the state line must follow the bar
  // request.
  EXPECT_EQ(server.Handle("state").find("scrollbars=0") != std::string::npos, true);

  EXPECT_EQ(server.Handle("bar scrollbars 1"), "ok");
  Settle();
  EXPECT_TRUE(frame->View()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(frame->TabRow()->isVisible());
  EXPECT_TRUE(frame->PageTabs()->isVisible());
  EXPECT_FALSE(frame->TabRow()->isAncestorOf(frame->TabStrip()));
  document->SetModifiedFlag(false);
}

TEST_F(ProgramWindowNotices, WatchersOfTheSocketGetTheNoticeLines) {
  AppContractTarget target(Frame());
  QTemporaryDir folder;
  WindowContractServer server(&target);
  // Joins the two halves: the target produces notice lines and the server passes them to the
  // watching connections.
  target.SetNoticeSink([&server](const std::string& notice) { server.NotifyLine(notice); });
  ASSERT_TRUE(server.Listen(folder.filePath(QStringLiteral("contract"))));
  QLocalSocket watcher;
  watcher.connectToServer(server.Path());
  ASSERT_TRUE(watcher.waitForConnected(2000));
  // The reply has to be in before the sketch is made, because a notice reaches only connections
  // that are watching by then.
  EXPECT_EQ(Exchange(&watcher, "watch\n"), "ok");
  ASSERT_NE(NewSketch(), nullptr);
  Settle();
  EXPECT_EQ(Exchange(&watcher, ""), "notice frame 1");
}

}  // namespace
}  // namespace vel
