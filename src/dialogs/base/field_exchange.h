#pragma once
// Moves one DialogField into its controls or reads it back, validating
// numbers with the program's fixed messages, and applies the field's
// enabled and shown bits to the controls.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/dialog_field.h"

class QKeyEvent;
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

// The most characters a label field keeps after expansion or glyph
// replacement; a cut never splits a surrogate pair.
inline constexpr size_t kLabelFieldKept = 255;
// The text cut to at most `units` UTF-16 units, one less when the cut would
// leave half a surrogate pair.
std::u16string CutAtCodePoint(std::u16string text, size_t units);

// Every named symbol the face cannot show becomes its name in braces; a
// face the font table does not hold changes nothing. The result is cut to
// kLabelFieldKept characters.
void ReplaceMissingGlyphs(std::u16string* text, std::u16string_view face);
// The edit's text with the glyphs its font lacks replaced.
void RefreshFieldGlyphs(QLineEdit* edit);

// Whether a typed character (Shift, Ctrl and Alt up) is the mnemonic of
// the control with the id in the window: the character after the first
// "&" of its text, compared without case.
bool IsMnemonicKey(const QKeyEvent& event, const QWidget* window, uint16_t controlId);
// The same test against a control's text.
bool IsMnemonicOf(const QKeyEvent& event, const QString& controlText);

}  // namespace vel
