// The open in-place edit: starting it on a caption or a parameter's value,
// the edit box and its overlay, the editor's callbacks and ending it with
// the text handed back as one step of the history.
#include "text/in_place_edit.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "constructions/caption.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/caption_record.h"
#include "engine/objects/creation_list.h"
#include "engine/paint/draw_context.h"
#include "engine/paint/overlays.h"
#include "engine/runtime/listener_list.h"
#include "engine/runtime/timers.h"
#include "engine/services/document_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/services/text_node_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "render/object_drawing.h"
#include "render/render_context.h"
#include "render/text_draw_state.h"
#include "text/active_text_editor.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/in_place_internal.h"
#include "text/text_editor.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"
#include "text/text_template.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {

// The one state of the one edit that can be open at a time. A non-null editor marks it as open,
// and the functions here test that first. The overlay and the timer are registered by the address
// of their members, so both must be removed before the state is overwritten.
InPlaceState& InPlace() {
  static InPlaceState state;
  return state;
}

// Any member of the hooks may be unset, so each caller tests the one it needs before calling it.
const InPlaceEditHooks& InPlaceHooks() {
  return ProgramModules().Hooks<InPlaceEditHooks>().Get();
}

void EditBeep() {
  if (InPlaceHooks().beep) InPlaceHooks().beep();
}

void RefreshCommands() {
  if (InPlaceHooks().commandRefresh) InPlaceHooks().commandRefresh();
}

namespace {

ColorMenuState g_colorMenu;

// Screen rectangles hold 16-bit values. Stopping at 30000 instead of 32767 leaves room for small
// additions later: 40000 becomes 30000 and does not wrap to a negative number.
int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, -30000, 30000));
}

// Negative amounts shrink the rectangle; BeginInPlaceTextEdit uses that to get from a framed box
// to the text area inside it.
ShortRect Grown(const ShortRect& r, int32_t dx, int32_t dy) {
  return ShortRect{Clamp16(r.left - dx), Clamp16(r.top - dy), Clamp16(r.right + dx),
                   Clamp16(r.bottom + dy)};
}

void InvalidateBox(Sketch& sketch, const ShortRect& box) {
  // The box is empty before the first UpdateEditBox and after the edit has ended. Without this
  // test, growing it would mark a small patch around the origin as dirty.
  if (box.IsEmpty()) return;
  AddDirtyRect(sketch, Grown(box, kEditFrameX + 2, kEditFrameY + 2));
}

// The framed value box of a parameter edited in place; null when its
// value shows no box.
TextCustomNode* EditedValueBox(GObj* obj) {
  if (obj == nullptr || !IsValueObject(obj)) return nullptr;
  TextNode* node = ValueObject::LabelPart(obj, kLabelPartEditable);
  return node != nullptr && node->type == TextNodeKind::Custom ? AsCustom(node) : nullptr;
}

// While its value is typed, the box shows nothing of its own (the editor
// draws there) and takes the typed text's size.
void MarkValueBoxEdited(GObj* obj, bool edited) {
  TextCustomNode* box = EditedValueBox(obj);
  if (box == nullptr) return;
  if (edited) {
    // Bit 0 of data[0] is the "being edited" mark that FitValueBox checks; the other bits are left
    // as they are.
    box->data[0] |= 1;
  } else {
    box->data[0] &= ~intptr_t{1};
  }
  MarkTextDirty(box);
  ValueObject::UpdateBounds(obj);
}

void FitValueBox(Sketch& sketch, GObj* obj, const TextNode* text) {
  TextCustomNode* box = EditedValueBox(obj);
  // Once the mark is cleared the box has its own size again, so a late call must not overwrite it
  // with the size of the typed text.
  if (box == nullptr || (box->data[0] & 1) == 0) return;
  box->data[1] = text->width + text->overhang;
  box->data[2] = text->ascent;
  box->data[3] = text->descent;
  MarkTextDirty(box);
  InvalidateObject(sketch, obj);
  ValueObject::UpdateBounds(obj);
}

// The caption is empty when it shows nothing and refers to nothing.
bool IsEmptyText(TextNode* text) {
  if (text == nullptr) return true;
  std::vector<TextNode*> refs;
  CollectReferenceNodes(text, &refs);
  // References are checked separately because a caption that refers to an object is kept even when
  // its plain text is empty at the moment.
  return refs.empty() && WritePlainTextUtf8(text).empty();
}

