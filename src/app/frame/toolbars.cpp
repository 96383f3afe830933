/*
 * Draws and runs the program's picture toolbars: a common bar that gives its actions numbered
 * pictures, a toolbox bar with press-and-hold buttons, the popup palette of tool variants, and the
 * symbol bar. Buttons mostly report a command id through commandTriggered, while a drop-down
 * toolbox button selects its tool directly on release. Toolbox notifications reach the living bars
 * through one shared list, and refreshes are gathered into a single later pass. The palette runs a
 * nested event loop inside the button's gesture and answers with a cell number.
 */
#include "app/frame/toolbars.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QTimerEvent>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>

#include "app/custom_tools/custom_tools_menu_qt.h"
#include "app/frame/button_pictures.h"
#include "app/shell/tool_commands.h"
#include "commands/command_rows.h"
#include "engine/base/refresh_class.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "interaction/toolbox_tree.h"

namespace vel {
namespace {

// Dynamic property of an action that holds its picture number; an action without it has no
// picture.
constexpr char kImageProperty[] = "buttonImage";
// The Show/Hide Toolbox item's command class.
constexpr int kPaletteFrame = 2;
constexpr int kPaletteMargin = 6;
// A palette whose window and text colours are this far apart reads as
// high contrast: black on white is 21, the usual light grey windows stay
// below 19.
constexpr double kHighContrastRatio = 19.5;

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Each channel is made
// linear before the weights apply.
double Luminance(const QColor& c) {
  auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QPixmap Recoloured(const QPixmap& picture, const QColor& colour) {
  if (picture.isNull()) return picture;
  QPixmap out(picture.size());
  out.setDevicePixelRatio(picture.devicePixelRatio());
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.drawPixmap(0, 0, picture);
  // SourceIn keeps the alpha already painted and replaces the colour, so the picture's shape
  // survives in the single new colour.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(QRect(QPoint(0, 0), picture.size()), colour);
  return out;
}

int32_t ToolOfAction(const QAction* action) {
  return action != nullptr ? ToolOfCommand(action->data().toUInt()) : 0;
}

// A button's icon that draws its pictures when first asked for anything
// but whether it is null: a bar's buttons get their icons at start-up, but
// most pictures (the disabled forms above all) are never shown, or shown
// only later. Once drawn, the icon is the one a bar's pictures always made:
// the normal and disabled pictures, or the high-contrast form alone.
class LazyButtonIcon final : public QIconEngine {
 public:
  struct Form {
    QPixmap (*draw)(int n, bool disabled, qreal devicePixelRatio);
    int n;
    qreal ratio;
    bool highContrast;
    QColor text;  // the high-contrast form's colour
  };

  explicit LazyButtonIcon(const Form& form) : form_(form) {}

  // Sizes are in device pixels, as the icon asks its engine.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // The largest picture that fits, as an icon of added pictures answers.
    const QList<QSize> sizes = Drawn().availableSizes(mode, state);
    // Drawn() has run by now, so pictureSize_ is set and can stand in when the icon lists no size
    // for this mode and state. A 40 by 40 picture asked to fit 32 by 24 is reported as 24 by 24.
    QSize actual = sizes.isEmpty() ? pictureSize_ : sizes.front();
    if (actual.width() > size.width() || actual.height() > size.height())
      actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Drawn().pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Drawn().availableSizes(mode, state);
  }
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("VeloraButtonPicture"); }
  // A copy made before the first draw will draw for itself later; one made afterwards carries the
  // finished pictures along.
  QIconEngine* clone() const override { return new LazyButtonIcon(*this); }

