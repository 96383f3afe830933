/*
 * Shows an expression as rows of tokens and passes keys, typed characters, mouse and menu input to
 * a CalcEditor model, together with the time from a replaceable clock. Input handlers lay the row
 * out first, so that the model works on current positions, and AfterAction then lays it out again,
 * repaints and emits the signals. A timer keeps the caret and the preview going between inputs.
 * Token, menu and preview texts are trees of text nodes, partly built from templates whose keys
 * are answered by small functions.
 */
#include "dialogs/controls/calc_editor_widget.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstddef>

#include "dialogs/base/dialog_beep.h"
#include "dialogs/controls/formatted_menu_item.h"
#include "engine/base/string_list.h"
#include "engine/base/text_style.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/object_emphasis.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "text/text_builders.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_template.h"
#include "values/number_display.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Interval of Tick, which lets the model switch the caret and report a preview that has become
// due.
constexpr int kTimerMs = 500;
constexpr int32_t kShortcutEntry = 0;
// The two record numbers are positions in one shortcut string: the character found there is the
// key of the command.
constexpr int32_t kSelectAllRecord = 48;
constexpr int32_t kNewParameterRecord = 122;
constexpr int32_t kEntryIncomplete = 29;
constexpr int32_t kEntryUndefined = 30;
constexpr int32_t kEntryValue = 31;
constexpr int32_t kEntryCandidates = 46;
constexpr int32_t kEntryCandidate = 47;
constexpr int32_t kEntryTabHint = 48;
constexpr int32_t kDefaultPrecision = 2;

std::u16string ListText(StringList list, int32_t item, const char16_t* builtIn) {
  char16_t buffer[512];
  // The buffer holds 512 units, so a longer reported length is cut to 511. An absent or empty
  // entry gives the built-in text.
  const int32_t n = CommandSvc().LoadListString(list, item, buffer, 512);
  if (n > 0) return std::u16string(buffer, static_cast<size_t>(std::min(n, 511)));
  return builtIn;
}

std::u16string KeyText(const void* key, int32_t length) {
  return std::u16string(static_cast<const char16_t*>(key), static_cast<size_t>(length));
}

// With a parent the run becomes part of that tree; without one the caller owns it. Null when the
// node cannot be created.
TextNode* Run(const std::u16string& text, TextNode* parent) {
  TextNode* run = CreateTextNode(TextNodeKind::Run, parent, 0);
  if (run != nullptr) SetRunText(run, text.data(), static_cast<int32_t>(text.size()));
  return run;
}

// Parses a template whose "%" keys a function answers (null: an empty
// node); null when it cannot be read.
TextNode* ParseWithKeys(const std::u16string& text,
                        const std::function<TextNode*(const std::u16string&)>& keys) {
  // The substitute function captures nothing and reaches the keys through context.data. That
  // points to this local record, so it is valid only while the parse below runs.
  struct Data {
    const std::function<TextNode*(const std::u16string&)>* keys;
  } data{&keys};
  TemplateParseContext context;
  context.data = &data;
  context.substitute = [](TextNode** out, const void* key, int32_t length, TextNode*,
                          TemplateParseContext* ctx) -> int32_t {
    const auto& answer = *static_cast<Data*>(ctx->data)->keys;
    const std::u16string k = KeyText(key, length);
    // "%[<...>]" holds a template of its own with the same keys.
    *out = !k.empty() && k[0] == u'<' ? ParseWithKeys(k, answer) : answer(k);
    return 0;
  };
  TextNode* node = nullptr;
  // Results below kTemplateNoMemory count as read and keep their node. From there on a partly
  // built tree may exist and is freed. For "<H<T' = '><%V><%U>>" the keys function is asked for
  // "V" and for "U".
  if (ParseTextTemplate(&context, &node, text.data(), static_cast<int32_t>(text.size())) >=
      kTemplateNoMemory) {
    FreeTextNode(node);
    return nullptr;
  }
  return node;
}

TextNode* FunctionFormText(const Sketch* sketch, const std::u16string& name,
                           const std::u16string& variable) {
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  // The row has no parent yet, so a failure has to free it here; the caller gets a complete row or
  // null.
  if (BuildParameterNameText(sketch, name.c_str(), variable.c_str(), true, row, false) == 0) {
    FreeTextNode(row);
    return nullptr;
  }
  return row;
}

