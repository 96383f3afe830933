// The shell end to end on the offscreen platform: the sample document
// opened through the document manager into a main window, a vertex dragged
// with the mouse on its view, saved under a new name, reopened, and closed
// with the save question answered both ways.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_command_host.h"
#include "app/child_frame.h"
#include "app/document_class.h"
#include "app/document_manager.h"
#include "app/main_frame.h"
#include "commands/command_rows.h"
#include "commands/commands_services.h"
#include "constructions/point.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/class_table.h"
#include "engine/clock.h"
#include "engine/constraint_table.h"
#include "engine/engine_context.h"
#include "engine/engine_init.h"
#include "engine/gobj.h"
#include "engine/reserve_alloc.h"
#include "engine/services/command_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch.h"
#include "interaction/drag_motion.h"
#include "render/class_drawing.h"
#include "render/render_services.h"
#include "values/install.h"
#include "view/pointer_state.h"
#include "view/sketch_view.h"
#include "view/sketch_view_services.h"
#include "view/timer_pump.h"

namespace vel {
namespace {

int64_t g_now = 1000000;
int64_t FakeNow() {
  return g_now;
}

// Answers each file prompt from a script.
class ScriptedDialogs : public FileDialogs {
 public:
  bool Run(QWidget* /*parent*/, FileDialogRequest* request, QStringList* chosen) override {
    requests.push_back(*request);
    if (answers.empty()) return false;
    *chosen = answers.front();
    answers.erase(answers.begin());
    request->filterIndex = 1;
    return !chosen->isEmpty();
  }
  std::vector<QStringList> answers;
  std::vector<FileDialogRequest> requests;
};

// An engine message box would block: the text is kept instead.
class RecordingShell : public ShellServices {
 public:
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t*, int32_t, int32_t) override {
    shown.push_back(text != nullptr ? std::u16string(text) : std::u16string());
    return 0;
  }
  std::vector<std::u16string> shown;
};

// An environment variable pointed elsewhere for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (old_) {
      qputenv(name_, *old_);
    } else {
      qunsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

struct PointD2 {
  double x;
  double y;
};

// The sample's free points and midpoints, in creation order.
struct TriangleObjects {
  std::vector<GObj*> vertices;
  std::vector<GObj*> midpoints;
};

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(work.isValid());
    env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", home.filePath("config").toUtf8()));
    env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.filePath("data").toUtf8()));
    env.push_back(std::make_unique<ScopedEnv>("XDG_CACHE_HOME", home.filePath("cache").toUtf8()));

    savedClasses = ClassTable();
    // The services in the order the main program installs them.
    InstallValues();
    InstallRenderServices();
    InstallClassDrawing();
    InstallSketchViewServices();
    InstallPointerStateMachine();
    InstallShellServices(&shell);
    ASSERT_NE(InitEngine(), 0);
    SetClockSourceForTesting(1, 1000, &FakeNow);  // one tick per millisecond
    AllocateReserves();
    ThePointerMachine().Reset();
    ThePointerMachine().Settings() = PointerSettings{};

    InstallCommandsLibraryServices();  // the frame's menus and their texts
    InstallAppCommandHost();
    // The program's own main frame, its document area and manager.
    window = std::make_unique<MainFrame>(false, &dialogs);
    area = window->MdiArea();
    window->resize(1400, 1000);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    manager = window->Documents();
    manager->SetReporter([this](Status code, const QString& text) {
      reported.push_back(code != 0 ? QString::number(code) : text);
    });
    manager->SetSaveQuestion([this](const QString& prompt, bool /*offerCancel*/) {
      questions.push_back(prompt);
      return answer;
    });
  }

  void TearDown() override {
    ThePointerMachine().Reset();
    EndDragMotion();
    manager = nullptr;
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FreeCommandRows();
    InstallCommandHost(nullptr);
    InstallCommandServices(nullptr);
    SetCurrentSketch(nullptr, nullptr);
    InstallPointerInput(nullptr);
    InstallShellServices(nullptr);
    InstallViewServices(nullptr);
    InstallDrawServices(nullptr);
    SetClockSourceForTesting(0, 0, nullptr);
    ShutdownEngine();
    ClassTable() = savedClasses;
    env.clear();
  }

  static QString SamplePath() { return QStringLiteral(VELORA_SAMPLES_DIR "/triangle.vel"); }

  // Opens a document and checks its window: a frame in the area with a
  // view on the document's only page.
  VelAppDoc* OpenChecked(const QString& path) {
    VelAppDoc* document = manager->OpenDocumentFile(path);
    EXPECT_NE(document, nullptr) << path.toStdString();
    if (document == nullptr) return nullptr;
    EXPECT_EQ(SketchDocument::PageCount(document->Engine()), 1);
    ChildFrame* frame = manager->FrameOf(document);
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) return nullptr;
    EXPECT_TRUE(area->subWindowList().contains(frame));
    EXPECT_NE(frame->View(), nullptr);
    if (frame->View() == nullptr) return nullptr;
    PageRecord* page = PageAt(document->Engine(), 0);
    EXPECT_NE(page, nullptr);
    if (page == nullptr) return nullptr;
    EXPECT_EQ(frame->View()->ViewSketch(), page->sketch);
    EXPECT_TRUE(frame->View()->InitialUpdateDone());
    // Room for the whole 1000 × 720 page, so every vertex is on screen.
    frame->resize(1200, 900);
    area->setActiveSubWindow(frame);
    QCoreApplication::processEvents();
    return document;
  }

  static Sketch* SketchOf(VelAppDoc* document) { return PageAt(document->Engine(), 0)->sketch; }

  static TriangleObjects Objects(Sketch* sketch) {
    TriangleObjects out;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (obj->row == kRowFree) out.vertices.push_back(obj);
      if (obj->row == kRowMidpoint) out.midpoints.push_back(obj);
    }
    SetCurrentSketch(previous, nullptr);
    return out;
  }

  static PointD2 At(const GObj* obj) { return PointD2{AsPoint(obj)->x, AsPoint(obj)->y}; }

  // The sample's first vertex and the midpoint of its first side, by the
  // sample's construction order.
  static void FindVertexAndMidpoint(Sketch* sketch, GObj** vertex, GObj** midpoint) {
    const TriangleObjects objects = Objects(sketch);
    ASSERT_EQ(objects.vertices.size(), 3u);
    ASSERT_EQ(objects.midpoints.size(), 3u);
    *vertex = objects.vertices[0];
    *midpoint = objects.midpoints[0];
  }

  // One frame of the sketch's timer 40 ms on, and the paint it caused.
  static void FrameTick() {
    g_now += 40;
    TimerPump::Instance().RunPass();
    QCoreApplication::processEvents();
  }

  // Drags the vertex by (dx, dy) screen pixels with the mouse.
  void DragBy(SketchView* view, GObj* vertex, int dx, int dy) {
    const PointD2 start = At(vertex);
    const QPoint from =
        view->ToClient(ShortPoint{static_cast<int16_t>(start.x), static_cast<int16_t>(start.y)});
    ASSERT_TRUE(view->viewport()->rect().contains(from))
        << from.x() << "," << from.y() << " outside the view";
    const QPoint to = from + QPoint(dx, dy);
    ASSERT_TRUE(view->viewport()->rect().contains(to));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view->viewport(), from + QPoint(dx / 2, dy / 2));
    ASSERT_EQ(ThePointerMachine().State(), kPointerDragging);
    QTest::mouseMove(view->viewport(), to);
    FrameTick();
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(ThePointerMachine().State(), kPointerIdle);
    EXPECT_FALSE(IsDragActive());
    FrameTick();
  }

  QTemporaryDir home;
  QTemporaryDir work;
  std::vector<std::unique_ptr<ScopedEnv>> env;
  std::array<GObjClass, kClassCount> savedClasses{};
  RecordingShell shell;
  ScriptedDialogs dialogs;
  std::unique_ptr<MainFrame> window;
  QMdiArea* area = nullptr;          // owned by the window
  VelDocManager* manager = nullptr;  // owned by the window
  std::vector<QString> reported;
  std::vector<QString> questions;
  SaveAnswer answer = SaveAnswer::kNo;
};

