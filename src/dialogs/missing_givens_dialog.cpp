/*
 * Shows a formatted message in a modal dialog and offers that dialog to the engine as a service.
 * The text field measures its copy of the message once, in its constructor, and reports the result
 * as both hint and minimum, from which the layout sizes the dialog. The service object at the end
 * only forwards to the free function, and takes effect once it is installed.
 */
#include "dialogs/missing_givens_dialog.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/control_id.h"
#include "engine/services/dialog_services.h"
#include "engine/text_style.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "text/missing_givens.h"
#include "text/text_layout.h"
#include "text/text_node.h"

namespace vel {
namespace {

constexpr int kTextMargin = 4;

// Measuring and painting both use this style; if they differed, the text would no longer match the
// size computed for it.
TextStyle DialogTextStyle() {
  TextStyle style;
  style.font = 1;  // the font table's default face
  style.size = 13;
  style.red = style.green = style.blue = 1;  // black (channels stored plus one)
  return style;
}

}  // namespace

// The field owns a clone, so the caller's text may go at any time. A null text leaves just the
// margins, 8 by 8.
FormattedTextField::FormattedTextField(const TextNode* text, QWidget* parent)
    : QWidget(parent), text_(text != nullptr ? CloneTextNode(text) : nullptr) {
  SetControlId(this, kMissingGivensTextId);
  int width = 0;
  int height = 0;
  if (text_ != nullptr) {
    TextDrawState state;
    state.style = DialogTextStyle();
    MarkTextDirty(text_);
    LayoutText(&state, text_);
    width = std::max(text_->width + text_->overhang, 0);
    height = std::max(text_->ascent + text_->descent, 0);
  }
  textSize_ = QSize(width + 2 * kTextMargin, height + 2 * kTextMargin);
}

FormattedTextField::~FormattedTextField() {
  FreeTextNode(text_);
}

void FormattedTextField::paintEvent(QPaintEvent* event) {
  if (text_ == nullptr) return;
  DeviceContext dc(this);
  RenderContext context;
  InitDrawContext(&context, &dc);
  TextDrawState state;
  state.context = &context;
  state.style = DialogTextStyle();
  state.x = kTextMargin;
  // The baseline lies the ascent below the top margin: an ascent of 12 gives 16.
  state.baseline = static_cast<int16_t>(kTextMargin + text_->ascent);
  // Only the exposed part is drawn. QRect's right and bottom are the last pixels inside while the
  // clip's are exclusive, hence the plus one: a width of 100 from 0 has right() 99 and clips at
  // 100.
  const QRect r = event->rect();
  const ShortRect clip{static_cast<int16_t>(r.left()), static_cast<int16_t>(r.top()),
                       static_cast<int16_t>(r.right() + 1), static_cast<int16_t>(r.bottom() + 1)};
  DrawText(text_, &state, &clip);
  dc.Finish();
  FreeDrawContextSurface(&context);
}

MissingGivensDialog::MissingGivensDialog(const TextNode* message, QWidget* parent)
    : VelDialog(parent) {
  SetTitle(QStringLiteral("丢失对象"));
  setWindowTitle(QStringLiteral("丢失对象"));
  SetHelpTopic(kMissingGivensHelpTopic);
  auto* layout = new QVBoxLayout(this);
  field_ = new FormattedTextField(message, this);
  // The stretch gives spare height to the message, so the buttons stay at the bottom.
  layout->addWidget(field_, 1);
  auto* buttons = new QHBoxLayout;
  help_ = new QPushButton(QStringLiteral("帮助(&H)"), this);
  continue_ = new QPushButton(QStringLiteral("继续"), this);
  continue_->setDefault(true);
  SetControlId(help_, kControlIdHelp);
  SetControlId(continue_, kControlIdOk);
  buttons->addWidget(help_);
  buttons->addStretch(1);
  buttons->addWidget(continue_);
  layout->addLayout(buttons);
  // Grown to the message: never shorter than the text needs.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  connect(continue_, &QPushButton::clicked, this, &VelDialog::accept);
  connect(help_, &QPushButton::clicked, this, &VelDialog::ShowHelp);
  SetNonCommittingControls(std::vector<QWidget*>{help_});
  adjustSize();
}

DialogPositionSlot& MissingGivensDialog::PositionSlot() {
  // Static, so the slot outlives the dialog, which exists for a single run, and is shared by later
  // ones.
  static DialogPositionSlot slot;
  return slot;
}

// Returns once the dialog is closed; how it was closed is not reported.
void RunMissingGivensDialog(const TextNode* message) {
  MissingGivensDialog dialog(message, VelDialog::MainWindow());
  dialog.RunModal();
}

namespace {

class DialogsLibraryServices : public DialogServices {
 public:
  // The vel:: is needed: unqualified, the name would find this method itself and recurse without
  // end.
  void RunMissingGivensDialog(TextNode* message) override { vel::RunMissingGivensDialog(message); }
};

DialogsLibraryServices g_services;

}  // namespace

void InstallDialogServicesImpl() {
  InstallDialogServices(&g_services);
}

void UninstallDialogServicesImpl() {
  // Removes the services only while they are still these, so others installed since then stay in
  // place.
  if (&DialogSvc() == &g_services) InstallDialogServices(nullptr);
}

}  // namespace vel
