/*
 * Carries out cut, copy, paste, clear and select-all on a sketch, each turning to the text of the
 * in-place editor when that editor is open in the same sketch. Copying passes a lone picture along
 * as an object and serializes any other selection into a block, noting how far the copied area lay
 * from the visible corner. That offset is shared state: it has to be stored before
 * ResetPasteAnchors reads it. For pasting, the state handler works out the argument bits that
 * PasteCommand acts on, so both must try the sources in the same order: editor text, sketch data,
 * pictures.
 */
#include "app/clipboard/edit_commands.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>

#include "app/clipboard/clipboard_exchange.h"
#include "app/clipboard/clipboard_sketch.h"
#include "app/clipboard/data_import.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/shell/frame_access.h"
#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/edit/clipboard_selection.h"
#include "commands/selection_census.h"
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "constructions/picture_edit.h"
#include "constructions/picture_replace.h"
#include "dialogs/controls/text_clipboard_qt.h"
#include "document/clipboard_block.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/base/refresh_class.h"
#include "engine/geometry/extent.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "text/in_place_edit.h"
#include "text/text_editor_clipboard.h"
#include "values/table.h"
#include "values/table_cells.h"

namespace vel {

namespace {

// The copied objects' picture reaches this far around them.
constexpr int32_t kCopyMargin = 10;

// StringList::CommandText texts of the Paste item.
constexpr uint16_t kTextPaste = 219;
constexpr uint16_t kTextPastePicture = 241;
constexpr uint16_t kTextPasteDrawing = 242;
constexpr uint16_t kTextReplacePicture = 243;
constexpr uint16_t kTextReplaceDrawing = 244;
constexpr uint16_t kTextPasteText = 245;

void Beep() {
  if (const std::function<void()> beep = ProgramModules().Hooks<EditBeepHook>().Get().beep) {
    beep();
  } else {
    QApplication::beep();
  }
}

// One adapter, built on first use, serves the text cut, copy and paste alike.
QtTextClipboard& TextBoard() {
  static QtTextClipboard board;
  return board;
}

// An editor open in another sketch does not count, so the commands then work on this sketch's
// objects.
bool EditorOpenIn(Sketch* sketch) {
  return sketch != nullptr && InPlaceTextEdit::IsOpen() &&
         InPlaceTextEdit::EditSketch() == sketch && InPlaceTextEdit::Editor() != nullptr;
}

// The one selected object, or null.
GObj* SingleSelected(const Sketch& sketch) {
  // The selection is a chain from selectionHead through nextSelected, so a single object is a head
  // without a successor.
  GObj* first = sketch.At(sketch.selectionHead);
  if (first == nullptr || sketch.At(first->nextSelected) != nullptr) return nullptr;
  return first;
}

// A genus counts as a drawing's when it is simple and leads to Genus::Drawing.
bool IsDrawingGenus(int32_t genus) {
  return genus < kFirstCompoundGenus && GenusIsA(genus, Genus::Drawing) != 0;
}

}  // namespace

void ResetPasteAnchors(Sketch* copiedFrom) {
  Sketch* current = copiedFrom;
  FrameAccess* frame = FrameAccess::Instance();
  if (frame == nullptr || frame->Documents() == nullptr) {
    // With no document manager there are no pages to walk, so only the given sketch can be
    // cleared.
    if (current != nullptr) {
      current->pasteAnchorX = kNoPastePoint;
      current->pasteAnchorY = kNoPastePoint;
    }
  } else {
    for (VelAppDoc* document : frame->Documents()->Documents()) {
      SketchDocument* engine = document != nullptr ? document->Engine() : nullptr;
      if (engine == nullptr) continue;
      for (int32_t i = 0; i < SketchDocument::PageCount(engine); ++i) {
        PageRecord* page = PageAt(engine, i);
        if (page == nullptr || page->sketch == nullptr) continue;
        page->sketch->pasteAnchorX = kNoPastePoint;
        page->sketch->pasteAnchorY = kNoPastePoint;
      }
    }
  }
  // This has to follow the clearing above, which would wipe the new anchor. With the visible left
  // edge at 100 and an offset of 30 the anchor lands at 130; the sum is formed in 32 bits and then
  // saturated, so it cannot wrap.
  const CopyOffset offset = LastCopyOffset();
  if (current != nullptr && offset.IsSet()) {
    current->pasteAnchorX = ShortRect::Saturate(int32_t{current->visibleRect.left} + offset.x);
    current->pasteAnchorY = ShortRect::Saturate(int32_t{current->visibleRect.top} + offset.y);
  }
}

void CopySelection(Sketch* sketch, bool cut) {
  if (sketch == nullptr) return;
  if (EditorOpenIn(sketch)) {
    TextEditor& editor = *InPlaceTextEdit::Editor();
    const bool done =
        cut ? CutToClipboard(editor, TextBoard()) : CopyToClipboard(editor, TextBoard());
    if (cut) InPlaceTextEdit::ScrollCaretIntoView();
    if (!done) Beep();
    // Copied text has no position in the sketch, so the offset of an earlier object copy must not
    // survive it.
    LastCopyOffset() = CopyOffset{};
    return;
  }
  GObj* single = SingleSelected(*sketch);
  // With nothing selected the clipboard and the last offset stay as they were.
  if (sketch->At(sketch->selectionHead) == nullptr) return;

  ClipboardCopy copy;
  CopyOffset offset;
  // A lone picture goes as the object itself with its screen rectangle; no block is made and the
  // offset keeps its default.
  if (single != nullptr && IsPicture(single)) {
    copy.picture = single;
    copy.rect = single->screenRect;
  } else {
    ShortRect copied;
    Status code = SerializeSelection(sketch, &copy.block, &copied);
    // A lone table also travels as tab-separated text. A closing NUL is dropped before the
    // conversion, and an export with nothing left counts as out of memory and stops the whole
    // copy.
    if (code < kStatusFailure && single != nullptr && IsTable(single)) {
      std::string text = TableExportText(AsTable(single), u"\t");
      if (!text.empty() && text.back() == '\0') text.pop_back();
      if (text.empty()) {
        code = kStatusOutOfMemory;
      } else {
        copy.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
      }
    }
    // Leaving here comes before the clipboard is filled and before the deletion, so a cut that
    // cannot be serialized removes nothing.
    if (IsFailure(code)) {
      ShowEngineMessage(code, 0);
      return;
    }
    // The bytes move out first because copy.block is both the source and the destination of the
    // encoding.
    const std::vector<uint8_t> sketchBytes = std::move(copy.block);
    copy.block = EncodeClipboardBlock(copied, sketchBytes.data(), sketchBytes.size());
    // The distance is taken from the visible corner: objects starting at 130 in a window whose
    // left edge is 100 give 30.
    offset.x = ShortRect::Saturate(int32_t{copied.left} - sketch->visibleRect.left);
    offset.y = ShortRect::Saturate(int32_t{copied.top} - sketch->visibleRect.top);
    // The picture shows the copied objects with a margin, within what the
    // window shows.
    ShortRect bounds = ShortRect::FromEdges(
        int32_t{copied.left} - kCopyMargin, int32_t{copied.top} - kCopyMargin,
        int32_t{copied.right} + kCopyMargin, int32_t{copied.bottom} + kCopyMargin);
    ShortRect::Intersect(sketch->visibleRect, &bounds);
    copy.rect = bounds;
    // When no part of the widened rectangle is visible the block still goes to the clipboard, but
    // without rendered pictures.
    copy.renderPictures = !bounds.IsEmpty();
  }
  LastCopyOffset() = offset;
  ResetPasteAnchors(sketch);
  CopyToClipboard(sketch, copy);
  // Deleting comes last because copy.picture points at the selected object itself, which must
  // still exist while the clipboard is filled.
  if (cut) DeleteSelectedObjects(*sketch);
}

void ClearCommand(Sketch* sketch) {
  if (sketch == nullptr) return;
  if (EditorOpenIn(sketch)) {
    InPlaceTextEdit::Editor()->DeleteSelection();
    InPlaceTextEdit::ScrollCaretIntoView();
    return;
  }
  DeleteSelectedObjects(*sketch);
}

// Select All: the text of an open edit, else every shown object of the
// tool's genus that is not selected yet (axes are no lines here).
void SelectAllCommand(Sketch* sketch, int32_t genus) {
  if (sketch == nullptr) return;
  if (EditorOpenIn(sketch)) {
    InPlaceTextEdit::Command(kEditSelectAll, false);
    return;
  }
  // The list is bounded by the object table; a damaged link cannot loop.
  size_t steps = sketch->objects.size();
  for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr && steps-- > 0;
       obj = sketch->At(obj->next)) {
    if (obj->defined == 0 || obj->hidden != 0 || obj->unpickable != 0 || IsSelected(obj)) continue;
    // Objects whose class offers no hit test are passed over like the unpickable ones.
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || cls->HitTest == nullptr) continue;
    const int32_t own = GObj::GetEffectiveGenus(*sketch, obj);
    if (GenusIsA(own, genus) == 0) continue;
    // An axis can pass the genus test when lines are asked for, so it is excluded by name; asking
    // for any other genus leaves axes to that test.
    if (genus == ToIndex(Genus::Line) && GenusIsA(own, Genus::Axis) != 0) continue;
    SelectObject(*sketch, obj);
  }
}

