/*
 * Connects action buttons to the rest of the program. InstallButtonWiring registers adapters
 * through which button code starts motions, turns pages, opens links, plays tones and sets
 * captions, and through which the frame tick, pointer, drawing and document code reach the
 * buttons. The Action Buttons command turns the selection into targets, creates the button and has
 * FinishNewButton give it a caption and face. Caption and face are kept in step through FitFace,
 * reached from caption changes, from creation and from drawing. The document hooks sit on top of
 * those installed before them.
 */
#include "app/wiring/button_wiring.h"

#include <QString>
#include <algorithm>
#include <memory>

#include "app/links/link_opener.h"
#include "commands/command_table.h"
#include "document/engine_document.h"
#include "document/file_string.h"
#include "document/forwarding_document_hooks.h"
#include "document/page.h"
#include "document/page_links.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/action_button_services.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"
#include "interaction/action_button.h"
#include "interaction/action_button_codec.h"
#include "interaction/action_button_environment.h"
#include "interaction/audio_sink.h"
#include "interaction/hit_testing.h"
#include "interaction/motion_button_link.h"
#include "interaction/motion_create.h"
#include "interaction/motion_list.h"
#include "interaction/motion_params.h"
#include "interaction/pointer_handlers.h"
#include "interaction/sound_check.h"
#include "interaction/tone_generator.h"
#include "render/button_draw.h"
#include "render/render_context.h"
#include "render/text_draw_state.h"
#include "text/labels.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "view/view_host.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// The command record of Action Buttons ▸ 链接….
constexpr int32_t kLinkButtonRecord = 54;

// Declared ahead of its definition because the environment's caption methods refit the face after
// changing the text.
void FitFaceToCaption(Sketch* sketch, ActionButton* b);

