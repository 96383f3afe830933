/*
 * Runs a modal dialog that edits one document's pages or its custom tools, with a single list,
 * name field and set of buttons serving both views. ShowDocumentOptions takes a page snapshot and
 * a tool working list, runs the dialog, then settles both with the same yes or no. In between,
 * page edits go straight to the document and tool edits go to the working list. Changes to the
 * entries end in FillList, which rebuilds the rows, brings the selected page to the front and
 * calls UpdateStates to set what is visible and enabled. Names typed in the field are stored by
 * OnNameEdited, OnSelectionChanged or CommitName, whichever comes first.
 */
#include "app/documents/document_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/shell/frame_access.h"
#include "app/shell/long_operation.h"
#include "commands/command_table.h"
#include "custom_tools/tool_stepping.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/menu_button.h"
#include "document/bounded_text.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// The page-tab flag of the document's options.
constexpr uint16_t kPageTabsOption = 1;
// Pages menu: command 1 adds a blank page; copies are numbered from 2.
constexpr int32_t kBlankPageCommand = 1;
constexpr int32_t kFirstCopyCommand = 2;

QString ToQ(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

// Captions of the controls that change with the view: Pages, Tools.
struct ViewCaption {
  uint16_t control;
  const char16_t* pages;
  const char16_t* tools;
};
// SetCaptions finds each control by the id in its row, so the constructor must have given the ids
// out before the captions are set.
constexpr ViewCaption kCaptions[] = {
    {kDocOptionsNameLabelId, u"页名称(&P)：", u"工具名(&T)："},
    {kDocOptionsAddId, u"增加页(&A)", u"复制工具(&C)"},
    {kDocOptionsDeleteId, u"删除页(&R)", u"删除工具(&R)"},
    {kDocOptionsToggleId, u"显示页切换(&T)", u"显示脚本视图(&S)"},
};

// GetPageName's result is dropped because the list shows whatever text it gives; CopyPages is
// where that result decides something.
QString PageName(const SketchDocument* document, int32_t index) {
  std::u16string name;
  GetPageName(document, index, &name);
  return ToQ(name);
}

// An item's text as a menu shows it: "&" stays a character.
QString MenuText(const QString& text) {
  QString out = text;
  // A single "&" in a Qt menu marks the shortcut letter and is not drawn, so a page named "A&B"
  // has to go in as "A&&B".
  out.replace(u'&', QStringLiteral("&&"));
  return out;
}

}  // namespace

// --- the list ---

DocOptionsListBox::DocOptionsListBox(QWidget* parent) : DragOrderListBox(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void DocOptionsListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  // The row comes from the mouse position and not from the selection, so a double click on the
  // empty area below the entries emits nothing.
  const QModelIndex hit = indexAt(event->position().toPoint());
  if (hit.isValid()) emit entryDoubleClicked(hit.row());
}

// --- the dialog ---