// No sketch, an unreadable block and an index outside the block all give null, which the preview
// shows as "?".
GObj* ParentObject(const Sketch* sketch, HeapHandle parents, int32_t index) {
  if (sketch == nullptr) return nullptr;
  uint32_t n = 0;
  const uint32_t* entries = sketch->heap.GetBlockData(parents, &n);
  return entries != nullptr && index >= 0 && static_cast<uint32_t>(index) < n
             ? sketch->At(static_cast<ObjRef>(entries[index]))
             : nullptr;
}

}  // namespace

TextStyle CalcEditorTextStyle(bool error) {
  TextStyle style;
  style.font = 1;  // the font table's default face
  style.size = 13;
  // With the plus-one storage 256 is full red and 1 is zero, so the error style is pure red and
  // the normal one black.
  style.red = error ? 256 : 1;  // channels stored plus one
  style.green = 1;
  style.blue = 1;
  return style;
}

CalcEditorWidget::CalcEditorWidget(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setMouseTracking(false);
  // The lambda shares ownership of the timer, which therefore lives as long as the clock function.
  // Times are milliseconds since the widget was made.
  auto elapsed = std::make_shared<QElapsedTimer>();
  elapsed->start();
  clock_ = [elapsed] { return static_cast<int64_t>(elapsed->elapsed()); };
  timer_ = new QTimer(this);
  timer_->setInterval(kTimerMs);
  connect(timer_, &QTimer::timeout, this, &CalcEditorWidget::Tick);
  // A string too short for a position leaves that command's key unassigned here.
  const std::u16string shortcuts = ListText(StringList::ShortText, kShortcutEntry, u"");
  if (shortcuts.size() > static_cast<size_t>(kSelectAllRecord)) {
    selectAllKey_ = shortcuts[kSelectAllRecord];
  }
  if (shortcuts.size() > static_cast<size_t>(kNewParameterRecord)) {
    newParameterKey_ = shortcuts[kNewParameterRecord];
  }
  editor_.beep = [] { DialogBeep(); };
}

CalcEditorWidget::~CalcEditorWidget() {
  editor_.End(nullptr);
}

// The model gets its times from Now, so a change of clock during a session shifts the time base
// between two of its calls.
void CalcEditorWidget::SetClock(std::function<int64_t()> clock) {
  clock_ = std::move(clock);
}

int64_t CalcEditorWidget::Now() const {
  return clock_ ? clock_() : 0;
}

// On failure the timer stays stopped and the sketch unchanged. On success sketch_ must be set
// before LayoutRow, since Measure builds the token nodes from it. The track callback is replaced
// here, so whoever wraps it has to do so after each Begin.
bool CalcEditorWidget::Begin(Sketch* sketch, const ExpressionSource& source,
                             const std::u16string& functionName, HeapHandle parents,
                             int32_t notationStyle) {
  if (!editor_.Begin(sketch, source, functionName, parents, notationStyle, Now())) return false;
  sketch_ = sketch;
  editor_.trackCallback = [this] { emit changed(); };
  timer_->start();
  LayoutRow();
  AfterAction();
  return true;
}

// Returns the model's notation style. A null source ends the session without handing the
// expression over; the repaint then shows an empty field.
int32_t CalcEditorWidget::End(ExpressionSource* source) {
  timer_->stop();
  const int32_t style = editor_.End(source);
  update();
  return style;
}

// The node is built on the first call and kept in the item; later calls only lay it out again. The
// normal style serves for error tokens too, as the two differ in colour alone. Negative extents
// count as 0, and the height is ascent plus descent: 10 and 3 give 13. False means that the token
// has no text node.
bool CalcEditorWidget::Measure(CalcItem* item, int32_t* width, int32_t* height, int32_t* ascent) {
  if (item->node == nullptr) {
    item->node = BuildTokenNode(sketch_, item->token, editor_.Kind(), editor_.Parents());
  }
  if (item->node == nullptr) return false;
  TextDrawState state;
  state.style = CalcEditorTextStyle(false);
  MarkTextSubtreeDirty(item->node);
  LayoutText(&state, item->node);
  *width = std::max<int32_t>(item->node->width, 0);
  *ascent = std::max<int32_t>(item->node->ascent, 0);
  *height = *ascent + std::max<int32_t>(item->node->descent, 0);
  return true;
}

