/*
 * Keeps one status line text and computes it only when someone needs it. Setting or clearing a
 * provider marks the text stale and either shows it at once or starts a timer; showing asks the
 * provider again and hands the result to the sink. All of this shares one global record, whose
 * stale flag decides whether the provider is called.
 */
#include "app/status_hint.h"

#include <algorithm>
#include <cstdint>

#include "engine/services/command_services.h"
#include "engine/timers.h"

namespace vel {
namespace {

constexpr int32_t kStatusTimerPriority = 5;

struct StatusHint {
  StatusHintProvider provider = nullptr;
  void* data = nullptr;
  std::u16string text;
  bool stale = false;
  uint32_t changes = 0;
  TimerTask timer;
  StatusTextSink sink = nullptr;
};

StatusHint g_hint;

void ShowCurrent() {
  std::u16string text;
  GetStatusText(&text);
  SetStatusText(text);
}

int32_t StatusTimerCallback(TimerTask* /*task*/, int32_t finishing) {
  // A GetStatusText() call made while the timer ran has already cleared the flag, and then nothing
  // goes to the sink.
  if (!finishing && g_hint.stale) ShowCurrent();
  return 0;
}

// Several changes before the timer fires share that one timer, so only the last provider is asked.
// Showing at once stops the timer, which would otherwise have nothing new to show.
void ShowNowOrLater(bool showNow) {
  if (showNow) {
    StopTimer(&g_hint.timer);
    ShowCurrent();
  } else if (!g_hint.timer.active) {
    StartTimer(&g_hint.timer, &StatusTimerCallback, kStatusTimerPriority);
  }
}

constexpr int32_t kHintList = 16;
constexpr int32_t kHintCapacity = 256;  // 255 characters and the end

void StatusHintText(void* data, std::u16string* text) {
  char16_t buffer[kHintCapacity];
  const auto entry = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
  const int32_t n = CommandSvc().LoadListString(kHintList, entry, buffer, kHintCapacity);
  // A negative count would turn into a huge size_t, so it is raised to 0.
  text->assign(buffer, static_cast<size_t>(std::max(n, 0)));
}

}  // namespace

void RequestStatusHint(int32_t n) {
  // The number itself travels in the pointer, which is not dereferenced; asking for the same
  // number twice compares equal and changes nothing.
  SetStatusProvider(&StatusHintText, reinterpret_cast<void*>(static_cast<intptr_t>(n)), false);
}

void SetStatusTextSink(StatusTextSink sink) {
  g_hint.sink = sink;
}

void SetStatusText(const std::u16string& text) {
  if (g_hint.sink != nullptr) g_hint.sink(text);
}

void SetStatusProvider(StatusHintProvider provider, void* data, bool showNow) {
  // Counts calls, including those that set the same provider again.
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
  // With no provider left, the next refresh yields an empty text, which clears the line.
  g_hint.stale = true;
  ShowNowOrLater(showNow);
}

bool GetStatusText(std::u16string* text) {
  const bool wasStale = g_hint.stale;
  if (wasStale) {
    g_hint.text.clear();
    // Lowered before the provider runs, so that a provider marking the hint stale again is not
    // overruled.
    g_hint.stale = false;
    if (g_hint.provider != nullptr) g_hint.provider(g_hint.data, &g_hint.text);
  }
  if (text != nullptr) *text = g_hint.text;
  return wasStale;
}

void ScheduleStatusText() {
  g_hint.stale = true;
  ShowNowOrLater(false);
}

void FlushPendingStatusText() {
  if (!g_hint.timer.active) return;
  StopTimer(&g_hint.timer);
  if (g_hint.stale) ShowCurrent();
}

bool StatusTextPending() {
  return g_hint.timer.active != 0;
}

void MarkStatusHintStale() {
  // Starts no timer: the new text appears only when something next reads or shows it.
  g_hint.stale = true;
}

void ClearStatusHintProvider() {
  // Does not mark the text stale, so a text already computed stays readable.
  g_hint.provider = nullptr;
  g_hint.data = nullptr;
}

void FreeStatusHint() {
  StopTimer(&g_hint.timer);
  // The swap gives the string's memory back, which clear() need not do.
  std::u16string().swap(g_hint.text);
}

uint32_t StatusProviderChangeCount() {
  return g_hint.changes;
}

}  // namespace vel
