#pragma once
// What the script view asks of the shown tool's script: its rows with
// their texts and states, the prompt, and the actions on rows (stepping,
// dragging givens, the step objects' styles). The program's script state
// answers it; tests answer it with a small fake.
#include <QString>
#include <cstdint>

#include "engine/base/object_class.h"

namespace vel {

struct TextNode;

enum class ScriptViewRowKind : int32_t {
  kEmpty = 0,
  kText = 1,
  kDottedSeparator = 2,  // between the two given groups
  kSolidSeparator = 3,   // before the steps
};

enum class ScriptViewRowState : int32_t { kPlain = 0, kDone = 1, kNext = 2 };

struct ScriptViewRow {
  ScriptViewRowKind kind = ScriptViewRowKind::kEmpty;
  ScriptViewRowState state = ScriptViewRowState::kPlain;
  bool hasObject = false;  // a given or a step
  bool draggable = false;  // a given
};

// Style attribute bits of a step's class (kStyleAttr*), and its current
// style.

struct ScriptRowStyle {
  QString genusAndLabel;  // at most 40 characters
  bool step = false;
  int32_t attributes = 0;
  int32_t pointStyle = 0;  // 0..3
  int32_t lineWidth = 0;   // 0..3
  int32_t lineStyle = 2;   // 2 solid, 1 dashed, 0 dotted
  uint32_t rgb = 0;        // 0xRRGGBB
  bool traced = false;
};

// Context menu command ids of a row.
inline constexpr int32_t kMenuPointStyle = 1000;  // + style 0..3
inline constexpr int32_t kMenuLineWidth = 1004;   // + width 0..3
inline constexpr int32_t kMenuLineSolid = 1008;
inline constexpr int32_t kMenuLineDashed = 1009;
inline constexpr int32_t kMenuLineDotted = 1010;
inline constexpr int32_t kMenuTrace = 1011;
inline constexpr int32_t kMenuProperties = 1012;
inline constexpr int32_t kMenuPageSetup = 1013;
inline constexpr int32_t kMenuPrint = 1014;
inline constexpr int32_t kMenuPaletteColor = 32859;  // + palette index 0..15
inline constexpr int32_t kMenuOtherColor = 32875;

class ScriptViewSource {
 public:
  virtual ~ScriptViewSource() = default;
  virtual int32_t RowCount() = 0;
  // Rows are numbered from 1.
  virtual ScriptViewRow Row(int32_t row) = 0;
  // The row's formatted text, owned by the caller; null for none.
  virtual TextNode* RowText(int32_t row) = 0;
  // The prompt line; *showButtons when the step buttons show instead.
  virtual QString Prompt(bool* showButtons) = 0;
  virtual void RunSteps(bool all) = 0;
  // Moves the given of `fromRow` towards the given at `toRow` (or the
  // nearest given above it) `moves` times; true when anything moved.
  virtual bool MoveGiven(int32_t fromRow, int32_t toRow, int32_t moves) = 0;
  // The object of the row's step under the pointer (0: none).
  virtual void HighlightRow(int32_t row) = 0;
  virtual void ShowRowProperties(int32_t row) = 0;
  virtual bool RowStyle(int32_t row, ScriptRowStyle* out) = 0;
  // A style item of the context menu (ids above; `rgb` for colours).
  virtual void ChooseStyleItem(int32_t row, int32_t id, uint32_t rgb) = 0;
  virtual void CommentEdited() = 0;
  // The view is being hidden or closed: stepping ends without keeping.
  virtual void ViewHidden() = 0;
};

}  // namespace vel
