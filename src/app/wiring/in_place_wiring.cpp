#include "app/wiring/in_place_wiring.h"

#include <QApplication>
#include <QCursor>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>

#include "app/shell/frame_access.h"
#include "commands/edit/clipboard_selection.h"
#include "constructions/point.h"
#include "dialogs/controls/text_clipboard_qt.h"
#include "dialogs/controls/text_editor_events.h"
#include "engine/base/class_labels.h"
#include "engine/base/refresh_class.h"
#include "engine/objects/caption_record.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "interaction/current_tool.h"
#include "interaction/hit_testing.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_tools.h"
#include "interaction/sketch_keyboard.h"
#include "text/captions.h"
#include "text/in_place_edit.h"
#include "text/label_placement.h"
#include "text/text_editor.h"
#include "view/overlay_drawing.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"
#include "view/view_text_input.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// Where the pointer's gesture went since the last press.
enum class Gesture { kNone, kText, kWrapWidth, kPick };

// The in-place edit's part of the program's workspace.
struct InPlaceEditState {
  Gesture gesture = Gesture::kNone;
  // The format bar was shown by the caption edit under way.
  bool formatBarShownForEdit = false;
};

InPlaceEditState& EditState() {
  return CurrentWorkspace().Part<InPlaceEditState>();
}

QtTextClipboard& Clipboard() {
  static QtTextClipboard clipboard;
  return clipboard;
}

bool EditingOn(Sketch* sketch) {
  return InPlaceTextEdit::IsOpen() && InPlaceTextEdit::EditSketch() == sketch;
}

bool EditableCaption(const GObj* obj) {
  return HasCaptionLayout(obj) &&
         (RowOf(*obj) == ConstraintRow::Free || RowOf(*obj) == ConstraintRow::HyperlinkText);
}

