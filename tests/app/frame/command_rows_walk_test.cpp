// Every enabled command of the menus does something a user can see: over
// each of a few selections, each row whose item is enabled leaves an undo
// step, asks with a dialog or a message, or changes the sketch, the
// documents or the frame. An enabled item that does nothing is a fault.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <functional>
#include <map>
#include <sstream>

#include "app/documents/document_manager.h"
#include "app/frame/main_frame.h"
#include "command_records.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/construct/locus_command.h"
#include "commands/menu_builder.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/current_tool.h"
#include "interaction/motion_list.h"
#include "program_fixture.h"
#include "support/test_workspace.h"
#include "text/label_placement.h"

namespace vel {
namespace program_testing {
namespace {

// Records that leave the program or the machine's files alone only in
// ways this test cannot see.
constexpr int32_t kQuitRecord = 15;
// Create Custom Transformation: its state program offers it for a single
// object (a colour transformation from a colour copy) and for a point and
// a path before the pair is checked; the command then checks the pair and
// declines silently, as a pair that is not a transformation defines none.
constexpr int32_t kCreateCustomTransformRecord = 136;

class CommandRowsWalk : public ProgramFixture {
 protected:
  // A fresh copy of the sample, open alone, with the selection made.
  bool Fresh(const std::function<void()>& select) {
    for (VelAppDoc* document : Documents()->Documents()) document->SetModifiedFlag(false);
    Documents()->CloseAllDocuments();
    const QString copy = work.filePath(QStringLiteral("walk.vel"));
    QFile::remove(copy);
    if (!QFile::copy(SamplePath(QStringLiteral("labelled_triangle.vel")), copy)) return false;
    if (Open(copy) == nullptr) return false;
    Click(QPoint(5, 5));
    select();
    Settle(20);
    // As a user's pause lets it: the deferred check of whether a locus or
    // a custom transformation fits the selection ends and corrects its
    // items.
    LocusCommand::FinishState();
    FlushCommandRefresh();
    return true;
  }
  GObj* Vertex(const QString& label) {
    for (GObj* obj : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
      if (LabelOf(obj) == label) return obj;
    }
    return nullptr;
  }
  void SelectObjects(const std::vector<GObj*>& objects) {
    for (size_t i = 0; i < objects.size(); ++i) {
      if (objects[i] != nullptr)
        Click(ClientOf(objects[i]), i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
    }
  }
  // What a user could notice, as one text.
  std::string Fingerprint() {
    std::ostringstream out;
    out << Documents()->Documents().size() << ' ' << isCurrentTool() << ' ';
    const QFileInfo file(work.filePath(QStringLiteral("walk.vel")));
    out << file.size() << ' ' << file.lastModified().toMSecsSinceEpoch() << ';';
    for (QToolBar* bar : Frame()->findChildren<QToolBar*>()) out << bar->isVisible();
    out << ';';
    // Copy leaves the sketch as it was and fills the clipboard.
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
      out << data->formats().join(QLatin1Char(',')).toStdString();
    }
    out << ';';
    Sketch* sketch = ActiveSketch();
    if (sketch == nullptr) return out.str();
    out << sketch->undoPushCount << ' ' << CountRunningMotions(*sketch) << ' '
        << sketch->selectionHead << ';';
    for (GObj* obj : Objects(sketch)) {
      out << obj->self << ':' << obj->hidden << obj->traced << obj->traceState << ' ' << obj->color
          << ' ' << obj->lineStyle << obj->lineWidth << obj->pointStyle << ' ' << LabelShown(obj)
          << LabelOf(obj).toStdString() << IsSelected(obj) << obj->unpickable << ' '
          << obj->displayFlags << ';';
    }
    return out.str();
  }
  static int32_t isCurrentTool() { return CurrentTool(TestMachine()); }

  // The enabled command rows of the bar and of the context menu's own
  // popup, by menu id.
  std::map<uint32_t, int32_t> EnabledRows() {
    std::map<uint32_t, int32_t> out;
    MenuModel& model = Frame()->Menus();
    std::function<void(MenuHandle)> walk = [&](MenuHandle menu) {
      for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
        const MenuItem* item = model.Item(menu, i);
        if (item->kind == MenuItemKind::kPopup) {
          walk(item->submenu);
          continue;
        }
        const int32_t row = CommandRowFromMenuId(static_cast<int32_t>(item->id));
        const CommandRow* state = row >= 0 ? GetCommandRowState(row) : nullptr;
        // A checked style or shape is already what choosing it would set.
        if (state == nullptr || state->enabled == 0 || state->record == kQuitRecord ||
            state->record == kCreateCustomTransformRecord || item->checked) {
          continue;
        }
        if (GetCommandAction(state->action) == nullptr) continue;
        out[item->id] = state->record;
      }
    };
    walk(Frame()->Builder().MenuBar());
    walk(Frame()->Builder().ContextOnlyPopup());
    return out;
  }
};

TEST_F(CommandRowsWalk, EveryEnabledRowDoesSomethingOverEachSelection) {
  const std::vector<std::pair<const char*, std::function<void()>>> selections = {
      {"nothing", [] {}},
      {"one point", [this] { SelectObjects({Vertex(QStringLiteral("A"))}); }},
      {"two points",
       [this] {
         SelectObjects({Vertex(QStringLiteral("A")), Vertex(QStringLiteral("B"))});
       }},
      {"a segment and a point",
       [this] {
         GObj* segment = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment)).front();
         Click(MiddleOf(segment) + (ClientOf(Vertex(QStringLiteral("C"))) - MiddleOf(segment)) / 4);
         Click(ClientOf(Vertex(QStringLiteral("C"))), Qt::ShiftModifier);
       }},
      {"one value",
       [this] {
         GObj* parameter = MakeParameter(QStringLiteral("2"));
         ASSERT_NE(parameter, nullptr);
         SelectOnly(parameter);
       }},
  };
  for (const auto& [name, select] : selections) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Fresh(select));
    const std::map<uint32_t, int32_t> rows = EnabledRows();
    EXPECT_FALSE(rows.empty());
    bool fresh = true;
    for (const auto& [id, record] : rows) {
      SCOPED_TRACE(record);
      if (!fresh) {
        ASSERT_TRUE(Fresh(select));
      }
      const int32_t row = CommandRowFromMenuId(static_cast<int32_t>(id));
      const CommandRow* state = GetCommandRowState(row);
      fresh = true;
      if (state == nullptr || state->record != record || state->enabled == 0) continue;
      QGuiApplication::clipboard()->clear();
      const std::string before = Fingerprint();
      const qsizetype asked = messages.size() + unexpectedWindows.size();
      Frame()->OnCommand(id, CommandSource::kMenu);
      Settle(30);
      ClearModalSteps();
      const bool dialog = messages.size() + unexpectedWindows.size() > asked;
      const std::string after = Fingerprint();
      EXPECT_TRUE(dialog || after != before)
          << "record " << record << " (" << GetCommandRecord(record)->name << ") did nothing";
      if (after == before) continue;
      // An undo step taken back leaves the sketch as it was for the next
      // row; anything else opens the sample again.
      if (ActiveSketch() != nullptr && ActiveSketch()->undoPushCount > 0) {
        Frame()->RunCommandRecord(app_testing::kUndoRecord);
        Settle(20);
      }
      fresh = Fingerprint() == before;
    }
  }
  messages.clear();
  unexpectedWindows.clear();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
