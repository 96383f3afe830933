/*
 * Fills the Object and Label pages of the Properties sheet from their field blocks. On the Object
 * page, Refresh turns the block's parent and child lists into numbered menu items, and a chosen
 * number is turned back into a list position, then into an object, to which the sheet moves.
 * Objects are looked up by handle at the moment of use, since they may go away while the sheet is
 * open. The Label page expands what is typed and then exchanges its fields, so the preview works
 * on the expanded text.
 */
#include "dialogs/sheets/object_label_pages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/base/control_id.h"
#include "dialogs/base/field_exchange.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/menu_button.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/template_field_services.h"
#include "engine/sketch/sketch.h"
#include "interaction/object_emphasis.h"
#include "properties/label_page_row.h"
#include "properties/object_page_row.h"
#include "text/text_references.h"

namespace vel {
namespace {

// The description of the object as formatted text whose object names are
// links; empty when no sentence tells how the object is made.
FormattedTextButton* MakeDescriptionField(QWidget* parent) {
  // The field takes no keyboard focus and keeps room for at least three lines of text, so that
  // short descriptions do not shrink it.
  auto* field = new FormattedTextButton(true, parent);
  field->setFocusPolicy(Qt::NoFocus);
  field->SetAlignment(0);
  field->setMinimumHeight(field->fontMetrics().height() * 3);
  field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return field;
}

class ObjectPage : public ObjectPropertyPage {
 public:
  ObjectPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("对象"), run, kind, block, kObjectPageSelectableId),
        block_(block) {
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("描述(&D)："), this);
    description_ = MakeDescriptionField(this);
    SetControlId(description_, kObjectPageDescriptionId);
    caption->setBuddy(description_);
    layout->addWidget(caption);
    layout->addWidget(description_);
    auto* buttons = new QHBoxLayout;
    parents_ = new MenuButton(this);
    SetControlId(parents_, kObjectPageParentsId);
    children_ = new MenuButton(this);
    SetControlId(children_, kObjectPageChildrenId);
    for (MenuButton* button : {parents_, children_}) {
      button->SetFirstItemId(kObjectPageFirstItemId);
      // Both buttons share one runner; RunObjectMenu finds out from the menu's parent which of the
      // two lists it is showing.
      button->runMenu = [this](QMenu* menu, QPoint at) { return RunObjectMenu(menu, at); };
      buttons->addWidget(button);
    }
    connect(parents_, &MenuButton::commandSent, this,
            [this](int32_t id) { Choose(kObjectFieldParents, id); });
    connect(children_, &MenuButton::commandSent, this,
            [this](int32_t id) { Choose(kObjectFieldChildren, id); });
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto* hidden = new QCheckBox(QStringLiteral("隐藏(&H)"), this);
    SetControlId(hidden, kObjectPageHiddenId);
    auto* selectable = new QCheckBox(QStringLiteral("可以被选中(&A)"), this);
    SetControlId(selectable, kObjectPageSelectableId);
    layout->addWidget(hidden);
    layout->addWidget(selectable);
    layout->addStretch(1);
  }

  bool ExchangeFields(bool read) override {
    const bool ok = PropertyPage::ExchangeFields(read);
    // Only a fill from the block refreshes the description and the menus, as the user cannot edit
    // them and there is nothing to store.
    if (!read) Refresh();
    return ok;
  }

