#pragma once
// The status-bar hint: a provider fills the text on request; a change of
// provider marks the text stale and shows it at once or, unhurried, from an
// idle engine timer, so that fast pointer moves do not repaint the bar each
// time.
#include <cstdint>
#include <string>

namespace vel {

struct GObj;
struct Sketch;

using StatusHintProvider = void (*)(void* data, std::u16string* text);
using StatusTextSink = void (*)(const std::u16string& text);

// Where shown texts go (the main frame's status bar), a seam of the
// modules; none drops them.
struct StatusTextSinkHook {
  StatusTextSink show = nullptr;
};
void SetStatusText(const std::u16string& text);
// What the bar says while no provider is set (the selection), a seam of
// the modules; none leaves the bar empty then.
struct IdleStatusTextHook {
  StatusHintProvider provide = nullptr;
};

void SetStatusProvider(StatusHintProvider provider, void* data, bool showNow);
// The standard hint: entry n of StringList::PointerHint (at most 255 characters),
// shown unhurried when the provider or n changed.
void RequestStatusHint(int32_t n);
// The selection hints (entries 38 to 45) with the object under the pointer
// and the selection filled in; other entries as RequestStatusHint.
void RequestObjectHint(Sketch& sketch, int32_t n, GObj* obj);
void ClearStatusProvider(bool showNow);
// The current text, produced again when stale; true when it was stale.
bool GetStatusText(std::u16string* text);
// The described subject changed: the text is made again and shown by the
// status timer, which is started unless it is pending.
void ScheduleStatusText();
// Shows a pending text now and stops the timer that would have shown it.
void FlushPendingStatusText();
bool StatusTextPending();
// Engine start-up and shut-down.
void MarkStatusHintStale();
void ClearStatusHintProvider();
void FreeStatusHint();
uint32_t StatusProviderChangeCount();

}  // namespace vel
