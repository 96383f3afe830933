#pragma once
// The shell on the offscreen platform: the program's services, engine and
// main frame, a document manager whose file prompts and save questions a
// test answers, and helpers to open the sample and drag its vertices.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_command_host.h"
#include "app/child_frame.h"
#include "app/document_class.h"
#include "app/document_manager.h"
#include "app/main_frame.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/commands_services.h"
#include "commands/state_program.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/class_table.h"
#include "engine/clock.h"
#include "engine/command_state.h"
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
#include "interaction/pointer_state.h"
#include "render/class_drawing.h"
#include "render/render_services.h"
#include "values/install.h"
#include "values/worker_pool.h"
#include "view/sketch_view.h"
#include "view/sketch_view_services.h"
#include "view/timer_pump.h"
#include "view/view_updates.h"

namespace vel {
namespace shell_testing {

inline int64_t g_now = 1000000;
inline int64_t FakeNow() {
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
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    boxes.push_back(text != nullptr ? std::u16string(text) : std::u16string());
    return boxAnswer;
  }
  // As the program's services: the views follow a new extent.
  void ScheduleScrollRangeUpdate(FrameworkDocument* document) override {
    ScheduleDocumentScrollRanges(document);
  }
  std::vector<std::u16string> shown;
  std::vector<std::u16string> boxes;  // message boxes, answered with boxAnswer
  bool boxAnswer = false;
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

// The main frame with its platform dialogs answered by the test.
class TestFrame : public MainFrame {
 public:
  TestFrame(FileDialogs* dialogs) : MainFrame(false, dialogs) {}
  // The print dialog: what the test set up, or cancel.
  std::function<bool(QPrinter*)> printDialog;
  std::function<bool(QPrinter*)> pageSetupDialog;
  std::function<void(QPrinter*, const std::function<void(QPrinter*)>&)> printPreview;
  int beeps = 0;

 protected:
  void Beep() override { ++beeps; }
  bool RunPrintDialog(QPrinter* printer) override { return printDialog && printDialog(printer); }
  bool RunPageSetupDialog(QPrinter* printer) override {
    return pageSetupDialog && pageSetupDialog(printer);
  }
  void RunPrintPreview(QPrinter* printer, const std::function<void(QPrinter*)>& paint) override {
    if (printPreview) printPreview(printer, paint);
  }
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
    InstallConstructions();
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
    InstallStateProgram();
    InstallAppCommandHost();
    // The program's own main frame, its document area and manager.
    window = std::make_unique<TestFrame>(&dialogs);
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
    ResetCommandStateForTesting();
    ResetCommandSlots();
    SetSelectionSummaryUpdater(nullptr);
    InstallCommandHost(nullptr);
    InstallCommandServices(nullptr);
    SetCurrentSketch(nullptr, nullptr);
    UninstallPointerStateMachine();
    InstallShellServices(nullptr);
    InstallViewServices(nullptr);
    InstallDrawServices(nullptr);
    SetClockSourceForTesting(0, 0, nullptr);
    ShutdownEngine();
    // The engine's end stops the plots' worker threads for good, as the
    // program ends; the next test starts a new engine and needs them again.
    WorkerPool::ResetForTesting();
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
        view->ToClient(ScreenPoint{static_cast<int16_t>(start.x), static_cast<int16_t>(start.y)});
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
  std::unique_ptr<TestFrame> window;
  QMdiArea* area = nullptr;          // owned by the window
  VelDocManager* manager = nullptr;  // owned by the window
  std::vector<QString> reported;
  std::vector<QString> questions;
  SaveAnswer answer = SaveAnswer::kNo;
};

}  // namespace shell_testing
}  // namespace vel