 private:
  const QIcon& Drawn() {
    if (drawnOnce_) return drawn_;
    // Kept as a flag instead of testing the icon, so a draw that yields an empty picture is not
    // repeated on each query.
    drawnOnce_ = true;
    const QPixmap normal = form_.draw(form_.n, false, form_.ratio);
    pictureSize_ = normal.size();
    if (form_.highContrast) {
      drawn_.addPixmap(Recoloured(normal, form_.text), QIcon::Normal);
    } else {
      drawn_.addPixmap(normal, QIcon::Normal);
      drawn_.addPixmap(form_.draw(form_.n, true, form_.ratio), QIcon::Disabled);
    }
    return drawn_;
  }

  Form form_;
  QIcon drawn_;
  QSize pictureSize_;
  bool drawnOnce_ = false;
};

}  // namespace

// The lighter colour always goes on top of the fraction, so white on black counts as much as black
// on white. Black text on a window of luminance 0.9 gives 0.95 / 0.05 = 19 and does not qualify.
bool IsHighContrastPalette(const QPalette& palette) {
  const double a = Luminance(palette.color(QPalette::Window));
  const double b = Luminance(palette.color(QPalette::WindowText));
  const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
  return ratio >= kHighContrastRatio;
}

// --- ImageListToolBar ---

ImageListToolBar::ImageListToolBar(QWidget* parent) : QToolBar(parent) {}

// Creates the buttons before looking at the pictures, so a bar whose pictures are missing still
// has its commands, and the false result tells only about the pictures. An id of 0 makes a
// separator; count matters only when ids is empty.
bool ImageListToolBar::LoadButtonImages(QSize imageSize, PictureSource source,
                                        bool highContrastForm, const std::vector<uint32_t>& ids,
                                        int count, QSize buttonSize) {
  if (!ids.empty()) {
    for (uint32_t id : ids) {
      if (id == 0) {
        addSeparator();
      } else {
        AddCommandButton(id);
      }
    }
  }
  // Cleared first and set again only once each picture is known to be present. On an early return
  // the count of 0 makes ApplyIcon and Picture do nothing.
  source_ = {};
  pictureCount_ = 0;
  const int pictures =
      ids.empty() ? count : static_cast<int>(std::count_if(ids.begin(), ids.end(), [](uint32_t id) {
        return id != 0;
      }));
  if (source.draw == nullptr || source.present == nullptr) return false;
  for (int n = 0; n < pictures; ++n) {
    if (!source.present(n)) return false;
  }
  source_ = source;
  pictureCount_ = pictures;
  highContrastForm_ = highContrastForm;
  imageSize_ = imageSize;
  buttonSize_ = buttonSize;
  setIconSize(imageSize);
  int n = 0;
  for (QAction* action : actions()) {
    if (action->isSeparator()) continue;
    if (QWidget* button = widgetForAction(action)) button->setFixedSize(buttonSize);
    // Separators use up no number: in the symbol bar the action after the first separator gets
    // picture 4, following 0 to 3. An action that already has a number keeps it, but still counts
    // for those after it.
    if (!action->property(kImageProperty).isValid()) action->setProperty(kImageProperty, n);
    ++n;
  }
  ApplyImageLists();
  return true;
}

QAction* ImageListToolBar::AddCommandButton(uint32_t id) {
  QAction* action = addAction(QString());
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
  return action;
}

// Rebuilds the icons from the present palette. It must run again after a palette change, because
// each icon carries the text colour it was created with.
void ImageListToolBar::ApplyImageLists() {
  highContrast_ = IsHighContrastPalette(palette());
  // Emptying the cache makes Picture recolour with the new text colour. It has slots only while
  // the high-contrast form is shown, and Picture tests for that form before indexing it.
  highContrastPictures_.assign(ShowsHighContrastForm() ? static_cast<size_t>(pictureCount_) : 0,
                               QPixmap());
  for (QAction* action : actions()) {
    if (auto* holder = qobject_cast<QWidgetAction*>(action)) {
      if (auto* button = qobject_cast<QToolButton*>(holder->defaultWidget())) {
        // For a button placed through addWidget the picture number sits on the button's default
        // action, not on the holder in the bar.
        if (button->defaultAction() != nullptr) ApplyIcon(button->defaultAction());
      }
      continue;
    }
    ApplyIcon(action);
  }
}

