// Time to the first painted view, measured in-process on the offscreen
// platform: a cold start of the shell (services, engine, main window and
// document manager) that opens the sample document, and the open of a
// generated 100 000-object document in a running shell: until its window
// first shows (shown_ms) and until its sketch is painted whole
// (painted_ms), both from the start of the open.
//
// The real program is also started as a process, timed to the moment its
// contract socket reports the document open (start-up complete); painting
// is not visible from outside the process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/startup/first_paint_probe.h"
#include "bench_modules.h"
#include "commands/commands_services.h"
#include "constructions/circle.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "document/document_format.h"
#include "document/document_services_impl.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "document/preference_file.h"
#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/engine_init.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "interaction/pointer_state.h"
#include "large_document.h"
#include "packaging/format/contract_protocol.h"
#include "render/class_drawing.h"
#include "render/render_services.h"
#include "values/install.h"
#include "view/sketch_view.h"
#include "view/sketch_view_services.h"

namespace vel {
namespace {

constexpr int32_t kObjects = bench::kLargeDocumentObjects;
constexpr qint64 kPaintTimeoutMs = 60000;

QTemporaryDir* g_home = nullptr;  // preferences and settings of the run

// Notes the first paint of any sketch view's viewport. It sees the event
// before the view paints, but the wait below only looks once the event
// has been delivered.
class FirstPaintWatch : public QObject {
 public:
  bool painted = false;
  int64_t paints = 0;
  // When the first two paints of a round began, in ms from Begin(); the
  // second bounds the end of the first, which this filter cannot see.
  QElapsedTimer round;
  double starts[2] = {0, 0};
  int32_t roundPaints = 0;

  void Begin() {
    painted = false;
    roundPaints = 0;
    round.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // By class name: the view's header and the preference file's clash.
    if (event->type() == QEvent::Paint && watched->parent() != nullptr &&
        watched->parent()->inherits("vel::SketchView")) {
      painted = true;
      ++paints;
      if (roundPaints < 2 && round.isValid())
        starts[roundPaints] = static_cast<double>(round.nsecsElapsed()) / 1e6;
      ++roundPaints;
    }
    return false;
  }
};

// Spins the event loop until a sketch view has painted; false on timeout.
bool WaitForFirstPaint(FirstPaintWatch* watch) {
  QElapsedTimer timer;
  timer.start();
  while (!watch->painted) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (timer.elapsed() > kPaintTimeoutMs) return false;
  }
  return true;
}

// Spins the event loop until no sketch view of the window is still painting
// in pieces; false on timeout.
bool WaitForWholePaint(QWidget* window) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    bool busy = false;
    for (const SketchView* view : window->findChildren<SketchView*>()) {
      busy = busy || view->PaintInProgress();
    }
    if (!busy) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (timer.elapsed() > kPaintTimeoutMs) return false;
  }
}

// The shell as the main program brings it up: services in its order, the
// engine, a main window with its document area and the document manager.
class Shell {
 public:
  Shell() {
    vel::bench::InstallConstructionsOnce();
    vel::bench::InstallValuesOnce();
    vel::bench::InstallOnce<&vel::InstallRenderServices>();
    vel::bench::InstallOnce<&vel::InstallClassDrawing>();
    InstallSketchViewServices(ProgramModules());
    InstallPointerStateMachine(ProgramModules(), CurrentWorkspace());
    InstallPreferenceServices(ProgramModules());
    SetPreferenceFilePath(g_home->filePath(QStringLiteral("vel5.prf")).toStdU16String());
    InstallCommandsLibraryServices(ProgramModules());
    ok_ = InitEngine(ProgramModules()) != 0;
    window_ = std::make_unique<QMainWindow>();
    area_ = new QMdiArea(window_.get());
    window_->setCentralWidget(area_);
    window_->resize(1024, 768);
    manager_ = std::make_unique<VelDocManager>(CurrentWorkspace(), area_, &dialogs_);
    // A modified document is dropped without asking.
    manager_->SetSaveQuestion([](const QString&, bool) { return SaveAnswer::kNo; });
  }
  ~Shell() {
    manager_->SetNoCancel(true);
    manager_->CloseAllDocuments();
    manager_.reset();
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShutdownEngine(ProgramModules());
  }
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  bool Ok() const { return ok_; }
  QMainWindow* Window() const { return window_.get(); }
  VelDocManager* Manager() const { return manager_.get(); }

 private:
  // Nothing here asks for a file.
  class NoDialogs : public FileDialogs {
   public:
    bool Run(QWidget*, FileDialogRequest*, QStringList*) override { return false; }
  };