DocumentOptionsDialog::DocumentOptionsDialog(SketchDocument* document, ToolWorkingList* tools,
                                             View view, QWidget* parent)
    : VelDialog(parent), document_(document), tools_(tools), view_(view) {
  SetTitle(QStringLiteral("文档选项"));
  setWindowTitle(QStringLiteral("文档选项"));
  SetHelpTopic(kDocOptionsHelpTopic);
  auto* layout = new QVBoxLayout(this);
  // With this constraint the dialog takes the layout's size hint by itself, so it grows and
  // shrinks when UpdateStates shows or hides the links group, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* viewRow = new QHBoxLayout;
  auto* viewLabel = new QLabel(QStringLiteral("视图类型(&V)："), this);
  pagesRadio_ = new QRadioButton(QStringLiteral("页面"), this);
  toolsRadio_ = new QRadioButton(QStringLiteral("工具"), this);
  viewLabel->setBuddy(pagesRadio_);
  SetControlId(pagesRadio_, kDocOptionsPagesRadioId);
  SetControlId(toolsRadio_, kDocOptionsToolsRadioId);
  viewRow->addWidget(viewLabel);
  viewRow->addWidget(pagesRadio_);
  viewRow->addWidget(toolsRadio_);
  viewRow->addStretch(1);
  layout->addLayout(viewRow);

  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  // The list and the note share one place: an empty Tools view shows the note.
  auto* listPlace = new QWidget(this);
  auto* stack = new QStackedLayout(listPlace);
  // StackAll leaves the visibility of both widgets alone, so UpdateStates can show one and hide
  // the other with setVisible. The default mode would show only the layout's current widget.
  stack->setStackingMode(QStackedLayout::StackAll);
  list_ = new DocOptionsListBox(listPlace);
  SetControlId(list_, kDocOptionsListId);
  list_->setMinimumSize(240, 200);
  note_ = new QLabel(QStringLiteral("这个文档没有自定义工具。要添加工具，请单击“复制工具”，"
                                    "从其它打开的文档或工具文件夹中复制；"
                                    "也可以在画板上用自定义工具按钮的“创建新工具…”新建。"),
                     listPlace);
  note_->setWordWrap(true);
  note_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  SetControlId(note_, kDocOptionsNoteId);
  stack->addWidget(list_);
  stack->addWidget(note_);
  left->addWidget(listPlace, 1);
  auto* nameRow = new QHBoxLayout;
  nameLabel_ = new QLabel(this);
  name_ = new QLineEdit(this);
  // What is typed is what the page or tool is given.
  name_->setMaxLength(kPageTitleLimit);
  nameLabel_->setBuddy(name_);
  SetControlId(nameLabel_, kDocOptionsNameLabelId);
  SetControlId(name_, kDocOptionsNameEditId);
  nameRow->addWidget(nameLabel_);
  nameRow->addWidget(name_, 1);
  left->addLayout(nameRow);
  body->addLayout(left, 1);

  auto* buttons = new QVBoxLayout;
  add_ = new MenuButton(this);
  SetControlId(add_, kDocOptionsAddId);
  add_->setMinimumWidth(140);
  delete_ = new QPushButton(this);
  SetControlId(delete_, kDocOptionsDeleteId);
  toggle_ = new QCheckBox(this);
  SetControlId(toggle_, kDocOptionsToggleId);
  buttons->addWidget(add_);
  buttons->addWidget(delete_);
  buttons->addWidget(toggle_);
  buttons->addStretch(1);
  body->addLayout(buttons);
  layout->addLayout(body, 1);

  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* okRow = AddOkCancelRow(layout, &ok, &cancel);
  auto* help = new QPushButton(QStringLiteral("帮助"), this);
  SetControlId(help, kControlIdHelp);
  okRow->addWidget(help);
  connect(ok, &QPushButton::clicked, this, &DocumentOptionsDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  connect(help, &QPushButton::clicked, this, &VelDialog::ShowHelp);

  links_ = new QGroupBox(QStringLiteral("损坏的链接"), this);
  SetControlId(links_, kDocOptionsLinksGroupId);
  auto* linksRow = new QHBoxLayout(links_);
  linksText_ = new QLabel(QStringLiteral("这个页面包含了丢失链接的按钮。"), links_);
  SetControlId(linksText_, kDocOptionsLinksTextId);
  selectButtons_ = new QPushButton(QStringLiteral("选择按钮(&B)"), links_);
  SetControlId(selectButtons_, kDocOptionsSelectButtonsId);
  linksRow->addWidget(linksText_, 1);
  linksRow->addWidget(selectButtons_);
  layout->addWidget(links_);

  // The radios are wired to clicked, which setChecked does not emit, so checking one from code
  // never switches the view. Clicking the radio already checked does come here and just refills
  // the list.
  connect(pagesRadio_, &QRadioButton::clicked, this, [this] { SwitchView(kPagesView); });
  connect(toolsRadio_, &QRadioButton::clicked, this, [this] { SwitchView(kToolsView); });
  connect(list_, &QListWidget::itemSelectionChanged, this,
          &DocumentOptionsDialog::OnSelectionChanged);
  connect(list_, &DocOptionsListBox::moveRequested, this,
          [this](int32_t from, int32_t to) { MoveEntry(from, to); });
  // In the Pages view the first click has already selected and shown the page, so the double click
  // only has to accept. In the Tools view it does nothing.
  connect(list_, &DocOptionsListBox::entryDoubleClicked, this, [this](int32_t) {
    if (view_ == kPagesView) accept();
  });
  // textEdited comes from the user's typing only; the setText calls in FillList and UpdateStates
  // do not come back as edits.
  connect(name_, &QLineEdit::textEdited, this, &DocumentOptionsDialog::OnNameEdited);
  name_->installEventFilter(this);
  // The menu is built at the moment the button is pressed, so it lists the pages and open
  // documents as they are then. Other ids from the button are ignored.
  connect(add_, &MenuButton::commandSent, this, [this](int32_t id) {
    if (id == kDocOptionsAddId + MenuButton::kNoItemsOffset) AddCommand();
  });
  connect(delete_, &QPushButton::clicked, this, &DocumentOptionsDialog::DeleteSelected);
  connect(toggle_, &QCheckBox::clicked, this, &DocumentOptionsDialog::OnToggle);
  connect(selectButtons_, &QPushButton::clicked, this, &DocumentOptionsDialog::SelectBrokenButtons);

  (view_ == kToolsView ? toolsRadio_ : pagesRadio_)->setChecked(true);
  // These two calls come last because they reach into nearly all the widgets made above, and
  // FillList ends in UpdateStates. A document with no current page gives a negative index, which
  // is raised to the first row.
  SetCaptions();
  FillList(view_ == kPagesView ? std::max(0, SketchDocument::CurrentPageIndex(document_)) : 0);
}

int32_t DocumentOptionsDialog::EntryCount() const {
  return view_ == kPagesView ? SketchDocument::PageCount(document_) : DocOptionsToolCount(tools_);
}

QString DocumentOptionsDialog::EntryText(int32_t index) const {
  return view_ == kPagesView ? PageName(document_, index) : ToQ(DocOptionsToolName(tools_, index));
}

// Gives -1 when nothing is selected, which callers test before they use the row. It asks for the
// selection and not the current row, since a list can have a current row that is not selected.
int32_t DocumentOptionsDialog::SelectedRow() const {
  const QList<QListWidgetItem*> chosen = list_->selectedItems();
  return chosen.isEmpty() ? -1 : list_->row(chosen.front());
}

void DocumentOptionsDialog::SetCaptions() {
  for (const ViewCaption& caption : kCaptions) {
    QWidget* control = FindControl(this, caption.control);
    const QString text = ToQ(view_ == kPagesView ? caption.pages : caption.tools);
    // A control that is not found is null, fails all three tests and is skipped. The add button is
    // recognised by its pointer so that MenuButton's own setText is called.
    if (auto* label = qobject_cast<QLabel*>(control)) {
      label->setText(text);
    } else if (control == add_) {
      add_->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      button->setText(text);
    }
  }
}

// Rebuilds the list and selects a row; a negative argument keeps the last selection. The row is
// then cut to the end: asking for 5 among 3 entries gives 2, and an empty list gives -1, meaning
// no row.
void DocumentOptionsDialog::FillList(int32_t select) {
  const int32_t n = EntryCount();
  int32_t s = select < 0 ? std::max(selection_, 0) : select;
  s = std::min(s, n - 1);
  // Clearing and selecting emit selection changes. Without this flag OnSelectionChanged would take
  // them for the user's and could store the field's text under a row that now means another entry.
  filling_ = true;
  list_->clear();
  for (int32_t i = 0; i < n; ++i) list_->addItem(EntryText(i));
  name_->setText(s >= 0 ? EntryText(s) : QString());
  // Remembers which entry the text in the field belongs to; OnSelectionChanged needs it once the
  // selection has moved on.
  nameRow_ = s;
  if (s >= 0) list_->setCurrentRow(s);
  selection_ = s;
  filling_ = false;
  // In the Pages view the document's current page follows the selected row. This has to come
  // before UpdateStates, which looks for broken links on the current page.
  if (view_ == kPagesView && s >= 0 && s != SketchDocument::CurrentPageIndex(document_)) {
    SketchDocument::ShowPage(document_, s);
  }
  UpdateStates();
}

void DocumentOptionsDialog::UpdateStates() {
  const bool pages = view_ == kPagesView;
  const int32_t n = EntryCount();
  const int32_t row = SelectedRow();
  const ToolImportHook& hook = ProgramModules().Hooks<ToolImportHook>().Get();
  // Both hook functions must be present before offers is called, so with no tool import installed
  // the button is simply disabled in the Tools view.
  const bool toolOffered = !pages && hook.offers && hook.copy && hook.offers(document_);
  add_->setEnabled(pages || toolOffered);
  const bool listShown = pages || n > 0;
  list_->setVisible(listShown);
  name_->setVisible(listShown);
  nameLabel_->setVisible(listShown);
  note_->setVisible(!listShown);
  // A selected page can be deleted only while there are at least two, so the document keeps one; a
  // single tool may go, and the note then takes the list's place.
  delete_->setEnabled(n > 0 && (!pages || row < 0 || n >= 2));
  {
    const QSignalBlocker quiet(toggle_);
    if (pages) {
      toggle_->setEnabled(n >= 2);
      toggle_->setChecked(document_ != nullptr && (document_->options & kPageTabsOption) != 0);
    } else {
      toggle_->setEnabled(true);
      toggle_->setChecked(FrameScriptViewShown());
    }
  }
  // While the user is in the field its text is left alone, because setting it would throw away
  // typing not yet stored and move the cursor.
  if (!name_->hasFocus() || filling_) name_->setText(row >= 0 ? EntryText(row) : QString());
  int32_t broken = 0;
  if (pages && document_ != nullptr && document_->currentPage != nullptr &&
      document_->currentPage->sketch != nullptr) {
    // Passing false only asks for the number of buttons with lost links; SelectBrokenButtons makes
    // the same call with true to select them.
    broken = SelectBrokenPageLinks(document_->currentPage->sketch, false, document_);
  }
  links_->setVisible(broken > 0);
  selectButtons_->setEnabled(broken > 0);
  // The dialog ends 12 pixels below the group, or where it would begin.
  auto* box = static_cast<QBoxLayout*>(layout());
  // The cast holds because the constructor installs a QVBoxLayout as the dialog's layout.
  QMargins margins = box->contentsMargins();
  margins.setBottom(broken > 0 ? kDocOptionsGroupBottomMargin : box->spacing());
  box->setContentsMargins(margins);
  // Kept for a later FillList with a negative argument, which goes back to this row.
  selection_ = row;
}

void DocumentOptionsDialog::OnSelectionChanged() {
  if (filling_) return;
  // A name typed for the entry left behind is its name: the field may
  // lose the focus only after the selection has moved.
  if (nameRow_ >= 0 && nameRow_ < EntryCount() && nameRow_ != SelectedRow()) {
    const std::u16string text = name_->text().toStdU16String();
    // The typed text is cut to the limit before comparing, and an equal one is not written. A page
    // merely passed over is therefore not given its displayed text as a name.
    if (EntryText(nameRow_).toStdU16String() != BoundedText(text, kPageTitleLimit)) {
      if (view_ == kPagesView) {
        SetPageName(document_, nameRow_, text);
      } else {
        DocOptionsRenameTool(tools_, nameRow_, BoundedText(text, kToolNameLimit));
      }
      // Only this one item is changed; refilling the list here would disturb the selection that is
      // just being made.
      if (QListWidgetItem* item = list_->item(nameRow_)) item->setText(EntryText(nameRow_));
    }
  }
  const int32_t row = SelectedRow();
  nameRow_ = row;
  if (view_ == kPagesView && row >= 0) SketchDocument::ShowPage(document_, row);
  name_->setText(row >= 0 ? EntryText(row) : QString());
  UpdateStates();
}

void DocumentOptionsDialog::OnNameEdited() {
  // The field's limit may have cut a character in two: the half goes.
  QString shown = name_->text();
  if (!shown.isEmpty() && shown.back().isHighSurrogate()) {
    shown.chop(1);
    // setText does not emit textEdited, so this does not call the method again. The name is read
    // afresh from the field below and so lacks the half character.
    name_->setText(shown);
  }
  // A tool's name follows every change; a page's waits for the field to
  // lose the focus.
  if (view_ != kToolsView) return;
  const int32_t row = SelectedRow();
  if (row < 0) return;
  const std::u16string text = BoundedText(name_->text().toStdU16String(), kToolNameLimit);
  DocOptionsRenameTool(tools_, row, text);
  // The text is read back from the working list, so the row shows the name as it was stored and
  // not as it was typed.
  if (QListWidgetItem* item = list_->item(row)) item->setText(EntryText(row));
}

// Stores the field's text for the selected entry. An unchanged name returns early, so it can be
// called from the focus filter, from accept and before the page menu without harm.
void DocumentOptionsDialog::CommitName() {
  const int32_t row = SelectedRow();
  if (row < 0 || row >= EntryCount()) return;
  const std::u16string text = name_->text().toStdU16String();
  if (EntryText(row).toStdU16String() == BoundedText(text, kPageTitleLimit)) return;
  if (view_ == kPagesView) {
    SetPageName(document_, row, text);
  } else {
    DocOptionsRenameTool(tools_, row, BoundedText(text, kToolNameLimit));
  }
  // A commit inside another only puts the entry's text right.
  if (committing_) {
    if (QListWidgetItem* item = list_->item(row)) item->setText(EntryText(row));
    return;
  }
  // If the refill makes the field lose the focus, the event filter calls CommitName again; the
  // flag keeps that call from starting a second refill inside this one.
  committing_ = true;
  FillList(row);
  committing_ = false;
}

bool DocumentOptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  // The event is not swallowed: it goes on to the base class, so the field still does its own
  // focus handling.
  if (watched == name_ && event->type() == QEvent::FocusOut) CommitName();
  return VelDialog::eventFilter(watched, event);
}