void ImageListToolBar::ApplyIcon(QAction* action) {
  if (action->isSeparator()) return;
  const int image = ButtonImage(action);
  if (image < 0 || image >= pictureCount_) return;
  LazyButtonIcon::Form form{source_.draw, image, devicePixelRatioF(), ShowsHighContrastForm(),
                            palette().color(QPalette::WindowText)};
  // QIcon takes ownership of the engine. Nothing is drawn here; the first size or picture query
  // does that.
  action->setIcon(QIcon(new LazyButtonIcon(form)));
}

// Searches both kinds of button: those wrapped in a widget action, matched by their default
// action's id, and those the bar made for a plain action. Separators are passed over, so their
// empty data cannot match id 0.
QToolButton* ImageListToolBar::ButtonOf(uint32_t id) const {
  for (QAction* action : actions()) {
    if (auto* holder = qobject_cast<QWidgetAction*>(action)) {
      auto* button = qobject_cast<QToolButton*>(holder->defaultWidget());
      if (button != nullptr && button->defaultAction() != nullptr &&
          button->defaultAction()->data().toUInt() == id) {
        return button;
      }
    } else if (!action->isSeparator() && action->data().toUInt() == id) {
      return qobject_cast<QToolButton*>(widgetForAction(action));
    }
  }
  return nullptr;
}

QAction* ImageListToolBar::ActionOf(uint32_t id) const {
  QToolButton* button = ButtonOf(id);
  if (button == nullptr) return nullptr;
  if (button->defaultAction() != nullptr) return button->defaultAction();
  for (QAction* action : actions()) {
    if (widgetForAction(action) == button) return action;
  }
  return nullptr;
}

void ImageListToolBar::SetButtonImage(QAction* action, int image) {
  action->setProperty(kImageProperty, image);
  ApplyIcon(action);
}

int ImageListToolBar::ButtonImage(const QAction* action) const {
  const QVariant value = action != nullptr ? action->property(kImageProperty) : QVariant();
  return value.isValid() ? value.toInt() : -1;
}

// The normal form is drawn anew on each call, while the high-contrast form is recoloured once and
// kept until ApplyImageLists drops it. A number out of range gives a null picture.
QPixmap ImageListToolBar::Picture(int n) const {
  if (n < 0 || n >= pictureCount_) return {};
  if (!ShowsHighContrastForm()) return source_.draw(n, false, devicePixelRatioF());
  QPixmap& picture = highContrastPictures_[static_cast<size_t>(n)];
  if (picture.isNull()) {
    picture = Recoloured(source_.draw(n, false, devicePixelRatioF()),
                         palette().color(QPalette::WindowText));
  }
  return picture;
}

// The base class goes first, so the bar has dealt with the new palette or style before its icons
// are remade.
void ImageListToolBar::changeEvent(QEvent* event) {
  QToolBar::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    ApplyImageLists();
  }
}

// --- ToolboxButton ---

ToolboxButton::ToolboxButton(VelToolBar* bar, int item) : QToolButton(bar), bar_(bar), item_(item) {
  setAutoRaise(true);
}

// Starts the press-and-hold gesture. The left press on a drop-down button is not passed to
// QToolButton, so no ordinary click follows from it; mouseReleaseEvent selects the tool instead.
// Other buttons keep the standard behaviour.
void ToolboxButton::mousePressEvent(QMouseEvent* event) {
  if (!dropDown_ || event->button() != Qt::LeftButton) {
    QToolButton::mousePressEvent(event);
    return;
  }
  tracking_ = true;
  paletteShown_ = false;
  setDown(true);
  if (OpensAtOnce()) {
    OpenPalette();
    return;
  }
  holdTimer_.start(VelToolBar::kHoldMs, this);
}

