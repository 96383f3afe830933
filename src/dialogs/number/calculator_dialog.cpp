/*
 * Runs a modal calculator in which an expression is built as tokens from the keypad, the menus,
 * typing or picks in the sketch. These routes feed the model inside the editor widget; afterwards
 * UpdateControls enables the keys the model can take next, and RefreshPreview shows the formatted
 * expression or a hint. Work that depends on the caller, such as making a parameter or accepting a
 * picked object, goes through the hooks. Finish ends the edit once: it hands back the parents list
 * in either case, but the expression and the notation only on OK.
 */
#include "dialogs/number/calculator_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_shell.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/menu_button.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"

namespace vel {
namespace {

// Keypad ids and the tokens they insert.
constexpr uint16_t kIdFirstDigit = 1080;
// Ids 1080 to 1092 follow the order of tokens 0 to 12, and 1093 to 1097 that of tokens 4096 to
// 4100. TokenOfKey and KeyOfToken convert by plain arithmetic, so a single id cannot be renumbered
// alone.
constexpr uint16_t kIdPoint = 1090;
constexpr uint16_t kIdOpenParen = 1091;
constexpr uint16_t kIdCloseParen = 1092;
constexpr uint16_t kIdPlus = 1093;
constexpr uint16_t kIdMinus = 1094;
constexpr uint16_t kIdTimes = 1095;
constexpr uint16_t kIdDivide = 1096;
constexpr uint16_t kIdPower = 1097;
constexpr uint16_t kIdBackspace = 1098;
constexpr uint16_t kIdVariable = 1099;
constexpr uint16_t kTokenPoint = 10;
constexpr uint16_t kTokenVariable = 15;
constexpr uint16_t kTokenFirstOperator = 4096;
// The menu buttons: values, functions, units, notation.
constexpr uint16_t kIdValues = 4;
// The four menu ids must stay consecutive, because BuildKeypad subtracts kIdValues to get the menu
// kind, 0 to 3.
constexpr uint16_t kIdFunctions = 5;
constexpr uint16_t kIdUnits = 6;
constexpr uint16_t kIdNotation = 7;
constexpr uint16_t kIdPreview = 1352;
// The expression display: the shell measures the cursor in it.
constexpr uint16_t kIdDisplay = 1155;
constexpr uint16_t kIdHint = 1363;
constexpr int kFlashMs = 100;
constexpr int kIdleMs = 500;
// The display and the preview's frame each keep this much of the splitter.
constexpr int kSplitMinimum = 36;
constexpr int kGlyphSize = 14;
// The keys show icons, which cannot be read back as text, so the symbol is also kept in this
// property.
constexpr char kSymbolProperty[] = "keySymbol";

constexpr char16_t kEmptyHint[] =
    u"\n使用键盘和弹出菜单创建一个表达式或者通\n\n过点击绘台中已存在的值或函数来插入。";
constexpr char16_t kTooComplexHint[] = u"\n该表达式太复杂。 请把它分解成\n\n几个简单的表达式。";

// The 7 key, 1087, gives token 7; plus, 1093, gives 1093 + 3003 = 4096. Ids that insert no token,
// such as Backspace and the menus, give 0xFFFF.
uint16_t TokenOfKey(uint16_t id) {
  if (id >= kIdFirstDigit && id <= kIdCloseParen) return static_cast<uint16_t>(id - kIdFirstDigit);
  if (id >= kIdPlus && id <= kIdPower) return static_cast<uint16_t>(id + 3003);
  if (id == kIdVariable) return kTokenVariable;
  return 0xFFFF;
}

// The way back, used to find the key for a typed token: 4098 gives 1095, the times key. A token
// with no key gives 0, an id no button here has.
uint16_t KeyOfToken(uint16_t token) {
  if (token == kTokenVariable) return kIdVariable;
  if (token <= 12) return static_cast<uint16_t>(kIdFirstDigit + token);
  if (token >= kTokenFirstOperator && token <= kTokenFirstOperator + 5) {
    return static_cast<uint16_t>(token - 3003);
  }
  return 0;
}

// A key's 14 × 14 monochrome glyph: the symbol centred, or a left arrow
// for Backspace.
QIcon CalcKeyGlyph(const QString& symbol) {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  // A new pixmap's pixels are undefined, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(Qt::black, 1));
  if (symbol == QStringLiteral("←")) {
    painter.drawLine(2, 7, 12, 7);
    painter.drawLine(2, 7, 6, 3);
    painter.drawLine(2, 7, 6, 11);
  } else {
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, kGlyphSize, kGlyphSize), Qt::AlignCenter, symbol);
  }
  // The painter must let go of the pixmap before the icon is made from it.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

// The source, parents and notation pointers stay the caller's and may be null. The dialog keeps
// them and writes through them as late as its destructor, so what they point to must outlive it.
CalculatorDialog::CalculatorDialog(Sketch* sketch, const QString& caption, int32_t helpTopic,
                                   ExpressionSource* source, const std::u16string& functionName,
                                   HeapHandle* parents, int32_t* notation,
                                   CalculatorDialogHooks hooks, QWidget* parent)
    : VelDialog(sketch, nullptr, this, true, parent),
      source_(source),
      parents_(parents),
      notation_(notation),
      hooks_(std::move(hooks)) {
  SetTitle(caption);
  setWindowTitle(caption);
  SetHelpTopic(helpTopic);
  auto* layout = new QVBoxLayout(this);
  // The display over the preview's frame; dragging the boundary between
  // them gives one the height of the other.
  splitter_ = new QSplitter(Qt::Vertical, this);
  // Neither pane can be dragged down to nothing.
  splitter_->setChildrenCollapsible(false);
  editor_ = new CalcEditorWidget(splitter_);
  SetControlId(editor_, kIdDisplay);
  editor_->setCursor(Qt::IBeamCursor);
  editor_->setMinimumHeight(kSplitMinimum);
  auto* previewFrame = new QGroupBox(splitter_);
  SetControlId(previewFrame, 1360);
  previewFrame->setMinimumHeight(kSplitMinimum);
  auto* previewLayout = new QVBoxLayout(previewFrame);
  preview_ = new FormattedTextButton(false, previewFrame);
  SetControlId(preview_, kIdPreview);
  preview_->setFocusPolicy(Qt::NoFocus);
  hint_ = new QLabel(previewFrame);
  SetControlId(hint_, kIdHint);
  hint_->setAlignment(Qt::AlignCenter);
  previewLayout->addWidget(preview_);
  previewLayout->addWidget(hint_);
  splitter_->addWidget(editor_);
  splitter_->addWidget(previewFrame);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  // Handle 0 of a QSplitter is hidden; handle 1 is the one between the two panes.
  splitter_->handle(1)->setCursor(Qt::SizeVerCursor);
  layout->addWidget(splitter_, 1);
  BuildKeypad(layout);
  QPushButton* cancel = nullptr;
  AddOkCancelRow(layout, &ok_, &cancel);
  connect(ok_, &QPushButton::clicked, this, &CalculatorDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CalculatorDialog::reject);
  // Connected only after the keypad and the OK button exist, since UpdateControls works on both.
  connect(editor_, &CalcEditorWidget::changed, this, &CalculatorDialog::UpdateControls);
  connect(editor_, &CalcEditorWidget::previewChanged, this, &CalculatorDialog::RefreshPreview);
  connect(editor_, &CalcEditorWidget::tokenTyped, this, &CalculatorDialog::Flash);

  CalcEditor& model = editor_->Editor();
  if (hooks_.newParameter && sketch != nullptr) {
    // Answers the index of the new parameter's token, or -1 when the hook gives token 0 and
    // nothing was made.
    model.createParameter = [this, sketch](HeapHandle* list) -> int32_t {
      const uint16_t token = hooks_.newParameter(*sketch, list);
      // The hook may have changed the list, so the caller's handle is brought up to date at once,
      // even when no parameter came of it.
      if (parents_ != nullptr) *parents_ = *list;
      return token != 0 ? TokenIndex(token) : -1;
    };
  }
  const ExpressionSource empty;
  // Without a source the edit starts from an empty expression; without the other two pointers it
  // starts with list 0 and notation 1.
  const bool begun =
      editor_->Begin(sketch, source_ != nullptr ? *source_ : empty, functionName,
                     parents_ != nullptr ? *parents_ : 0, notation_ != nullptr ? *notation_ : 1);
  ok_->setEnabled(begun);
  // The values and functions menus offer every value or function the sketch
  // lets the edit refer to; choosing one is picking it.
  CalcEditorWidget::MenuCandidates candidates;
  candidates.list = [this](int32_t kind) { return MenuCandidates(kind); };
  candidates.choose = [this](GObj* object) { Pick(object); };
  editor_->SetMenuCandidates(std::move(candidates));
  if (hooks_.track) {
    // The sketch's timers run while the selection drag holds the pointer.
    model.trackCallback = [this, refresh = std::move(model.trackCallback)] {
      hooks_.track();
      if (refresh) refresh();
    };
  }
  // Without a variable (a calculation) there is no variable key and no
  // notation to choose.
  const bool hasVariable = !functionName.empty() && IsFunctionKind(model.Kind());
  if (QPushButton* variable = Key(kIdVariable)) variable->setVisible(hasVariable);
  if (QPushButton* notationButton = Key(kIdNotation)) notationButton->setVisible(hasVariable);
  if (!hasVariable) ArrangeWithoutVariable();
  editor_->setFocus();
  UpdateControls();
  RefreshPreview();
  // The program's idle pass (status texts, command states) runs under the
  // modal calculator too, once per caret blink.
  auto* idle = new QTimer(this);
  // The timer is a child of the dialog, so the idle pass ends with it.
  idle->setInterval(kIdleMs);
  connect(idle, &QTimer::timeout, this, [] { TheDialogShell().RunIdleWork(); });
  idle->start();
}

void CalculatorDialog::BuildKeypad(QBoxLayout* layout) {
  auto* menus = new QHBoxLayout;
  const std::pair<uint16_t, const char16_t*> menuTexts[] = {{kIdValues, u"数值(&V)"},
                                                            {kIdFunctions, u"函数(&F)"},
                                                            {kIdUnits, u"单位(&U)"},
                                                            {kIdNotation, u"方程(&Q)"}};
  for (const auto& [id, text] : menuTexts) {
    auto* button = new QPushButton(QString::fromUtf16(text), this);
    // Push buttons in a dialog are auto-default, so Enter could press the focused one. It is
    // turned off here and on the keypad to keep Enter for OK.
    button->setAutoDefault(false);
    SetControlId(button, id);
    menus->addWidget(button);
    keys_.emplace_back(id, button);
    // Values give kind 0, functions 1, units 2 and notation 3.
    const int32_t kind = id - kIdValues;
    // The menu may have inserted a token or changed the notation, so keys and preview are
    // refreshed, and the focus the button took goes back to the editor.
    connect(button, &QPushButton::clicked, this, [this, button, kind] {
      editor_->PopupMenu(kind, button->mapToGlobal(QPoint(0, 0)), button->text());
      UpdateControls();
      RefreshPreview();
      editor_->setFocus();
    });
  }
  layout->addLayout(menus);
  auto* grid = new QGridLayout;
  keypad_ = grid;
  // A comma locale types its decimal point as a comma: the key shows it.
  const QString point = DecimalSeparator() == u',' ? QStringLiteral(",") : QStringLiteral(".");
  struct KeyCell {
    uint16_t id;
    QString text;
    int row;
    int column;
  };
  const KeyCell cells[] = {
      {static_cast<uint16_t>(kIdFirstDigit + 7), QStringLiteral("7"), 0, 0},
      {static_cast<uint16_t>(kIdFirstDigit + 8), QStringLiteral("8"), 0, 1},
      {static_cast<uint16_t>(kIdFirstDigit + 9), QStringLiteral("9"), 0, 2},
      {kIdPlus, QStringLiteral("+"), 0, 3},
      {kIdOpenParen, QStringLiteral("("), 0, 4},
      {static_cast<uint16_t>(kIdFirstDigit + 4), QStringLiteral("4"), 1, 0},
      {static_cast<uint16_t>(kIdFirstDigit + 5), QStringLiteral("5"), 1, 1},
      {static_cast<uint16_t>(kIdFirstDigit + 6), QStringLiteral("6"), 1, 2},
      {kIdMinus, QStringLiteral("-"), 1, 3},
      {kIdCloseParen, QStringLiteral(")"), 1, 4},
      {static_cast<uint16_t>(kIdFirstDigit + 1), QStringLiteral("1"), 2, 0},
      {static_cast<uint16_t>(kIdFirstDigit + 2), QStringLiteral("2"), 2, 1},
      {static_cast<uint16_t>(kIdFirstDigit + 3), QStringLiteral("3"), 2, 2},
      {kIdTimes, QStringLiteral("*"), 2, 3},
      {kIdPower, QStringLiteral("^"), 2, 4},
      {kIdFirstDigit, QStringLiteral("0"), 3, 0},
      {kIdPoint, point, 3, 1},
      {kIdVariable, QStringLiteral("x"), 3, 2},
      {kIdDivide, QStringLiteral("/"), 3, 3},
      {kIdBackspace, QStringLiteral("←"), 3, 4},
  };
  for (const KeyCell& cell : cells) {
    auto* key = new QPushButton(this);
    SetKeyGlyph(key, cell.text);
    key->setAutoDefault(false);
    // Without focus of its own, a clicked key leaves the keyboard focus where it is.
    key->setFocusPolicy(Qt::NoFocus);
    SetControlId(key, cell.id);
    grid->addWidget(key, cell.row, cell.column);
    keys_.emplace_back(cell.id, key);
    // Copied for the lambda, which runs long after this function's cells are gone.
    const uint16_t id = cell.id;
    connect(key, &QPushButton::clicked, this, [this, id] { PressKeypad(id); });
  }
  layout->addLayout(grid);
}

void CalculatorDialog::SetKeyGlyph(QPushButton* key, const QString& symbol) {
  key->setProperty(kSymbolProperty, symbol);
  key->setIcon(CalcKeyGlyph(symbol));
  key->setIconSize(QSize(kGlyphSize, kGlyphSize));
  // The key has only an icon, so the symbol is given as its name for assistive tools.
  key->setAccessibleName(symbol);
}

QString CalculatorDialog::KeySymbol(const QPushButton* key) {
  return key != nullptr ? key->property(kSymbolProperty).toString() : QString();
}

// Shows the variable name that belongs to the current function kind. glyphKind_ remembers the kind
// last drawn, so the icon is rebuilt only on a change, and the IsFunctionKind test comes before
// kind is used as an index into kVariableNames.
void CalculatorDialog::RefreshVariableGlyph() {
  const int32_t kind = editor_->Editor().Kind();
  QPushButton* variable = Key(kIdVariable);
  if (variable == nullptr || kind == glyphKind_ || !IsFunctionKind(kind)) return;
  glyphKind_ = kind;
  SetKeyGlyph(variable, QString::fromUtf16(kVariableNames[kind]));
}

// Fills the gap the hidden variable key leaves in the last row: 0 widens over columns 0 and 1, and
// the point moves from column 1 to 2. Both are taken out of the grid first so that their old cells
// are given up.
void CalculatorDialog::ArrangeWithoutVariable() {
  QPushButton* zero = Key(kIdFirstDigit);
  QPushButton* point = Key(kIdPoint);
  if (keypad_ == nullptr || zero == nullptr || point == nullptr) return;
  keypad_->removeWidget(zero);
  keypad_->removeWidget(point);
  keypad_->addWidget(zero, 3, 0, 1, 2);
  keypad_->addWidget(point, 3, 2);
}

// Covers menu buttons as well as keypad keys. An unknown id gives null, which callers have to
// check.
QPushButton* CalculatorDialog::Key(uint16_t id) const {
  for (const auto& [keyId, button] : keys_) {
    if (keyId == id) return button;
  }
  return nullptr;
}

// Backspace is sent to the editor as a key press, since it has no token, and a variable key that
// is not visible does nothing. What remains is turned into a token and inserted at the editor.
void CalculatorDialog::PressKeypad(uint16_t id) {
  if (id == kIdBackspace) {
    editor_->PressKey(kCalcKeyBackspace, false);
  } else if (id == kIdVariable && (Key(kIdVariable) == nullptr || !Key(kIdVariable)->isVisible())) {
    return;
  } else {
    const uint16_t token = TokenOfKey(id);
    if (token == 0xFFFF) return;
    editor_->InsertToken(token);
  }
  editor_->update();
  UpdateControls();
  RefreshPreview();
  // Typing can go on in the editor right after a click.
  editor_->setFocus();
}

// Briefly shows the key that matches a typed token as pressed. Tokens without a key end at the
// null test.
void CalculatorDialog::Flash(quint16 token) {
  QPushButton* key = Key(KeyOfToken(token));
  // A key already shown pressed stays as it is.
  if (key == nullptr || key->isDown()) return;
  // A disabled button cannot show pressed: the key the typing used keeps
  // its look until the flash ends, then follows the editor again.
  flashing_ = key;
  // flashing_ is already set, so an UpdateControls during the flash does not disable the key
  // again.
  key->setEnabled(true);
  key->setDown(true);
  // The key is the timer's context object, so the call is dropped if the key is destroyed within
  // the 100 ms.
  QTimer::singleShot(kFlashMs, key, [this, key] {
    key->setDown(false);
    // Another key may have begun to flash meanwhile: if 8 is typed 50 ms after 7, the end of 7's
    // flash must leave flashing_ on 8.
    if (flashing_ == key) flashing_ = nullptr;
    UpdateControls();
  });
}

void CalculatorDialog::RefreshPreview() {
  const CalcEditor& model = editor_->Editor();
  // No tokens counts as empty without asking for the parse status. Just the empty and too-deep
  // states show a hint; with other statuses, the preview is built from what is there.
  const int32_t status = model.Count() == 0 ? kParseEmpty : model.ParseStatus();
  if (status == kParseEmpty || status == kParseTooDeep) {
    preview_->SetContent(nullptr);
    preview_->hide();
    hint_->setText(QString::fromUtf16(status == kParseEmpty ? kEmptyHint : kTooComplexHint));
    hint_->show();
    return;
  }
  hint_->hide();
  preview_->SetContent(editor_->BuildPreviewText());
  preview_->show();
}

// Covers a dialog destroyed without accept or reject; after either of them Finish returns at once.
// The editor still exists here, because Qt deletes child widgets in the base class destructor.
CalculatorDialog::~CalculatorDialog() {
  Finish(false);
}

// Runs its body once, whichever of accept, reject or the destructor comes first, so a later
// Finish(false) cannot undo an OK.
void CalculatorDialog::Finish(bool ok) {
  if (finished_) return;
  finished_ = true;
  CalcEditor& model = editor_->Editor();
  // Written on cancel too, since picks and new parameters may have changed the list during the
  // edit.
  if (parents_ != nullptr) *parents_ = model.Parents();
  if (!model.Active()) return;
  // A null target on cancel leaves the caller's expression out of it. The notation End returns is
  // likewise passed on only for OK.
  const int32_t style = editor_->End(ok ? source_ : nullptr);
  if (ok && notation_ != nullptr) *notation_ = style;
}

// Used by the menus, so a chosen object goes through the same tests and steps as a pick action.
// True means a token was inserted.
bool CalculatorDialog::Pick(GObj* object) {
  const DialogPickAction action = PickActionFor(object);
  return action && action(Context()) != 0;
}

// Tests the object now but accepts it only when the returned action is run. An empty action means
// the object cannot be picked: there is no object or sketch, a hook is missing, the test refused
// it or the edit is over.
DialogPickAction CalculatorDialog::PickActionFor(GObj* object) {
  Sketch* sketch = DialogSketch();
  if (object == nullptr || sketch == nullptr || !hooks_.pickTest || !hooks_.pickAccept ||
      !hooks_.pickTest(object) || !editor_->Editor().Active()) {
    return {};
  }
  // The action holds plain pointers to the dialog, sketch and object, so it must be run while all
  // three exist.
  return [this, sketch, object](void*) -> int32_t {
    CalcEditor& model = editor_->Editor();
    HeapHandle list = model.Parents();
    const uint16_t token = hooks_.pickAccept(*sketch, object, &list);
    // The list is handed back before the token is inserted, so the insertion works with the new
    // parents, and also when the hook gives token 0 and the pick fails.
    model.SetParents(list);
    if (parents_ != nullptr) *parents_ = list;
    if (token == 0) return 0;
    editor_->InsertToken(token);
    return 1;
  };
}

// The hook chooses the cursor during an active edit; its answer 0, or having no hook, leaves the
// choice to the base dialog.
int32_t CalculatorDialog::PickCursorKind(bool hasCandidate, GObj* candidate) {
  if (!hooks_.pickFeedback || !editor_->Editor().Active()) {
    return VelDialog::PickCursorKind(hasCandidate, candidate);
  }
  const int32_t kind = hooks_.pickFeedback(candidate, true);
  return kind != 0 ? kind : VelDialog::PickCursorKind(hasCandidate, candidate);
}

// Walks the sketch's object chain and collects shown objects of the wanted genus that the pick
// test accepts, leaving out those already in the parents list. With 12 and 15 as parents, suitable
// objects 12, 14, 15 and 20 give 14 and 20.
std::vector<GObj*> CalculatorDialog::MenuCandidates(int32_t kind) {
  std::vector<GObj*> out;
  Sketch* sketch = DialogSketch();
  if (sketch == nullptr || !hooks_.pickTest || !hooks_.pickAccept) return out;
  const int32_t genus = ToIndex(kind == kCalcMenuValues ? Genus::Value : Genus::Function);
  uint32_t n = 0;
  const uint32_t* listed = sketch->heap.GetBlockData(editor_->Editor().Parents(), &n);
  // At most as many steps as the sketch has objects, so a chain that loops back on itself still
  // ends.
  size_t guard = sketch->objects.size();
  for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr && guard-- > 0;
       obj = sketch->At(obj->next)) {
    // Negative and compound genera are ruled out before GenusIsA is asked, and the hook is called
    // last, only for objects that passed the rest.
    if (obj->hidden != kShown || obj->genus < 0 || obj->genus >= kFirstCompoundGenus ||
        GenusIsA(obj->genus, genus) == 0 || !hooks_.pickTest(obj)) {
      continue;
    }
    bool own = false;
    for (uint32_t i = 0; i < n && listed != nullptr && !own; ++i) {
      own = listed[i] == static_cast<uint32_t>(obj->self);
    }
    if (!own) out.push_back(obj);
  }
  return out;
}

