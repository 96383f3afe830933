#pragma once
// A control that shows formatted text (a text node tree); a kind-7 field
// hands it a copy of its node, so the control may keep or change it freely.
namespace vel {

struct TextNode;

class FormattedTextControl {
 public:
  virtual ~FormattedTextControl() = default;
  // Takes the node over (null: show nothing).
  virtual void SetContent(TextNode* node) = 0;
};

}  // namespace vel