void DrawEditOverlay(PaintOverlay* overlay, const ShortRect&, DrawContext* dc) {
  InPlaceState& e = InPlace();
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || e.editor == nullptr) return;
  if (e.mode == kEditCaption) {
    if (InPlaceHooks().drawFrame != nullptr) {
      InPlaceHooks().drawFrame(Grown(e.box, kEditFrameX, kEditFrameY), context);
    }
    e.editor->Redraw(context);
  } else {
    e.editor->Paint(context);
  }
  // Drawn last, so that the flying boxes lie over the editor's text and frame.
  DrawFlyingBoxes(overlay->sketch, context);
}

// The caret blinks and the flights advance on frame ticks, in the sketch
// the edit was opened on.
int32_t EditTick(TimerTask*, int32_t finishing) {
  InPlaceState& e = InPlace();
  // The timer may still fire, or be told to finish, after the editor has gone; nothing of the
  // state is touched then.
  if (finishing != 0 || e.editor == nullptr) return 0;
  e.editor->BlinkCaret();
  StepFlyingBoxes();
  ViewSvc().RequestViewUpdate(e.sketch, 0);
  return 1;
}

void CaretLineChanged(TextEditor&, int32_t x, int32_t top, int32_t bottom, bool) {
  Sketch* sketch = InPlace().sketch;
  if (sketch == nullptr) return;
  // Covers the caret line with a small margin on each side: x = 100, top 20 and bottom 36 mark 98
  // to 103 across and 19 to 37 down. The editor can call this while it is being created, so the
  // sketch has to be set before that.
  AddDirtyRect(*sketch,
               ShortRect{Clamp16(x - 2), Clamp16(top - 1), Clamp16(x + 3), Clamp16(bottom + 1)});
}

// What the layout of a caption in edit gives: the wrap width to type in.
void PrepareCaptionWrap(TextNode** text, TextDrawState* state, bool newCaption) {
  TextNode* paragraph = FindParagraph(*text);
  if (paragraph == nullptr) return;
  auto* p = static_cast<TextParagraphNode*>(paragraph);
  // No usable wrap width yet: the present text width plus 5 becomes the limit, but at least 20, so
  // that an empty caption has some room. A text 100 wide with an overhang of 3 gets 108.
  // SetParagraphWrap may replace the root, hence the pointer to a pointer, and a changed wrap
  // needs a new layout.
  if (p->wrapWidth == 0 || p->wrapWidth == -1) {
    const int32_t width = std::max(20, (*text)->width + (*text)->overhang + 5);
    if (SetParagraphWrap(text, 1, width) != 0) LayoutText(state, *text);
    return;
  }
  // An existing caption with fewer than two breaks gets 220 more to type in, so added words do not
  // wrap at once. FitParagraphWidth adjusts the width again when the edit is committed.
  if (!newCaption && p->breakCount < 2) {
    if (SetParagraphWrap(text, 1, p->wrapWidth + 220) != 0) LayoutText(state, *text);
  }
}

TextEditorCallbacks MakeCallbacks() {
  TextEditorCallbacks cb;
  cb.pump = &RunEditTimers;
  cb.change = &UpdateEditBox;
  cb.style = &UpdateColorMenuFromStyle;
  cb.cutHook = &TrackCutReferences;
  cb.pasteHook = &AdoptPastedReferences;
  cb.caret = &CaretLineChanged;
  cb.beep = [] { EditBeep(); };
  cb.commandRefresh = [] { RefreshCommands(); };
  return cb;
}

void ShiftBox(GObj* obj, int32_t dx) {
  // Only left and right move, by the same amount, so the caption keeps its width apart from the
  // clamping.
  if (dx == 0) return;
  obj->screenRect.left = Clamp16(obj->screenRect.left + dx);
  obj->screenRect.right = Clamp16(obj->screenRect.right + dx);
}

// What the whole text has in common (bold throughout, one colour) becomes
// the caption's own style, so the format bar shows it when it is selected.
void TakeWholeTextStyle(GObj* obj) {
  Caption* c = AsCaption(obj);
  if (c->text.root == nullptr) return;
  TextDrawState state;
  state.style = c->text.style;
  // caretLength is read just below and must match the text as it now stands, so the carets are
  // counted first. A length of 0 has no range to take a style from.
  CountCaretsDeep(c->text.root);
  const int32_t end = c->text.root->caretLength;
  if (end <= 0) return;
  TextStyle whole;
  // Merged into both the caption's text style and the object's own, so that the two agree
  // afterwards.
  GetRangeStyle(&c->text.root, &whole, &state, 0, end);
  MergeTextStyle(whole, &c->text.style);
  MergeTextStyle(whole, &obj->textStyle);
}