// The whole client area is the box, so a new widget size can change the lines. Without a session
// there is nothing to lay out.
void CalcEditorWidget::LayoutRow() {
  if (!editor_.Active()) return;
  const CalcRect box{0, 0, width(), height()};
  editor_.Layout(&box, [this](CalcItem* item, int32_t* w, int32_t* h, int32_t* a) {
    return Measure(item, w, h, a);
  });
}

// The layout comes before the signals, so receivers find current positions. The changed signal
// goes out after each action, even one that altered nothing; previewChanged needs a stale preview.
void CalcEditorWidget::AfterAction() {
  LayoutRow();
  update();
  emit changed();
  if (editor_.PreviewDirty()) emit previewChanged();
}

void CalcEditorWidget::Tick() {
  if (!editor_.Active()) return;
  // The caret state is compared across OnTimer, so a tick that leaves it alone causes no repaint.
  const bool caret = editor_.CaretOn();
  const bool preview = editor_.OnTimer(Now());
  if (caret != editor_.CaretOn()) update();
  if (preview) emit previewChanged();
}

// An object token needs its parent in the model's list before this call, because the layout looks
// its name up there.
void CalcEditorWidget::InsertToken(uint16_t token) {
  editor_.InsertToken(token);
  AfterAction();
}

void CalcEditorWidget::PressKey(int32_t code, bool shift) {
  LayoutRow();
  editor_.HandleKey(code, shift, Now());
  AfterAction();
}

void CalcEditorWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutRow();
}

// ---- painting ----

void CalcEditorWidget::paintEvent(QPaintEvent* event) {
  DeviceContext dc(this);
  QPainter* painter = dc.Painter();
  const QPalette& pal = palette();
  painter->fillRect(rect(), pal.color(QPalette::Base));
  if (!editor_.Active()) {
    dc.Finish();
    return;
  }
  LayoutRow();
  RenderContext context;
  InitDrawContext(&context, &dc);
  const QRect r = event->rect();
  // QRect's right and bottom are inclusive while the clip's are exclusive: a 100 pixel wide area
  // from 0 has right() 99 and is clipped at 100.
  const ShortRect clip{static_cast<int16_t>(r.left()), static_cast<int16_t>(r.top()),
                       static_cast<int16_t>(r.right() + 1), static_cast<int16_t>(r.bottom() + 1)};
  const int32_t scroll = editor_.FirstLine() * editor_.LineHeight();
  const int32_t lastVisible = editor_.FirstLine() + editor_.VisibleLines() - 1;
  // A negative position means no error. Count then stands in for it, which no index in the loop
  // reaches; otherwise all tokens from the error onward are drawn in the error style.
  const int32_t errorPos = editor_.ErrorPos() < 0 ? editor_.Count() : editor_.ErrorPos();
  const std::vector<CalcItem>& items = editor_.Items();
  for (int32_t i = 0; i < editor_.Count(); ++i) {
    const CalcItem& item = items[static_cast<size_t>(i)];
    if (item.line < editor_.FirstLine() || item.line > lastVisible || item.node == nullptr) {
      continue;
    }
    const int32_t top = item.y - scroll;
    // The selection is half open: start 1 and end 3 highlight tokens 1 and 2, over the full line
    // height whatever the token's own height.
    if (i >= editor_.SelStart() && i < editor_.SelEnd()) {
      painter->fillRect(QRect(item.x, top, item.width, editor_.LineHeight()),
                        pal.color(QPalette::Highlight));
    }
    TextDrawState state;
    state.context = &context;
    state.style = CalcEditorTextStyle(i >= errorPos);
    state.x = item.x;
    // The editor's ascent, not the token's own, sets the baseline, so tokens of different heights
    // on a line stand level.
    state.baseline = static_cast<int16_t>(top + editor_.Ascent());
    DrawText(item.node, &state, &clip);
  }
  // The caret shows only with an empty selection. Exclusive-or with white inverts the pixels
  // below, which keeps it visible on light and dark backgrounds; the normal mode is restored
  // afterwards.
  if (editor_.SelStart() == editor_.SelEnd() && editor_.CaretOn()) {
    const CalcRect caret = editor_.CaretLine();
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->fillRect(QRect(caret.left, caret.top, 1, caret.bottom - caret.top), Qt::white);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  // The drawing is finished before the surface of its context is released.
  dc.Finish();
  FreeDrawContextSurface(&context);
}

// ---- keys ----

bool CalcEditorWidget::event(QEvent* event) {
  // Tab first accepts a pending name; otherwise it moves the focus.
  if (event->type() == QEvent::KeyPress && editor_.Active()) {
    auto* key = static_cast<QKeyEvent*>(event);
    // QWidget::event uses Tab to move the focus before keyPressEvent would see it, so it has to be
    // caught here. When the model does not consume the tab, the event goes on and the focus moves
    // as usual.
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier &&
        !editor_.Typed().empty()) {
      const CalcTypeResult result = editor_.TypeChar(u'\t', true, Now());
      if (result.inserted) emit tokenTyped(result.token);
      AfterAction();
      if (result.consumed) return true;
    }
  }
  return QWidget::event(event);
}

