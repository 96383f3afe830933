// Undo returns exactly: random sequences of the program's own edit
// commands (constructions on existing objects, a measurement, interiors
// with their random colours, Hide and Show All, a reflection, hide/show
// buttons, Clear, Copy and Paste, Undo and Redo) on a document with points,
// segments and circles. Undoing everything gives the bytes the document
// was saved with before (the label counters aside: they only ever count
// on), redoing
// everything the bytes saved after the sequence, and no save leaves an
// object out.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "app/clipboard/edit_commands.h"
#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/frame/frame_commands.h"
#include "app/frame/main_frame.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/edit/clipboard_selection.h"
#include "constructions/straight.h"
#include "dialogs/base/control_id.h"
#include "engine/base/object_class.h"
#include "engine/objects/shared_slots.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kUndoSeqPointOnObjectRecord = 0;
constexpr int32_t kUndoSeqMidpointRecord = 1;
constexpr int32_t kUndoSeqSegmentRecord = 3;
constexpr int32_t kUndoSeqCircleRecord = 7;
constexpr int32_t kUndoSeqLengthRecord = 34;
constexpr int32_t kUndoSeqCopyRecord = 112;
constexpr int32_t kUndoSeqClearRecord = 114;
constexpr int32_t kUndoSeqArcOnCircleRecord = 115;
constexpr int32_t kUndoSeqLineRecord = 69;
constexpr int32_t kUndoSeqUndoRecord = 25;
constexpr int32_t kUndoSeqInteriorRecord = 9;
constexpr int32_t kUndoSeqReflectRecord = 13;
constexpr int32_t kUndoSeqHideRecord = 22;
constexpr int32_t kUndoSeqShowAllRecord = 23;
constexpr int32_t kUndoSeqHideShowButtonRecord = 51;
constexpr int32_t kUndoSeqMarkMirrorRecord = 75;

constexpr uint32_t kUndoSeqLabelCountersTag = 1200;
constexpr uint32_t kUndoSeqFirstClassCounterTag = 2399;
constexpr uint32_t kUndoSeqLastClassCounterTag = 2490;
constexpr uint32_t kUndoSeqPageStartTag = 1000;

// The records of a saved document (after the four-byte magic), as tag and
// payload; the label counters are left out. Empty when the framing is
// damaged.
std::vector<std::pair<uint32_t, QByteArray>> UndoSeqRecordsOf(const QByteArray& file) {
  std::vector<std::pair<uint32_t, QByteArray>> out;
  qsizetype at = 4;
  while (at + 8 <= file.size()) {
    uint32_t length = 0;
    uint32_t tag = 0;
    std::memcpy(&length, file.constData() + at, 4);
    std::memcpy(&tag, file.constData() + at + 4, 4);
    const qsizetype padded = static_cast<qsizetype>(length) + (length % 2);
    if (file.size() - at - 8 < padded) return {};
    const bool counter = tag == kUndoSeqLabelCountersTag || (tag >= kUndoSeqFirstClassCounterTag &&
                                                             tag <= kUndoSeqLastClassCounterTag);
    if (!counter) out.emplace_back(tag, file.mid(at + 8, length));
    at += 8 + padded;
  }
  return at == file.size() ? out : std::vector<std::pair<uint32_t, QByteArray>>{};
}

using UndoSeqRecords = std::vector<std::pair<uint32_t, QByteArray>>;

// Where two saves differ: the first record that is not the same.
std::string UndoSeqDifference(const UndoSeqRecords& expected, const UndoSeqRecords& actual) {
  if (expected.empty() || actual.empty()) return "a save is damaged";
  const size_t n = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) {
      return "record " + std::to_string(i) + ": tag " + std::to_string(expected[i].first) + " (" +
             std::to_string(expected[i].second.size()) + " bytes) expected, tag " +
             std::to_string(actual[i].first) + " (" + std::to_string(actual[i].second.size()) +
             " bytes) saved" +
             (expected[i].second.size() <= 64 ? ": " + expected[i].second.toHex().toStdString() +
                                                    " / " + actual[i].second.toHex().toStdString()
                                              : std::string());
    }
  }
  if (expected.size() != actual.size()) {
    return std::to_string(expected.size()) + " records expected, " + std::to_string(actual.size()) +
           " saved";
  }
  return {};
}