  bool ok_ = false;
  NoDialogs dialogs_;
  std::unique_ptr<QMainWindow> window_;
  QMdiArea* area_ = nullptr;  // owned by the window
  std::unique_ptr<VelDocManager> manager_;
};

void BM_ColdStartToFirstPaint(benchmark::State& state) {
  const QString sample = QStringLiteral(VELORA_SAMPLES_DIR "/triangle.vel");
  FirstPaintWatch watch;
  qApp->installEventFilter(&watch);
  for (auto _ : state) {
    watch.Begin();
    auto shell = std::make_unique<Shell>();
    if (!shell->Ok()) {
      state.SkipWithError("the engine did not start");
      break;
    }
    // Opened before the window shows, as the program does with a file
    // named on its command line.
    if (shell->Manager()->OpenDocumentFile(sample) == nullptr) {
      state.SkipWithError("the sample did not open");
      break;
    }
    shell->Window()->show();
    if (!WaitForFirstPaint(&watch)) {
      state.SkipWithError("no view painted");
      break;
    }
    state.PauseTiming();
    shell.reset();
    state.ResumeTiming();
  }
  qApp->removeEventFilter(&watch);
}
BENCHMARK(BM_ColdStartToFirstPaint)->Unit(benchmark::kMillisecond);

// The document of the document benchmark, written once into the run's
// folder; the engine must be up. Empty on failure.
QString LargeDocumentPath(int32_t objects = kObjects) {
  static std::map<int32_t, QString> paths;
  auto found = paths.find(objects);
  if (found != paths.end()) return found->second;
  const QString path = [objects] {
    const SketchDocumentPtr document = bench::MakeLargeDocument(objects);
    const std::vector<uint8_t> saved = bench::SaveToMemory(document.get());
    const QByteArray bytes(reinterpret_cast<const char*>(saved.data()),
                           static_cast<qsizetype>(saved.size()));
    const QString file = g_home->filePath(QStringLiteral("large-%1.vel").arg(objects));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return QString();
    return file;
  }();
  paths[objects] = path;
  return path;
}

void BM_OpenLargeDocumentToFirstPaint(benchmark::State& state) {
  Shell shell;
  if (!shell.Ok()) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const QString path = LargeDocumentPath();
  if (path.isEmpty()) {
    state.SkipWithError("the document could not be written");
    return;
  }
  shell.Window()->show();
  QCoreApplication::processEvents();
  FirstPaintWatch watch;
  qApp->installEventFilter(&watch);
  // The open call and the wait for the paint apart, to tell reading from
  // drawing.
  double openMs = 0;
  double paintMs = 0;
  double firstStartMs = 0;
  double secondStartMs = 0;
  double shownMs = 0;
  double wholeMs = 0;
  QElapsedTimer split;
  QElapsedTimer sinceOpen;
  for (auto _ : state) {
    watch.Begin();
    split.start();
    sinceOpen.start();
    VelAppDoc* document = shell.Manager()->OpenDocumentFile(path);
    if (document == nullptr) {
      state.SkipWithError("the document did not open");
      break;
    }
    openMs += static_cast<double>(split.nsecsElapsed()) / 1e6;
    split.start();
    if (!WaitForFirstPaint(&watch)) {
      state.SkipWithError("no view painted");
      break;
    }
    paintMs += static_cast<double>(split.nsecsElapsed()) / 1e6;
    shownMs += static_cast<double>(sinceOpen.nsecsElapsed()) / 1e6;
    firstStartMs += watch.starts[0];
    secondStartMs += watch.roundPaints > 1 ? watch.starts[1] : 0;
    if (!WaitForWholePaint(shell.Window())) {
      state.SkipWithError("the sketch was never painted whole");
      break;
    }
    wholeMs += static_cast<double>(sinceOpen.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    shell.Manager()->CloseDocument(document);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  qApp->removeEventFilter(&watch);
  state.SetItemsProcessed(state.iterations() * kObjects);
  state.counters["open_ms"] = benchmark::Counter(openMs, benchmark::Counter::kAvgIterations);
  state.counters["paint_ms"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
  state.counters["paint1_start_ms"] =
      benchmark::Counter(firstStartMs, benchmark::Counter::kAvgIterations);
  state.counters["paint2_start_ms"] =
      benchmark::Counter(secondStartMs, benchmark::Counter::kAvgIterations);
  state.counters["shown_ms"] = benchmark::Counter(shownMs, benchmark::Counter::kAvgIterations);
  state.counters["painted_ms"] = benchmark::Counter(wholeMs, benchmark::Counter::kAvgIterations);
  state.counters["view_paints"] =
      benchmark::Counter(static_cast<double>(watch.paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenLargeDocumentToFirstPaint)->Unit(benchmark::kMillisecond);

// Closing a large open document, as quitting the program does: from the
// close until its window and sketch are gone.
void BM_CloseLargeDocument(benchmark::State& state) {
  Shell shell;
  if (!shell.Ok()) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const auto objects = static_cast<int32_t>(state.range(0));
  const QString path = LargeDocumentPath(objects);
  if (path.isEmpty()) {
    state.SkipWithError("the document could not be written");
    return;
  }
  shell.Window()->show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    VelAppDoc* document = shell.Manager()->OpenDocumentFile(path);
    if (document == nullptr) {
      state.SkipWithError("the document did not open");
      break;
    }
    QCoreApplication::processEvents();
    state.ResumeTiming();
    shell.Manager()->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_CloseLargeDocument)->Arg(200000)->Unit(benchmark::kMillisecond);

#ifdef VEL5_PROGRAM
// Asks the program's contract socket one question; empty when it cannot.
QByteArray AskProgram(const QString& socketPath, const QByteArray& request) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(100)) return {};
  socket.write(request + "\n");
  if (!socket.waitForBytesWritten(1000)) return {};
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(1000)) return {};
  }
  return socket.readLine().trimmed();
}

// The run's own folder for the programs' sockets (private, as the program
// requires), and the environment that points them there; the platform is
// the offscreen one unless the caller names another.
QString RuntimeFolder() {
  const QString runtime = g_home->filePath(QStringLiteral("runtime"));
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return runtime;
}
QProcessEnvironment ProgramEnvironment(const QString& runtime) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  return environment;
}

