/*
 * Keeps the pairs of sketch and open editor in one list and tells the observers when it changes. A
 * null editor is never stored, as it removes the sketch's entry instead. Setting the same editor
 * again, or clearing a sketch that has none, tells nobody.
 */
#include "text/active_text_editor.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/services/modules.h"

namespace vel {
namespace {

std::vector<std::pair<Sketch*, TextEditor*>>& Editors() {
  static std::vector<std::pair<Sketch*, TextEditor*>> editors;
  return editors;
}

void Tell() {
  ProgramModules().Subscribers<ActiveTextEditorObserver>().ForEach(
      [](ActiveTextEditorObserver& observer) { observer.ActiveTextEditorChanged(); });
}

}  // namespace

void SetActiveTextEditor(Sketch* sketch, TextEditor* editor) {
  auto& editors = Editors();
  auto it = std::find_if(editors.begin(), editors.end(),
                         [sketch](const auto& entry) { return entry.first == sketch; });
  if (editor == nullptr) {
    if (it == editors.end()) return;
    editors.erase(it);
  } else if (it == editors.end()) {
    editors.emplace_back(sketch, editor);
  } else if (it->second != editor) {
    it->second = editor;
  } else {
    return;
  }
  // Told only after the list is updated, so an observer that calls ActiveTextEditor gets the new
  // answer.
  Tell();
}

TextEditor* ActiveTextEditor(Sketch* sketch) {
  for (const auto& [s, editor] : Editors()) {
    if (s == sketch) return editor;
  }
  return nullptr;
}

void ForgetTextEditor(TextEditor* editor) {
  auto& editors = Editors();
  const auto before = editors.size();
  std::erase_if(editors, [editor](const auto& entry) { return entry.second == editor; });
  if (editors.size() != before) Tell();
}

}  // namespace vel
