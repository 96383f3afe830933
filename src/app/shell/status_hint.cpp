/*
 * Keeps one global hint: a provider function with its data, the text it last produced and a stale
 * flag. A change of provider only marks the text stale; GetStatusText runs the provider when the
 * text is wanted, and ShowCurrent hands the result to the installed sink. A timer already pending
 * also serves later changes, so a burst of them ends in one display, made from the last provider.
 * Object hints are composed beforehand into a second global, which their provider merely copies.
 */
#include "app/shell/status_hint.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/string_list.h"
#include "engine/runtime/timers.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "text/labels.h"
#include "values/string_template.h"

namespace vel {
namespace {

constexpr int32_t kStatusTimerPriority = 5;

// provider and data together identify a hint; data is passed on as it is and never freed here.
// text is out of date while stale is set. changes counts requests, repeated ones included.
struct StatusHint {
  StatusHintProvider provider = nullptr;
  void* data = nullptr;
  std::u16string text;
  bool stale = false;
  uint32_t changes = 0;
  TimerTask timer;
};

StatusHint g_hint;

void ShowCurrent() {
  std::u16string text;
  GetStatusText(&text);
  SetStatusText(text);
}

int32_t StatusTimerCallback(TimerTask* /*task*/, int32_t finishing) {
  if (!finishing && g_hint.stale) ShowCurrent();
  return 0;
}

// Showing now stops a pending timer first, since its work is then done.
void ShowNowOrLater(bool showNow) {
  if (showNow) {
    StopTimer(&g_hint.timer);
    ShowCurrent();
  } else if (!g_hint.timer.active) {
    StartTimer(&g_hint.timer, &StatusTimerCallback, kStatusTimerPriority);
  }
}

constexpr int32_t kHintCapacity = 256;  // 255 characters and the end

// data carries the entry number itself, not an address, so comparing data compares entries. A
// negative length counts as empty; cast directly, it would become a huge size.
void StatusHintText(void* data, std::u16string* text) {
  char16_t buffer[kHintCapacity];
  const auto entry = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
  const int32_t n =
      CommandSvc().LoadListString(StringList::PointerHint, entry, buffer, kHintCapacity);
  text->assign(buffer, static_cast<size_t>(std::max(n, 0)));
}

// The hints about the object under the pointer: ^A its label, ^B its kind,
// ^C the selection. An even entry names the label; the odd one after it is
// the same sentence for an object that has no name of its own.
constexpr int32_t kFirstObjectHint = 38;
constexpr int32_t kLastObjectHint = 45;
// Labels below this level are placeholders ("#1"), not names.
constexpr int32_t kNamedLabelLevel = 2;

struct ObjectHint {
  std::u16string text;
};
ObjectHint g_objectHint;

void ObjectHintText(void* data, std::u16string* text) {
  *text = static_cast<const ObjectHint*>(data)->text;
}

// The common kind of the selected objects, plural for several.
std::u16string SelectionDescription(const Sketch* sketch) {
  if (sketch == nullptr) return {};
  int32_t genus = 0;
  size_t count = 0;
  // Bounds the walk by the number of objects, so that a selection chain running in a circle still
  // ends.
  const size_t limit = sketch->objects.size();
  for (const GObj* o = sketch->At(sketch->selectionHead); o != nullptr && count < limit;
       o = sketch->At(o->nextSelected)) {
    genus = count == 0 ? o->genus : CommonGenus(genus, o->genus);
    ++count;
  }
  return count == 0 ? std::u16string() : GetGenusName(genus, count > 1, 0);
}

std::u16string ComposeObjectHint(const Sketch* sketch, int32_t n, GObj* obj) {
  const std::u16string label =
      obj->label.level >= kNamedLabelLevel ? LabelTextOf(obj) : std::u16string();
  // With no label, 38 becomes 39 and 44 becomes 45, while 39 stays 39; the result never leaves the
  // range 38 to 45.
  const int32_t entry = label.empty() && n % 2 == 0 ? n + 1 : n;
  char16_t templateText[kHintCapacity] = {};
  const int32_t loaded =
      CommandSvc().LoadListString(StringList::PointerHint, entry, templateText, kHintCapacity);
  // Ends the template whatever the loader returned; a negative result gives an empty template.
  templateText[std::clamp(loaded, 0, kHintCapacity - 1)] = u'\0';
  const std::u16string kind = GetGenusName(obj->genus, false, 0);
  const std::u16string selection = SelectionDescription(sketch);
  const TemplateParam params[] = {WideTextParam(label.c_str()), WideTextParam(kind.c_str()),
                                  WideTextParam(selection.c_str())};
  char16_t out[kHintCapacity] = {};
  const int32_t length = FormatTemplate(out, params, templateText, 3, kHintCapacity);
  return std::u16string(out, static_cast<size_t>(std::clamp(length, 0, kHintCapacity - 1)));
}

}  // namespace

void RequestObjectHint(Sketch& sketch, int32_t n, GObj* obj) {
  if (obj == nullptr || n < kFirstObjectHint || n > kLastObjectHint) {
    RequestStatusHint(n);
    return;
  }
  std::u16string text = ComposeObjectHint(&sketch, n, obj);
  // Provider and data are the same for every object, so SetStatusProvider would see no change and
  // return early. The composed text is compared here instead, and the request is counted as it
  // would be there.
  if (g_hint.provider == &ObjectHintText && g_hint.data == &g_objectHint) {
    ++g_hint.changes;
    if (text == g_objectHint.text) return;
    // The same provider with another object or selection: the new text
    // shows unhurried, as a change of provider would.
    g_objectHint.text = std::move(text);
    ScheduleStatusText();
    return;
  }
  g_objectHint.text = std::move(text);
  SetStatusProvider(&ObjectHintText, &g_objectHint, false);
}

void RequestStatusHint(int32_t n) {
  SetStatusProvider(&StatusHintText, reinterpret_cast<void*>(static_cast<intptr_t>(n)), false);
}

void SetStatusText(const std::u16string& text) {
  if (StatusTextSink show = ProgramModules().Hooks<StatusTextSinkHook>().Get().show) show(text);
}

// Only the two pointers are compared. When the content behind data changes, ScheduleStatusText is
// the way to get it shown.
void SetStatusProvider(StatusHintProvider provider, void* data, bool showNow) {
  ++g_hint.changes;
  if (provider == g_hint.provider && data == g_hint.data) return;
  g_hint.provider = provider;
  g_hint.data = data;
  g_hint.stale = true;
  ShowNowOrLater(showNow);
}

void ClearStatusProvider(bool showNow) {
  ++g_hint.changes;
  if (g_hint.provider == nullptr) return;
  g_hint.provider = nullptr;
  g_hint.data = nullptr;
  g_hint.stale = true;
  ShowNowOrLater(showNow);
}

bool GetStatusText(std::u16string* text) {
  const bool wasStale = g_hint.stale;
  if (wasStale) {
    g_hint.text.clear();
    // Cleared before the provider runs, so a provider that marks the hint stale again keeps that
    // mark for the next request.
    g_hint.stale = false;
    if (g_hint.provider != nullptr) {
      g_hint.provider(g_hint.data, &g_hint.text);
    } else if (StatusHintProvider idle =
                   ProgramModules().Hooks<IdleStatusTextHook>().Get().provide) {
      idle(nullptr, &g_hint.text);
    }
  }
  if (text != nullptr) *text = g_hint.text;
  return wasStale;
}

void ScheduleStatusText() {
  g_hint.stale = true;
  ShowNowOrLater(false);
}

// Without a pending timer this does nothing, even when the text is stale.
void FlushPendingStatusText() {
  if (!g_hint.timer.active) return;
  StopTimer(&g_hint.timer);
  if (g_hint.stale) ShowCurrent();
}

bool StatusTextPending() {
  return g_hint.timer.active != 0;
}

void MarkStatusHintStale() {
  g_hint.stale = true;
}

// Unlike ClearStatusProvider, this leaves the stale flag, the counter and the timer alone and
// shows nothing.
void ClearStatusHintProvider() {
  g_hint.provider = nullptr;
  g_hint.data = nullptr;
}

void FreeStatusHint() {
  StopTimer(&g_hint.timer);
  // The swap gives the memory back, which clear() need not do.
  std::u16string().swap(g_hint.text);
}

uint32_t StatusProviderChangeCount() {
  return g_hint.changes;
}

}  // namespace vel