void BM_ProcessStartToDocumentOpen(benchmark::State& state) {
  const QString sample = QStringLiteral(VELORA_SAMPLES_DIR "/triangle.vel");
  const QString runtime = RuntimeFolder();
  const QProcessEnvironment environment = ProgramEnvironment(runtime);
  for (auto _ : state) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VEL5_PROGRAM), {sample});
    if (!program.waitForStarted(kPaintTimeoutMs)) {
      state.SkipWithError("vel5 did not start");
      break;
    }
    const QString socket = runtime + QLatin1Char('/') +
                           QString::fromStdString(ContractSocketName(program.processId()));
    QElapsedTimer clock;
    clock.start();
    bool ready = false;
    while (!ready && clock.elapsed() < kPaintTimeoutMs && program.state() == QProcess::Running) {
      ready = AskProgram(socket, "state").endsWith("documents=1");
      if (!ready) QThread::usleep(500);
    }
    state.PauseTiming();
    AskProgram(socket, "close");
    if (!program.waitForFinished(kPaintTimeoutMs)) program.kill();
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError("vel5 never reported its document open");
      break;
    }
  }
}
BENCHMARK(BM_ProcessStartToDocumentOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

// Process start to the first painted sketch view (the program reports it on
// its standard output when asked to), beside the same for an empty Qt main
// window: argument 0 is vel5 opening the sample document, 1 the empty
// window. The ratio of the two is the start-up's cost over Qt's own.
void BM_ProcessStartToFirstPaint(benchmark::State& state) {
  const bool program = state.range(0) == 0;
  const QString sample = QStringLiteral(VELORA_SAMPLES_DIR "/triangle.vel");
  const QString runtime = RuntimeFolder();
  QProcessEnvironment environment = ProgramEnvironment(runtime);
  environment.insert(QString::fromLatin1(kFirstPaintProbeVariable), QStringLiteral("1"));
  for (auto _ : state) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (program) {
      process.start(QStringLiteral(VEL5_PROGRAM), {sample});
    } else {
      process.start(QStringLiteral(EMPTY_WINDOW_PROGRAM), {});
    }
    bool painted = false;
    QElapsedTimer clock;
    clock.start();
    while (!painted && clock.elapsed() < kPaintTimeoutMs) {
      if (!process.waitForReadyRead(kPaintTimeoutMs)) break;
      while (process.canReadLine()) painted |= process.readLine().trimmed() == "first paint";
    }
    state.PauseTiming();
    if (program && process.state() == QProcess::Running) {
      AskProgram(runtime + QLatin1Char('/') +
                     QString::fromStdString(ContractSocketName(process.processId())),
                 "close");
    }
    if (!process.waitForFinished(kPaintTimeoutMs)) process.kill();
    state.ResumeTiming();
    if (!painted) {
      state.SkipWithError("no first paint was reported");
      break;
    }
  }
  state.SetLabel(program ? "vel5 opening triangle.vel" : "empty Qt main window");
}
BENCHMARK(BM_ProcessStartToFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
#endif

}  // namespace
}  // namespace vel

int main(int argc, char** argv) {
  // Settings and preferences of the run stay out of the user's folders.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  vel::g_home = &home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