void CalcEditorWidget::keyPressEvent(QKeyEvent* event) {
  if (!editor_.Active()) {
    QWidget::keyPressEvent(event);
    return;
  }
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  // Zero stands for a key that is not an editing key; such keys go on to the shortcuts and the
  // text input below.
  int32_t code = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      code = kCalcKeyLeft;
      break;
    case Qt::Key_Right:
      code = kCalcKeyRight;
      break;
    case Qt::Key_Up:
      code = kCalcKeyUp;
      break;
    case Qt::Key_Down:
      code = kCalcKeyDown;
      break;
    case Qt::Key_Delete:
      code = kCalcKeyDelete;
      break;
    case Qt::Key_Backspace:
      code = kCalcKeyBackspace;
      break;
    case Qt::Key_Home:
      code = kCalcKeyHome;
      break;
    case Qt::Key_End:
      code = kCalcKeyEnd;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->ignore();  // the dialog closes
      return;
    default:
      break;
  }
  if (code != 0) {
    PressKey(code, shift);
    event->accept();
    return;
  }
  // Ctrl with Alt is let through as text, because on Windows AltGr is reported that way and types
  // characters on many keyboard layouts.
  if (ctrl && (event->modifiers() & Qt::AltModifier) == 0) {
    const int key = event->key();
    // The commands' keys: a lower-case letter is the Shift form.
    auto is = [&](char16_t letter) {
      // Qt's codes for A to Z equal the upper-case characters, hence the comparison in upper case.
      // A stored 'p' needs Ctrl+Shift+P and a stored 'P' needs Ctrl+P without Shift; zero means no
      // key.
      if (letter == 0) return false;
      const QChar c(letter);
      return c.toUpper().unicode() == key && c.isLower() == shift;
    };
    if (is(selectAllKey_)) {
      // Shift may be part of the shortcut itself, so it is not passed on as a selection modifier.
      PressKey(kCalcKeySelectAll, false);
      event->accept();
      return;
    }
    if (is(newParameterKey_)) {
      editor_.NewParameterToken();
      AfterAction();
      event->accept();
      return;
    }
    // Other Ctrl combinations go to the parent and do not reach the text input, where they could
    // arrive as control characters.
    event->ignore();
    return;
  }
  const QString text = event->text();
  if (text.isEmpty()) {
    event->ignore();
    return;
  }
  LayoutRow();
  // One key event can carry several characters, each typed separately. Line ends and Escape are
  // dropped, and a backspace character acts as the key.
  for (QChar ch : text) {
    char16_t c = ch.unicode();
    if (c == u'\r' || c == u'\n' || c == 0x1B) continue;
    if (c == u'\b') {
      editor_.HandleKey(kCalcKeyBackspace, false, Now());
      continue;
    }
    // The model gets a point whatever the locale: with a comma as separator, typing "3,5" sends
    // "3.5".
    if (c == DecimalSeparator()) c = u'.';
    const CalcTypeResult result = editor_.TypeChar(c, true, Now());
    // Listeners hear of the token before AfterAction emits the general change.
    if (result.inserted) emit tokenTyped(result.token);
  }
  AfterAction();
  event->accept();
}

// ---- mouse ----

void CalcEditorWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !editor_.Active()) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The row is laid out before the press so that the model finds the token under the pointer from
  // current positions.
  setFocus(Qt::MouseFocusReason);
  LayoutRow();
  const QPoint p = event->position().toPoint();
  editor_.MousePress(CalcPoint{p.x(), p.y()}, (event->modifiers() & Qt::ShiftModifier) != 0, Now());
  AfterAction();
}