// Tells whether a press skips the hold time. That is so when this button's item is already the
// current one, or in the custom tool case below.
bool ToolboxButton::OpensAtOnce() const {
  int32_t currentItem = 0;
  GetCurrentToolboxEntry(&currentItem, nullptr);
  if (currentItem == item_) return true;
  // Without a current custom tool a click has nothing to select: the
  // custom tools' menu opens at once.
  return ToolOfAction(defaultAction()) == kToolCustomButton &&
         CurrentCustomToolRef().list == nullptr;
}

void ToolboxButton::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) {
    QToolButton::mouseMoveEvent(event);
    return;
  }
  const bool inside = rect().contains(event->position().toPoint());
  // Leaving the button stops the hold, and coming back starts the full hold time over. Opening at
  // once is asked again here, as on the press.
  if (inside && !isDown()) {
    setDown(true);
    if (OpensAtOnce()) {
      OpenPalette();
      return;
    }
    holdTimer_.start(VelToolBar::kHoldMs, this);
  } else if (!inside && isDown()) {
    setDown(false);
    holdTimer_.stop();
  }
}

void ToolboxButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_) {
    QToolButton::mouseReleaseEvent(event);
    return;
  }
  const bool inside = rect().contains(event->position().toPoint());
  const int32_t tool = ToolOfAction(defaultAction());
  // Finish leaves paletteShown_ alone, so the test below still knows whether this press opened a
  // palette. A release outside the button selects nothing.
  Finish();
  if (inside && !paletteShown_) SelectToolByIndex(bar_->Machine(), tool);
}

void ToolboxButton::timerEvent(QTimerEvent* event) {
  if (event->timerId() != holdTimer_.timerId()) {
    QToolButton::timerEvent(event);
    return;
  }
  // A basic timer keeps firing until it is stopped, so without this the palette would be asked for
  // again.
  holdTimer_.stop();
  if (tracking_) OpenPalette();
}

void ToolboxButton::OpenPalette() {
  holdTimer_.stop();
  paletteShown_ = true;
  QPoint anchor;
  const QRect global(mapToGlobal(QPoint(0, 0)), size());
  const int side = bar_->PaletteSide(global, &anchor);
  const QPointer<ToolboxButton> self(this);
  if (ToolOfAction(defaultAction()) == kToolCustomButton) {
    // The custom-tool button opens the custom tools' menu there instead of
    // a palette; the main window is active again afterwards.
    ShowCustomToolsMenu(bar_->Machine(), this, anchor, QGuiApplication::keyboardModifiers());
    if (self) Finish();
    if (QWidget* main = window()) main->activateWindow();
    return;
  }
  // An installed runPalette answers in place of the popup window. Either way the result is a cell
  // number, and a negative one means no choice.
  const int cell = bar_->runPalette ? bar_->runPalette(item_, anchor, side)
                                    : bar_->RunPaletteWindow(item_, anchor, side);
  // The palette took the release; the gesture is over.
  if (self) Finish();
  bar_->PaletteChosen(item_, cell);
}

void ToolboxButton::Finish() {
  tracking_ = false;
  holdTimer_.stop();
  if (isDown()) setDown(false);
}

// --- VelToolBar ---

namespace {

// The living toolbox bars, not owned. A bar enters at the end of its constructor and leaves in its
// destructor, so the loops below meet no destroyed bar.
std::vector<VelToolBar*> g_bars;

class BarRefresh : public ToolboxSubscriber {
 public:
  void OnToolboxRefresh() override {
    for (VelToolBar* bar : g_bars) bar->OnToolboxRefresh();
  }
  void OnCurrentToolChanged(int32_t tool) override {
    for (VelToolBar* bar : g_bars) bar->OnCurrentToolChanged(tool);
  }
};

// One static subscriber serves all bars, so bars can come and go without subscribing or
// unsubscribing.
BarRefresh g_barRefresh;

void ShowToolOnBars(int32_t item, int32_t tool) {
  for (VelToolBar* bar : g_bars) bar->ShowToolOnButton(item, tool);
}

}  // namespace