 private:
  // The description and the two buttons from the block.
  void Refresh() {
    RefreshDescription();
    const struct {
      MenuButton* button;
      int32_t field;
      const char16_t* some;
      const char16_t* none;
    } rows[] = {{parents_, kObjectFieldParents, u"父对象(&P)", u"无父对象"},
                {children_, kObjectFieldChildren, u"子对象(&C)", u"无子对象"}};
    Sketch& sketch = Run().RunSketch();
    for (const auto& row : rows) {
      QStringList items;
      // Each list entry gives one item, even when its object is gone and the text is "?". Skipping
      // such an entry would shift the later items, and ListedObject would then pick the wrong
      // object.
      for (ObjRef ref : ObjectPageList(block_, row.field)) {
        items << ObjectMenuItemText(sketch, sketch.At(ref));
      }
      row.button->SetItems(items);
      row.button->setText(QString::fromUtf16(items.isEmpty() ? row.none : row.some));
      row.button->setEnabled(!items.isEmpty());
      // Room for the longer caption beside the arrow.
      const QFontMetrics metrics(row.button->font());
      // Both captions are measured whichever one is showing, so the minimum width stays the same
      // when the sheet moves between objects with and without relatives. The "&" is left out
      // because it only marks the shortcut key and is not drawn.
      const int widest =
          std::max(metrics.horizontalAdvance(QString::fromUtf16(row.none)),
                   metrics.horizontalAdvance(QString::fromUtf16(row.some).remove(u'&')));
      row.button->setMinimumWidth(widest + MenuButton::kArrowWidth + 40);
      row.button->update();
    }
  }

  void RefreshDescription() {
    // The block stores the object as a const void pointer, hence the two casts.
    auto* obj = static_cast<GObj*>(const_cast<void*>(block_[kObjectFieldSelf].value.p));
    TextReferenceLink* links = nullptr;
    TextNode* text = ObjectPageDescriptionText(Run().RunSketch(), obj, &links);
    description_->SetLinkedContent([this](TextReferenceLink* link) { FollowLink(link); }, text,
                                   links);
  }

  // A click on a name in the description: the sheet goes on to that
  // object. Later, since moving rebuilds the links the click came from.
  void FollowLink(TextReferenceLink* link) {
    // The handle is copied out now, because the link itself may no longer exist when the timer
    // fires. A null link becomes kNoObject.
    const ObjRef ref = link != nullptr ? link->object : kNoObject;
    // Using the page as the timer's context drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this, ref] {
      GObj* obj = Run().RunSketch().At(ref);
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(Sheet());
      // By the time this runs the object may have been deleted or unlinked. A link to the object
      // already on show is ignored too, which spares a needless rebuild.
      if (obj == nullptr || !GObj::IsLinked(obj) || obj == block_[kObjectFieldSelf].value.p ||
          sheet == nullptr) {
        return;
      }
      sheet->MoveToObject(obj);
    });
  }

  // The menu runs with the hovered object lit up in the sketch (not in a
  // tool's sketch, whose objects stand for the tool's).
  int32_t RunObjectMenu(QMenu* menu, QPoint at) {
    Sketch* sketch = &Run().RunSketch();
    const bool emphasise = !Run().InToolSketch();
    const auto* button = qobject_cast<MenuButton*>(menu->parent());
    // A menu whose parent is not the children button is taken as the parents' menu.
    const int32_t field = button == children_ ? kObjectFieldChildren : kObjectFieldParents;
    // With the menu as context, the connection ends when the menu does.
    connect(menu, &QMenu::hovered, menu, [this, sketch, field, emphasise](QAction* action) {
      if (!emphasise) return;
      // An action without data gives -1, which ListedObject turns into null, so hovering over it
      // lights up no object.
      EmphasizeObject(sketch,
                      ListedObject(field, action->data().isValid() ? action->data().toInt() : -1));
    });
    QAction* chosen = menu->exec(at);
    // Clears the last hovered object, whether an item was chosen or the menu was dismissed;
    // without it the object would stay lit.
    if (emphasise) EmphasizeObject(sketch, nullptr);
    // Dismissing the menu gives a null action and so -1, the same as an item without an id.
    return chosen != nullptr && chosen->data().isValid() ? chosen->data().toInt() : -1;
  }

  // The object behind a menu id, read through its handle; null when it is
  // gone or the id names nothing.
  GObj* ListedObject(int32_t field, int32_t id) const {
    const std::vector<ObjRef>& list = ObjectPageList(block_, field);
    // Items count from 4096, so id 4098 is entry 2 of the list. An id of -1 gives -4097 and is
    // rejected as negative.
    const int32_t index = id - kObjectPageFirstItemId;
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return nullptr;
    return Run().RunSketch().At(list[static_cast<size_t>(index)]);
  }

  // The object is looked up again here rather than kept from the hover, so a choice whose object
  // has gone does nothing.
  void Choose(int32_t field, int32_t id) {
    GObj* obj = ListedObject(field, id);
    auto* sheet = qobject_cast<ObjectPropertiesSheet*>(Sheet());
    if (obj != nullptr && sheet != nullptr) sheet->MoveToObject(obj);
  }

  DialogField* block_;
  FormattedTextButton* description_ = nullptr;
  MenuButton* parents_ = nullptr;
  MenuButton* children_ = nullptr;
};