bool OnKey(Sketch*, QKeyEvent& event) {
  TextEditor* editor = InPlaceTextEdit::Editor();
  if (editor == nullptr) return false;
  const bool shift = (event.modifiers() & Qt::ShiftModifier) != 0;
  switch (event.key()) {
    case Qt::Key_Escape:
      InPlaceTextEdit::Command(kInPlaceEndCommand, false);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (InPlaceTextEdit::Mode() != kEditParameterValue) break;
      InPlaceTextEdit::Command(kEditNewLine, shift);
      return true;
    case Qt::Key_Tab:
      if (InPlaceTextEdit::Mode() != kEditParameterValue) break;
      InPlaceTextEdit::Command(kEditNextPlaceholder, shift);
      return true;
    default:
      break;
  }
  // Single typed characters go through the edit (value mode maps the
  // Greek shortcuts).
  const QString text = event.text();
  if (text.size() == 1 && text[0].unicode() >= 32 &&
      (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
    char16_t ch = text[0].unicode();
    if (InPlaceTextEdit::Mode() == kEditParameterValue) MapGreekShortcutChar(&ch);
    InPlaceTextEdit::TypeText(&ch, 1);
    return true;
  }
  const bool taken = EditorKeyPress(*editor, event, &Clipboard());
  if (taken) InPlaceTextEdit::ScrollCaretIntoView();
  return taken;
}

bool OnInputMethod(Sketch*, QInputMethodEvent& event) {
  TextEditor* editor = InPlaceTextEdit::Editor();
  if (editor == nullptr) return false;
  const bool taken = EditorInputMethod(*editor, event);
  if (taken) InPlaceTextEdit::ScrollCaretIntoView();
  return taken;
}

bool OnPointer(Sketch* sketch, QMouseEvent& event, ScreenPoint point, PointerEventKind kind) {
  if (!EditingOn(sketch)) {
    EditState().gesture = Gesture::kNone;
    return false;
  }
  TextEditor* editor = InPlaceTextEdit::Editor();
  const bool shift = (event.modifiers() & Qt::ShiftModifier) != 0;
  if (kind == PointerEventKind::Press || kind == PointerEventKind::DoubleClick) {
    bool corner = false;
    if (InPlaceTextEdit::ContainsPoint(point, &corner)) {
      if (corner && InPlaceTextEdit::Mode() == kEditCaption) {
        EditState().gesture = Gesture::kWrapWidth;
        editor->BeginWrapWidthTracking(point.x, point.y);
      } else {
        EditState().gesture = Gesture::kText;
        editor->MousePress(point.x, point.y, shift);
      }
      return true;
    }
    // Outside the box: a caption takes a reference to the object clicked,
    // or with the point tool to a point made on the paper; anywhere else
    // the edit ends (the press does nothing more).
    if (InPlaceTextEdit::Mode() == kEditCaption &&
        (HitTestSketch(sketch, point, nullptr, true, nullptr, nullptr) != nullptr ||
         PointerSvc().CurrentTool() == kToolPoint) &&
        BeginReferencePick(point)) {
      EditState().gesture = Gesture::kPick;
      return true;
    }
    EditState().gesture = Gesture::kNone;
    EndInPlaceTextEdit(true);
    return true;
  }
  switch (EditState().gesture) {
    case Gesture::kText:
      if (kind == PointerEventKind::Move) {
        editor->MouseMove(point.x, point.y);
      } else {
        editor->MouseRelease(point.x, point.y);
        EditState().gesture = Gesture::kNone;
      }
      return true;
    case Gesture::kWrapWidth:
      if (kind == PointerEventKind::Move) {
        editor->TrackWrapWidth(point.x, point.y);
      } else {
        editor->EndWrapWidthTracking();
        EditState().gesture = Gesture::kNone;
      }
      return true;
    case Gesture::kPick:
      if (kind == PointerEventKind::Move) {
        TrackReferencePick(point);
      } else {
        EndReferencePick(point);
        EditState().gesture = Gesture::kNone;
      }
      return true;
    case Gesture::kNone:
      break;
  }
  return false;
}

// An object whose label the text tool shows and hides with a press: its
// class draws the label, and its text is not of the kinds the tool leaves
// alone (4 and 8).
bool TextToolTogglesLabel(const Sketch& sketch, GObj* obj) {
  const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
  return cls != nullptr && cls->textCategory != 4 && cls->textCategory != 8 &&
         ClassDrawsLabel(sketch, obj);
}

void RefreshLabelCommands(GObj* obj) {
  if (!IsSelected(obj)) return;
  CommandSvc().MarkCommandClassDirty(RefreshClass::Selection);
  CommandSvc().MarkCommandClassDirty(RefreshClass::TextEdit);
}

// The text tool (a press on a label drags it, in the pointer machine): a
// press on an object that draws a label shows or hides it; on a caption
// edits it; elsewhere makes a new one (whose editing starts through the
// captions' starter).
class TextTool : public PointerTool {
 public:
  void Press(PointerStateMachine&, Sketch& sketch, int32_t, int32_t, ScreenPoint point) override {
    GObj* hit = HitTestSketch(&sketch, point, nullptr, true, nullptr, nullptr);
    if (TextToolTogglesLabel(sketch, hit)) {
      const bool show = hit->label.shown == 0;
      const UndoStepCapture capture(&sketch);
      PushLooksStep(sketch, show ? u"显示标签" : u"隐藏标签");
      ShowLabel(&sketch, hit, show, nullptr, true);
      RefreshLabelCommands(hit);
    } else if (EditableCaption(hit)) {
      BeginInPlaceTextEdit(sketch, hit, false, kEditCaption, 0);
    } else {
      CreateCaptionAtPoint(&sketch, point.x, point.y, 0, 0);
    }
    RequestViewUpdate(&sketch, false);
  }
  // A double click on a label, or on an object that draws one, opens the
  // label page of its object (showing a hidden label first).
  bool DoubleClick(PointerStateMachine&, Sketch& sketch, int32_t, int32_t,
                   ScreenPoint point) override {
    uint8_t flags = 0;
    GObj* hit = HitTestSketch(&sketch, point, nullptr, true, &flags, nullptr);
    if (hit == nullptr || ((flags & kHitLabel) == 0 && !TextToolTogglesLabel(sketch, hit)))
      return false;
    if (TextToolTogglesLabel(sketch, hit) && hit->label.shown == 0) {
      ShowLabel(&sketch, hit, true, nullptr, true);
      RefreshLabelCommands(hit);
    }
    RequestViewUpdate(&sketch, false);
    return DialogSvc().ShowObjectProperties(sketch, hit, kPropertiesLabelPage);
  }
};
TextTool g_textTool;

class CaptionDoubleClick : public ObjectDoubleClickHandler {
 public:
  bool DoubleClickObject(Sketch& sketch, GObj* obj, int32_t, int32_t) override {
    if (!EditableCaption(obj)) return false;
    return BeginInPlaceTextEdit(sketch, obj, false, kEditCaption, 0) == 0;
  }
};
CaptionDoubleClick g_captionDoubleClick;

// The arrow's double click on a label opens the label page, as the text
// tool's does.
class LabelPageOnDoubleClick : public LabelEditHandler {
 public:
  bool EditLabel(Sketch& sketch, GObj* obj) override {
    ViewSvc().RequestViewUpdate(&sketch, 0);
    return DialogSvc().ShowObjectProperties(sketch, obj, kPropertiesLabelPage);
  }
};
LabelPageOnDoubleClick g_labelPageOnDoubleClick;

void DrawFrame(const ShortRect& rect, RenderContext* context) {
  DrawTextBoxFrame(rect, context, true);
}

// The caret keeps in sight in the view of the sketch being edited.
void ScrollActiveView(Sketch& sketch, int32_t dx, int32_t dy) {
  SketchView* view = ActiveSketchView(&sketch);
  if (view == nullptr) return;
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + dx);
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + dy);
}