// Takes over the edited text: it is either freed or handed to the caption on every path. A
// cancelled edit destroys a new caption and only restores the visibility of an existing one, whose
// text was never touched because the editor worked on a copy.
void FinishCaption(Sketch& sketch, InPlaceState& e, GObj* obj, TextNode* text, bool commit) {
  Caption* c = AsCaption(obj);
  if (!commit) {
    if (text != nullptr) FreeTextNode(text);
    sketch.heap.Free(&e.parents);
    if (e.newCaption) {
      GObj::Destroy(sketch, obj, true, true);
      return;
    }
    obj->hidden = e.savedHidden;
    InvalidateObject(sketch, obj);
    return;
  }
  const bool empty = IsEmptyText(text);
  if (empty) {
    if (text != nullptr) FreeTextNode(text);
    sketch.heap.Free(&e.parents);
    // A new caption left empty vanishes without a step in the history. An existing one that was
    // emptied is deleted like any selected object, which is why it is made visible and selected
    // first, and that can be undone.
    if (e.newCaption) {
      GObj::Destroy(sketch, obj, true, true);
      return;
    }
    obj->hidden = e.savedHidden;
    ClearSelection(sketch);
    SelectObject(sketch, obj);
    if (InPlaceHooks().deleteSelection) {
      InPlaceHooks().deleteSelection(sketch);
    } else {
      UndoDescriptor descriptor;
      descriptor.nameId = UndoNameOf(UndoKind::Deleted);
      RecordSingleObjectUndo(sketch, descriptor, obj, true);
    }
    return;
  }
  TextDrawState state;
  state.style = c->text.style;
  LayoutText(&state, text);
  const int32_t shift = FitParagraphWidth(text, &state, false);
  std::vector<TextNode*> refs;
  CollectReferenceNodes(text, &refs);
  // Text without references needs no parents. The test of e.parents further down relies on Free
  // having cleared the handle.
  if (refs.empty()) sketch.heap.Free(&e.parents);
  if (e.newCaption) {
    InvalidateObject(sketch, obj);
    caption::ReplaceText(obj, text, nullptr);
    if (e.parents != 0) {
      InstallCaptionParents(sketch, obj, e.parents);
      // The caption owns the block from here on. Clearing the handle keeps the Free at the end of
      // EndInPlaceTextEdit from releasing it; the branch for existing captions does the same
      // before it hands the block over.
      e.parents = 0;
    }
    RebuildReferenceTable(sketch, obj);
    if (CaptionReferenceCount(sketch, obj) > 0) RefreshNames(sketch, obj);
    ShiftBox(obj, shift);
    // The visibility is restored before the undo step is recorded, so that the step does not hold
    // the caption in its hidden editing state.
    obj->hidden = e.savedHidden;
    caption::ResetLayout(sketch, obj);
    UndoDescriptor descriptor;
    descriptor.nameId = UndoNameOf(UndoKind::Created);
    RecordSingleObjectUndo(sketch, descriptor, obj, false);
  } else {
    const HeapHandle parents = e.parents;
    e.parents = 0;
    obj->hidden = e.savedHidden;
    RecordCaptionEdit(sketch, obj, text, parents, shift);
  }
  TakeWholeTextStyle(obj);
  InvalidateObject(sketch, obj);
  ClearSelection(sketch);
  SelectObject(sketch, obj);
}

void FinishValue(Sketch& sketch, GObj* obj, TextNode* text, bool commit) {
  // Comes first, so that the value box shows its own content again and no longer keeps the size of
  // the typed text, whether or not the value is accepted.
  MarkValueBoxEdited(obj, false);
  if (commit && text != nullptr) {
    // Text that does not give a value only causes a beep; the edit still ends. This branch passes
    // the text on, so only the cancelled one frees it here.
    if (!Parameter::SetValueFromTextNode(sketch, obj, text)) EditBeep();
  } else if (text != nullptr) {
    FreeTextNode(text);
  }
  InvalidateObject(sketch, obj);
  ClearSelection(sketch);
  SelectObject(sketch, obj);
}