DialogPositionSlot& CalculatorDialog::PositionSlot() {
  // Static, so the slot is shared by all calculators and outlives each of them.
  static DialogPositionSlot slot;
  return slot;
}

// Asks the model which kinds of token may come next and sets the keys to match. It has to run
// after each change to the expression, and it is safe to repeat as it changes no tokens.
void CalculatorDialog::UpdateControls() {
  const CalcEditor& model = editor_->Editor();
  // A flashing key is passed over; the end of its flash calls UpdateControls again, which then
  // sets it right.
  auto enable = [this](uint16_t id, bool on) {
    QPushButton* key = Key(id);
    if (key != nullptr && key != flashing_) key->setEnabled(on);
  };
  for (uint16_t d = 0; d < 10; ++d)
    enable(static_cast<uint16_t>(kIdFirstDigit + d), model.KeyState(kKeyDigits));
  enable(kIdPoint, model.KeyState(kKeyDecimalPoint));
  for (uint16_t id : {kIdPlus, kIdTimes, kIdDivide, kIdPower}) {
    enable(id, model.KeyState(kKeyBinaryOperators));
  }
  // Minus has a state of its own, so it can be enabled where the other operators are not.
  enable(kIdMinus, model.KeyState(kKeyMinus));
  enable(kIdOpenParen, model.KeyState(kKeyOperandStart));
  enable(kIdCloseParen, model.KeyState(kKeyCloseParen));
  // An operand may follow: a value, a function or the variable.
  for (uint16_t id : {kIdValues, kIdFunctions, kIdVariable}) {
    enable(id, model.KeyState(kKeyOperandStart));
  }
  enable(kIdUnits, model.KeyState(kKeyUnitMarks));
  enable(kIdBackspace, model.KeyState(kKeyAfterFirstToken));
  // A notation choice may have changed the variable.
  RefreshVariableGlyph();
  // OK once the expression is complete; it is then what Enter presses.
  const bool complete = model.Active() && model.Count() > 0 && model.Complete();
  ok_->setEnabled(complete);
  ok_->setDefault(complete);
}

void CalculatorDialog::accept() {
  // Accept can be called by other ways than the button, so an incomplete expression is stopped
  // here as well.
  if (!ok_->isEnabled()) return;
  // The results are written before the base class closes the dialog, so they are in place when the
  // modal run returns.
  Finish(true);
  VelDialog::accept();
}

void CalculatorDialog::reject() {
  // Ends the edit without handing over the expression, but still returns the parents list.
  Finish(false);
  VelDialog::reject();
}

// The dialog lives only for this call, so when it returns the edit has ended and the caller's
// parents and notation are settled. The hooks are copied into the dialog.
int32_t RunExpressionCalculator(Sketch* sketch, const QString& caption, int32_t helpTopic,
                                ExpressionSource* source, const std::u16string& functionName,
                                HeapHandle* parents, int32_t* notation,
                                const CalculatorDialogHooks& hooks) {
  CalculatorDialog dialog(sketch, caption, helpTopic, source, functionName, parents, notation,
                          hooks);
  return dialog.RunModal();
}

}  // namespace vel
