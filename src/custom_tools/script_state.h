#pragma once
// The program's script state: which custom tool the script view shows, the
// rows it draws, the prompt, the given the toolbox waits for, the comment
// and reordering givens. The shown tool is reached through ScriptTool and
// the view through ScriptViewPort, so the state runs without either.
#include <cstdint>
#include <memory>
#include <string>

#include "custom_tools/script_rows.h"
#include "engine/sketch/engine_context.h"

namespace vel {

class Workspace;

struct GObj;
struct Sketch;
struct TextNode;

// The shown tool as the script reads and changes it.
class ScriptTool {
 public:
  virtual ~ScriptTool() = default;
  // The tool itself (showing the same tool again is recognised by it).
  virtual const void* Identity() const = 0;
  virtual Sketch* ToolSketch() = 0;
  virtual int32_t GivenCount() = 0;
  // Counts the givens too.
  virtual int32_t StepCount() = 0;
  // The object of step index k (givens first, in the step array's order).
  virtual GObj* StepObject(int32_t k) = 0;
  // The given array (automatic givens first).
  virtual GObj* GivenObject(int32_t i) = 0;
  // Where given i is in the step array.
  virtual int32_t GivenStepIndex(int32_t i) { return i; }
  virtual int32_t GivenGenus(int32_t i) = 0;
  // The given object's own effective genus, in the tool sketch.
  virtual int32_t GivenEffectiveGenus(int32_t i) { return GivenGenus(i); }
  virtual bool GivenAutomatic(int32_t i) = 0;
  virtual void SetGivenAutomatic(int32_t i, bool automatic) = 0;
  virtual void SwapGivens(int32_t a, int32_t b) = 0;
  virtual void SortGivensFirst() = 0;
  // Empty for an untitled tool.
  virtual std::u16string Name() = 0;
  virtual bool HasComment() = 0;
  virtual std::u16string Comment() = 0;
  // Null: no comment (the view shows the default one).
  virtual void SetComment(const std::u16string* comment) = 0;
  // A tool of the tool folder rather than of a document.
  virtual bool InToolFolder() = 0;
  // Marks the owning document modified.
  virtual void MarkOwnerModified() = 0;
};

// The script view as the state drives it.
class ScriptViewPort {
 public:
  virtual ~ScriptViewPort() = default;
  virtual void Reset(int32_t rowCount, const std::u16string& comment) = 0;
  virtual void SetRowCount(int32_t rowCount) = 0;
  virtual void RefreshPrompt() = 0;
  virtual void SetTitle(const std::u16string& title) = 0;
  virtual std::u16string Comment() = 0;
  virtual void EnsureRowVisible(int32_t row) = 0;
  virtual void RepaintRows() = 0;
  // An engine message shown once (the tool-folder notice).
  virtual void ShowNotice(const std::u16string& text, const std::u16string& title) = 0;
};

// What the rows need beyond the tool: the genera of the active sketch's
// selection, oldest first.
struct ScriptSelectionReader {
  virtual ~ScriptSelectionReader() = default;
  virtual std::vector<int32_t> SelectedGenera() = 0;
};

inline constexpr char16_t kDefaultDocumentComment[] = u"请在此输入您的注释。";
inline constexpr char16_t kDefaultFolderComment[] = u"（此工具存放在工具文件夹。）";
inline constexpr char16_t kScriptViewTitle[] = u"脚本视图";
inline constexpr char16_t kFolderToolNotice[] =
    u"改变工具文件夹工具将在您退出绘台程序时不被保存。\r\n\r\n为了保存改变，请打开文档对其直接编"
    u"辑；或用文档选项复制已经编辑的工具到一个打开的文档中。";
inline constexpr char16_t kFolderToolNoticeTitle[] = u"自定义工具";

// One row as GetScriptRow answers it.
struct ScriptRowInfo {
  ScriptRow row;
  GObj* object = nullptr;
  ScriptRowState state = ScriptRowState::kPlain;
  bool draggable = false;
};

class ScriptState {
 public:
  // The view (none: nothing is drawn) and the selection reader (none: only
  // a sketch handed to TrackSelectionAgainstGivens is read).
  void SetView(ScriptViewPort* view) { view_ = view; }
  void SetSelectionReader(ScriptSelectionReader* reader) { selection_ = reader; }

  // Shows a tool (null: none). The previous tool's comment is saved first.
  void ShowToolInScriptView(std::unique_ptr<ScriptTool> tool);
  ScriptTool* ShownTool() { return tool_.get(); }
  bool Shows(const void* identity) const;
  void UpdateScriptViewTitle(const void* identity);
  void SelectScriptStep(int32_t index, bool mayConstruct);
  // Matches the selection against the givens: the reader's, else the
  // sketch's (null: none).
  void TrackSelectionAgainstGivens(const Sketch* sketch);
  // Re-reads the tool after its objects or givens changed.
  void RefreshScriptSteps(GObj* object, bool changed);

  std::u16string GetToolPrompt(bool* showButtons);
  ScriptRowInfo GetScriptRow(int32_t row);
  int32_t ScriptRowOfObject(GObj* object);
  int32_t RowCount() const { return layout_.RowCount() * (tool_ ? 1 : 0); }
  const ScriptLayout& Layout() const { return layout_; }

  // Moves the dragged given one place towards the target; *rowCount gets
  // the new row count. False when nothing moved.
  bool MoveScriptGiven(GObj* dragged, GObj* target, int32_t* rowCount);
  void SaveScriptComment();
  void MarkToolChanged();

  int32_t Mode() const { return mode_; }
  int32_t ChosenGiven() const { return chosen_; }
  // Stepping: the next step index and whether the toolbox matched given i.
  void SetSteppingPosition(int32_t mode, int32_t position) {
    mode_ = mode;
    position_ = position;
  }
  int32_t SteppingPosition() const { return position_; }
  void SetToolboxMatches(std::function<bool(int32_t)> matched) { matched_ = std::move(matched); }
  // Ends stepping without keeping (showing another tool, the toolbox
  // choosing a given).
  void SetSteppingEnder(std::function<void()> ender) { ender_ = std::move(ender); }
  // The prompt and the rows again, scrolled to `row`.
  void RefreshView(int32_t row);

  // Given index of an object of the shown tool; -1 when it is no given.
  int32_t GivenIndexOf(GObj* object);

 private:
  void RebuildLayout();
  std::u16string DefaultComment();

  std::unique_ptr<ScriptTool> tool_;
  ScriptViewPort* view_ = nullptr;
  ScriptSelectionReader* selection_ = nullptr;
  ScriptLayout layout_;
  bool folderWarned_ = false;
  int32_t mode_ = kScriptModeIdle;
  int32_t chosen_ = -1;
  bool mayConstruct_ = false;
  int32_t position_ = 0;
  std::function<bool(int32_t)> matched_;
  std::function<void()> ender_;
};

// The script view's state of a workspace (engine/sketch/workspace.h): the
// script view and the tool stepping of the program are handed it.
ScriptState& ScriptStateOf(Workspace& workspace);

}  // namespace vel
