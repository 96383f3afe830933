/*
 * Keeps the script view in step with the one tool it shows. The layout is a copied snapshot of the
 * tool's givens and supplies row numbers, prompts and selection matching, while objects, names and
 * comments are read from the tool when needed. Any change to the givens must therefore rebuild the
 * snapshot or be made in both places. In idle mode the chosen given follows the selection; in
 * clicking mode it is set from outside and the selection is ignored.
 */
#include "custom_tools/script_state.h"

#include <array>
#include <utility>

#include "commands/selection_census.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/workspace.h"
#include "values/string_template.h"

namespace vel {
namespace {

std::u16string ListText(StringList list, int32_t entry) {
  const char16_t* text = ListStringText(list, entry);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

}  // namespace

ScriptState& ScriptStateOf(Workspace& workspace) {
  return workspace.Part<ScriptState>();
}

// Compares addresses only, so the identity is not dereferenced; null matches nothing, even when no
// tool is shown.
bool ScriptState::Shows(const void* identity) const {
  return tool_ && identity != nullptr && tool_->Identity() == identity;
}

std::u16string ScriptState::DefaultComment() {
  return tool_ && tool_->InToolFolder() ? kDefaultFolderComment : kDefaultDocumentComment;
}

void ScriptState::RebuildLayout() {
  if (!tool_) {
    layout_ = ScriptLayout();
    return;
  }
  std::vector<ScriptGiven> givens;
  const int32_t n = tool_->GivenCount();
  // A negative count is clamped first, since cast to size_t it would ask for a huge reservation.
  givens.reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; ++i) {
    givens.push_back(
        {tool_->GivenAutomatic(i), tool_->GivenGenus(i), tool_->GivenEffectiveGenus(i)});
  }
  layout_ = ScriptLayout(std::move(givens), tool_->StepCount());
}

// Row 0, the answer of ScriptRowOfObject for an object without a row, repaints without scrolling.
void ScriptState::RefreshView(int32_t row) {
  if (view_ == nullptr || !tool_) return;
  view_->RefreshPrompt();
  if (row > 0) view_->EnsureRowVisible(row);
  view_->RepaintRows();
}

void ScriptState::ShowToolInScriptView(std::unique_ptr<ScriptTool> tool) {
  // Stepping ends while the old tool is still the shown one; the mode and position are reset only
  // afterwards.
  if (mode_ == kScriptModeStepping && ender_) ender_();
  // The comment is still in the view at this point. Once tool_ is replaced or the view is reset,
  // the text could no longer be stored with the tool it belongs to.
  if (tool_) SaveScriptComment();
  tool_ = std::move(tool);
  folderWarned_ = false;
  mode_ = kScriptModeIdle;
  chosen_ = -1;
  mayConstruct_ = false;
  position_ = 0;
  RebuildLayout();
  if (view_ == nullptr) return;
  if (!tool_) {
    view_->SetTitle(kScriptViewTitle);
    view_->Reset(0, std::u16string());
    return;
  }
  view_->Reset(RowCount(), tool_->HasComment() ? tool_->Comment() : DefaultComment());
  UpdateScriptViewTitle(tool_->Identity());
  // chosen_ is -1 here, so a match count of 0 or more differs from it and refreshes the prompt.
  // Without a selection reader the null sketch counts as an empty selection.
  TrackSelectionAgainstGivens(nullptr);
}

void ScriptState::UpdateScriptViewTitle(const void* identity) {
  if (!Shows(identity) || view_ == nullptr) return;
  const std::u16string name = tool_->Name();
  if (name.empty()) {
    view_->SetTitle(kScriptViewTitle);
    return;
  }
  const std::u16string pattern = ListText(StringList::ScriptStep, kScriptTitle);
  std::array<char16_t, 512> out{};
  const TemplateParam param = WideTextParam(name.c_str());
  FormatTemplate(out.data(), &param, pattern.c_str(), 1, static_cast<int32_t>(out.size()));
  view_->SetTitle(out.data());
}

void ScriptState::SelectScriptStep(int32_t index, bool mayConstruct) {
  if (!tool_) return;
  if (mode_ == kScriptModeStepping && ender_) ender_();
  if (index < 0) {
    // The mode must be idle before tracking, which returns at once in the other modes.
    mode_ = kScriptModeIdle;
    chosen_ = -1;
    TrackSelectionAgainstGivens(nullptr);
  } else {
    mode_ = kScriptModeClicking;
    chosen_ = index;
    mayConstruct_ = mayConstruct;
    if (view_ != nullptr) view_->EnsureRowVisible(layout_.RowOfGiven(index));
  }
  if (view_ != nullptr) {
    view_->RefreshPrompt();
    view_->RepaintRows();
  }
}

// Sets chosen_ to the number of givens matched, which read as an index from 0 names the next one:
// after two matches, chosen_ is 2, the third given.
void ScriptState::TrackSelectionAgainstGivens(const Sketch* sketch) {
  if (!tool_ || mode_ != kScriptModeIdle) return;
  std::vector<int32_t> selected;
  if (selection_ != nullptr) {
    selected = selection_->SelectedGenera();
  } else {
    // The sketch's selection, oldest first.
    const std::vector<GObj*> objects =
        sketch != nullptr ? SelectedObjects(*sketch) : std::vector<GObj*>{};
    // Walked backwards because the matching expects the oldest selected object first. With a null
    // sketch the list is empty, so the dereference below is not reached.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
      selected.push_back(GObj::GetEffectiveGenus(*sketch, *it));
    }
  }
  const int32_t chosen = MatchSelectionAgainstGivens(
      layout_.Givens(), selected, [](int32_t g, int32_t a) { return GenusIsA(g, a) != 0; });
  if (chosen == chosen_) return;
  chosen_ = chosen;
  if (view_ != nullptr) {
    view_->RefreshPrompt();
    view_->RepaintRows();
  }
}