// A free point where the paper was pressed, while the point tool is the
// current tool.
GObj* MakePointForReference(Sketch& sketch, ScreenPoint at) {
  if (PointerSvc().CurrentTool() != kToolPoint) return nullptr;
  GObj* point =
      CreateObjectWithDefaults(sketch, ConstraintRow::Free, 0, 0, nullptr, 0, true, false, nullptr);
  if (point != nullptr) Point::MoveTo(sketch, point, 1, nullptr, false, at.x, at.y);
  return point;
}

void ShowFormatBarForEdit(Sketch* sketch) {
  FrameAccess* frame = FrameAccess::Instance();
  const std::optional<DocumentPreferences> preferences = GetActivePreferences(sketch);
  if (frame == nullptr || frame->FormatBar() == nullptr || !preferences ||
      preferences->showTextToolbar == 0 || frame->FormatBar()->isVisible()) {
    return;
  }
  frame->FormatBar()->show();
  EditState().formatBarShownForEdit = true;
}

// The text window goes when the edit showed it or it floats on its own.
void HideTextWindow() {
  FrameAccess* frame = FrameAccess::Instance();
  QToolBar* bar = frame != nullptr ? frame->FormatBar() : nullptr;
  if (bar != nullptr && bar->isVisible() &&
      (EditState().formatBarShownForEdit || bar->isFloating())) {
    bar->hide();
  }
  EditState().formatBarShownForEdit = false;
}