// What buttons ask of the program. Apart from its arguments it keeps no state, and methods named
// like a free function qualify the call with vel:: so that they do not call themselves.
class AppButtonEnvironment final : public ButtonEnvironment {
 public:
  // The records are packed back to back, kMotionParamsSize bytes each, in target order. They are
  // decoded, handed to the motion code, which may change them, and encoded again into the same
  // bytes.
  int32_t StartAnimateMotions(Sketch& sketch, GObj* button, const std::vector<ObjRef>& targets,
                              std::vector<uint8_t>* records, Status* code) override {
    std::vector<MotionParams> params(targets.size());
    for (size_t i = 0; i < params.size(); ++i) {
      // Record i is read when its last byte is present. With three targets and bytes for two
      // records, i = 2 needs 3 * kMotionParamsSize bytes, so the third target runs on default
      // parameters.
      if (records->size() >= (i + 1) * kMotionParamsSize) {
        ReadMotionParams(records->data() + i * kMotionParamsSize, kMotionParamsSize, &params[i]);
      } else {
        InitMotionParams(&params[i]);
      }
    }
    const int32_t started = vel::StartAnimateMotions(sketch, button, targets, &params, code);
    // Stops at the first record that does not fit: the buffer is not grown, so parameters
    // defaulted for lack of bytes are not stored.
    for (size_t i = 0; i < params.size() && records->size() >= (i + 1) * kMotionParamsSize; ++i) {
      WriteMotionParams(params[i], records->data() + i * kMotionParamsSize);
    }
    return started;
  }
  Status StartMoveMotions(Sketch& sketch, GObj* button,
                          const std::vector<std::pair<ObjRef, ObjRef>>& pairs, int32_t speedCode,
                          bool follow) override {
    return vel::StartMoveMotions(sketch, pairs, speedCode, button, follow);
  }
  void StopMotionsOfButton(Sketch& sketch, GObj* button) override {
    vel::StopMotionsOfButton(sketch, button);
  }
  void StopAllMotions(Sketch& sketch, int32_t flags) override {
    vel::StopAllMotions(sketch, flags);
  }
  // The genus makes no difference here: the same kind of undo record is pushed for whatever button
  // asks.
  void PushMotionUndo(Sketch& sketch, int32_t /*genus*/) override {
    PushMotionUndoRecord(sketch, 21, nullptr);
  }
  // One default record per target, in the layout StartAnimateMotions reads. Just the number of
  // targets matters; the objects are not looked at.
  std::vector<uint8_t> DefaultMotionParams(const std::vector<GObj*>& targets) override {
    std::vector<uint8_t> bytes(targets.size() * kMotionParamsSize, 0);
    for (size_t i = 0; i < targets.size(); ++i) {
      MotionParams p;
      InitMotionParams(&p);
      WriteMotionParams(p, bytes.data() + i * kMotionParamsSize);
    }
    return bytes;
  }
  void RunFrameTick(Sketch& sketch) override { RunFrameTickSubscribers(&sketch); }
  bool VisibleSize(Sketch& sketch, int32_t* width, int32_t* height) override {
    // The rectangle is brought up to date before it is measured. On failure the caller's width and
    // height stay as they were.
    if (UpdateVisibleSketchRect(&sketch) == 0) return false;
    *width = sketch.visibleRect.right - sketch.visibleRect.left;
    *height = sketch.visibleRect.bottom - sketch.visibleRect.top;
    return true;
  }
  bool ScrollOrigin(Sketch& sketch, int32_t* x, int32_t* y) override {
    const QPoint origin = ProgramModules().Service<ViewHost>().Get().ScrollOrigin(&sketch);
    *x = origin.x();
    *y = origin.y();
    return true;
  }
  void ApplySketchScroll(Sketch& sketch, int32_t x, int32_t y) override {
    ViewHost& host = ProgramModules().Service<ViewHost>().Get();
    // The origin has to be stored first, since the second call is given just the sketch and no
    // position.
    host.SetScrollOrigin(&sketch, QPoint(x, y));
    host.ApplySketchScroll(&sketch);
  }
  void RequestViewUpdate(Sketch& sketch) override { vel::RequestViewUpdate(&sketch, false); }
  int32_t PageIndexOfId(Sketch& sketch, uint16_t id) override {
    SketchDocument* document = sketch.page != nullptr ? sketch.page->document : nullptr;
    int32_t index = -1;
    // The index counts only when a page was found; an unknown id gives -1, like a sketch without a
    // document.
    if (document == nullptr || SketchDocument::FindPageById(document, id, &index) == nullptr) {
      return -1;
    }
    return index;
  }
  int32_t PageCount(Sketch& sketch) override {
    SketchDocument* document = sketch.page != nullptr ? sketch.page->document : nullptr;
    // A sketch outside any document counts as one page, though ShownPageIndex answers -1 for it
    // and PageSketchAt gives null.
    return document != nullptr ? SketchDocument::PageCount(document) : 1;
  }
  Sketch* PageSketchAt(Sketch& sketch, int32_t index) override {
    SketchDocument* document = sketch.page != nullptr ? sketch.page->document : nullptr;
    // The range is checked before the cast to size_t, which would turn -1 into a huge subscript.
    if (document == nullptr || index < 0 || index >= SketchDocument::PageCount(document)) {
      return nullptr;
    }
    return document->pages[static_cast<size_t>(index)]->sketch;
  }
  uint16_t PageIdAt(Sketch& sketch, int32_t index) override {
    SketchDocument* document = sketch.page != nullptr ? sketch.page->document : nullptr;
    // Id 0 is the answer for a missing page, so callers must test for it before using the id.
    if (document == nullptr || index < 0 || index >= SketchDocument::PageCount(document)) return 0;
    return document->pages[static_cast<size_t>(index)]->id;
  }
  int32_t ShownPageIndex(Sketch& sketch) override {
    SketchDocument* document = sketch.page != nullptr ? sketch.page->document : nullptr;
    return document != nullptr ? SketchDocument::CurrentPageIndex(document) : -1;
  }
  void ShowPageAt(Sketch& sketch, int32_t index) override {
    SketchDocument* document = sketch.page != nullptr ? sketch.page->document : nullptr;
    if (document != nullptr && index >= 0) SketchDocument::ShowPage(document, index);
  }
  Status FollowPageLink(Sketch& sketch, int32_t index, int32_t buttonId) override {
    return vel::FollowPageLink(sketch.page != nullptr ? sketch.page->document : nullptr, index,
                               buttonId);
  }
  Status OpenLink(const std::u16string& address) override {
    // The length is passed along because fromUtf16 would otherwise read up to a terminating zero.
    // The link is marked as coming from a document, not from the program itself.
    return vel::OpenLink(CurrentLinkEnvironment(), QString(),
                         QString::fromUtf16(address.data(), static_cast<qsizetype>(address.size())),
                         LinkOrigin::kDocument);
  }
  std::u16string LabelOf(GObj* obj) override { return LabelTextOf(obj); }
  // Level 3 is also the threshold from which FitFaceToCaption and DrawButtonLabel size the face to
  // the caption; keep the three in step.
  bool HasNamedLabel(GObj* obj) override { return obj != nullptr && obj->label.level >= 3; }
  std::u16string GenusName(int32_t genus, bool plural) override {
    return GetGenusName(genus, plural, 0);
  }
  void RegenerateCaption(Sketch& sketch, GObj* button) override {
    int32_t level = 6;
    const std::u16string caption = ActionButtonDefaultCaption(sketch, button, 256, &level);
    // The level goes into the caption call as 6 and is stored as that call leaves it. It must be
    // set before the face is fitted, because FitFaceToCaption measures the caption at level 3 or
    // higher and otherwise uses a size of zero.
    button->label.level = level;
    SetLabelText(&sketch, button, caption, true);
    if (ActionButton* b = AsButton(button)) FitFaceToCaption(&sketch, b);
  }
  void SetUserCaption(Sketch& sketch, GObj* button, const std::u16string& caption) override {
    vel::SetLabelByUser(&sketch, button, caption, true);
    // A typed caption can be wider or narrower than the old one, so the face is fitted again at
    // once.
    if (ActionButton* b = AsButton(button)) FitFaceToCaption(&sketch, b);
  }
  void ShowMessage(Status code) override { ShowEngineMessage(code, 0); }
  // The first object is required and the second optional. On success the caller holds the
  // generator as an opaque pointer and must give it back through CloseTonePlayer.
  Status CreateTonePlayer(Sketch& sketch, GObj* first, GObj* second, void** player) override {
    *player = nullptr;
    std::unique_ptr<ToneFunction> left(NewCalculationToneFunction(&sketch, first));
    std::unique_ptr<ToneFunction> right(
        second != nullptr ? NewCalculationToneFunction(&sketch, second) : nullptr);
    // Tested after both are made; on this return the unique_ptrs free whatever was created, and
    // the player stays null.
    if (left == nullptr) return kStatusSoundProblem;
    ToneGenerator* generator = nullptr;
    // The generator takes over both functions. The right one comes first in the argument list, and
    // is null for a sound with a single function.
    const Status code = CreateToneGenerator(std::move(right), std::move(left), &generator);
    *player = generator;
    return code;
  }
  void CloseTonePlayer(void* player) override {
    CloseAndFreeToneGenerator(static_cast<ToneGenerator*>(player));
  }
  void PollTonePlayer(void* player) override {
    PollToneGenerator(static_cast<ToneGenerator*>(player));
  }
};