void DocumentOptionsDialog::accept() {
  // Enter in the name field closes the dialog without the field losing
  // the focus: a name not committed yet is committed first.
  CommitName();
  VelDialog::accept();
}

void DocumentOptionsDialog::DeleteSelected() {
  const int32_t row = SelectedRow();
  if (row < 0) return;
  if (view_ == kPagesView) {
    if (DeletePage(document_, row) != kStatusOk) return;
    RefreshTabs();
  } else if (!DocOptionsDeleteTool(tools_, row)) {
    return;
  }
  // Selects the entry that moved up into the gap, or the new last one: deleting row 2 of 3 gives
  // min(2, 1) = 1. After the only tool goes, FillList gets -1 and its cut to the end leaves no
  // row.
  FillList(std::min(row, EntryCount() - 1));
}

void DocumentOptionsDialog::SelectBrokenButtons() {
  if (view_ != kPagesView || document_ == nullptr || document_->currentPage == nullptr) return;
  Sketch* sketch = document_->currentPage->sketch;
  if (sketch == nullptr) return;
  SelectBrokenPageLinks(sketch, true, document_);
  RequestViewUpdate(sketch, false);
  // Keeps the selected row and brings the button states up to date.
  FillList(-1);
}

void DocumentOptionsDialog::OnToggle(bool on) {
  if (view_ == kPagesView) {
    if (document_ == nullptr) return;
    // Takes effect at once and not on OK. Only bit 0 changes: options 5 becomes 4 when switched
    // off, and 4 becomes 5 when switched on. The arithmetic is done in int, hence the cast back to
    // 16 bits.
    document_->options = static_cast<uint16_t>(on ? document_->options | kPageTabsOption
                                                  : document_->options & ~kPageTabsOption);
    RefreshTabs();
  } else {
    ShowFrameScriptView(on);
  }
  UpdateStates();
}

