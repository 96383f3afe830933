/*
 * Builds the two property pages for an object's hidden and selectable state and for its label.
 * Each page lays out its widgets and gives them control ids, while the shared base class receives
 * the caller's field block. The label page adds to the base exchange: typing pushes the text into
 * the fields at once, and a fill also sets the wording of the last check box. The factory
 * functions are the way in, since both classes are local to the code here.
 */
#include "dialogs/object_label_pages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/control_id.h"
#include "dialogs/field_exchange.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "properties/label_page_row.h"

namespace vel {
namespace {

class ObjectPage : public ObjectPropertyPage {
 public:
  ObjectPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("对象"), run, kind, block, kObjectPageSelectableId) {
    auto* layout = new QVBoxLayout(this);
    auto* hidden = new QCheckBox(QStringLiteral("隐藏(&H)"), this);
    SetControlId(hidden, kObjectPageHiddenId);
    auto* selectable = new QCheckBox(QStringLiteral("可以被选中(&A)"), this);
    SetControlId(selectable, kObjectPageSelectableId);
    layout->addWidget(hidden);
    layout->addWidget(selectable);
    layout->addStretch(1);
  }
};

class LabelPage : public ObjectPropertyPage {
 public:
  // The base gets the block for its own work; the page keeps the pointer as well, because the
  // caption's list item is read from it at each fill. The page never frees it.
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
    // textEdited reports typing but not setText, so a fill from code does not start an exchange.
    // The label field is expanded first, so the exchange that follows sees the expanded text.
    connect(text_, &QLineEdit::textEdited, this, [this] {
      ExpandLabelField(text_);
      // The sheet previews the text (a value shows it as its label).
      DataExchange(true);
    });
  }

  bool ExchangeFields(bool read) override {
    const bool ok = PropertyPage::ExchangeFields(read);
    if (!read) {
      char16_t caption[128] = {};
      // The field holds a list item number, not the text itself. When the list yields nothing, the
      // built-in wording is used, so the box is not left without a caption.
      const int32_t n = CommandSvc().LoadListString(
          StringList::DialogText, block_[kLabelFieldCaption].value.i, caption, 128);
      useLabel_->setText(n > 0 ? QString::fromUtf16(caption, n)
                               : QStringLiteral("在自定义工具中使用标签"));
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

PropertyPage* MakeObjectPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new ObjectPage(run, kind, block);
}

PropertyPage* MakeLabelPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new LabelPage(run, kind, block);
}

}  // namespace vel
