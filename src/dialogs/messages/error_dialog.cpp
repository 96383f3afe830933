/*
 * Sizes a message box to its text and reports which button ended it. The constructor measures the
 * wrapped text, passes the size to LayOutErrorDialog and applies the resulting rectangles to the
 * text area and the buttons. The layout functions are plain arithmetic on sizes and flags and need
 * no window. An empty rectangle means a hidden button throughout, and each answering button ends
 * the dialog with its own flag, which Run returns.
 */
#include "dialogs/messages/error_dialog.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "dialogs/base/control_id.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

// The box as laid out before its text is known: the text area over a row
// of buttons, Help on the left, Cancel near the middle, Yes, No and OK on
// the right.
constexpr int kMargin = 16;
constexpr int kClientWidth = 520;
constexpr int kTextHeight = 48;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonTop = kMargin + kTextHeight + kMargin;
// This comes to 118: the buttons start at 16 + 48 + 16 = 80, are 26 high and leave 12 below.
constexpr int kClientHeight = kButtonTop + kButtonHeight + 12;
// Window frame and title room kept free of the work area's height.
constexpr int kFrameAllowance = 48;

// These values index the arrays below, the geometry's rectangles and the dialog's buttons alike,
// so their order must change everywhere together.
enum ButtonSlot : size_t { kSlotOk, kSlotCancel, kSlotYes, kSlotNo, kSlotHelp };
constexpr std::array<int, 5> kButtonLeft = {424, 120, 232, 328, kMargin};
constexpr std::array<int32_t, 4> kSlotFlag = {kErrorOk, kErrorCancel, kErrorYes, kErrorNo};

// Where the error box was last left in the running program: a part of its
// workspace.
struct ErrorDialogPlace {
  DialogPositionSlot slot;
};

// The right-hand buttons follow the box's right edge, Cancel moves half as far and Help stays. For
// dw = -100, OK goes from 424 to 324 and Cancel from 120 to 70.
std::array<QRect, 5> MovedButtons(int dw, int dh) {
  std::array<QRect, 5> out;
  for (size_t i = 0; i < out.size(); ++i) {
    int dx = dw;
    if (i == kSlotCancel) dx = dw / 2;
    if (i == kSlotHelp) dx = 0;
    out[i] = QRect(kButtonLeft[i] + dx, kButtonTop + dh, kButtonWidth, kButtonHeight);
  }
  return out;
}

bool Shown(size_t slot, int32_t flags, int32_t helpTopic) {
  // Help must be handled first: it has no flag, and its slot lies past the end of kSlotFlag.
  if (slot == kSlotHelp) return helpTopic != 0;
  return (flags & kSlotFlag[slot]) != 0;
}

// The shown buttons, Cancel in OK's place when OK is hidden.
std::array<QRect, 5> PlacedButtons(int dw, int dh, int32_t flags, int32_t helpTopic) {
  std::array<QRect, 5> rects = MovedButtons(dw, dh);
  if (Shown(kSlotCancel, flags, helpTopic) && !Shown(kSlotOk, flags, helpTopic)) {
    // This must come before the loop that empties hidden rectangles, or Cancel would take over an
    // empty one.
    rects[kSlotCancel] = rects[kSlotOk];
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    if (!Shown(i, flags, helpTopic)) rects[i] = QRect();
  }
  return rects;
}

// A short text narrows the box, but never so far that shown buttons run
// into each other or out of the box.
bool ButtonsFit(const std::array<QRect, 5>& rects) {
  for (size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].isNull()) continue;
    // Only the left edge needs a test, as OK keeps 8 pixels to the right edge at any width. With
    // OK alone the box can narrow by 408, which puts the button at 16 in a box 112 wide.
    if (rects[i].left() < kMargin) return false;
    for (size_t j = i + 1; j < rects.size(); ++j) {
      if (!rects[j].isNull() && rects[i].adjusted(-4, 0, 4, 0).intersects(rects[j])) return false;
    }
  }
  return true;
}

}  // namespace

QRect ErrorDialogTextArea() {
  return QRect(kMargin, kMargin, kClientWidth - 2 * kMargin, kTextHeight);
}

