#pragma once
// What the engine needs of the application shell.
#include <cstdint>

namespace vel {

struct Sketch;
struct FrameworkDocument;
struct TextNode;
struct DrawContext;
struct LongOperation;

// ShowErrorBox's mode for a box with OK alone.
inline constexpr int32_t kErrorBoxOkOnly = 1;

// UserInterrupted's kinds of input, as bits: a key press, a mouse press, Esc.
inline constexpr int32_t kInterruptKey = 1;
inline constexpr int32_t kInterruptClick = 2;
inline constexpr int32_t kInterruptEscape = 4;

class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Charset row of the system's ANSI code page (3 when none).
  virtual int32_t GetUiCodePageIndex() { return 3; }
  // The locale's decimal separator, probed at start-up.
  virtual char16_t DecimalSeparator() { return u'.'; }
  virtual bool SetDefaultDrawingMetrics() { return true; }
  // Shows a pending status text (and stops the status timer).
  virtual void FlushPendingStatusText() {}
  virtual void MarkStatusHintStale() {}
  virtual void ClearStatusHintProvider() {}
  virtual void FreeStatusHint() {}
  // The subject the status bar describes changed: its text is made again
  // and shown by the status timer (priority 5) unless one is pending.
  virtual void ScheduleStatusText() {}
  // Calls fn for the sketch of every open document.
  virtual void ForEachOpenDocumentSketch(void (* /*fn*/)(Sketch*, void*), void* /*data*/) {}
  // One trace-fade step in every view of the document.
  virtual void ReleaseViewOverlays(FrameworkDocument* /*document*/) {}
  // Every view of the document clears both of its layer buffers.
  virtual void DropViewBuffers(FrameworkDocument* /*document*/) {}
  // Arms the document's scroll-range timer (priority 5) 500 ms ahead when it
  // is idle; the views then follow the sketch's new extent.
  virtual void ScheduleScrollRangeUpdate(FrameworkDocument* /*document*/) {}
  // Button flags as the engine passes them; true for OK or Yes.
  virtual bool ShowMessageBox(uint32_t /*flags*/, const char16_t* /*text*/, int32_t /*keepBusy*/,
                              const char16_t* /*title*/) {
    return false;
  }
  // The error box: OK alone with mode kErrorBoxOkOnly, else Cancel alone.
  virtual int32_t ShowErrorBox(int32_t /*mode*/, const char16_t* /*text*/,
                               const char16_t* /*caption*/, int32_t /*helpTopic*/,
                               int32_t /*keepBusy*/) {
    return 0;
  }
  // True when the user gave one of the inputs of kinds (kInterrupt... bits)
  // since the last check.
  virtual bool UserInterrupted(int32_t /*kinds*/) { return false; }
  // Repaints the pending redraw rectangle in every view of the document now.
  virtual void FlushAllViewRedraws(FrameworkDocument* /*document*/) {}
  // About-box text blocks 0..5 as formatted text nodes (null when none);
  // drawing places a block at its position (-32767: first drawing) and
  // reports its height.
  virtual TextNode* BuildAboutTextNode(int32_t /*block*/) { return nullptr; }
  virtual void DrawAboutTextNode(TextNode* /*node*/, DrawContext* /*dc*/, int32_t /*windowHeight*/,
                                 int32_t* /*position*/, int32_t* /*height*/) {}
  virtual void FreeAboutTextNode(TextNode* /*node*/) {}
  // Feedback for work that can take long: a wait cursor after 500 ms, a
  // progress window after 1000 ms. The message is an entry of StringList::LongOperation;
  // a range of 0 or less shows no progress bar. Without a shell there is no
  // record and polls always answer that the work goes on.
  virtual void BeginLongOperation(int32_t /*messageIndex*/, int32_t /*range*/,
                                  int32_t /*cancellable*/, LongOperation** out) {
    if (out != nullptr) *out = nullptr;
  }
  // False once the user cancelled; the operation then ends itself.
  virtual bool PollLongOperation(LongOperation* /*operation*/, int32_t /*position*/) {
    return true;
  }
  virtual void EndLongOperation(LongOperation* /*operation*/) {}
};

ShellServices& ShellSvc();

}  // namespace vel