// The list of bars is read at each notification, so it does not matter whether a bar was made
// before or after this call.
void InstallToolboxBarRefresh(Modules& modules) {
  modules.Subscribers<ToolboxSubscriber>().Add(&g_barRefresh);
  modules.Hooks<ToolButtonSetterHook>().Install({&ShowToolOnBars});
}

VelToolBar::VelToolBar(Workspace& workspace, QWidget* parent)
    : ImageListToolBar(parent), machine_(PointerMachineOf(workspace)) {
  setObjectName(QStringLiteral("VelToolBar"));
  // With no ids given this creates no buttons; it checks and keeps the pictures.
  // LayoutToolboxButtons adds the buttons later and finds the sizes and picture source ready.
  valid_ = LoadButtonImages(QSize(40, 40), {&ToolboxPicture, &HasToolboxPicture}, true, {},
                            kImageCount, QSize(47, 47));
  g_bars.push_back(this);
}

VelToolBar::~VelToolBar() {
  std::erase(g_bars, this);
}

const std::vector<VelToolBar*>& VelToolBar::Bars() {
  return g_bars;
}

void VelToolBar::LayoutToolboxButtons() {
  clear();
  buttons_.clear();
  const int count = ToolboxItemCount();
  for (int n = 1; n <= count; ++n) {
    ToolButtonInfo info;
    if (!GetToolButtonInfo(n, 0, &info)) continue;
    auto* button = new ToolboxButton(this, n);
    button->SetDropDown(info.popOut || info.tool == kToolCustomButton);
    auto* action = new QAction(button);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this,
            [this, action] { emit commandTriggered(action->data().toUInt()); });
    button->setDefaultAction(action);
    button->setFixedSize(ButtonSize());
    button->setIconSize(ImageSize());
    addWidget(button);
    buttons_.push_back(button);
    // Needs the button in buttons_, where it is looked up by item number, and needs SetDropDown
    // done, since that decides the picture.
    ShowToolOnButton(n, info.tool);
  }
  UpdateButtonStates();
}

// Items count from 1, so item 1 is the first entry of buttons_; a number outside the range gives
// null.
ToolboxButton* VelToolBar::ItemButton(int item) const {
  if (item < 1 || item > static_cast<int>(buttons_.size())) return nullptr;
  return buttons_[static_cast<size_t>(item - 1)];
}

void VelToolBar::ShowToolOnButton(int item, int32_t tool) {
  ToolboxButton* button = ItemButton(item);
  if (button == nullptr || tool < kFirstToolId || tool > kLastToolId) return;
  QAction* action = button->defaultAction();
  const uint32_t id = CommandOfTool(tool);
  action->setData(id);
  const QString name = QString::fromStdU16String(ToolName(tool));
  action->setText(name);
  action->setToolTip(name);
  action->setStatusTip(name);
  // Each tool has two neighbouring pictures, the plain one and the one for a drop-down button:
  // tool 3 uses 4 when plain and 5 with a drop-down.
  SetButtonImage(action, button->DropDown() ? 2 * tool - 1 : 2 * tool - 2);
  action->setChecked(UpdateToolCommand(machine_, id).checked);
}

void VelToolBar::UpdateButtonStates() {
  for (ToolboxButton* button : buttons_) {
    QAction* action = button->defaultAction();
    const ToolCommandState state = UpdateToolCommand(machine_, action->data().toUInt());
    action->setEnabled(state.enabled);
    action->setChecked(state.checked);
  }
}

// Gathers a burst of notifications into one pass: the first posts the timer and the rest return at
// once. The bar is the timer's context, so nothing runs if it is destroyed first.
void VelToolBar::OnToolboxRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] { FlushRefresh(); });
}