// Qt delivers the second press of a double click only as this event, so without the forwarding the
// model would miss that press.
void CalcEditorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // The model tells double clicks by their times and places itself.
  mousePressEvent(event);
}

void CalcEditorWidget::mouseMoveEvent(QMouseEvent* event) {
  // A drag counts only when the model took the press. The selection is compared around the call,
  // so small moves within it cause no repaint, and no change is signalled here.
  if (!editor_.ButtonDown()) return;
  const QPoint p = event->position().toPoint();
  const int32_t start = editor_.SelStart();
  const int32_t end = editor_.SelEnd();
  editor_.MouseMove(CalcPoint{p.x(), p.y()}, Now());
  if (start != editor_.SelStart() || end != editor_.SelEnd()) update();
}

void CalcEditorWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A release whose press never reached the model is left out.
  if (event->button() != Qt::LeftButton || !editor_.ButtonDown()) return;
  const QPoint p = event->position().toPoint();
  editor_.MouseRelease(CalcPoint{p.x(), p.y()}, Now());
  AfterAction();
}

// ---- menus ----

TextNode* CalcEditorWidget::MenuEntryText(const CalcMenuEntry& entry) const {
  switch (entry.show) {
    case CalcMenuEntry::kPlainText:
      return Run(entry.text, nullptr);
    case CalcMenuEntry::kItalicText: {
      TextNode* run = Run(entry.text, nullptr);
      return run != nullptr ? ItalicizeIfPreferred(sketch_, run) : nullptr;
    }
    case CalcMenuEntry::kVariable:
    case CalcMenuEntry::kSymbol:
      return BuildTokenNode(sketch_, entry.code, editor_.Kind(), editor_.Parents());
    case CalcMenuEntry::kDescription:
      return entry.object != nullptr && sketch_ != nullptr
                 ? BuildObjectName(*sketch_, entry.object, nullptr, -1, false)
                 : nullptr;
    case CalcMenuEntry::kTemplate: {
      const std::u16string name = editor_.FunctionName();
      // Key "1" gives the dependent name and key "0" the function's name with its variable; other
      // keys leave an empty node.
      return ParseWithKeys(entry.text, [&](const std::u16string& key) -> TextNode* {
        if (key == u"1") return Run(entry.dependentName, nullptr);
        if (key == u"0") return FunctionFormText(sketch_, name, entry.variableName);
        return nullptr;
      });
    }
  }
  return nullptr;
}

std::unique_ptr<QMenu> CalcEditorWidget::BuildMenu(int32_t kind) {
  auto menu = std::make_unique<QMenu>(this);
  std::vector<CalcMenuEntry> entries = editor_.BuildPopupMenu(kind);
  // The sketch's other values or functions follow the expression's own,
  // before the separator under them.
  std::vector<GObj*> others;
  if ((kind == kCalcMenuValues || kind == kCalcMenuFunctions) && candidates_.list) {
    others = candidates_.list(kind);
  }
  // Start and end mark the entries that come from candidates_. They begin as an empty range behind
  // the list, so without such entries the loop below treats each entry as the model's own.
  size_t extrasAt = entries.size();
  size_t extrasEnd = extrasAt;
  if (!others.empty()) {
    size_t at = 0;
    bool ownObjects = false;
    // Finds the place behind the last entry that has an object: with a variable, two objects and a
    // command, at becomes 3.
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].object != nullptr) {
        at = i + 1;
        ownObjects = true;
      }
    }
    // Without own objects, the values menu keeps a leading variable entry first and the others
    // follow at 1; in the remaining cases they go to the front.
    if (!ownObjects && kind == kCalcMenuValues && !entries.empty() &&
        entries.front().show == CalcMenuEntry::kVariable) {
      at = 1;
    }
    std::vector<CalcMenuEntry> extras;
    for (GObj* object : others) {
      CalcMenuEntry entry;
      entry.show = CalcMenuEntry::kDescription;
      entry.object = object;
      extras.push_back(entry);
    }
    // The first added entry takes over the separator state of the entry it pushes down, and that
    // entry gets a separator to close the group. With own objects in front the group already
    // exists and its separators stay as they are.
    if (!ownObjects) {
      extras.front().separatorBefore = at < entries.size() && entries[at].separatorBefore;
      if (at < entries.size()) entries[at].separatorBefore = true;
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), extras.begin(), extras.end());
    extrasAt = at;
    extrasEnd = at + extras.size();
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const CalcMenuEntry& entry = entries[i];
    if (entry.separatorBefore) menu->addSeparator();
    // The node is owned here and freed once the item is made; without a node the item has empty
    // text.
    TextNode* node = MenuEntryText(entry);
    const std::string text = node != nullptr ? WritePlainTextUtf8(node) : std::string();
    QAction* action = AddFormattedMenuItem(menu.get(), QString::fromStdString(text), node);
    FreeTextNode(node);
    action->setData(static_cast<int>(entry.code));
    if (entry.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    // Copied out of the entry because the connected functions run after the local vector is gone.
    GObj* object = entry.object;
    const uint16_t code = entry.code;
    // Entries without an object send null, which takes the emphasis off the object hovered before.
    connect(action, &QAction::hovered, this, [this, object] { emit menuObjectHovered(object); });
    // Added entries are not the model's commands: their object goes to the choose function, while
    // the others return to the model by kind and code.
    if (i >= extrasAt && i < extrasEnd) {
      connect(action, &QAction::triggered, this, [this, object] {
        LayoutRow();
        if (candidates_.choose) candidates_.choose(object);
        AfterAction();
      });
      continue;
    }
    connect(action, &QAction::triggered, this, [this, kind, code] {
      LayoutRow();
      editor_.OnMenuCommand(kind, code);
      AfterAction();
    });
  }
  return menu;
}