// The object count the page's start record gives.
uint32_t UndoSeqSavedObjectCount(const QByteArray& file) {
  for (const auto& [tag, payload] : UndoSeqRecordsOf(file)) {
    if (tag == kUndoSeqPageStartTag && payload.size() >= 28) {
      uint32_t count = 0;
      std::memcpy(&count, payload.constData() + 24, 4);
      return count;
    }
  }
  return 0;
}

// Drives the program as a user does: a selection, then a menu row by its
// command id as the menu bar sends it; Undo and Redo from the Edit menu;
// saving as File ▸ Save does. Thousands of steps run here, so the driver
// lets the program handle each one's events without the fixture's pauses.
// The random objects are selected as the pointer would leave them: clicks
// on random objects would hit their neighbours.
class UndoSeqDriver {
 public:
  UndoSeqDriver(MainFrame* frame, VelAppDoc* document, Sketch* sketch, QTemporaryDir* work)
      : frame_(frame), document_(document), sketch_(sketch), work_(work) {}

  void Select(const std::vector<GObj*>& objects) {
    ClearSelection(*sketch_);
    for (GObj* obj : objects) SelectObject(*sketch_, obj);
  }
  void Menu(int32_t record) {
    const int32_t row = GetCommandRow(record);
    ASSERT_GE(row, 0) << record;
    FlushCommandRefresh();
    frame_->OnCommand(static_cast<uint32_t>(kFirstCommandRowId + row), CommandSource::kMenu);
    QCoreApplication::processEvents();
  }
  const Sketch& Drawing() const { return *sketch_; }
  bool CanUndo() const { return sketch_->undoCurrent != nullptr; }
  bool CanRedo() const { return sketch_->undoRedo != nullptr; }
  // The saved bytes, with nothing selected (the file keeps the selection).
  QByteArray Save(const QString& name) {
    Select({});
    const QString path = work_->filePath(name);
    EXPECT_TRUE(document_->SaveDocumentAs(path, true));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  std::vector<GObj*> Linked(bool (*keep)(const GObj*)) const {
    std::vector<GObj*> out;
    for (GObj* obj = sketch_->At(sketch_->firstObject); obj != nullptr;
         obj = sketch_->At(obj->next)) {
      if (obj->hidden == 0 && obj->defined != 0 && keep(obj)) out.push_back(obj);
    }
    return out;
  }
  size_t ObjectCount() const {
    return Linked([](const GObj*) { return true; }).size() + HiddenOrUndefined();
  }

 private:
  size_t HiddenOrUndefined() const {
    size_t n = 0;
    for (GObj* obj = sketch_->At(sketch_->firstObject); obj != nullptr;
         obj = sketch_->At(obj->next)) {
      if (obj->hidden != 0 || obj->defined == 0) ++n;
    }
    return n;
  }

  MainFrame* frame_;
  VelAppDoc* document_;
  Sketch* sketch_;
  QTemporaryDir* work_;
};

bool UndoSeqIsPoint(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Point;
}
bool UndoSeqIsCircle(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Circle;
}
bool UndoSeqIsSegment(const GObj* obj) {
  return RowOf(*obj) == ConstraintRow::Segment;
}
bool UndoSeqIsLine(const GObj* obj) {
  return RowOf(*obj) == ConstraintRow::Line;
}
bool UndoSeqIsStraight(const GObj* obj) {
  return UndoSeqIsSegment(obj) || UndoSeqIsLine(obj);
}
bool UndoSeqIsFigure(const GObj* obj) {
  return UndoSeqIsPoint(obj) || UndoSeqIsCircle(obj) || UndoSeqIsStraight(obj);
}
bool UndoSeqIsAny(const GObj*) {
  return true;
}

class UndoSequenceScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    LastCopyOffset() = CopyOffset{};
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    ProgramFixture::TearDown();
  }
  // File ▸ Close on the active document, which was saved or is dropped.
  void UndoSeqClose() {
    if (ActiveDocument() != nullptr) ActiveDocument()->SetModifiedFlag(false);
    EXPECT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("关闭")}));
  }

  // The sample's triangle with a circle about each vertex through the next
  // one, a point on each circle and a line through each side's midpoint
  // and the next vertex: points, segments, lines and circles, and points on
  // the circles, for the commands to work on. Saved and opened again, so that its
  // history starts empty.
  QString StartDocument() {
    VelAppDoc* document = Open(SamplePath());
    if (document == nullptr) return {};
    UndoSeqDriver program(Frame(), document, ActiveSketch(), &work);
    const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    for (size_t i = 0; i < vertices.size(); ++i) {
      program.Select({vertices[i], vertices[(i + 1) % vertices.size()]});
      program.Menu(kUndoSeqCircleRecord);
    }
    for (GObj* circle : program.Linked(&UndoSeqIsCircle)) {
      program.Select({circle});
      program.Menu(kUndoSeqPointOnObjectRecord);
    }
    const std::vector<GObj*> midpoints =
        ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
    for (size_t i = 0; i < midpoints.size() && i < vertices.size(); ++i) {
      program.Select({midpoints[i], vertices[(i + 2) % vertices.size()]});
      program.Menu(kUndoSeqLineRecord);
    }
    const QString path = work.filePath(QStringLiteral("start.vel"));
    program.Save(QStringLiteral("start.vel"));
    UndoSeqClose();
    return path;
  }

  static std::vector<GObj*> Choose(std::mt19937* random, std::vector<GObj*> from, size_t n) {
    std::shuffle(from.begin(), from.end(), *random);
    from.resize(std::min(n, from.size()));
    return from;
  }

  // One random step of the sequence.
  void Step(std::mt19937* random, UndoSeqDriver* program) {
    const int kind = static_cast<int>((*random)() % 16);
    auto pick = [&](bool (*keep)(const GObj*), size_t n) {
      return Choose(random, program->Linked(keep), n);
    };
    switch (kind) {
      case 0: {  // a segment on existing points, often those of a line
        std::vector<GObj*> lines = pick(&UndoSeqIsLine, 1);
        if (!lines.empty() && (*random)() % 2 == 0) {
          program->Select({ParentAt(program->Drawing(), lines[0], 0),
                           ParentAt(program->Drawing(), lines[0], 1)});
        } else {
          program->Select(pick(&UndoSeqIsPoint, 2));
        }
        program->Menu(kUndoSeqSegmentRecord);
        break;
      }
      case 1: {  // an arc on a circle through two of its points
        std::vector<GObj*> circles = pick(&UndoSeqIsCircle, 1);
        if (circles.empty()) break;
        GObj* circle = circles[0];
        std::vector<GObj*> on;
        for (GObj* p : program->Linked(&UndoSeqIsPoint)) {
          const Sketch& drawing = program->Drawing();
          if (ParentAt(drawing, p, 0) == circle || ParentAt(drawing, circle, 1) == p)
            on.push_back(p);
        }
        std::vector<GObj*> chosen = Choose(random, on, 2);
        chosen.push_back(circle);
        program->Select(chosen);
        program->Menu(kUndoSeqArcOnCircleRecord);
        break;
      }
      case 2:  // Measure ▸ Length
        program->Select(pick(&UndoSeqIsSegment, 1));
        program->Menu(kUndoSeqLengthRecord);
        break;
      case 3:
        program->Select(pick(&UndoSeqIsSegment, 1));
        program->Menu(kUndoSeqMidpointRecord);
        break;
      case 4:
        program->Select(pick(&UndoSeqIsAny, 1));
        program->Menu(kUndoSeqClearRecord);
        break;
      case 5:
        program->Select(pick(&UndoSeqIsAny, 1 + (*random)() % 3));
        program->Menu(kUndoSeqCopyRecord);
        break;
      case 6:
      case 7:
        program->Menu(kPasteRecord);
        break;
      case 8:
      case 14:
        program->Menu(kUndoSeqUndoRecord);
        break;
      case 9:
        program->Select(pick(&UndoSeqIsAny, 1 + (*random)() % 2));
        program->Menu((*random)() % 3 == 0 ? kUndoSeqShowAllRecord : kUndoSeqHideRecord);
        break;
      case 10: {  // a reflection in a marked straight object
        std::vector<GObj*> mirrors = pick(&UndoSeqIsStraight, 1);
        if (mirrors.empty()) break;
        program->Select(mirrors);
        program->Menu(kUndoSeqMarkMirrorRecord);
        // The mirror is not reflected in itself (the program says so).
        std::vector<GObj*> figures = pick(&UndoSeqIsFigure, 3);
        figures.erase(std::remove(figures.begin(), figures.end(), mirrors[0]), figures.end());
        figures.resize(std::min<size_t>(figures.size(), 1 + (*random)() % 2));
        if (figures.empty()) break;
        program->Select(figures);
        program->Menu(kUndoSeqReflectRecord);
        break;
      }
      case 11:  // a circle's interior, or a triangle's on three points
        if ((*random)() % 2 == 0) {
          program->Select(pick(&UndoSeqIsCircle, 1));
        } else {
          program->Select(pick(&UndoSeqIsPoint, 3));
        }
        program->Menu(kUndoSeqInteriorRecord);
        break;
      case 12: {  // a hide/show button, its dialog confirmed as it opens
        program->Select(pick(&UndoSeqIsFigure, 1));
        OnModal([](QWidget* w) { EXPECT_TRUE(ClickControl(w, kControlIdOk)); });
        program->Menu(kUndoSeqHideShowButtonRecord);
        ClearModalSteps();
        break;
      }
      default:
        program->Menu(kRedoRecord);
        break;
    }
  }
};

