/*
 * Shows an object's label in a small modal form and writes back only what differs when OK ends it.
 * RunLabelProperties drives the sequence: it notes the object's serial, runs the dialog, checks
 * that the object is still in the sketch, and then calls Store. The constructor only reads the
 * object, so Cancel has nothing to undo. Store compares the fields with the object's current state
 * rather than tracking edits, and its changes share one undo step.
 */
#include "dialogs/label_properties_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/control_id.h"
#include "dialogs/field_exchange.h"
#include "engine/base/class_labels.h"
#include "engine/base/refresh_class.h"
#include "engine/services/command_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"
#include "text/label_placement.h"
#include "text/labels.h"

namespace vel {
namespace {

// Command classes of the label items and of the selection's text styles.

bool StillThere(const Sketch& sketch, GObj* obj, uint32_t serial) {
  if (obj == nullptr) return false;
  // The pointer is only compared until it turns up in the sketch's list, so an object that was
  // deleted meanwhile is not read. The serial then tells the same object from a new one placed at
  // the same address.
  for (GObj* at = sketch.At(sketch.firstObject); at != nullptr; at = sketch.At(at->next)) {
    if (at == obj) return at->serial == serial;
  }
  return false;
}

}  // namespace

LabelPropertiesDialog::LabelPropertiesDialog(Sketch& sketch, GObj* obj, QWidget* parent)
    : VelDialog(parent), obj_(obj) {
  SetTitle(QStringLiteral("标签"));
  setWindowTitle(QStringLiteral("标签"));
  // An automatic label shows as an empty field: typing gives a name.
  if (obj_->label.level >= kLabelDisplay) {
    loaded_ = LabelTextOf(obj_);
    if (loaded_.size() > static_cast<size_t>(kLabelPageTextRoom)) {
      loaded_.resize(kLabelPageTextRoom);
    }
  }
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(QStringLiteral("标签(&L)："), this);
  text_ = new QLineEdit(QString::fromStdU16String(loaded_), this);
  text_->setMaxLength(kLabelPageTextRoom);
  caption->setBuddy(text_);
  SetControlId(text_, kLabelPageTextId);
  row->addWidget(caption);
  row->addWidget(text_, 1);
  layout->addLayout(row);
  shown_ = new QCheckBox(QStringLiteral("显示标签(&S)"), this);
  SetControlId(shown_, kLabelPageShownId);
  shown_->setChecked(IsLabelShown(&sketch, obj_));
  // Store asks ClassDrawsLabel again and leaves visibility alone for a class without a drawn
  // label, so the hidden box has no effect there.
  shown_->setVisible(ClassDrawsLabel(sketch, obj_));
  layout->addWidget(shown_);
  useLabel_ = new QCheckBox(QStringLiteral("在自定义工具中使用标签"), this);
  SetControlId(useLabel_, kLabelPageUseLabelId);
  useLabel_->setChecked(obj_->label.word != 0);
  useLabel_->setEnabled(RowOf(*obj_) != ConstraintRow::Free);
  layout->addWidget(useLabel_);
  AddOkCancelRow(layout, &ok_, &cancel_);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  // textEdited is emitted for the user's typing and not for setText, so text put into the field by
  // code does not come back through this handler.
  connect(text_, &QLineEdit::textEdited, this, [this] { ExpandLabelField(text_); });
  connect(ok_, &QPushButton::clicked, this, &LabelPropertiesDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &VelDialog::reject);
  adjustSize();
}

void LabelPropertiesDialog::Store(Sketch& sketch) {
  std::u16string text = text_->text().left(kLabelPageTextRoom).toStdU16String();
  ExpandLabelSymbolNames(&text, kLabelPageTextRoom);
  bool show = shown_->isChecked();
  // Whatever changes below is one step of the object's looks.
  const UndoStepCapture capture(&sketch);
  bool pushed = false;
  // Each change calls this just before it is made. Once a push has succeeded, later calls do
  // nothing, so a new text and a new tool setting are undone together; with no change no step is
  // pushed.
  auto step = [&pushed, &sketch] {
    if (!pushed) pushed = PushLooksStep(sketch, u"标签");
  };
  // A blank field is not stored as a text. If "AB" was loaded and then cleared, the object keeps
  // "AB" and only its visibility goes off.
  if (IsBlankLabel(text)) {
    // Clearing a name the user gave hides it; an automatic label stays.
    if (obj_->label.level >= kLabelDisplay && !loaded_.empty()) show = false;
  } else if (text != LabelTextOf(obj_) || obj_->label.level < kLabelDisplay) {
    // The level test matters when the typed text equals the automatic label: the texts match, yet
    // the label still has to become one the user gave.
    step();
    SetLabelByUser(&sketch, obj_, text, true);
  }
  const bool keeps = ClassDrawsLabel(sketch, obj_);
  // Visibility is compared after the text is stored, so it is judged against the state
  // SetLabelByUser leaves behind.
  if (keeps && show != IsLabelShown(&sketch, obj_)) {
    step();
    ShowLabel(&sketch, obj_, show, nullptr, true);
  } else if (keeps && show && pushed) {
    // A shown label takes its new text's size.
    ShowLabel(&sketch, obj_, true, nullptr, true);
  }
  const uint16_t word = useLabel_->isChecked() ? 1 : 0;
  if (word != obj_->label.word) {
    step();
    obj_->label.word = word;
  }
  ViewSvc().RequestViewUpdate(&sketch, 0);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Selection);
  CommandSvc().MarkCommandClassDirty(RefreshClass::TextEdit);
}

DialogPositionSlot& LabelPropertiesDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

bool RunLabelProperties(Sketch* sketch, GObj* obj) {
  if (obj == nullptr || sketch == nullptr) return false;
  // The serial is copied before the dialog runs, because the object may no longer exist to be
  // asked afterwards.
  const uint32_t serial = obj->serial;
  LabelPropertiesDialog dialog(*sketch, obj, VelDialog::MainWindow());
  // Cancel also answers true, since false is kept for a missing object or sketch.
  if (dialog.RunModal() != VelDialog::kResultOk) return true;
  if (!StillThere(*sketch, obj, serial)) return false;
  dialog.Store(*sketch);
  return true;
}

}  // namespace vel