void DocumentOptionsDialog::SwitchView(View view) {
  // Must run before view_ changes and the list is refilled, while the rows are still tools. The
  // Pages view needs no such memory, as the document's current page tells its row.
  if (view_ == kToolsView) toolSelection_ = std::max(SelectedRow(), 0);
  view_ = view;
  {
    const QSignalBlocker quietPages(pagesRadio_);
    const QSignalBlocker quietTools(toolsRadio_);
    (view_ == kToolsView ? toolsRadio_ : pagesRadio_)->setChecked(true);
  }
  SetCaptions();
  FillList(view_ == kToolsView ? toolSelection_
                               : std::max(0, SketchDocument::CurrentPageIndex(document_)));
  update();
}

bool DocumentOptionsDialog::MoveEntry(int32_t from, int32_t to) {
  const bool moved = view_ == kPagesView ? MovePage(document_, from, to) == kStatusOk
                                         : DocOptionsMoveTool(tools_, from, to);
  // A refused move leaves the list as it was; after a successful one the refill shows the new
  // order with the moved entry still selected.
  if (!moved) return false;
  if (view_ == kPagesView) RefreshTabs();
  FillList(to);
  update();
  return true;
}

void DocumentOptionsDialog::RefreshTabs() {
  if (document_ == nullptr) return;
  // A document whose handle leads to no owner has no tabs to refresh here.
  if (VelAppDoc* owner = VelAppDoc::FromHandle(document_->owner)) owner->RefreshPageTabs();
}