ErrorDialogGeometry LayOutErrorDialog(QSize measured, int32_t flags, int32_t helpTopic,
                                      int32_t maxClientHeight, int32_t maxClientWidth) {
  const QRect area = ErrorDialogTextArea();
  int dh = measured.height() - area.height();
  int dw = measured.width() - area.width();
  ErrorDialogGeometry out;
  // A text of 200 by 20 gives dw = -288 and dh = -28; with OK alone the button still fits, so the
  // client becomes 232 by 90. A text that is neither taller nor narrower than the area keeps the
  // standard box.
  if (dh > 0 || dw < 0) {
    while (dw < 0 && !ButtonsFit(PlacedButtons(dw, dh, flags, helpTopic))) ++dw;
    // A word wider than the screen: the box stays on it, and the text
    // scrolls in its place.
    if (maxClientWidth > 0 && dw > 0 && kClientWidth + dw > maxClientWidth) {
      // The box is not cut below its standard width: with room for 800 the growth stops at 280,
      // with room for 500 at 0.
      dw = std::max(maxClientWidth - kClientWidth, 0);
      out.scrolls = true;
    }
    if (maxClientHeight > 0 && kClientHeight + dh > maxClientHeight) {
      // The lower bound of -47 leaves the text area at least one pixel high however small the room
      // is.
      dh = std::max(maxClientHeight - kClientHeight, -area.height() + 1);
      out.scrolls = true;
    }
  } else {
    dw = 0;
    dh = 0;
  }
  out.client = QSize(kClientWidth + dw, kClientHeight + dh);
  out.text = area.adjusted(0, 0, dw, dh);
  out.buttons = PlacedButtons(dw, dh, flags, helpTopic);
  return out;
}

QString ErrorDialogShownText(const QString& text, bool breakAnywhere) {
  QString shown = text.size() > kErrorDialogMaxShownText
                      ? text.left(kErrorDialogMaxShownText) + QChar(0x2026)
                      : text;
  if (!breakAnywhere) return shown;
  constexpr int kRun = 16;
  QString out;
  out.reserve(shown.size() + shown.size() / kRun);
  int run = 0;
  for (QChar c : shown) {
    if (c.isSpace()) {
      run = 0;
    } else if (++run > kRun && !c.isLowSurrogate()) {
      // The break goes in before the 17th character of a run, and that character counts as the
      // first of the next run. A low surrogate only postpones the break by one character, so a
      // pair is not split.
      out.append(QChar(0x200B));
      run = 1;
    }
    out.append(c);
  }
  return out;
}

int32_t ErrorDialogFlags(uint32_t messageFlags) {
  const int32_t cancel = (messageFlags & kErrorCancel) != 0 ? kErrorCancel : 0;
  if ((messageFlags & kErrorOk) != 0) return kErrorOk | cancel;
  // Yes and No count only as a pair. 0xE gives Yes, No and Cancel, while 0x6 falls through to OK
  // alone and loses its Cancel.
  if ((messageFlags & (kErrorYes | kErrorNo)) == (kErrorYes | kErrorNo)) {
    return kErrorYes | kErrorNo | cancel;
  }
  return kErrorOk;
}