// May be called directly to refresh at once; the posted call then finds nothing pending and
// returns. The buttons are rebuilt only when the number of items differs, and otherwise reused.
void VelToolBar::FlushRefresh() {
  if (!refreshPending_) return;
  refreshPending_ = false;
  if (ItemButtonCount() != ToolboxItemCount()) {
    LayoutToolboxButtons();
  } else {
    for (int n = 1; n <= ItemButtonCount(); ++n) {
      ToolButtonInfo info;
      if (GetToolButtonInfo(n, 0, &info)) ShowToolOnButton(n, info.tool);
    }
    UpdateButtonStates();
  }
  repaint();
}

void VelToolBar::OnCurrentToolChanged(int32_t /*tool*/) {
  UpdateButtonStates();
}

void VelToolBar::showEvent(QShowEvent* event) {
  ImageListToolBar::showEvent(event);
  MarkCommandClassDirty(RefreshClass::Toolbox);
}

void VelToolBar::hideEvent(QHideEvent* event) {
  ImageListToolBar::hideEvent(event);
  MarkCommandClassDirty(RefreshClass::Toolbox);
}

// Answers where the palette goes: 0 to the right of the button, 1 to its left, 2 below. A bar
// taller than wide opens towards the middle of its window. QRect's right() is the last pixel
// inside, hence the added 1: a button 47 wide at x 100 gives an anchor at 147.
int VelToolBar::PaletteSide(const QRect& buttonRect, QPoint* anchor) const {
  if (height() > width()) {
    QWidget* window = this->window();
    const int middle = window->mapToGlobal(QPoint(window->width() / 2, 0)).x();
    if (mapToGlobal(QPoint(0, 0)).x() < middle) {
      *anchor = QPoint(buttonRect.right() + 1, buttonRect.top());
      return 0;
    }
    *anchor = buttonRect.topLeft();
    return 1;
  }
  *anchor = QPoint(buttonRect.left(), buttonRect.bottom() + 1);
  return 2;
}

// Paints a button look without a widget, for the palette's cells. Here n is a tool number, and 2 *
// n - 2 is its plain picture, without the drop-down form.
void VelToolBar::DrawToolButton(QPainter* painter, int top, int n, int left, bool pressed) const {
  const QSize button = ButtonSize();
  const QRect cell(left, top, button.width(), button.height());
  QStyleOptionToolButton option;
  option.initFrom(this);
  option.rect = cell;
  option.state |= QStyle::State_Enabled | QStyle::State_AutoRaise | QStyle::State_Raised;
  if (pressed) option.state |= QStyle::State_Sunken | QStyle::State_On;
  style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, painter, this);
  const QSize image = ImageSize();
  const QPixmap picture = Picture(2 * n - 2);
  if (!picture.isNull()) {
    // Centres the picture: 40 in a button of 47 leaves a margin of 3 on the left and 4 on the
    // right.
    painter->drawPixmap(left + (button.width() - image.width()) / 2,
                        top + (button.height() - image.height()) / 2, picture);
  }
}

int VelToolBar::RunPaletteWindow(int item, QPoint anchor, int side) {
  ToolPalette palette(this, item, anchor, side);
  return palette.Run();
}

// Cell 0 is the item's own tool, for which selecting the entry is enough. A variant, from cell 1
// up, also sends its tool's command.
void VelToolBar::PaletteChosen(int item, int cell) {
  if (cell < 0) return;
  SelectToolboxEntryIfChanged(machine_, item, cell);
  if (cell == 0) return;
  ToolButtonInfo info;
  if (!GetToolButtonInfo(item, cell, &info)) return;
  // Posted, as a command from the bar: the variant then shows on the button.
  const uint32_t id = CommandOfTool(info.tool);
  QTimer::singleShot(0, this, [this, id] { emit commandTriggered(id); });
}

// --- ToolPalette ---