void DocumentOptionsDialog::AddCommand() {
  if (view_ == kToolsView) {
    AddToolCommand();
  } else {
    AddPageCommand();
  }
}

void DocumentOptionsDialog::AddToolCommand() {
  const ToolImportHook& hook = ProgramModules().Hooks<ToolImportHook>().Get();
  if (!hook.copy) return;
  // The guarded pointer turns null if the menu is deleted while the hook runs, so deleteLater is
  // not called on a menu that is gone.
  QPointer<QMenu> menu = new QMenu(this);
  // The button's caption heads the menu.
  menu->addAction(add_->text())->setEnabled(false);
  menu->addSeparator();
  const bool copied = hook.copy(menu, add_->mapToGlobal(QPoint(0, 0)), document_);
  if (menu) menu->deleteLater();
  if (copied) DocOptionsAppendTool(tools_);
  // Selects the last tool, which is the new one after a copy. With no tools at all the argument is
  // -1 and the note stays.
  FillList(DocOptionsToolCount(tools_) - 1);
}

void DocumentOptionsDialog::AddPageCommand() {
  // A name still being typed is stored first, so that the menu shows it and a copy of that page is
  // made under it.
  CommitName();
  std::vector<CopySource> sources;
  QMenu menu(this);
  menu.addAction(add_->text())->setEnabled(false);
  menu.addSeparator();
  menu.addAction(QStringLiteral("空白页面(&B)"))->setData(kBlankPageCommand);
  QMenu* copy = menu.addMenu(QStringLiteral("复制(&D)"));
  copy->addAction(QStringLiteral("-- 从当前文档 --"))->setEnabled(false);
  // The id is taken before the source is pushed, so it always equals 2 plus the source's index.
  // With three sources already listed the next gets id 5, and the choice is found again as
  // sources[5 - 2].
  const auto addSource = [&sources](QMenu* into, const QString& text, const CopySource& source) {
    into->addAction(MenuText(text))
        ->setData(kFirstCopyCommand + static_cast<int32_t>(sources.size()));
    sources.push_back(source);
  };
  const VelAppDoc* self = VelAppDoc::FromHandle(document_->owner);
  const QString ownTitle = self != nullptr ? self->Title() : QString();
  for (int32_t i = 0; i < SketchDocument::PageCount(document_); ++i) {
    addSource(copy, PageName(document_, i), CopySource{document_, ownTitle, i});
  }
  std::vector<VelAppDoc*> others;
  FrameAccess* frame = FrameAccess::Instance();
  if (frame != nullptr && frame->Documents() != nullptr) {
    for (VelAppDoc* other : frame->Documents()->Documents()) {
      // Documents without an engine have no pages to offer, and this dialog's own document is
      // already listed above.
      if (other != nullptr && other->Engine() != nullptr && other->Engine() != document_) {
        others.push_back(other);
      }
    }
  }
  if (!others.empty()) {
    copy->addSeparator();
    copy->addAction(QStringLiteral("-- 其它打开的文档 --"))->setEnabled(false);
  }
  for (VelAppDoc* other : others) {
    SketchDocument* source = other->Engine();
    const int32_t pages = SketchDocument::PageCount(source);
    // A document with one page is offered directly under its title; otherwise it gets a submenu of
    // its pages with an entry for all of them.
    if (pages == 1) {
      addSource(copy, other->Title(), CopySource{source, other->Title(), 0});
      continue;
    }
    QMenu* sub = copy->addMenu(MenuText(other->Title()));
    for (int32_t i = 0; i < pages; ++i) {
      addSource(sub, PageName(source, i), CopySource{source, other->Title(), i});
    }
    sub->addSeparator();
    sub->addAction(QStringLiteral("所有页面"))
        ->setData(kFirstCopyCommand + static_cast<int32_t>(sources.size()));
    // Page -1 stands for the whole document; CopyPages turns it into the full range.
    sources.push_back(CopySource{source, other->Title(), -1});
  }
  const QPointer<DocumentOptionsDialog> alive(this);
  QAction* chosen = menu.exec(add_->mapToGlobal(QPoint(0, 0)));
  // A dismissed menu returns no action, and an action without data carries no command; neither
  // changes the document.
  if (!alive || chosen == nullptr || !chosen->data().isValid()) return;
  const int32_t id = chosen->data().toInt();
  if (id == kBlankPageCommand) {
    SketchDocument::AddPage(document_, nullptr, true, nullptr);
  } else if (id >= kFirstCopyCommand &&
             static_cast<size_t>(id - kFirstCopyCommand) < sources.size()) {
    CopyPages(sources[static_cast<size_t>(id - kFirstCopyCommand)]);
  } else {
    return;
  }
  RefreshTabs();
  // Selects the last page, and through FillList makes it the document's current one.
  FillList(SketchDocument::PageCount(document_) - 1);
}