// The caption of its last check box comes from the block, because the wording depends on the
// object and not on the page.
class LabelPage : public ObjectPropertyPage {
 public:
  LabelPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("标签"), run, kind, block, kLabelPageUseLabelId),
        block_(block) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("标签(&L)："), this);
    text_ = new QLineEdit(this);
    text_->setMaxLength(kLabelPageTextRoom);
    caption->setBuddy(text_);
    SetControlId(text_, kLabelPageTextId);
    row->addWidget(caption);
    row->addWidget(text_, 1);
    layout->addLayout(row);
    auto* shown = new QCheckBox(QStringLiteral("显示标签(&S)"), this);
    SetControlId(shown, kLabelPageShownId);
    layout->addWidget(shown);
    useLabel_ = new QCheckBox(this);
    SetControlId(useLabel_, kLabelPageUseLabelId);
    layout->addWidget(useLabel_);
    layout->addStretch(1);
    connect(text_, &QLineEdit::textEdited, this, [this] {
      // Must come before the exchange, or the sheet would preview the raw braces. The handler
      // listens to textEdited, which setText does not send, so replacing the text from code does
      // not start it again.
      ExpandLabelField(text_);
      // The sheet previews the text (a value shows it as its label).
      DataExchange(true);
    });
  }

  bool ExchangeFields(bool read) override {
    const bool ok = PropertyPage::ExchangeFields(read);
    if (!read) {
      char16_t caption[128] = {};
      // The block holds the number of the caption's string. If nothing can be loaded, n is not
      // positive and the general wording is used instead.
      const int32_t n = CommandSvc().LoadListString(
          StringList::DialogText, block_[kLabelFieldCaption].value.i, caption, 128);
      useLabel_->setText(n > 0 ? QString::fromUtf16(caption, n)
                               : QStringLiteral("在自定义工具中使用标签"));
      // Done after the base exchange, when the field already holds the new text.
      RefreshFieldGlyphs(text_);
    }
    return ok;
  }

 private:
  DialogField* block_;
  QLineEdit* text_ = nullptr;
  QCheckBox* useLabel_ = nullptr;
};

}  // namespace

QString ObjectMenuItemText(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return QStringLiteral("?");
  char16_t buffer[256] = {};
  const int32_t n = TemplateFieldSvc().FormatGenusAndLabel(&sketch, obj, 0, 0, buffer, 256);
  // Keeps the length within the buffer, whose last place is left for a terminator; a negative
  // result becomes an empty text.
  QString text = QString::fromUtf16(buffer, std::clamp(n, 0, 255));
  text = text.left(kObjectMenuItemRoom);
  // The cut counts UTF-16 units, so it can fall inside a surrogate pair. If the 40th unit is the
  // first half of a pair it is dropped, leaving 39 units and no broken character.
  if (text.size() == kObjectMenuItemRoom && text.back().isHighSurrogate()) text.chop(1);
  // Doubling comes after the cut; done earlier, the cut could split a doubled "&" and leave a
  // single one that the menu reads as a shortcut mark. A text of 40 characters with two of them
  // may thus grow to 42.
  return text.replace(u'&', QStringLiteral("&&"));
}

PropertyPage* MakeObjectPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new ObjectPage(run, kind, block);
}

PropertyPage* MakeLabelPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new LabelPage(run, kind, block);
}

}  // namespace vel