class ButtonServices final : public ActionButtonServices {
 public:
  void SyncDependentHideShowButtons(Sketch& sketch, GObj* obj) override {
    vel::SyncDependentHideShowButtons(sketch, obj);
  }
  // Key 0 clears the shortcut directly and succeeds for any button; other keys go through
  // SetButtonShortcutKey, which may refuse them. An object that is not a button gives false.
  bool SetButtonShortcut(GObj* button, char16_t key) override {
    ActionButton* b = AsButton(button);
    if (b == nullptr) return false;
    if (key == 0) {
      b->shortcut = 0;
      return true;
    }
    return SetButtonShortcutKey(key, button);
  }
  std::u16string ButtonDefaultCaption(Sketch* sketch, GObj* button) override {
    // The caption call takes a reference, so an empty sketch stands in when the caller has none.
    // The level it reports is dropped: this is a question and does not change the button.
    Sketch none(ProgramModules());
    int32_t level = 6;
    return ActionButtonDefaultCaption(sketch != nullptr ? *sketch : none, button, 256, &level);
  }
};

// One object on three subscriber lists: the frame tick polls the buttons, and the other two let go
// of what a vanished object or a closing sketch leaves behind.
class ButtonNotices final : public FrameTickSubscriber,
                            public ObjectGoneSubscriber,
                            public SketchNoticeSubscriber {
 public:
  int32_t OnFrameTick(Sketch* sketch) override { return PollActionButtons(sketch); }
  void OnObjectGone(Sketch& sketch, GObj* obj) override { ReleaseActionButton(sketch, obj); }
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    // Sounds stop at any notice, but the schedule is forgotten just when the sketch is being
    // destroyed, so it outlives the other notices.
    StopButtonSounds(sketch);
    if (notice == SketchNotice::kDestroying) ForgetButtonSchedule(sketch);
  }
};