TEST_F(UndoSequenceScenario, UndoAllGivesTheStartingBytesAndRedoAllTheFinalOnes) {
  const QString start = StartDocument();
  ASSERT_FALSE(start.isEmpty());
  // A few seeds run on every build, among them those that once found a
  // fault; VELORA_UNDO_SEQUENCES=N runs seeds 1 to N instead, for a longer probe.
  std::vector<uint32_t> seeds = {1, 2, 3, 4, 5, 6, 7, 8, 23, 24, 49, 68, 122, 183};
  if (const char* n = std::getenv("VELORA_UNDO_SEQUENCES"); n != nullptr && std::atoi(n) > 0) {
    seeds.clear();
    for (int seed = 1; seed <= std::atoi(n); ++seed) seeds.push_back(static_cast<uint32_t>(seed));
  }
  constexpr int kSteps = 10;
  int failed = 0;
  for (const uint32_t seed : seeds) {
    SCOPED_TRACE("sequence " + std::to_string(seed));
    // Each sequence copies what it pastes.
    QGuiApplication::clipboard()->clear();
    LastCopyOffset() = CopyOffset{};
    ResetPasteAnchors(nullptr);
    VelAppDoc* document = Open(start);
    ASSERT_NE(document, nullptr);
    Sketch* sketch = ActiveSketch();
    UndoSeqDriver program(Frame(), document, sketch, &work);
    const QByteArray before = program.Save(QStringLiteral("before.vel"));

    std::mt19937 random(seed);
    for (int step = 0; step < kSteps; ++step) ASSERT_NO_FATAL_FAILURE(Step(&random, &program));
    const size_t objects = program.ObjectCount();
    const QByteArray after = program.Save(QStringLiteral("after.vel"));
    EXPECT_EQ(UndoSeqSavedObjectCount(after), objects) << "every object is in the file";
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

    // Steps the sequence undid itself may wait on the redo side: redoing
    // all that undo-all undid comes back to where the sequence ended.
    int undoneSteps = 0;
    for (; program.CanUndo() && undoneSteps < 100; ++undoneSteps) program.Menu(kUndoSeqUndoRecord);
    const QByteArray undone = program.Save(QStringLiteral("undone.vel"));
    for (int i = 0; i < undoneSteps; ++i) program.Menu(kRedoRecord);
    const QByteArray redone = program.Save(QStringLiteral("redone.vel"));

    const std::string undoAll =
        UndoSeqDifference(UndoSeqRecordsOf(before), UndoSeqRecordsOf(undone));
    const std::string redoAll =
        UndoSeqDifference(UndoSeqRecordsOf(after), UndoSeqRecordsOf(redone));
    EXPECT_EQ(undoAll, "") << "undo all";
    EXPECT_EQ(redoAll, "") << "redo all";
    if (!undoAll.empty() || !redoAll.empty()) ++failed;
    messages.clear();
    UndoSeqClose();
    ASSERT_EQ(Documents()->Documents().size(), 0u);
  }
  EXPECT_EQ(failed, 0) << "of " << seeds.size() << " sequences";
}