ToolPalette::ToolPalette(VelToolBar* bar, int item, QPoint anchor, int side)
    : QWidget(bar, Qt::Popup | Qt::FramelessWindowHint), bar_(bar), side_(side) {
  // RunPaletteWindow keeps the palette on its stack, so closing it must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMouseTracking(true);
  ToolButtonInfo info;
  // The item's own tool comes first and its variants follow, in the order the cells are drawn.
  if (GetToolButtonInfo(item, 0, &info)) tools_.push_back(info.tool);
  const int variants = GetToolboxItemValue(item);
  for (int e = 1; e <= variants; ++e) {
    if (GetToolButtonInfo(item, e, &info)) tools_.push_back(info.tool);
  }
  const QSize cell = bar->ButtonSize();
  // Frame and margin on both sides together: 2 * 2 + 6 = 10. Three cells of 47 by 47 below a
  // button therefore make a window of 57 by 151.
  const int extra = 2 * kPaletteFrame + kPaletteMargin;
  const int cells = CellCount();
  const QSize size = side == 2 ? QSize(cell.width() + extra, cells * cell.height() + extra)
                               : QSize(cells * cell.width() + extra, cell.height() + extra);
  resize(size);
  QPoint at = anchor;
  // On the left side the anchor is the button's corner, so the palette moves back by its own width
  // to end at the button.
  if (side == 1) at.rx() -= size.width();
  if (side == 2) {
    if (QScreen* screen = bar->screen()) {
      const int bottom = screen->availableGeometry().bottom();
      // A palette that would pass the screen's lower edge is pushed up: 151 high at y 1000 with
      // the bottom at 1079 moves to 928. The top is not moved above 0.
      if (at.y() + size.height() > bottom) at.setY(std::max(0, bottom - size.height()));
    }
  }
  move(at);
}

QRect ToolPalette::CellRect(int cell) const {
  const QSize size = bar_->ButtonSize();
  // Half of the extra size, 2 + 3 = 5, so the cells sit evenly inside the window the constructor
  // sized.
  const int inset = kPaletteFrame + kPaletteMargin / 2;
  if (side_ == 2) return QRect(inset, inset + cell * size.height(), size.width(), size.height());
  return QRect(inset + cell * size.width(), inset, size.width(), size.height());
}

// Answers -1 for the frame, the margin and points outside the window, which later reads as no
// choice.
int ToolPalette::CellAt(QPoint point) const {
  for (int cell = 0; cell < CellCount(); ++cell) {
    if (CellRect(cell).contains(point)) return cell;
  }
  return -1;
}

// Blocks in a nested event loop until a choice is made or the window is hidden, then answers the
// highlighted cell. Other events of the program are still handled meanwhile.
int ToolPalette::Run() {
  done_ = false;
  show();
  // The press that opened the palette began on the toolbox button. The grab brings the following
  // moves and the release here, so one drag can open the palette and choose from it.
  grabMouse();
  QEventLoop loop;
  while (!done_ && isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  End();
  return hot_;
}

// Can run twice for one palette, from an event handler and again from Run, so each step checks
// first whether it is still needed.
void ToolPalette::End() {
  if (QWidget::mouseGrabber() == this) releaseMouse();
  done_ = true;
  if (isVisible()) hide();
}

void ToolPalette::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QPalette& p = palette();
  const QRect all = rect();
  painter.fillRect(all, p.color(QPalette::Button));
  qDrawShadeRect(&painter, all, p, false, 1);
  // A second raised line one pixel further in completes the frame of kPaletteFrame pixels.
  qDrawShadeRect(&painter, all.adjusted(1, 1, -1, -1), p, false, 1);
  for (int cell = 0; cell < CellCount(); ++cell) {
    const QRect r = CellRect(cell);
    bar_->DrawToolButton(&painter, r.top(), tools_[static_cast<size_t>(cell)], r.left(),
                         cell == hot_);
  }
}