class ButtonPresses final : public ButtonPressHandler {
 public:
  void SetPressedLook(Sketch& sketch, GObj* button, bool on) override {
    SetButtonPressed(sketch, button, on);
  }
  bool Contains(Sketch& /*sketch*/, GObj* button, ScreenPoint point) override {
    return HitTestButtonFace(button, point);
  }
  void Click(Sketch& sketch, GObj* button) override { ClickActionButton(sketch, button); }
};

// PageIndexOf and PageIdAt are plain functions because RemapButtonPageLinks takes function
// pointers; the document travels through the untyped data argument. They are inverses, with -1 for
// an unknown id and 0 for an index without a page.
int32_t PageIndexOf(uint16_t id, void* data) {
  int32_t index = -1;
  auto* document = static_cast<SketchDocument*>(data);
  return SketchDocument::FindPageById(document, id, &index) != nullptr ? index : -1;
}
uint16_t PageIdAt(int32_t index, void* data) {
  const PageRecord* page = PageAt(static_cast<SketchDocument*>(data), index);
  return page != nullptr ? page->id : 0;
}

// Answers for action buttons and passes questions about other objects to the hooks below, which it
// was built on.
class ButtonDocumentHooks final : public ForwardingDocumentHooks {
 public:
  using ForwardingDocumentHooks::ForwardingDocumentHooks;
  int32_t ActionButtonId(GObj* button) override {
    const ActionButton* b = AsButton(button);
    return b != nullptr ? b->extra : Next()->ActionButtonId(button);
  }
  void PerformButtonAction(Sketch& sketch, GObj* button) override {
    vel::PerformButtonAction(sketch, button, nullptr);
  }
  bool PageLinkTarget(GObj* button, uint16_t* pageId, int32_t* buttonId) override {
    const ActionButton* b = AsButton(button);
    if (b == nullptr) return Next()->PageLinkTarget(button, pageId, buttonId);
    // A button of another type is answered here with false, without asking the next hooks and with
    // the outputs untouched.
    if (b->type != kButtonPageLink) return false;
    *pageId = static_cast<uint16_t>(b->state);
    *buttonId = b->word2;
    return true;
  }
  void RemapButtonPageLinks(Sketch* sketch, SketchDocument* document, bool toIndexes) override {
    if (document == nullptr) return;
    // Both converters go along whichever way toIndexes points, so the callee can pick the one it
    // needs.
    vel::RemapButtonPageLinks(sketch, toIndexes, &PageIndexOf, &PageIdAt, document);
  }
};

// The caption's size as the face shows it: the label, made in the button's
// sketch, laid out in the button's text style.
void MeasureCaption(Sketch* sketch, GObj* obj, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  TextNode* node = EnsureLabelNode(sketch, obj);
  if (node == nullptr) return;
  TextDrawState state;
  state.style = obj->textStyle;
  // Marked dirty so that the layout is worked out afresh in this style, whatever style the node
  // was last laid out in.
  MarkTextDirty(node);
  LayoutText(&state, node);
  *width = std::clamp(node->width, 0, 30000);
  *height = std::clamp(node->ascent + node->descent, 0, 30000);
}