class EditorServicesImpl : public EditorServices {
 public:
  bool GetEditorRect(Sketch* sketch, ShortRect* out) override {
    const InPlaceState& e = InPlace();
    if (e.editor == nullptr || sketch != e.sketch || out == nullptr) return false;
    *out = Grown(e.box, kEditFrameX, kEditFrameY);
    return true;
  }
  bool BeginValueEdit(Sketch& sketch, GObj* obj, int32_t x, int32_t y, int32_t modifier) override {
    // Also 0 when this object is already being edited, so the press then simply goes to the open
    // editor. After a fresh start it places the caret where the user clicked.
    if (BeginInPlaceTextEdit(sketch, obj, false, kEditParameterValue, 0) != 0) return false;
    TextEditor* editor = InPlace().editor.get();
    editor->MousePress(x, y, modifier != 0);
    return true;
  }
  int32_t EditorPointerEvent(Sketch* sketch, int32_t x, int32_t y, int32_t,
                             int32_t event) override {
    InPlaceState& e = InPlace();
    if (e.editor == nullptr || sketch != e.sketch) return 0;
    // Event 3 is the release; every other event is handled as a move.
    if (event == 3) {
      e.editor->MouseRelease(x, y);
    } else {
      e.editor->MouseMove(x, y);
    }
    return 1;
  }
  void RefreshEditorOf(GObj* obj) override {
    InPlaceState& e = InPlace();
    if (e.editor != nullptr && obj != nullptr && obj->self == e.object) UpdateEditBox(*e.editor);
  }
};

EditorServicesImpl g_services;

// A sketch that goes away takes its edit along (nothing is handed back to
// objects that are being destroyed); one that goes out of sight keeps
// what was typed.
class SketchWatch : public SketchNoticeSubscriber {
 public:
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    // References that were cut are forgotten only when their sketch is being destroyed. This
    // happens before the tests below because it is needed even when no edit is open.
    ForgetCutReferencesOf(notice == SketchNotice::kDestroying ? sketch : nullptr);
    InPlaceState& e = InPlace();
    if (e.editor == nullptr || e.sketch != sketch) return;
    if (notice == SketchNotice::kHidden) {
      EndInPlaceTextEdit(true);
      return;
    }
    CancelReferencePick();
    DropFlyingBoxes();
    RemovePaintOverlay(&e.overlay);
    StopTimer(&e.timer);
    SetActiveTextEditor(sketch, nullptr);
    // Moving the editor out first makes the edit count as closed while Close runs. The text is
    // freed directly and FinishCaption is not called, since it would select, invalidate or destroy
    // objects of the sketch.
    std::unique_ptr<TextEditor> editor = std::move(e.editor);
    if (TextNode* text = editor->Close(kEditCloseCancelled)) FreeTextNode(text);
    e = InPlaceState{};
    SetActivity(kActivityTextEdit, false);
  }
};
SketchWatch g_sketchWatch;

// Whatever stops the edit (another tool, Save, Close, printing, another
// page or document) keeps what was typed: the text goes to its object.
class EditStopper : public ActivityStopper {
 public:
  void StopActivity(Sketch*, int32_t) override {
    if (InPlace().editor != nullptr) {
      EndInPlaceTextEdit(true);
    } else {
      // The activity flag can be set without an editor; clearing it here lets whoever asked for
      // the stop go on.
      SetActivity(kActivityTextEdit, false);
    }
  }
};
EditStopper g_editStopper;

void StartCaptionEdit(Sketch& sketch, GObj* caption, int32_t) {
  BeginInPlaceTextEdit(sketch, caption, true, kEditCaption, 0);
}

}  // namespace

