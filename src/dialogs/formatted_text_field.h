#pragma once
// A read-only field that shows a formatted text in the dialog font (face 1
// of the font table, 13 pixels), as tall and wide as the text.
#include <QSize>
#include <QWidget>

namespace vel {

struct TextNode;

class FormattedTextField : public QWidget {
 public:
  // Shows a copy of the text (null: nothing).
  explicit FormattedTextField(const TextNode* text, QWidget* parent = nullptr);
  ~FormattedTextField() override;
  FormattedTextField(const FormattedTextField&) = delete;
  FormattedTextField& operator=(const FormattedTextField&) = delete;

  // Takes the text over (null: nothing), measures it and repaints.
  void SetText(TextNode* text);
  const TextNode* Text() const { return text_; }
  // The laid-out text's size, margins included.
  QSize TextSize() const { return textSize_; }
  QSize sizeHint() const override { return textSize_; }
  QSize minimumSizeHint() const override { return textSize_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextNode* text_ = nullptr;
  QSize textSize_;
};

}  // namespace vel
