/*
 * Joins the script state, which knows the shown tool and its rows, to the view that draws them in
 * a dock. One bridge object serves both ways: the view asks it for rows, texts and styles and
 * sends edits through it, while the state calls it to reset, repaint or fetch the comment. Rows
 * are looked up in the state by number at each call, so none are cached here. Style edits go into
 * the tool's own objects, while stepping and the selected genera use the active document's sketch.
 */
#include "app/custom_tools/script_view_wiring.h"

#include <QApplication>
#include <QDockWidget>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <array>
#include <vector>

#include "app/shell/late_dock.h"
#include "app/shell/menu_qt.h"
#include "app/shell/open_documents.h"
#include "commands/string_lists.h"
#include "custom_tools/script_state.h"
#include "custom_tools/tool_stepping.h"
#include "dialogs/custom_tools/script_view.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "properties/properties_run.h"
#include "render/colors.h"
#include "text/labels.h"
#include "text/text_builders.h"
#include "text/text_template.h"

namespace vel {
namespace {

// rgb is 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0. ToRgb is the inverse.
ColorRef FromRgb(uint32_t rgb) {
  return Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
uint32_t ToRgb(ColorRef c) {
  return (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c);
}

class ScriptViewBridge : public ScriptViewSource,
                         public ScriptViewPort,
                         public ScriptSelectionReader {
 public:
  ScriptViewBridge(ScriptState& state, QDockWidget* dock) : state_(state) {
    // The view is made with the dock as its parent, which may destroy it while the bridge lives
    // on; view_ is a QPointer for that reason, and the state's calls test it.
    view_ = new ScriptView(this, dock);
    SetDockWidgetWhenShown(dock, view_);
    dock->setWindowTitle(QStringLiteral("脚本视图"));
    QObject::connect(view_, &ScriptView::titleChanged, dock,
                     [dock](const QString& title) { dock->setWindowTitle(title); });
    QObject::connect(view_, &ScriptView::hideRequested, dock, [dock] { dock->hide(); });
    state_.SetView(this);
    state_.SetSelectionReader(this);
  }
  ~ScriptViewBridge() override {
    // The state was given plain pointers to this bridge, so both are taken back before the bridge
    // goes.
    state_.SetView(nullptr);
    state_.SetSelectionReader(nullptr);
  }
  ScriptView* View() const { return view_; }

  // --- the view's questions ---
  int32_t RowCount() override { return state_.RowCount(); }

  ScriptViewRow Row(int32_t row) override {
    const ScriptRowInfo info = state_.GetScriptRow(row);
    ScriptViewRow out;
    switch (info.row.kind) {
      case ScriptRowKind::kTitle:
      case ScriptRowKind::kGiven:
      case ScriptRowKind::kStep:
        out.kind = ScriptViewRowKind::kText;
        break;
      case ScriptRowKind::kGroupSeparator:
        out.kind = ScriptViewRowKind::kDottedSeparator;
        break;
      case ScriptRowKind::kStepSeparator:
        out.kind = ScriptViewRowKind::kSolidSeparator;
        break;
      default:
        break;
    }
    // The cast relies on both state enums having matching values.
    out.state = static_cast<ScriptViewRowState>(info.state);
    out.hasObject = info.object != nullptr;
    out.draggable = info.draggable;
    return out;
  }

  TextNode* RowText(int32_t row) override {
    const ScriptRowInfo info = state_.GetScriptRow(row);
    ScriptTool* tool = state_.ShownTool();
    // A null node means that the row has no text: no shown tool, a separator, a missing template,
    // or a given or step whose object or sketch is not there.
    if (tool == nullptr) return nullptr;
    // The descriptions are built from the tool's objects in its sketch; the
    // names of value objects and the undefined-object texts among them are
    // still read in the current one.
    Sketch* sketch = tool->ToolSketch();
    TextNode* node = nullptr;
    switch (info.row.kind) {
      case ScriptRowKind::kTitle:
        if (const char16_t* text = ListStringText(StringList::ScriptStep, info.row.templateEntry)) {
          ParseTextTemplate(&node, text);
        }
        break;
      case ScriptRowKind::kGiven:
        if (const char16_t* text = ListStringText(StringList::ScriptStep, info.row.templateEntry)) {
          if (info.object != nullptr && sketch != nullptr) {
            node = ParseDescriptionTemplate(*sketch, info.object, info.row.number, text, nullptr);
          }
        }
        break;
      case ScriptRowKind::kStep:
        if (info.object != nullptr && sketch != nullptr)
          node = BuildStepDescription(*sketch, info.object, info.row.number, nullptr);
        break;
      default:
        break;
    }
    return node;
  }

  QString Prompt(bool* showButtons) override {
    return ToQString(state_.GetToolPrompt(showButtons));
  }

  // The view's step buttons step the tool on the active document's sketch.
  void RunSteps(bool all) override {
    Sketch* sketch = ActiveSketch();
    if (sketch == nullptr) return;
    RunToolSteps(state_, sketch, all);
  }

  bool MoveGiven(int32_t fromRow, int32_t toRow, int32_t moves) override {
    ScriptState& state = state_;
    // Objects are held here and not row numbers, since a move can change which row an object is
    // on.
    GObj* dragged = state.GetScriptRow(fromRow).object;
    // The given at the drop row, or the nearest given above it.
    GObj* target = nullptr;
    // With toRow 5 and givens on rows 2 and 3, rows 5 and 4 are passed over and the object of row
    // 3 is the target. The walk stops at row 1; if it finds no given, the object of the drop row
    // itself is used.
    for (int32_t row = toRow; row >= 1 && target == nullptr; --row) {
      const ScriptRowInfo info = state.GetScriptRow(row);
      if (info.draggable) target = info.object;
    }
    if (target == nullptr) target = state.GetScriptRow(toRow).object;
    bool moved = false;
    int32_t rows = 0;
    // The |= runs every move even after one has succeeded, and the tool is marked once if at least
    // one took effect.
    for (int32_t i = 0; i < moves; ++i) moved |= state.MoveScriptGiven(dragged, target, &rows);
    if (moved) state.MarkToolChanged();
    return moved;
  }

  void HighlightRow(int32_t row) override {
    const ScriptRowInfo info = state_.GetScriptRow(row);
    HighlightStepObject(info.row.kind == ScriptRowKind::kStep ? SteppingObjectOfStep(info.row.index)
                                                              : nullptr);
  }

  // The step's object in the tool's own sketch: its sheet writes straight
  // into the tool, with no undo.
  void ShowRowProperties(int32_t row) override {
    GObj* obj = state_.GetScriptRow(row).object;
    ScriptTool* tool = state_.ShownTool();
    Sketch* toolSketch = tool != nullptr ? tool->ToolSketch() : nullptr;
    if (obj == nullptr || toolSketch == nullptr) return;
    // One properties sheet at a time: a second request beeps and leaves the open one alone.
    if (PropertiesRunOpen()) {
      QApplication::beep();
      return;
    }
    ShowObjectProperties(ProgramModules(), *toolSketch, false, obj, 0, nullptr);
  }

  bool RowStyle(int32_t row, ScriptRowStyle* out) override {
    const ScriptRowInfo info = state_.GetScriptRow(row);
    ScriptTool* tool = state_.ShownTool();
    // Returns before anything is written to out, so on false the caller's struct is unchanged.
    if (info.object == nullptr || tool == nullptr) return false;
    Sketch* toolSketch = tool->ToolSketch();
    GObj* obj = info.object;
    // Room for 128 units, zero-filled so that an unwritten buffer reads as an empty text; what the
    // view gets is cut to 40.
    std::array<char16_t, 128> text{};
    FormatGenusAndLabel(toolSketch, text.data(), static_cast<int32_t>(text.size()), obj, 0, 3,
                        true);
    out->genusAndLabel = QString::fromUtf16(text.data()).left(40);
    out->step = info.row.kind == ScriptRowKind::kStep;
    const GObjClass& cls = ClassTable()[static_cast<size_t>(obj->classIndex)];
    // A class without the function, or a tool without a sketch, gives 0, which means no style
    // attributes.
    out->attributes = cls.GetStyleAttributes != nullptr && toolSketch != nullptr
                          ? static_cast<int32_t>(cls.GetStyleAttributes(*toolSketch, obj))
                          : 0;
    out->pointStyle = obj->pointStyle;
    out->lineWidth = obj->lineWidth;
    out->lineStyle = obj->lineStyle;
    out->rgb = ToRgb(obj->color);
    out->traced = obj->traced != 0;
    return true;
  }

  void ChooseStyleItem(int32_t row, int32_t id, uint32_t rgb) override {
    GObj* obj = state_.GetScriptRow(row).object;
    if (obj == nullptr) return;
    bool changed = false;
    // Stores a value just where it differs, so picking the style already in place does not mark
    // the tool as changed.
    auto set = [&changed](int32_t* field, int32_t value) {
      if (*field != value) {
        *field = value;
        changed = true;
      }
    };
    // Point style and line width ids run in blocks of four, so the distance from the first id is
    // the value: kMenuPointStyle + 2 sets point style 2. Line styles count the other way, down
    // from the last id.
    if (id >= kMenuPointStyle && id < kMenuPointStyle + 4) {
      set(&obj->pointStyle, id - kMenuPointStyle);
    } else if (id >= kMenuLineWidth && id < kMenuLineWidth + 4) {
      set(&obj->lineWidth, id - kMenuLineWidth);
    } else if (id >= kMenuLineSolid && id <= kMenuLineDotted) {
      set(&obj->lineStyle, kMenuLineDotted - id);  // solid 2, dashed 1, dotted 0
    } else if (id >= kMenuPaletteColor && id < kMenuPaletteColor + 16) {
      if (obj->color != FromRgb(rgb)) {
        obj->color = FromRgb(rgb);
        changed = true;
      }
    } else if (id == kMenuOtherColor) {
      obj->color = FromRgb(rgb);
    } else if (id == kMenuTrace) {
      obj->traced = obj->traced != 0 ? 0 : 1;
    }
    if (changed) state_.MarkToolChanged();
  }

  void CommentEdited() override { state_.MarkToolChanged(); }
  // Hiding the view also ends stepping, as the step buttons go with it.
  void ViewHidden() override { EndToolStepping(false, false, false); }

  // --- the state's calls ---
  void Reset(int32_t rowCount, const std::u16string& comment) override {
    if (view_) view_->ResetScriptView(rowCount, ToQString(comment));
  }
  void SetRowCount(int32_t rowCount) override {
    if (view_) view_->SetScriptRowCount(rowCount);
  }
  void RefreshPrompt() override {
    if (view_) view_->RefreshScriptPrompt();
  }
  void SetTitle(const std::u16string& title) override {
    if (view_) view_->SetScriptViewTitle(ToQString(title));
  }
  std::u16string Comment() override {
    return view_ ? view_->GetScriptComment().toStdU16String() : std::u16string();
  }
  void EnsureRowVisible(int32_t row) override {
    if (view_) view_->EnsureScriptRowVisible(row);
  }
  void RepaintRows() override {
    if (view_) view_->RepaintRows();
  }
  void ShowNotice(const std::u16string& text, const std::u16string& title) override {
    QMessageBox::information(view_.data(), ToQString(title), ToQString(text));
  }

  // --- the selection of the active sketch, oldest first ---
  std::vector<int32_t> SelectedGenera() override {
    std::vector<int32_t> genera;
    Sketch* sketch = ActiveSketch();
    if (sketch == nullptr) return genera;
    // Each object links to the one selected before it, so the walk goes from newest to oldest: a
    // head of C leads to B and A, and the reversal gives A, B, C. kNoObject, kUnlinked or a
    // reference that finds no object ends the walk.
    for (ObjRef ref = sketch->selectionHead; ref != kNoObject && ref != kUnlinked;) {
      GObj* obj = sketch->At(ref);
      if (obj == nullptr) break;
      genera.push_back(GObj::GetEffectiveGenus(*sketch, obj));
      ref = obj->nextSelected;
    }
    std::reverse(genera.begin(), genera.end());
    return genera;
  }

 private:
  ScriptState& state_;
  QPointer<ScriptView> view_;
};

ScriptViewBridge* g_bridge = nullptr;

}  // namespace

void AttachScriptView(ScriptState& state, QDockWidget* dock) {
  // A second attach does nothing until DetachScriptView has run, so there is one bridge at a time.
  if (dock == nullptr || g_bridge != nullptr) return;
  g_bridge = new ScriptViewBridge(state, dock);
}

void DetachScriptView() {
  // The bridge's destructor calls the state, so this must run while the state still exists; the
  // null then allows another attach.
  delete g_bridge;
  g_bridge = nullptr;
}

ScriptView* AttachedScriptView() {
  return g_bridge != nullptr ? g_bridge->View() : nullptr;
}

}  // namespace vel