// Returns 0 on success and also when this object is already being edited, otherwise a kInPlace
// code. The shared state is filled in only once the editor exists, except for the sketch, which
// the caret callback needs earlier. Whatever was copied before a failure has to be released on
// that path.
int32_t BeginInPlaceTextEdit(Sketch& sketch, GObj* obj, bool newCaption, int32_t mode,
                             int32_t minHeight) {
  InPlaceState& e = InPlace();
  if (obj == nullptr) return kInPlaceNoBox;
  if (e.editor != nullptr) {
    if (e.sketch == &sketch && e.object == obj->self) return 0;
    EndInPlaceTextEdit(true);
    // Ending may have removed the object (an empty new caption).
    if (sketch.At(obj->self) != obj) return kInPlaceNoBox;
  }
  // Those who show the object's text hear that it is about to change.
  ListenerList::Notify(kObjectEventEditBegins, &obj->listeners, obj);
  // A listener may have removed the object, so the reference is looked up again before obj is
  // used.
  if (sketch.At(obj->self) != obj) return kInPlaceNoBox;
  TextNode* text = nullptr;
  TextStyle style;
  int32_t originX = 0;
  int32_t originY = 0;
  HeapHandle parents = 0;
  if (mode == kEditParameterValue) {
    if (!IsParameterObject(obj)) return kInPlaceNoBox;
    const ShortRect valueBox = ParameterValueBox(sketch, obj);
    if (valueBox.IsEmpty()) return kInPlaceNoBox;
    InvalidateBox(sketch, valueBox);
    // The value box includes the frame while the editor counts its box without it, so it is shrunk
    // here; growing it again on drawing or hit testing gives the same outline.
    const ShortRect box = Grown(valueBox, -kEditFrameX, -kEditFrameY);
    text = Parameter::BuildValueTextNode(obj);
    if (text == nullptr) return kInPlaceNoBox;
    style = AsValueObject(obj)->labelStyle;
    originX = box.left;
    originY = box.top;
  } else {
    if (!HasCaptionLayout(obj)) return kInPlaceNoBox;
    Caption* c = AsCaption(obj);
    // The editor gets a clone, so cancelling needs no undo of the text. A caption without text
    // starts with an empty row.
    text = c->text.root != nullptr ? CloneTextNode(c->text.root)
                                   : CreateTextNode(TextNodeKind::Row, nullptr, 0);
    if (text == nullptr) return kInPlaceNoBox;
    // The list of parents is copied as well, because references can be added and dropped while
    // typing. The object's own list stays valid until the commit.
    if (obj->parents != 0 && sketch.heap.CopyBlock(obj->parents, &parents) == 0) {
      FreeTextNode(text);
      return kInPlaceNoBox;
    }
    style = c->text.style;
    originX = obj->screenRect.left + TextNodeSvc().TextMargin(0);
    originY = obj->screenRect.top + TextNodeSvc().TextMargin(1);
  }
  TextDrawState state;
  state.style = style;
  // Must come before PrepareCaptionWrap, which reads the width and the break count that the layout
  // works out.
  LayoutText(&state, text);
  if (mode == kEditCaption) PrepareCaptionWrap(&text, &state, newCaption);
  // The new editor shows its caret at once, in the sketch being edited.
  e.sketch = &sketch;
  std::unique_ptr<TextEditor> editor =
      TextEditor::Create(text, state, originX, originY, MakeCallbacks());
  if (editor == nullptr) {
    sketch.heap.Free(&parents);
    return kInPlaceNoEditor;
  }
  ClearSelection(sketch);
  e.editor = std::move(editor);
  e.sketch = &sketch;
  e.object = obj->self;
  e.mode = mode;
  e.formatBar = mode == kEditCaption;
  e.newCaption = newCaption && mode == kEditCaption;
  e.minHeight = minHeight;
  e.parents = parents;
  e.box = ShortRect{};
  // Read before hidden is changed below. FinishCaption puts this value back whichever way the edit
  // ends, so a caption that was hidden before stays hidden.
  e.savedHidden = obj->hidden;
  SetActiveTextEditor(&sketch, e.editor.get());
  SetActivity(kActivityTextEdit, true);
  DocumentSvc().MarkSketchModified(&sketch);
  if (mode == kEditCaption) {
    // Marks the texts for the update pass that EndInPlaceTextEdit runs through RunPendingUpdates;
    // the two belong together.
    MarkTextsAfter(sketch, obj);
    InvalidateObject(sketch, obj);
    obj->hidden = 4;
    if (InPlaceHooks().showToolbox) InPlaceHooks().showToolbox(&sketch);
  } else {
    e.editor->SetLeafHighlight(true);
    // Must come before UpdateEditBox, because FitValueBox sizes only a box that carries the mark.
    MarkValueBoxEdited(obj, true);
  }
  e.overlay.callback = &DrawEditOverlay;
  e.overlay.sketch = &sketch;
  PushPaintOverlay(&e.overlay);
  UpdateEditBox(*e.editor);
  StartTimedTask(&e.timer, &EditTick, kFramePeriodMs, kFramePeriodMs);
  UpdateColorMenuFromStyle(*e.editor, e.editor->CaretStyle());
  RefreshCommands();
  ViewSvc().RequestViewUpdate(&sketch, 0);
  return 0;
}