void DocumentOptionsDialog::CopyPages(const CopySource& source) {
  // The source is looked at as it is now: a document closed meanwhile is
  // not copied from.
  SketchDocument* from = source.document;
  // Counted once before the loop, so pages added on the way do not change the range, nor the count
  // given to CopiedPageName.
  const int32_t count = SketchDocument::PageCount(from);
  // Page -1 of a source with 4 pages gives 0 to 3; page 2 gives 2 to 2.
  const int32_t first = source.page < 0 ? 0 : source.page;
  const int32_t last = source.page < 0 ? count - 1 : source.page;
  // Also ends the copy for a source with no pages, where 0 >= 0, before a long operation is begun.
  if (first >= count) return;
  LongOperation* operation = nullptr;
  BeginLongOperation(kLongOperationCopying, last - first + 1, 0, &operation);
  for (int32_t i = first; i <= last; ++i) {
    // Progress counts from 0 whatever the first page is, to match the total given at the start: 4
    // pages report 0 to 3.
    PollLongOperation(operation, i - first);
    std::u16string ownName;
    const bool named = GetPageName(from, i, &ownName);
    PageRecord* copy = nullptr;
    // A page that cannot be copied is skipped and the rest still go on, so the loop always reaches
    // EndLongOperation.
    if (IsFailure(CopyPageInto(document_, from, i, &copy)) || copy == nullptr) continue;
    // Only a page from another document that has no name of its own is named after its source's
    // title. Copies within the document and named pages are not renamed here.
    if (from != document_ && !named) {
      const std::u16string name = CopiedPageName(source.title.toStdU16String(), count, i);
      if (!name.empty()) SetPageName(document_, PageIndexOf(copy), name);
    }
  }
  EndLongOperation(operation);
}