int32_t PasteCommandState(Sketch* sketch, int32_t /*row*/, uint16_t /*parameter*/,
                          CommandState* out) {
  // These defaults are set before the first return, so a disabled item still has its action and
  // text.
  out->action = CommandAction::Paste;
  out->text = kTextPaste;
  out->argument = 0;
  if (sketch == nullptr) return 0;
  const QMimeData* data = SystemClipboardData();
  if (EditorOpenIn(sketch)) {
    out->text = kTextPasteText;
    return data != nullptr &&
                   (data->hasFormat(QString::fromLatin1(kTextTemplateMimeType)) || data->hasText())
               ? 1
               : 0;
  }
  // Shift is read while the state is worked out, not when the paste runs; the argument bit carries
  // the answer over.
  if (!QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier)) {
    out->argument |= kPasteKeepSize;
  }
  // Sketch data takes precedence over pictures and keeps the plain Paste text; PasteCommand does
  // not look at the argument in that case.
  if (HasSketchData(data)) return 1;
  if (CountDroppableItems(data) == 0) return 0;
  const int32_t code = GetClipboardPictureGenus(data);
  // A code of 0 never counts as a drawing, so such an image gets the picture wording.
  const bool drawing = code != 0 && IsDrawingGenus(PictureGenusFromCode(code));
  out->text = drawing ? kTextPasteDrawing : kTextPastePicture;
  GObj* single = SingleSelected(*sketch);
  // Replacing is offered only when the one selected object leads back to a source picture.
  if (single != nullptr && FindSourcePicture(*sketch, single) != nullptr) {
    out->argument |= kPasteReplace;
    out->text = drawing ? kTextReplaceDrawing : kTextReplacePicture;
  }
  return 1;
}

void PasteCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const QMimeData* data = SystemClipboardData();
  if (EditorOpenIn(sketch)) {
    if (!PasteFromClipboard(*InPlaceTextEdit::Editor(), TextBoard())) {
      Beep();
      MarkCommandClassDirty(RefreshClass::Clipboard);
    }
    InPlaceTextEdit::ScrollCaretIntoView();
    return;
  }
  if (HasSketchData(data)) {
    std::vector<uint8_t> block;
    bool older = false;
    // Once sketch data is present, failing to read it ends the command; there is no falling back
    // to a picture.
    if (!ReadClipboardDocument(data, &block, &older)) {
      Beep();
      return;
    }
    const Status result = PasteClipboardBlock(*sketch, block.data(), block.size(), older);
    if (IsFailure(result)) ShowEngineMessage(result, 0);
    return;
  }
  ClipboardPictureRequest request;
  if (!ImportClipboardData(data, &request, (argument & kPasteKeepSize) != 0)) {
    Beep();
    return;
  }
  GObj* selected = nullptr;
  GObj* target = nullptr;
  // The target is looked up afresh, since the argument holds only the wish to replace. If none is
  // found any more, the image becomes a new object below.
  if ((argument & kPasteReplace) != 0 && FindSelectedPicture(*sketch, &selected, &target)) {
    if (!ReplacePictureImage(sketch, target, request.picture, request.genus)) Beep();
    return;
  }
  if (CreatePictureObject(sketch, request.picture, request.genus, kPictureOnSelectedPoints,
                          PointD{}) == nullptr) {
    Beep();
  }
}

void InstallEditCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::Cut,
                       [](Sketch* sketch, int32_t) { CopySelection(sketch, true); });
  InstallCommandAction(modules, CommandAction::Copy,
                       [](Sketch* sketch, int32_t) { CopySelection(sketch, false); });
  // Paste needs both its action and the state handler installed below, because that handler
  // composes the argument the action reads.
  InstallCommandAction(modules, CommandAction::Paste, &PasteCommand);
  InstallCommandAction(modules, CommandAction::DeleteSelectionOrText,
                       [](Sketch* sketch, int32_t) { ClearCommand(sketch); });
  InstallCommandAction(modules, CommandAction::SelectAll, &SelectAllCommand);
  InstallCommandStateHandler(modules, StateHandler::Paste, &PasteCommandState);
}

}  // namespace vel
