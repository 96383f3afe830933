#pragma once
// The message of a custom tool whose givens taken from marks of the
// sketch (the marked coordinate system, a marked centre...) are not there:
// the tool's name, the common genus of the missing givens, their number
// and their labels or names, read from catalogue templates and shown in
// the missing-givens dialog through the dialog seam. Portable.
#include <cstdint>
#include <vector>

#include "engine/base/tool_givens.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {

inline constexpr int32_t kMissingOneGivenEntry = 176;
inline constexpr int32_t kMissingSeveralGivensEntry = 177;
inline constexpr int32_t kMissingGivenItemEntry = 178;
inline constexpr int32_t kMissingGivensHelpTopic = 60;
// Items listed before the list is cut with "， …".
inline constexpr int32_t kMissingGivensListLimit = 4;

// What the template callbacks read (the reader's context's data points at
// it).
struct MissingGivensContext {
  const ToolGivens* tool = nullptr;
  // Where the givens' objects live (the tool's own sketch).
  Sketch* sketch = nullptr;
  std::vector<int32_t> missing;  // given indexes, in the tool's order
  int32_t genus = 0;             // common genus of the missing givens
  char16_t listKey = 0;          // u'C' labels, u'D' names, while a list is built
  TextNode* item = nullptr;      // the item the wrapper's empty key receives
  bool wrapping = false;         // reading the item wrapper
};

// The indexes of the givens that are unmatched and taken from a mark.
std::vector<int32_t> FindMissingGivens(const ToolGivens& tool, const std::vector<int32_t>& matches);

// The message naming the missing givens; null when none is missing or the
// template cannot be read.
TextNode* BuildMissingGivensMessage(const ToolGivens& tool, const std::vector<int32_t>& matches);

// Shows the missing-givens dialog when at least one marked given is
// missing, the active dialog held disabled meanwhile; the number missing.
int32_t ShowMissingGivens(const ToolGivens& tool, const std::vector<int32_t>& matches);

// The substitution callback of the message templates: A the genus name
// ("A|b": its variant b), B the number missing, C their labels, D their
// names, E the tool's name, the empty key the item being wrapped. Other
// keys are template errors (3).
int32_t MissingGivensField(TextNode** out, const void* key, int32_t length, TextNode* parent,
                           TemplateParseContext* context);

// The n-th missing given as a label (list key C) or name (D), wrapped by
// the item template; null when it cannot be built.
TextNode* MissingGivenItem(int32_t n, MissingGivensContext* context);

}  // namespace vel