void CalcEditorWidget::PopupMenu(int32_t kind, const QPoint& globalPosition, const QString& title) {
  std::unique_ptr<QMenu> menu = BuildMenu(kind);
  if (!title.isEmpty()) {
    // In an empty menu first is null, and Qt then appends the heading and the separator instead of
    // inserting them. The ampersand is removed because a menu would take it for a mnemonic mark.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
    auto* heading = new QAction(QString(title).remove(QLatin1Char('&')), menu.get());
    heading->setEnabled(false);
    menu->insertAction(first, heading);
    menu->insertSeparator(first);
  }
  // The object of the highlighted entry lights up; none once the menu is
  // gone, whatever was chosen.
  const QMetaObject::Connection emphasis =
      connect(this, &CalcEditorWidget::menuObjectHovered, this,
              [this](GObj* object) { EmphasizeObject(sketch_, object); });
  // Blocks until the menu closes. The emphasis connection lasts just for this call, so menus
  // obtained from BuildMenu directly light nothing up.
  menu->exec(globalPosition);
  disconnect(emphasis);
  EmphasizeObject(sketch_, nullptr);
  if (window() != nullptr) window()->update();
}

// ---- preview ----

TextNode* CalcEditorWidget::BuildPreviewText() {
  CalcPreview preview;
  editor_.BuildPreview(&preview, Now());
  switch (preview.mode) {
    case CalcPreview::kNothing:
      return nullptr;
    case CalcPreview::kCandidates: {
      const std::u16string one =
          ListText(StringList::FunctionWord, kEntryCandidate, u"<H<%1><SRFF<H<SU2<%2>><%3>>>>");
      const std::u16string typed = preview.typed;
      // The outer template's key "0" becomes a row with one line for each candidate, each parsed
      // from the inner template.
      return ParseWithKeys(
          ListText(StringList::FunctionWord, kEntryCandidates, u"<H<T'类型'><{<%0>><T'可选。'>>"),
          [&](const std::u16string& key) -> TextNode* {
            if (key != u"0") return nullptr;
            TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
            if (row == nullptr) return nullptr;
            for (const std::u16string& candidate : preview.candidates) {
              // A line splits the candidate into the typed part, the next character and the rest:
              // typed "s" and candidate "sqrt" give "s", "q" and "rt".
              TextNode* line = ParseWithKeys(one, [&](const std::u16string& k) -> TextNode* {
                if (k == u"1") return Run(typed, nullptr);
                if (k == u"2") {
                  // Nothing is left to type here, so the Tab hint takes the place of the next
                  // character. The test also keeps substr from starting beyond the end of the
                  // candidate.
                  if (candidate.size() <= typed.size()) {
                    TextNode* hint = nullptr;
                    const std::u16string tab =
                        ListText(StringList::FunctionWord, kEntryTabHint, u"<SU1S2W2<T' tab '>>");
                    ParseTextTemplate(&hint, tab.c_str());
                    return hint;
                  }
                  return Run(candidate.substr(typed.size(), 1), nullptr);
                }
                if (k == u"3") {
                  // With typed "si" and candidate "sin" the next character ends the word, since 3
                  // is not greater than 2 + 1, and the rest is an empty run.
                  return Run(candidate.size() > typed.size() + 1
                                 ? candidate.substr(typed.size() + 1)
                                 : std::u16string(),
                             nullptr);
                }
                return nullptr;
              });
              // A line that could not be parsed is skipped and the other candidates still show.
              if (line != nullptr) AppendTextNode(line, row);
            }
            return row;
          });
    }
    case CalcPreview::kExpression:
      break;
  }
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  std::u16string prefix;
  std::u16string name;
  bool hasPrefix = false;
  editor_.NotationHeader(&prefix, &name, &hasPrefix);
  std::u16string variable;
  GetFunctionVariableNames(&variable, editor_.Kind(), nullptr);
  if (preview.expression) {
    // Indices in the preview's expression refer to PreviewParents, so names are looked up in that
    // list and not in the editor's current one. The record is local and serves only the text
    // building below.
    struct Names {
      Sketch* sketch;
      HeapHandle parents;
    } names{sketch_, editor_.PreviewParents()};
    ExpressionTextContext context;
    context.sketch = sketch_;
    context.data = &names;
    context.name = [](void* data, int32_t index) -> TextNode* {
      const auto* names = static_cast<Names*>(data);
      GObj* obj = ParentObject(names->sketch, names->parents, index);
      return obj != nullptr ? BuildObjectName(*names->sketch, obj, nullptr, -1, true)
                            : Run(u"?", nullptr);
    };
    context.variable = variable;
    // A null prefix or name leaves that part of the header out: the name needs a header, the
    // prefix both a header and a notation that has one.
    BuildCalculationText(editor_.PreviewExpression(),
                         preview.header && hasPrefix ? prefix.c_str() : nullptr,
                         preview.header ? name.c_str() : nullptr, row, context);
  } else if (preview.header) {
    BuildParameterNameText(sketch_, hasPrefix ? prefix.c_str() : nullptr, name.c_str(), true, row,
                           true);
  }
  // A value takes precedence over the undefined mark.
  if (preview.value) {
    TextNode* value = ParseWithKeys(
        ListText(StringList::FunctionWord, kEntryValue, u"<H<T' = '><%V><%U>>"),
        [&](const std::u16string& key) -> TextNode* {
          if (key == u"V") {
            const int32_t precision =
                sketch_ != nullptr
                    ? PrecisionForUnits(*sketch_, preview.lengthPower, preview.anglePower)
                    : kDefaultPrecision;
            return FormatNumberAsText(preview.number, precision, false);
          }
          // Only a result with a single kind of unit shows one: length power 2 and angle power 0
          // get a unit, while a plain number with both powers 0, or mixed units, gets none.
          if (key == u"U" && preview.mixedUnits == 0 &&
              (preview.anglePower != 0 || preview.lengthPower != 0)) {
            return BuildUnitText(sketch_, preview.anglePower, preview.lengthPower, nullptr);
          }
          return nullptr;
        });
    if (value != nullptr) AppendTextNode(value, row);
  } else if (preview.undefined) {
    TextNode* undefined = nullptr;
    const std::u16string text =
        ListText(StringList::FunctionWord, kEntryUndefined, u"<T' = 未定义'>");
    // The node joins the row only after a successful parse; otherwise whatever was built is freed
    // and the row goes on without the mark.
    if (ParseTextTemplate(&undefined, text.c_str()) < kTemplateNoMemory && undefined != nullptr) {
      AppendTextNode(undefined, row);
    } else {
      FreeTextNode(undefined);
    }
  }
  if (preview.incomplete) {
    // The style node hangs in the row and the run inside it, so freeing the row frees both. By the
    // plus-one rule its red is 199 and its green and blue are 0.
    auto* style = static_cast<TextStyleNodeRec*>(CreateTextNode(TextNodeKind::Style, row, 0));
    if (style != nullptr) {
      style->style = TextStyle{};
      style->style.weight = 2;
      style->style.red = 200;
      style->style.green = 1;
      style->style.blue = 1;
      Run(ListText(StringList::FunctionWord, kEntryIncomplete, u" ...?"), style);
    }
  }
  return row;
}

}  // namespace vel