// Lays the face out around a caption of that size; what changed is drawn
// again where it was and where it is, in the button's sketch (none: nothing
// is redrawn).
void FitFace(Sketch* sketch, ActionButton* b, int32_t width, int32_t height) {
  // The old face is kept before LayoutButtonFace overwrites it; both the comparison and the redraw
  // below need it.
  const int16_t right = b->faceRight;
  const int16_t bottom = b->faceBottom;
  const ShortRect before = b->screenRect;
  // Callers clamp both sizes to 0..30000, under the 16-bit limit of 32767, so the narrowing loses
  // nothing.
  b->labelWidth = static_cast<int16_t>(width);
  b->labelHeight = static_cast<int16_t>(height);
  LayoutButtonFace(b, width, height);
  // An unchanged face must not be invalidated: this is also reached while drawing, and would then
  // ask for another draw for nothing.
  if (right == b->faceRight && bottom == b->faceBottom && before == b->screenRect) return;
  if (sketch == nullptr) return;
  // The button now holds its new rectangle, so the old place has to be given explicitly or the
  // former face would stay on screen.
  AddDirtyRect(*sketch, before);
  InvalidateObject(*sketch, b);
}

void FitFaceToCaption(Sketch* sketch, ActionButton* b) {
  int32_t width = 0;
  int32_t height = 0;
  // Below level 3 the caption is not measured and the face is laid out around a size of 0 by 0.
  if (b->label.level >= 3) MeasureCaption(sketch, b, &width, &height);
  FitFace(sketch, b, width, height);
}

// A button that has no face yet gets one around its caption before it is
// drawn: drawn first, the face would show at its empty size.
void LayOutUnlaidFace(Sketch* sketch, GObj* obj) {
  ActionButton* b = AsButton(obj);
  // A negative label width also marks a face as not laid out; FitFace stores sizes of 0 or more,
  // so the mark goes away once it has run.
  if (b != nullptr && (b->laidOut == 0 || obj->labelWidth < 0)) FitFaceToCaption(sketch, b);
}

// The caption on the face: the label's text drawn from the top left. A
// face that does not fit the caption as drawn is laid out again.
void DrawButtonLabel(RenderContext* context, GObj* obj, int32_t x, int32_t y, ColorRef /*colour*/,
                     float alpha) {
  Sketch* sketch = context != nullptr ? context->sketch : nullptr;
  TextNode* node = EnsureLabelNode(sketch, obj);
  if (node == nullptr) return;
  // Text is placed by its baseline while y is the top edge, so the ascent is added: with y = 40
  // and an ascent of 12 the baseline is at 52.
  DrawTextNodeAt(context, node, obj->textStyle, x, y + node->ascent, alpha, nullptr);
  ActionButton* b = AsButton(obj);
  if (b == nullptr || obj->label.level < 3) return;
  const int32_t w = std::clamp(node->width, 0, 30000);
  const int32_t h = std::clamp(node->ascent + node->descent, 0, 30000);
  // The comparison uses the same clamped sizes FitFace stores; unclamped, a caption 31000 wide
  // would differ from its stored 30000 and be refitted at each draw. This draw keeps the old face,
  // and the areas FitFace marks bring up the new one later.
  if (w != obj->labelWidth || h != obj->labelHeight || b->laidOut == 0) FitFace(sketch, b, w, h);
}

// What the drawing layer asks of a button's face.
class ButtonFacePainter final : public ButtonPainter {
 public:
  // The count of runs under way serves as the pressed count, so a button can look pressed while
  // its action runs. Other objects give 0.
  int32_t PressedCount(const GObj* obj) override {
    const ActionButton* b = AsButton(obj);
    return b != nullptr ? b->runCount : 0;
  }
  void DrawLabel(RenderContext* context, GObj* obj, int32_t x, int32_t y, ColorRef colour,
                 float alpha) override {
    DrawButtonLabel(context, obj, x, y, colour, alpha);
  }
  void LayOut(Sketch* sketch, GObj* obj) override { LayOutUnlaidFace(sketch, obj); }
};