// Takes the edit down in a fixed order: picks and flights, points made for references, overlay and
// timer, then the editor, and only then the object. The later steps can redraw or notify, and by
// then nothing may still point at the editor.
void EndInPlaceTextEdit(bool commit) {
  InPlaceState& e = InPlace();
  if (e.editor == nullptr) return;
  Sketch& sketch = *e.sketch;
  CancelReferencePick();
  DropFlyingBoxes();
  // Points made for references: their own step before the caption's, or
  // gone with a cancelled edit.
  if (e.creations != 0) {
    if (commit) {
      CommitCreationList(sketch, &e.creations);
    } else {
      TruncateCreationList(sketch, 0, &e.creations);
    }
    sketch.heap.Free(&e.creations);
  }
  RemovePaintOverlay(&e.overlay);
  StopTimer(&e.timer);
  SetActiveTextEditor(&sketch, nullptr);
  SetActivity(kActivityTextEdit, false);
  InvalidateBox(sketch, e.box);
  // From here on the edit counts as closed, so a nested call returns at the test above and the
  // text cannot be handed over twice.
  std::unique_ptr<TextEditor> editor = std::move(e.editor);
  TextNode* text = editor->Close(commit ? kEditCloseAccepted : kEditCloseCancelled);
  editor.reset();
  if (text != nullptr) {
    TextStyle none;
    // Normalizing may return another root, so the old pointer must not be used afterwards.
    text = NormalizeText(text, &none);
  }
  const int32_t mode = e.mode;
  e.mode = kEditNone;
  e.box = ShortRect{};
  const ObjRef objRef = e.object;
  GObj* obj = sketch.At(objRef);
  e.object = kNoObject;
  // The object can disappear while its text is edited. Nobody is left to take the text or the
  // parents, so both are freed.
  if (obj == nullptr) {
    if (text != nullptr) FreeTextNode(text);
    sketch.heap.Free(&e.parents);
  } else if (mode == kEditCaption) {
    FinishCaption(sketch, e, obj, text, commit);
  } else {
    FinishValue(sketch, obj, text, commit);
  }
  sketch.heap.Free(&e.parents);
  e.newCaption = false;
  if (mode == kEditCaption) {
    // The texts marked when the edit began get their update pass.
    RunPendingUpdates(&sketch);
    if (InPlaceHooks().hideTextWindow) InPlaceHooks().hideTextWindow();
  }
  // An empty new caption is gone by now; anything else tells its listeners.
  if (obj != nullptr && sketch.At(objRef) == obj) {
    ListenerList::Notify(kObjectEventEditChanged, &obj->listeners, obj);
  }
  // The editor is already gone, so this sets the colour menu to state 0 whatever style is passed.
  ShowColorOf(TextStyle{});
  RefreshCommands();
  ViewSvc().RequestViewUpdate(&sketch, 0);
}

bool InPlaceTextEdit::IsOpen() {
  return InPlace().editor != nullptr;
}
int32_t InPlaceTextEdit::Mode() {
  return InPlace().mode;
}
GObj* InPlaceTextEdit::Object() {
  const InPlaceState& e = InPlace();
  // Looked up on each call, so the result is null once the object has gone, even if the editor is
  // still open.
  return e.editor != nullptr ? e.sketch->At(e.object) : nullptr;
}
Sketch* InPlaceTextEdit::EditSketch() {
  return InPlace().editor != nullptr ? InPlace().sketch : nullptr;
}
TextEditor* InPlaceTextEdit::Editor() {
  return InPlace().editor.get();
}
ShortRect InPlaceTextEdit::Box() {
  return InPlace().box;
}

bool InPlaceTextEdit::ContainsPoint(ScreenPoint point, bool* corner) {
  const InPlaceState& e = InPlace();
  if (corner != nullptr) *corner = false;
  if (e.editor == nullptr) return false;
  const ShortRect& b = e.box;
  // The frame counts as part of the box. Left and top are included, right and bottom are not, so a
  // point exactly on the far edge is outside.
  const bool inside = point.x >= b.left - kEditFrameX && point.x < b.right + kEditFrameX &&
                      point.y >= b.top - kEditFrameY && point.y < b.bottom + kEditFrameY;
  if (inside && corner != nullptr) {
    *corner = point.x >= b.right && point.x < b.right + kEditFrameX && point.y >= b.bottom - 2 &&
              point.y < b.bottom + kEditFrameY;
  }
  return inside;
}

