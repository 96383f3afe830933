#pragma once
// Dialog controls that show formatted text. FormattedTextButton is a button that
// paints one text tree (never truncated: up to three size steps smaller
// when it does not fit), optionally framed like an edit with a focus mark
// behind the text, and may carry object links that a click hands to the
// caller. ChosenObjectField shows the sketch object a dialog field has chosen
// on a light red ground, by name, information sentence or label.
#include <QAbstractButton>
#include <QColor>
#include <QSize>
#include <cstdint>
#include <functional>

#include "dialogs/base/formatted_text_control.h"
#include "engine/base/handles.h"
#include "render/text_draw_state.h"

namespace vel {

struct GObj;
struct Sketch;
struct TextNode;
struct TextReferenceLink;

class FormattedTextButton : public QAbstractButton, public FormattedTextControl {
  Q_OBJECT

 public:
  static constexpr int kMargin = 4;        // content inset on each side
  static constexpr int kMaxSizeSteps = 3;  // at most this much smaller
  // The widest a wrapped content asks to be before the window narrows it.
  static constexpr int kPreferredWrapWidth = 400;
  using LinkHandler = std::function<void(TextReferenceLink*)>;

  explicit FormattedTextButton(bool framed, QWidget* parent = nullptr);
  ~FormattedTextButton() override;
  FormattedTextButton(const FormattedTextButton&) = delete;
  FormattedTextButton& operator=(const FormattedTextButton&) = delete;

  // Takes the tree over (null: nothing), dropping the old one; repaints.
  void SetContent(TextNode* tree) override;
  // Takes the tree and its links over; the control is enabled only with a
  // handler, which a click on a link calls.
  void SetLinkedContent(LinkHandler handler, TextNode* tree, TextReferenceLink* links);
  const TextNode* Content() const { return content_; }
  const TextReferenceLink* Links() const { return links_; }
  const TextReferenceLink* HoverLink() const { return hover_; }

  // The laid-out content's size + 8 in each direction (wrapped to the
  // control's width - 8 while wrapping); (8, 8) without one.
  virtual QSize ContentSize() const;
  // On (the start): the content is laid out as a paragraph as wide as the
  // control less the margins, and the control grows its window when the
  // lines need more height than it has.
  void SetWrap(bool wrap);
  bool Wrap() const { return wrap_; }
  // 0 left, 1 centred (the start), 2 right.
  void SetAlignment(int32_t alignment);
  int32_t Alignment() const { return alignment_; }
  void SetBackground(const QColor& colour);
  QColor Background() const { return background_; }
  // -1 for either: from the control's font.
  void SetFixedFont(int32_t face, int32_t size);
  bool Framed() const { return framed_; }
  // The size step the last painting ended at (kept for the next one).
  int32_t SizeSteps() const { return sizeSteps_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TextDrawState BaseState() const;
  // Lays the content out for a box of that width (the paragraph wraps
  // there while wrapping) and answers its extent.
  QSize LayOutContent(TextDrawState* state, int boxWidth) const;
  bool Wrapping() const;
  void ApplySizePolicy();
  // The content's size laid out on one line per paragraph line.
  QSize NaturalSize() const;
  // Makes the window tall enough for the wrapped lines (later, once the
  // layouts have settled).
  void ScheduleWindowGrowth();
  void GrowWindow();
  // Where the content's baseline starts in a rectangle of the control.
  QPoint ContentOrigin(const QRect& box, const QSize& extent) const;
  TextReferenceLink* LinkAt(const QPoint& point);
  void SetHover(TextReferenceLink* link);
  void FreeLinks();

  TextNode* content_ = nullptr;
  // The content's paragraph is the control's own (made to wrap it).
  bool ownParagraph_ = false;
  bool wrap_ = true;
  bool growthPending_ = false;
  // The last layout wrapped the paragraph at the box's width.
  mutable bool spanning_ = false;
  mutable TextReferenceLink* links_ = nullptr;
  LinkHandler handler_;
  mutable TextReferenceLink* hover_ = nullptr;
  QColor background_ = Qt::white;
  bool framed_;
  int32_t alignment_ = 1;
  int32_t face_ = -1;
  int32_t size_ = -1;
  int32_t sizeSteps_ = 0;
};

// How an object field names its object.
inline constexpr int32_t kObjectFieldName = 0;
inline constexpr int32_t kObjectFieldSentence = 1;
inline constexpr int32_t kObjectFieldLabel = 2;

class ChosenObjectField : public FormattedTextButton {
  Q_OBJECT

 public:
  static constexpr int kFace = 1;
  static constexpr int kSize = 13;
  static QColor LightRed() { return QColor(255, 208, 208); }

  // *slot holds the chosen object (kNoObject: none); it stays the caller's.
  ChosenObjectField(Sketch* sketch, ObjRef* slot, int32_t mode, bool framed,
                    QWidget* parent = nullptr);
  // Shows the slot's object (nothing when there is none or it has gone).
  void SetObject();
  // Forgets the chosen object and shows nothing.
  void ClearObject();
  ObjRef Object() const { return slot_ != nullptr ? *slot_ : kNoObject; }
  int32_t Mode() const { return mode_; }
  // The minimum the field asks for: at least its content.
  QSize ContentSize() const override;

 private:
  TextNode* BuildNameOf(GObj* obj);

  Sketch* sketch_;
  ObjRef* slot_;
  int32_t mode_;
};

}  // namespace vel