using ShellScenario = ShellFixture;

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

TEST_F(ShellScenario, DragSaveAsAndReopenKeepTheMovedVertexAndTheSampleIsUntouched) {
  const QByteArray sampleBytes = FileBytes(SamplePath());
  ASSERT_FALSE(sampleBytes.isEmpty());
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->IsModified());
  SketchView* view = manager->FrameOf(document)->View();
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(document), &vertex, &midpoint));
  const PointD2 vertexBefore = At(vertex);
  const PointD2 midBefore = At(midpoint);
  // The sample as written: A (480, 390) and B (780, 420).
  ASSERT_EQ(vertexBefore.x, 480.0);
  ASSERT_EQ(vertexBefore.y, 390.0);
  ASSERT_NEAR(midBefore.x, 630.0, 1e-9);
  ASSERT_NEAR(midBefore.y, 405.0, 1e-9);

  ASSERT_NO_FATAL_FAILURE(DragBy(view, vertex, -40, 60));
  EXPECT_EQ(At(vertex).x, 440.0);
  EXPECT_EQ(At(vertex).y, 450.0);
  // The midpoint of AB moves by half the vertex's move.
  EXPECT_NEAR(At(midpoint).x, 610.0, 1e-9);
  EXPECT_NEAR(At(midpoint).y, 435.0, 1e-9);
  EXPECT_TRUE(document->IsModified());
  EXPECT_TRUE(shell.shown.empty());

  const QString saved = work.filePath(QStringLiteral("moved.vel"));
  dialogs.answers.push_back({saved});
  ASSERT_TRUE(document->DoSave(QString(), true));
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_FALSE(dialogs.requests[0].open);
  EXPECT_EQ(document->PathName(), saved);
  EXPECT_FALSE(document->IsModified());
  EXPECT_TRUE(reported.empty()) << reported.front().toStdString();
  EXPECT_EQ(FileBytes(SamplePath()), sampleBytes);

  // Unmodified after the save: closing asks nothing.
  ASSERT_TRUE(manager->CloseAllDocuments());
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(area->subWindowList().isEmpty());

  VelAppDoc* reopened = OpenChecked(saved);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->OpenedAsCopy());
  GObj* reopenedVertex = nullptr;
  GObj* reopenedMidpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(
      FindVertexAndMidpoint(SketchOf(reopened), &reopenedVertex, &reopenedMidpoint));
  EXPECT_EQ(At(reopenedVertex).x, 440.0);
  EXPECT_EQ(At(reopenedVertex).y, 450.0);
  EXPECT_NEAR(At(reopenedMidpoint).x, 610.0, 1e-9);
  EXPECT_NEAR(At(reopenedMidpoint).y, 435.0, 1e-9);

  // The reopened view still drags: the document came back whole.
  ASSERT_NO_FATAL_FAILURE(DragBy(manager->FrameOf(reopened)->View(), reopenedVertex, 30, -30));
  EXPECT_NEAR(At(reopenedMidpoint).x, 625.0, 1e-9);
  EXPECT_NEAR(At(reopenedMidpoint).y, 420.0, 1e-9);
  answer = SaveAnswer::kNo;
  ASSERT_TRUE(manager->CloseAllDocuments());
}