// The next interior colour a new interior drew is the document's (saved
// with it): Undo puts back the one before the step, Redo the one it drew.
TEST_F(UndoSequenceScenario, UndoAndRedoTakeTheNextInteriorColourAlong) {
  const QString start = StartDocument();
  ASSERT_FALSE(start.isEmpty());
  VelAppDoc* document = Open(start);
  ASSERT_NE(document, nullptr);
  Sketch* sketch = ActiveSketch();
  UndoSeqDriver program(Frame(), document, sketch, &work);
  ASSERT_NE(sketch->defaults.randomInteriorColors, 0);
  const QByteArray before = program.Save(QStringLiteral("before.vel"));
  const std::vector<GObj*> circles = program.Linked(&UndoSeqIsCircle);
  ASSERT_GE(circles.size(), 2u);
  std::vector<uint32_t> colors{sketch->defaults.colors[3]};
  for (uint32_t seed = 1; colors.size() < 3 && seed < 100; ++seed) {
    // A seed whose draws give three different colours in turn.
    SetInteriorColorSeed(seed);
    colors.resize(1);
    for (GObj* circle : {circles[0], circles[1]}) {
      program.Select({circle});
      program.Menu(kUndoSeqInteriorRecord);
      if (sketch->defaults.colors[3] == colors.back()) break;
      colors.push_back(sketch->defaults.colors[3]);
    }
    if (colors.size() < 3) {
      while (program.CanUndo()) program.Menu(kUndoSeqUndoRecord);
      ASSERT_EQ(sketch->defaults.colors[3], colors[0]);
    }
  }
  ASSERT_EQ(colors.size(), 3u);
  const QByteArray after = program.Save(QStringLiteral("after.vel"));
  program.Menu(kUndoSeqUndoRecord);
  EXPECT_EQ(sketch->defaults.colors[3], colors[1]);
  program.Menu(kUndoSeqUndoRecord);
  EXPECT_EQ(sketch->defaults.colors[3], colors[0]);
  EXPECT_EQ(program.Save(QStringLiteral("undone.vel")), before);
  program.Menu(kRedoRecord);
  EXPECT_EQ(sketch->defaults.colors[3], colors[1]);
  program.Menu(kRedoRecord);
  EXPECT_EQ(sketch->defaults.colors[3], colors[2]);
  EXPECT_EQ(program.Save(QStringLiteral("redone.vel")), after);
  UndoSeqClose();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
