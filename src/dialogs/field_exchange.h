#pragma once
// Moves one DialogField into its controls or reads it back, validating
// numbers with the program's fixed messages, and applies the field's
// enabled and shown bits to the controls.
#include <QString>
#include <vector>

#include "dialogs/dialog_field.h"

class QLineEdit;
class QWidget;

namespace vel {

// The caption and texts of the validation boxes.
extern const char16_t kFieldErrorCaption[];
extern const char16_t kFieldRangeMessage[];       // printf text with lower, upper
extern const char16_t kFieldNumberMessage[];      // a plain real edit
extern const char16_t kFieldExpressionMessage[];  // an expression field

// The range message with its two bounds filled in.
QString FieldRangeText(int32_t lower, int32_t upper);

// Whether reading the field may touch it: for a radio group any enabled
// button, else the control itself.
bool IsFieldEnabled(const DialogField& field, const std::vector<QWidget*>& controls);

// controls: the buttons of a radio group in index order, else one control.
// True when the field is in order; false after a failed read, when the
// error box has been shown and the focus put on the control. Strict makes
// an empty real field an error.
bool ExchangeDialogField(const std::vector<QWidget*>& controls, DialogField* field, bool toControls,
                         bool strict);

// The change notice of a label field: symbol names written between braces
// become their characters at once; the caret stays where the user typed
// (after a "}" it moves with the change, after a "{" one character back).
void ExpandLabelField(QLineEdit* edit);

}  // namespace vel
