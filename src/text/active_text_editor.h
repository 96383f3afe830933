#pragma once
// Which text editor is open on a sketch. The in-place editing registers its
// editor when an edit begins and clears it when the edit ends; the symbol
// bar, the text format bar and the edit commands ask here.
namespace vel {

struct Sketch;
class TextEditor;

// Null clears. One editor per sketch at most.
void SetActiveTextEditor(Sketch* sketch, TextEditor* editor);
TextEditor* ActiveTextEditor(Sketch* sketch);
// Drops the entry of an editor that is going away, whatever its sketch.
void ForgetTextEditor(TextEditor* editor);
// Told after every change of any sketch's editor (the bars' states follow):
// the subscribers of the program's modules.
class ActiveTextEditorObserver {
 public:
  virtual ~ActiveTextEditorObserver() = default;
  virtual void ActiveTextEditorChanged() = 0;
};

}  // namespace vel