TEST_F(ShellScenario, ClosingAfterADragSavesOnYesAndLeavesTheFileOnNo) {
  // A copy of the sample, so that a yes may write it.
  const QString path = work.filePath(QStringLiteral("triangle.vel"));
  ASSERT_TRUE(QFile::copy(SamplePath(), path));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  struct Case {
    const char* name;
    SaveAnswer answer;
    PointD2 vertexOnDisk;  // after the close
  };
  // Each case drags A by (20, -20) from what the file holds.
  const Case cases[] = {{"no leaves the file", SaveAnswer::kNo, {480, 390}},
                        {"yes writes the drag", SaveAnswer::kYes, {500, 370}},
                        {"no after yes keeps the saved drag", SaveAnswer::kNo, {500, 370}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelAppDoc* document = OpenChecked(path);
    ASSERT_NE(document, nullptr);
    GObj* vertex = nullptr;
    GObj* midpoint = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(document), &vertex, &midpoint));
    const PointD2 start = At(vertex);
    ASSERT_NO_FATAL_FAILURE(DragBy(manager->FrameOf(document)->View(), vertex, 20, -20));
    EXPECT_EQ(At(vertex).x, start.x + 20);
    EXPECT_EQ(At(vertex).y, start.y - 20);
    ASSERT_TRUE(document->IsModified());

    questions.clear();
    answer = c.answer;
    EXPECT_TRUE(manager->CloseDocument(document));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QStringLiteral("要保存更改到 %1 吗？").arg(path));
    EXPECT_TRUE(manager->Documents().empty());
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_TRUE(reported.empty());

    // What the file holds now, through the shell again.
    answer = SaveAnswer::kCancel;  // nothing may ask here
    VelAppDoc* check = OpenChecked(path);
    ASSERT_NE(check, nullptr);
    GObj* checkVertex = nullptr;
    GObj* checkMidpoint = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(check), &checkVertex, &checkMidpoint));
    EXPECT_EQ(At(checkVertex).x, c.vertexOnDisk.x);
    EXPECT_EQ(At(checkVertex).y, c.vertexOnDisk.y);
    EXPECT_NEAR(At(checkMidpoint).x, (c.vertexOnDisk.x + 780) / 2, 1e-9);
    EXPECT_NEAR(At(checkMidpoint).y, (c.vertexOnDisk.y + 420) / 2, 1e-9);
    questions.clear();
    ASSERT_TRUE(manager->CloseDocument(check));
    EXPECT_TRUE(questions.empty());
  }
}

}  // namespace
}  // namespace vel