// The view hands its input to the edit open on its sketch first.
class EditorTextInput final : public ViewTextInput {
 public:
  bool Editing(Sketch* sketch) override { return EditingOn(sketch); }
  bool Key(Sketch* sketch, QKeyEvent& event) override { return OnKey(sketch, event); }
  bool InputMethod(Sketch* sketch, QInputMethodEvent& event) override {
    return OnInputMethod(sketch, event);
  }
  bool Pointer(Sketch* sketch, QMouseEvent& event, ScreenPoint point,
               PointerEventKind kind) override {
    return OnPointer(sketch, event, point, kind);
  }
  bool EnterKey(Sketch* sketch) override {
    if (InPlaceTextEdit::IsOpen()) return false;
    if (EditSelectedParameterValue(sketch)) return true;
    // A single selected caption opens for editing.
    GObj* only = sketch->At(sketch->selectionHead);
    if (only == nullptr || sketch->At(only->nextSelected) != nullptr || !EditableCaption(only)) {
      return false;
    }
    return BeginInPlaceTextEdit(*sketch, only, false, kEditCaption, 0) == 0;
  }
};

}  // namespace

void FillObjectPropertyMenu(QMenu* menu, const std::vector<ReferenceProperty>& entries,
                            int32_t current) {
  for (size_t i = 0; i < entries.size(); ++i) {
    QAction* action = menu->addAction(QString::fromStdU16String(entries[i].text));
    action->setData(static_cast<int>(i));
    action->setCheckable(true);
    action->setChecked(static_cast<int32_t>(i) == current);
  }
}

int32_t TrackObjectPropertyMenu(const std::vector<ReferenceProperty>& entries, int32_t current,
                                QWidget* parent) {
  QMenu menu(parent);
  FillObjectPropertyMenu(&menu, entries, current);
  if (current >= 0 && current < static_cast<int32_t>(entries.size())) {
    menu.setActiveAction(menu.actions().at(current));
  }
  // Whichever way an entry is triggered (a click, a key, a program), it is
  // the answer.
  int32_t chosen = -1;
  QObject::connect(&menu, &QMenu::triggered, [&chosen, &menu](QAction* action) {
    chosen = action->data().toInt();
    menu.close();
  });
  menu.exec(QCursor::pos());
  return chosen;
}

std::optional<DocumentPreferences> GetActivePreferences(const Sketch* sketch) {
  if (sketch == nullptr) return std::nullopt;
  return SketchPreferences(sketch);
}

void InstallInPlaceWiring(Modules& modules) {
  InstallInPlaceEditing(modules);
  InPlaceEditHooks hooks;
  hooks.drawFrame = &DrawFrame;
  hooks.scrollBy = &ScrollActiveView;
  hooks.showMessage = [](int32_t message) { ShowEngineMessage(message, 0); };
  hooks.beep = [] { QApplication::beep(); };
  // The format bar follows the caret's style and the edit's end.
  hooks.commandRefresh = [] {
    if (FrameAccess* frame = FrameAccess::Instance()) frame->UpdateFormatBar();
  };
  hooks.setDefaultStyle = [](const TextStyle& style) {
    DocumentSvc().SetDefaultTextStyle(1, style);
  };
  // An emptied caption goes with its dependents, as one step the history
  // can bring back whole.
  hooks.deleteSelection = [](Sketch& sketch) { DeleteSelectedObjects(sketch); };
  hooks.objectAt = [](Sketch& sketch, ScreenPoint point) {
    return HitTestSketch(&sketch, point, nullptr, true, nullptr, nullptr);
  };
  hooks.makePoint = &MakePointForReference;
  hooks.showToolbox = &ShowFormatBarForEdit;
  hooks.hideTextWindow = &HideTextWindow;
  hooks.chooseProperty = [](const std::vector<ReferenceProperty>& entries, int32_t current, GObj*) {
    return TrackObjectPropertyMenu(entries, current,
                                   ActiveSketchView(InPlaceTextEdit::EditSketch()));
  };
  modules.Hooks<InPlaceEditHooks>().Install(hooks);
  static EditorTextInput input;
  modules.Service<ViewTextInput>().Install(&input);
  PointerTools(modules).Register(kToolText, &g_textTool);
  modules.Subscribers<ObjectDoubleClickHandler>().Add(&g_captionDoubleClick);
  modules.Service<LabelEditHandler>().Install(&g_labelPageOnDoubleClick);
}

}  // namespace vel