std::vector<GObj*> SelectedOldestFirst(const Sketch& sketch) {
  std::vector<GObj*> out;
  // Caps the walk at the number of objects, so a selection chain that loops back on itself still
  // ends.
  size_t steps = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr && steps-- > 0;
       obj = sketch.At(obj->nextSelected)) {
    out.push_back(obj);
  }
  // The list is newest first; buttons take their targets in the order they
  // were selected (a series runs them so, a move pairs them so).
  std::reverse(out.begin(), out.end());
  // Selecting A, B, C leaves the chain C, B, A, which comes out as A, B, C.
  return out;
}

// Gives a new button its automatic caption and face.
void FinishNewButton(Sketch& sketch, ActionButton* b) {
  // Called by CreateActionButton through options.finish, for single buttons and for both of the
  // hide and show pair.
  if (b == nullptr) return;
  int32_t level = 6;
  const std::u16string caption = ActionButtonDefaultCaption(sketch, b, 256, &level);
  // Level first, face last: FitFaceToCaption reads both the level and the text set here.
  b->label.level = level;
  SetLabelText(&sketch, b, caption, false);
  b->label.shown = 1;
  FitFaceToCaption(&sketch, b);
}

// The Action Buttons submenu: a button of the argument's kind over the
// selection (11: a hide and a show button, one history step).
void ActionButtonCommand(Sketch* sketch, int32_t kind) {
  if (sketch == nullptr) return;
  // The Link row has a static state, whose argument is its record number.
  if (kind == kLinkButtonRecord) kind = kButtonPageLink;
  std::vector<GObj*> targets = SelectedOldestFirst(*sketch);
  SketchDocument* document = sketch->page != nullptr ? sketch->page->document : nullptr;
  ButtonCreateOptions options;
  if (document != nullptr) {
    const int32_t pages = SketchDocument::PageCount(document);
    options.singlePageDocument = pages <= 1;
    const int32_t current = SketchDocument::CurrentPageIndex(document);
    // The suggested link target is the first page, or the second when the first is the one shown.
    // With three pages, index 0 shown gives page 1 and index 2 shown gives page 0; a single page
    // gives itself.
    const PageRecord* page = PageAt(document, current == 0 && pages > 1 ? 1 : 0);
    options.linkedPageId = page != nullptr ? page->id : 0;
  }
  switch (kind) {
    case kButtonPageLink:
    case kButtonWebLink:
      // Link buttons act on a page or an address, so the selected objects are not taken as
      // targets.
      targets.clear();
      break;
    case kButtonSeries:
      for (size_t i = 0; i < targets.size(); ++i) {
        const ActionButton* b = AsButton(targets[i]);
        if (b == nullptr) continue;
        // A page link may stand just at the end of a series. Of three targets it is accepted at i
        // = 2; at 0 or 1 the message is shown and no button is made.
        if (b->type == kButtonPageLink && i + 1 != targets.size()) {
          ShowEngineMessage(149, 0);
          return;
        }
        // A web link is refused at any position, the last one included.
        if (b->type == kButtonWebLink) {
          ShowEngineMessage(150, 0);
          return;
        }
      }
      break;
    case kButtonSoundOne:
    case kButtonSoundTwo:
      // A warning about the function may stop the button being made.
      if (!targets.empty() &&
          !ConfirmSoundFunction(sketch, targets[0], targets.size() > 1 ? targets[1] : nullptr)) {
        return;
      }
      break;
    default:
      break;
  }
  if (kind == 11) {
    // Neither creation records its own undo; the pair is recorded once below, so a single undo
    // removes both.
    options.recordUndo = false;
    options.finish = &FinishNewButton;
    ActionButton* hide = CreateActionButton(sketch, kButtonHide, targets, options);
    ActionButton* show = CreateActionButton(sketch, kButtonShow, targets, options);
    for (ActionButton* b : {hide, show}) {
      // With two buttons each has a fixed role, so the toggle flag is cleared on both.
      if (b != nullptr) b->flags = static_cast<uint16_t>(b->flags & ~kHideShowToggle);
    }
    if (hide != nullptr && show != nullptr) {
      // The chain runs hide, show, end. It must be linked before RecordObjectChainUndo, which gets
      // just its head and reaches the show button through nextInChain.
      hide->nextInChain = show->self;
      show->nextInChain = kNoObject;
      UndoDescriptor d;
      d.nameId = UndoNameOf(UndoKind::Created);
      RecordObjectChainUndo(*sketch, d, false, hide);
    }
    return;
  }
  // The new button's sheet opens on its page; cancelling it takes the
  // button away again.
  options.askProperties = true;
  options.finish = &FinishNewButton;
  ActionButton* b = CreateActionButton(sketch, kind, targets, options);
  if (b == nullptr) return;
  // A lone hide button has its mode matched to its targets after creation; the pair above returns
  // earlier and keeps its fixed roles.
  if (b->type == kButtonHide) SyncHideShowButtonMode(*sketch, b);
}

