#pragma once
// Feedback for work that can take long (reading and writing documents,
// downloads, tool preparation, symbolic derivatives, copying). The work
// brackets itself with a LongOperation record and polls it now and then;
// elapsed time decides what the user sees: nothing for half a second, then
// the wait cursor and a status message, after a second a progress window
// that may offer Cancel. A cancel only clears the shared continue flag: the
// work sees it at its next poll and ends itself with its own cancel code.
//
// Only the outermost open operation shows feedback. An operation begun
// while another is open shares its continue flag (a pending cancel is not
// lost) and its polls keep the outer feedback going.
#include <cstdint>
#include <string>

#include "engine/base/string_list.h"
#include "engine/runtime/clock.h"

namespace vel {

// Entries of StringList::LongOperation: the status message and the window's title.
inline constexpr int32_t kLongOperationDeriving = 0;
inline constexpr int32_t kLongOperationOpening = 1;
inline constexpr int32_t kLongOperationSaving = 2;
inline constexpr int32_t kLongOperationCopying = 3;
inline constexpr int32_t kLongOperationPreparingTool = 4;
inline constexpr int32_t kLongOperationDownloading = 5;
inline constexpr int32_t kLongOperationContactingServer = 6;

inline constexpr int64_t kWaitCursorDelayMs = 500;
inline constexpr int64_t kProgressWindowDelayMs = 1000;

struct LongOperation {
  TimeValue start = 0;
  int32_t messageIndex = 0;
  int32_t range = 0;  // 0 or less: no progress bar
  int32_t cancellable = 0;
  int32_t feedbackShown = 0;  // set by the first poll from 500 ms on
  bool progressWindow = false;
  bool nested = false;     // begun while another operation was open
  int32_t position = 0;    // last polled position
  std::u16string message;  // StringList::LongOperation entry, at most 255 characters
};

// What the user sees, on the platform's windows (a service of the modules;
// the default shows nothing). Only one operation shows feedback at a time,
// so the implementation holds the single window.
class LongOperationFeedback {
 public:
  virtual ~LongOperationFeedback() = default;
  // The wait cursor (wait true) or the arrow, until RestoreCursor.
  virtual void SetCursor(bool /*wait*/) {}
  virtual void RestoreCursor() {}
  // The message stays valid until RemoveStatusMessage.
  virtual void ShowStatusMessage(const std::u16string* /*message*/) {}
  virtual void RemoveStatusMessage() {}
  // False when the window could not be made.
  virtual bool CreateProgressWindow(const std::u16string& /*title*/, int32_t /*range*/,
                                    bool /*cancellable*/) {
    return false;
  }
  // Sets the bar and lets pending input (a click on Cancel) through.
  virtual void UpdateProgressWindow(int32_t /*position*/) {}
  virtual void DestroyProgressWindow() {}
};

void BeginLongOperation(int32_t messageIndex, int32_t range, int32_t cancellable,
                        LongOperation** out);
// The continue flag: false once the user cancelled. A null record answers
// true.
bool PollLongOperation(LongOperation* operation, int32_t position);
// Takes the feedback down and frees the record; null is ignored.
void EndLongOperation(LongOperation* operation);

// The progress window's Cancel: clears the continue flag.
void CancelLongOperation();
// Set while the wait cursor is due; the views keep it over the sketch.
bool LongOperationWaitCursor();
// True while any operation is open: commands wait for it to end.
bool LongOperationBusy();

}  // namespace vel