void InPlaceTextEdit::ScrollCaretIntoView() {
  InPlaceState& e = InPlace();
  if (e.editor == nullptr || !e.editor->IsCaret() || e.sketch == nullptr) return;
  int32_t x = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  if (!e.editor->CaretLineAt(&x, &top, &bottom)) return;
  // The margin of 10 makes the view scroll before the caret reaches its edge: a caret at x = 300
  // counts as 290 to 311.
  const ShortRect caret =
      Grown(ShortRect{Clamp16(x), Clamp16(top), Clamp16(x + 1), Clamp16(bottom)}, 10, 10);
  int32_t dx = 0;
  int32_t dy = 0;
  CaretScrollShift(caret, e.sketch->visibleRect, &dx, &dy);
  if ((dx != 0 || dy != 0) && InPlaceHooks().scrollBy) InPlaceHooks().scrollBy(*e.sketch, dx, dy);
}

// Gives the smallest shift per axis that brings the caret into view. A caret from 290 to 311 in a
// view from 0 to 305 shifts by 6. If it is larger than the view, its start wins: 5 to 60 in 0 to
// 50 gives min(10, 5) = 5, which keeps the top visible.
void CaretScrollShift(const ShortRect& caret, const ShortRect& view, int32_t* dx, int32_t* dy) {
  auto axis = [](int32_t lo, int32_t hi, int32_t viewLo, int32_t viewHi) {
    if (lo < viewLo) return lo - viewLo;
    if (hi > viewHi) return std::min(hi - viewHi, lo - viewLo);
    return 0;
  };
  *dx = axis(caret.left, caret.right, view.left, view.right);
  *dy = axis(caret.top, caret.bottom, view.top, view.bottom);
}

void InPlaceTextEdit::TypeText(const char16_t* text, int32_t count) {
  InPlaceState& e = InPlace();
  if (e.editor == nullptr || text == nullptr || count <= 0) return;
  char16_t mapped = 0;
  // Applies to single typed characters in a value only: p becomes π and t becomes θ. Longer text,
  // such as "pt" in one call, and captions are inserted unchanged.
  if (e.mode == kEditParameterValue && count == 1) {
    if (text[0] == u'p') mapped = u'\u03C0';
    if (text[0] == u't') mapped = u'\u03B8';
  }
  if (mapped != 0) {
    e.editor->InsertText(&mapped, 1);
  } else {
    e.editor->InsertText(text, count);
  }
  ScrollCaretIntoView();
}

void InPlaceTextEdit::Command(int32_t command, bool extend) {
  InPlaceState& e = InPlace();
  if (e.editor == nullptr) return;
  if (command == kInPlaceEndCommand) {
    // The same command keeps a caption's text but throws away a typed parameter value.
    EndInPlaceTextEdit(e.mode != kEditParameterValue);
    return;
  }
  // In a value these two commands accept the input instead of reaching the editor. The
  // next-placeholder command then opens the following editable parameter with everything selected,
  // so that typing replaces its value.
  if (e.mode == kEditParameterValue &&
      (command == kEditNewLine || command == kEditNextPlaceholder)) {
    Sketch& sketch = *e.sketch;
    GObj* current = sketch.At(e.object);
    EndInPlaceTextEdit(true);
    if (command == kEditNextPlaceholder && current != nullptr) {
      GObj* next = NextEditableParameter(sketch, current);
      if (next != nullptr &&
          BeginInPlaceTextEdit(sketch, next, false, kEditParameterValue, 0) == 0) {
        InPlace().editor->HandleCommand(kEditSelectAll, false);
      }
    }
    return;
  }
  e.editor->HandleCommand(command, extend);
  ScrollCaretIntoView();
}