// These live as long as the program because the services and subscriber lists are given their
// addresses. The document hooks are made at install time, since their constructor needs the hooks
// they forward to.
AppButtonEnvironment g_environment;
ButtonServices g_services;
ButtonNotices g_notices;
ButtonPresses g_presses;
std::unique_ptr<ButtonDocumentHooks> g_documentHooks;

// A button counts the motions it started.
class ButtonRunsOfMotions final : public MotionButtonLink {
 public:
  void Acquire(Sketch& sketch, GObj* button) override { AcquireButtonRun(sketch, button); }
  void Release(Sketch& sketch, GObj* button) override { ReleaseButtonRun(sketch, button); }
};

// The hit test's question for buttons: is the point on the face.
bool ButtonFaceUnder(GObj* button, ScreenPoint point) {
  return HitTestButtonFace(button, point);
}

}  // namespace

// The class comes first, then what buttons ask of the program, then what the program asks of
// buttons.
void InstallButtonWiring(Modules& modules) {
  InstallActionButtonClass(modules);
  modules.Service<ButtonEnvironment>().Install(&g_environment);
  modules.Service<ActionButtonServices>().Install(&g_services);
  modules.Subscribers<FrameTickSubscriber>().Add(&g_notices);
  modules.Subscribers<ObjectGoneSubscriber>().Add(&g_notices);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_notices);
  modules.Service<ButtonPressHandler>().Install(&g_presses);
  modules.Hooks<HitTestHooks>().Set(&HitTestHooks::buttonHit, &ButtonFaceUnder);
  static ButtonFacePainter painter;
  modules.Service<ButtonPainter>().Install(&painter);
  modules.Hooks<ButtonStringCodec>().Install({&EncodeFileString, &DecodeFileString});
  InstallCommandAction(modules, CommandAction::CreateActionButton, &ActionButtonCommand);
  // Built on the current top hooks before taking their place; in the other order it would forward
  // to itself.
  g_documentHooks = std::make_unique<ButtonDocumentHooks>(&DocumentHooksIn(modules));
  modules.Hooks<DocumentHooksChain>().Replace(
      &DocumentHooksChain::top, static_cast<EngineDocumentHooks*>(g_documentHooks.get()));
  static ButtonRunsOfMotions motionRuns;
  modules.Service<MotionButtonLink>().Install(&motionRuns);
}

void UninstallButtonWiring() {
  // The hooks below are put back on top before reset frees these, so that the chain does not keep
  // a pointer to a deleted object.
  if (g_documentHooks != nullptr && &DocumentHooksIn(ProgramModules()) == g_documentHooks.get()) {
    ProgramModules().Hooks<DocumentHooksChain>().Replace(&DocumentHooksChain::top,
                                                         g_documentHooks->Next());
  }
  g_documentHooks.reset();
  ProgramModules().Service<ActionButtonServices>().Install(nullptr);
}

}  // namespace vel