// Objects that have no row in the script are ignored. Sorting can change the given order, so the
// layout is rebuilt after it and before the view asks for rows.
void ScriptState::RefreshScriptSteps(GObj* object, bool changed) {
  if (!tool_ || ScriptRowOfObject(object) == 0) return;
  if (changed) MarkToolChanged();
  tool_->SortGivensFirst();
  RebuildLayout();
  if (view_ != nullptr) {
    view_->SetRowCount(RowCount());
    view_->RefreshPrompt();
  }
}

// The button flag is set even when the text comes back empty, so a caller must read both;
// `showButtons` must not be null.
std::u16string ScriptState::GetToolPrompt(bool* showButtons) {
  *showButtons = false;
  if (!tool_) return {};
  const ScriptPrompt prompt = ChooseScriptPrompt(layout_, mode_, chosen_, mayConstruct_);
  *showButtons = prompt.showButtons;
  if (prompt.entry == 0 || prompt.given < 0 || prompt.given >= tool_->GivenCount()) return {};
  const bool automatic = tool_->GivenAutomatic(prompt.given);
  const TemplateParam params[] = {
      GenusNameParam(tool_->GivenGenus(prompt.given), 0),
      ListStringParam(StringList::ScriptStep, automatic ? kAssumedWord : kGivenWord),
      LabelParam(tool_->ToolSketch(), tool_->GivenObject(prompt.given), 3),
  };
  const std::u16string pattern = ListText(StringList::ScriptStep, prompt.entry);
  std::array<char16_t, 1024> out{};
  FormatTemplate(out.data(), params, pattern.c_str(), 3, static_cast<int32_t>(out.size()));
  return out.data();
}

ScriptRowInfo ScriptState::GetScriptRow(int32_t row) {
  ScriptRowInfo info;
  if (!tool_) return info;
  info.row = layout_.RowAt(row);
  if (info.row.kind == ScriptRowKind::kGiven) {
    info.object = tool_->GivenObject(info.row.index);
    info.draggable = true;
  } else if (info.row.kind == ScriptRowKind::kStep) {
    info.object = tool_->StepObject(info.row.index);
  }
  info.state = ScriptRowStateOf(layout_, info.row, mode_, chosen_, position_, matched_);
  return info;
}

int32_t ScriptState::GivenIndexOf(GObj* object) {
  if (!tool_ || object == nullptr) return -1;
  for (int32_t i = 0; i < tool_->GivenCount(); ++i) {
    if (tool_->GivenObject(i) == object) return i;
  }
  return -1;
}

int32_t ScriptState::ScriptRowOfObject(GObj* object) {
  if (!tool_ || object == nullptr) return 0;
  const int32_t given = GivenIndexOf(object);
  if (given >= 0) return layout_.RowOfGiven(given);
  // Step indexes count the givens, which were searched above: with 2 givens and 5 steps this looks
  // at 2, 3 and 4.
  for (int32_t k = tool_->GivenCount(); k < tool_->StepCount(); ++k) {
    if (tool_->StepObject(k) == object) return layout_.RowOfStep(k);
  }
  return 0;
}

// The layout decides the move and the tool then repeats it, which keeps the two arrays in the same
// order. *rowCount is filled before the checks, so it is valid after a refused move too.
bool ScriptState::MoveScriptGiven(GObj* dragged, GObj* target, int32_t* rowCount) {
  const int32_t from = GivenIndexOf(dragged);
  const int32_t to = GivenIndexOf(target);
  if (rowCount != nullptr) *rowCount = RowCount();
  if (from < 0 || to < 0 || from == to) return false;
  bool swapped = false;
  const int32_t now = layout_.MoveGivenTowards(from, to, &swapped);
  if (now < 0) return false;
  if (swapped) {
    tool_->SwapGivens(from, now);
  } else {
    // Without a swap the given only changed group, and the layout already holds its new flag.
    tool_->SetGivenAutomatic(from, layout_.Givens()[from].automatic);
  }
  if (rowCount != nullptr) *rowCount = RowCount();
  // A match result is -1 or a count, so -2 differs from both and gets past the early return in
  // tracking, even if the count is the same as before.
  if (mode_ == kScriptModeIdle) {
    chosen_ = -2;  // forces the prompt to follow the new order
    TrackSelectionAgainstGivens(nullptr);
  }
  return true;
}

// Text equal to the default comment is stored as no comment, so the placeholder does not become
// part of the tool.
void ScriptState::SaveScriptComment() {
  if (!tool_ || view_ == nullptr) return;
  const std::u16string text = view_->Comment();
  if (text == DefaultComment()) {
    tool_->SetComment(nullptr);
  } else {
    tool_->SetComment(&text);
  }
}

void ScriptState::MarkToolChanged() {
  if (!tool_) return;
  if (!tool_->InToolFolder()) {
    tool_->MarkOwnerModified();
    return;
  }
  // One notice for each showing: ShowToolInScriptView clears the flag again.
  if (folderWarned_) return;
  folderWarned_ = true;
  if (view_ != nullptr) view_->ShowNotice(kFolderToolNotice, kFolderToolNoticeTitle);
}

}  // namespace vel