bool EditSelectedParameterValue(Sketch* sketch) {
  if (InPlace().editor != nullptr || sketch == nullptr) return false;
  GObj* only = sketch->At(sketch->selectionHead);
  // Requires exactly one selected object: the head must exist and must have no successor.
  if (only == nullptr || sketch->At(only->nextSelected) != nullptr) return false;
  if (!IsParameterObject(only) || ParameterValueBox(*sketch, only).IsEmpty()) return false;
  if (BeginInPlaceTextEdit(*sketch, only, false, kEditParameterValue, 0) != 0) return false;
  InPlace().editor->HandleCommand(kEditSelectAll, false);
  return true;
}

void RunEditTimers(TextEditor&) {
  // Read before the timers run, so that AdaptFrameDelay judges by the state from before this
  // round.
  const bool late = LateFrameFlag();
  const bool ran = RunDueTimers();
  AdaptFrameDelay(late);
  if (ran) ViewSvc().RequestViewUpdate(InPlace().sketch, 0);
  InPlaceTextEdit::ScrollCaretIntoView();
}

void UpdateEditBox(TextEditor& editor) {
  InPlaceState& e = InPlace();
  if (e.sketch == nullptr) return;
  Sketch& sketch = *e.sketch;
  // The old box is marked here and the new one at the end. With only the new one, a text that gets
  // shorter would leave its old right edge and frame on the screen.
  InvalidateBox(sketch, e.box);
  TextNode* text = editor.Text();
  if (text == nullptr) return;
  if (text->layoutState != kLayoutMeasured) {
    TextDrawState state = editor.DrawState();
    LayoutText(&state, text);
  }
  int32_t height = text->ascent + text->descent;
  // The minimum height holds only until the text outgrows it once. With a minimum of 40, a text of
  // 30 shows a box of 40; at 45 the minimum is dropped, and a later 30 gives a box of 30.
  if (height > e.minHeight) {
    e.minHeight = 0;
  } else {
    height = e.minHeight;
  }
  const int32_t left = editor.BoxLeft();
  const int32_t top = editor.BoxTop();
  e.box = ShortRect{Clamp16(left), Clamp16(top), Clamp16(left + text->width + text->overhang + 1),
                    Clamp16(top + height)};
  if (e.mode == kEditParameterValue) {
    if (GObj* obj = sketch.At(e.object)) {
      InvalidateObject(sketch, obj);
      FitValueBox(sketch, obj, text);
    }
  }
  InvalidateBox(sketch, e.box);
  ViewSvc().RequestViewUpdate(&sketch, 0);
}

void UpdateColorMenuFromStyle(TextEditor&, const TextStyle& style) {
  ShowColorOf(style);
}

// State 0 means no caption is being edited, 1 that all three components are 0, so the style sets
// no colour, and 2 that rgb is valid. Components are stored one higher than their value, with red
// in the low byte: 256, 1, 129 gives 255, 0, 128 and so 0x8000FF.
void ShowColorOf(const TextStyle& style) {
  const InPlaceState& e = InPlace();
  ColorMenuState menu;
  if (e.editor == nullptr || e.mode != kEditCaption) {
    menu.state = 0;
  } else if (style.red == 0 && style.green == 0 && style.blue == 0) {
    menu.state = 1;
  } else {
    menu.state = 2;
    auto component = [](int16_t v) { return static_cast<uint32_t>(std::clamp(v - 1, 0, 255)); };
    menu.rgb = component(style.red) | component(style.green) << 8 | component(style.blue) << 16;
  }
  g_colorMenu = menu;
  if (InPlaceHooks().colorMenu) InPlaceHooks().colorMenu(menu);
  RefreshCommands();
}

const ColorMenuState& CurrentColorMenu() {
  return g_colorMenu;
}

// Registers the addresses of static objects, which live until the program exits, so nothing here
// has an owner that must free it.
void InstallInPlaceEditing(Modules& modules) {
  modules.Service<EditorServices>().Install(&g_services);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_sketchWatch);
  modules.Hooks<CaptionEditStarterHook>().Install({&StartCaptionEdit});
  RegisterActivityStopper(modules, kActivityTextEdit, &g_editStopper);
}

void UninstallInPlaceEditing() {
  // An open edit is cancelled first, while the services it uses are still installed.
  if (InPlace().editor != nullptr) EndInPlaceTextEdit(false);
  // Removed only if it is still this implementation; one that was installed in its place stays.
  if (&EditorSvc() == &g_services) ProgramModules().Service<EditorServices>().Install(nullptr);
  UnregisterActivityStopper(ProgramModules(), kActivityTextEdit, &g_editStopper);
}

}  // namespace vel