ErrorDialog::ErrorDialog(const QString& caption, QWidget* owner, const QString& text, int32_t flags,
                         int32_t helpTopic)
    : VelDialog(owner) {
  setObjectName(QStringLiteral("ErrorDialog"));
  SetTitle(caption);
  setWindowTitle(caption);
  SetHelpTopic(helpTopic);

  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The label keeps the size set on it below instead of being fitted to the viewport, which is
  // what lets a long text scroll.
  area_->setWidgetResizable(false);
  SetControlId(area_, kErrorTextId);
  // The room the work area gives the box.
  int32_t room = 0;
  int32_t width = 0;
  const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    // Without a screen both limits stay 0, which the layout takes as no limit.
    room = screen->availableGeometry().height() - kFrameAllowance;
    width = screen->availableGeometry().width() - kFrameAllowance;
  }
  QString shown = ErrorDialogShownText(text, false);
  label_ = new QLabel(shown);
  label_->setWordWrap(true);
  // Without this QLabel would guess the format, and a message containing tags could be shown as
  // rich text.
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  area_->setWidget(label_);
  area_->setBackgroundRole(QPalette::Window);

  buttons_[kSlotOk] = AddButton("确定(&O)", kErrorOkId, kErrorOk);
  buttons_[kSlotYes] = AddButton("是(&S)", kErrorYesId, kErrorYes);
  buttons_[kSlotNo] = AddButton("否(&N)", kErrorNoId, kErrorNo);
  buttons_[kSlotCancel] = AddButton("取消(&C)", kErrorCancelId, kErrorCancel);
  buttons_[kSlotHelp] = new QPushButton(QStringLiteral("帮助(&H)"), this);
  SetControlId(buttons_[kSlotHelp], kErrorHelpId);
  buttons_[kSlotHelp]->setAutoDefault(false);
  connect(buttons_[kSlotHelp], &QPushButton::clicked, this, [this] { ShowHelp(); });

  // Measure the text word-wrapped into the text area's width.
  const QRect textArea = ErrorDialogTextArea();
  // The label's own font is used so that the measured wrapping matches what it draws; the height
  // of 1 << 20 is just room enough not to limit the text.
  const QFontMetrics metrics(label_->font());
  QRect measured =
      metrics.boundingRect(QRect(0, 0, textArea.width(), 1 << 20), Qt::TextWordWrap, shown);
  geometry_ = LayOutErrorDialog(measured.size(), flags, helpTopic, room, width);
  if (width > 0 && measured.width() > geometry_.text.width()) {
    // A word wider than the box may grow: it breaks where it must.
    shown = ErrorDialogShownText(text, true);
    measured =
        metrics.boundingRect(QRect(0, 0, textArea.width(), 1 << 20), Qt::TextWordWrap, shown);
    // The breaks change both width and height, so the first geometry no longer holds and the
    // layout is done again.
    geometry_ = LayOutErrorDialog(measured.size(), flags, helpTopic, room, width);
    label_->setText(shown);
  }

  setFixedSize(geometry_.client);
  area_->setGeometry(geometry_.text);
  int labelWidth = geometry_.text.width();
  if (geometry_.scrolls) {
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll bar takes its width from the text, which may then wrap into more lines than were
    // measured. The height below is therefore asked for again at the narrower width, and the
    // larger value wins so the end of the text can be reached.
    labelWidth -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  label_->setFixedWidth(std::max(labelWidth, 1));
  label_->setFixedHeight(std::max(label_->heightForWidth(labelWidth), measured.height()));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const QRect& rect = geometry_.buttons[i];
    buttons_[i]->setVisible(!rect.isNull());
    if (!rect.isNull()) buttons_[i]->setGeometry(rect);
  }
  QPushButton* first = nullptr;
  // The first shown button in this order gets Enter and the focus: Yes in a Yes/No box, even when
  // Cancel is there too. Help is not considered.
  for (size_t slot : {kSlotOk, kSlotYes, kSlotCancel, kSlotNo}) {
    if (first == nullptr && !geometry_.buttons[slot].isNull()) first = buttons_[slot];
  }
  if (first != nullptr) {
    first->setDefault(true);
    first->setFocus();
  }
}

QPushButton* ErrorDialog::AddButton(const char* text, uint16_t id, int32_t result) {
  auto* button = new QPushButton(QString::fromUtf8(text), this);
  SetControlId(button, id);
  button->setAutoDefault(false);
  // The result is the flag and not the control id: Yes has id 6 but answers 4.
  connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
  return button;
}

QPushButton* ErrorDialog::Button(int32_t flag) const {
  switch (flag) {
    case kErrorOk:
      return buttons_[kSlotOk];
    case kErrorCancel:
      return buttons_[kSlotCancel];
    case kErrorYes:
      return buttons_[kSlotYes];
    case kErrorNo:
      return buttons_[kSlotNo];
    default:
      return buttons_[kSlotHelp];
  }
}

int32_t ErrorDialog::Run() {
  return exec();
}

// QDialog's own reject ends with 0, which is none of the button flags.
void ErrorDialog::reject() {
  // Escape and the close button answer as Cancel does, shown or not.
  done(kErrorCancel);
}

DialogPositionSlot& ErrorDialog::PositionSlot() {
  return CurrentWorkspace().Part<ErrorDialogPlace>().slot;
}

}  // namespace vel