// Returns 1 once the dialog has run, whether it was accepted or cancelled, and 0 when there is no
// document or one of the two preparations failed.
int32_t ShowDocumentOptions(bool pagesView, SketchDocument* document,
                            const DocumentOptionsRunner& run) {
  if (document == nullptr) return 0;
  PageSnapshot snapshot;
  ToolWorkingList tools;
  if (!DocOptionsBeginPages(document, &snapshot)) return 0;
  if (!DocOptionsBeginTools(document, &tools)) {
    // The page snapshot has been begun by now, so it is closed as a cancel before giving up.
    DocOptionsCommitPages(&snapshot, false, nullptr);
    return 0;
  }
  if (ToolSteppingActive()) EndToolStepping(true, false, false);
  int result = QDialog::Rejected;
  {
    // The inner block destroys the dialog before the commits below, so it no longer holds the
    // working list and the document while they are settled.
    DocumentOptionsDialog dialog(
        document, &tools,
        pagesView ? DocumentOptionsDialog::kPagesView : DocumentOptionsDialog::kToolsView);
    // The caller's runner comes first, then the installed hook, and only without either is the
    // dialog run with exec.
    const DocumentOptionsRunner runner =
        run ? run : ProgramModules().Hooks<DocumentOptionsRunnerHook>().Get().run;
    result = runner ? runner(dialog) : dialog.exec();
  }
  // Any result other than Accepted counts as a cancel, for the pages and the tools alike.
  const bool ok = result == QDialog::Accepted;
  DocOptionsCommitPages(&snapshot, ok);
  DocOptionsCommitTools(&tools, ok);
  return 1;
}

void InstallDocumentOptionsCommand(Modules& modules) {
  InstallCommandAction(modules, CommandAction::DocumentOptions, [](Sketch* sketch, int32_t) {
    // The options of the document whose page the command runs on.
    const PageRecord* page = sketch != nullptr ? sketch->page : nullptr;
    // Always opens in the Pages view. A missing sketch or page passes null, and
    // ShowDocumentOptions then returns without a dialog.
    ShowDocumentOptions(true, page != nullptr ? page->document : nullptr);
  });
}

}  // namespace vel
