/*
 * Builds the status bar's selection text from the census and asks the shell for a refresh only
 * when that text has changed. The sketch is consulted only for the name of a single selected
 * object, so the census must be up to date first.
 */
#include "commands/selection_status_text.h"

#include <algorithm>

#include "commands/selection_census.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "text/labels.h"
#include "values/string_template.h"

namespace vel {
namespace {

// Labels below this level are placeholders ("#1"), not names.
constexpr int32_t kNamedLabel = 2;
constexpr int32_t kStatusCapacity = 256;  // 255 characters and the end

// The text last described, so that a recomputation that changes nothing
// the bar shows does not make it again.
std::u16string g_described;

}  // namespace

std::u16string SelectionStatusText(const Sketch* sketch) {
  bool plural = false;
  const int32_t genus = CensusStatusGenus(sketch, &plural);
  if (genus == 0) return {};
  // With exactly one object selected, the head of the selection list is that object.
  const GObj* only = plural ? nullptr : sketch->At(sketch->selectionHead);
  const std::u16string name =
      only != nullptr && only->label.level >= kNamedLabel ? LabelTextOf(only) : std::u16string();
  const char16_t* templateText = ListStringText(
      StringList::PointerHint, name.empty() ? kSelectionCountHint : kSelectionNameHint);
  if (templateText == nullptr) return {};
  const std::u16string kind = GetGenusName(genus, plural, 0);
  int32_t total = 0;
  CensusCommonGenus(&total);
  const TemplateParam params[] = {WideTextParam(kind.c_str()), IntegerParam(total),
                                  WideTextParam(name.c_str())};
  char16_t out[kStatusCapacity] = {};
  const int32_t length = FormatTemplate(out, params, templateText, 3, kStatusCapacity);
  // The clamp turns a negative length into an empty text and keeps a length beyond the buffer at
  // 255 characters.
  return std::u16string(out, static_cast<size_t>(std::clamp(length, 0, kStatusCapacity - 1)));
}

void NoteSelectionStatusSubject(const Sketch* sketch) {
  std::u16string text = SelectionStatusText(sketch);
  // Clearing the selection gives an empty text, which differs from the last one, so the old words
  // are replaced too.
  if (text == g_described) return;
  g_described = std::move(text);
  ShellSvc().ScheduleStatusText();
}

}  // namespace vel