void ToolPalette::mouseMoveEvent(QMouseEvent* event) {
  const int hot = CellAt(event->position().toPoint());
  if (hot != hot_) {
    hot_ = hot;
    update();
  }
}

void ToolPalette::mousePressEvent(QMouseEvent* event) {
  hot_ = CellAt(event->position().toPoint());
  End();
}

void ToolPalette::mouseReleaseEvent(QMouseEvent* event) {
  // Takes the cell from the release point itself, since the last move may have been elsewhere.
  hot_ = CellAt(event->position().toPoint());
  End();
}

void ToolPalette::keyPressEvent(QKeyEvent* /*event*/) {
  End();
}

void ToolPalette::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Covers a popup hidden by something other than End, so that Run's loop stops in that case too.
  done_ = true;
}

// --- SymbolBar ---

namespace {

struct SymbolCommand {
  uint32_t id;
  const char16_t* text;
};

// The order here is the order on the bar and also that of the pictures. 32815 stands before 32813,
// so it takes picture 13 and 32813 takes 14. An id of 0 is a separator and has no text.
constexpr SymbolCommand kSymbolCommands[] = {
    {32800, u"线段"},   {32801, u"射线"},   {32802, u"直线"},   {32803, u"弧"},
    {0, nullptr},       {32804, u"分数"},   {32805, u"根号"},   {32806, u"上标"},
    {32807, u"下标"},   {0, nullptr},       {32808, u"圆括号"}, {32809, u"中括号"},
    {32810, u"大括号"}, {32811, u"绝对值"}, {0, nullptr},       {32812, u"角"},
    {32815, u"度"},     {32813, u"Pi"},     {32814, u"全等"},   {32819, u"符号"},
};

}  // namespace

// Built once from the table on first use. The zeros stay in, as LoadButtonImages turns them into
// separators.
const std::vector<uint32_t>& SymbolBar::CommandIds() {
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> out;
    for (const SymbolCommand& c : kSymbolCommands) out.push_back(c.id);
    return out;
  }();
  return ids;
}

SymbolBar::SymbolBar(QWidget* parent) : ImageListToolBar(parent) {
  setObjectName(QStringLiteral("SymbolBar"));
  // The buttons exist after this even if it returns false, so the names below are set in either
  // case.
  valid_ = LoadButtonImages(QSize(24, 24), {&SymbolPicture, &HasSymbolPicture}, false, CommandIds(),
                            static_cast<int>(CommandIds().size()), QSize(31, 30));
  setWindowTitle(QStringLiteral("符号表示法"));
  for (const SymbolCommand& c : kSymbolCommands) {
    if (c.id == 0) continue;
    if (QAction* action = ActionOf(c.id)) {
      const QString text = QString::fromStdU16String(c.text);
      action->setText(text);
      action->setToolTip(text);
      action->setStatusTip(text);
    }
  }
  // The filter sees this button's events before the button does, which lets the press be taken
  // over.
  if (QToolButton* other = ButtonOf(kOtherSymbolsCommand)) other->installEventFilter(this);
}

bool SymbolBar::eventFilter(QObject* watched, QEvent* event) {
  // The symbol menu opens on the press, never waiting for the release.
  auto* button = qobject_cast<QToolButton*>(watched);
  if (button != nullptr && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (button->isEnabled()) emit commandTriggered(kOtherSymbolsCommand);
    // Swallowing the press keeps QToolButton from turning it into a click, which would send the
    // command a second time. The press on a disabled button is swallowed as well, without a
    // command.
    return true;
  }
  return ImageListToolBar::eventFilter(watched, event);
}

void SymbolBar::moveEvent(QMoveEvent* event) {
  ImageListToolBar::moveEvent(event);
  // Moves made while the bar is hidden, such as its placing before the first show, do not count as
  // moved.
  if (isVisible()) moved_ = true;
}

}  // namespace vel
