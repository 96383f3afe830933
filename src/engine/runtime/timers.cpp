// The timer service. Callbacks may stop, restart or even give up the memory
// of tasks (their own or others') while a pass is walking the list, and a
// callback may run a nested pass from a modal loop; the run frames below keep
// every walk and every running-task mark valid through all of that.
#include "engine/runtime/timers.h"

namespace vel {
namespace {

TimerTask* g_head = nullptr;

// One callback in progress (a pass's current task or a FinishTimer). The
// frame, not the task, records whether the task was stopped, so that a
// task whose owner freed it inside its callback is never touched again.
struct RunFrame {
  TimerTask* task = nullptr;
  bool marked = true;  // the running-task mark; StopTimer clears it
  bool inList = true;  // cleared by StopTimer, set again by a restart
  RunFrame* outer = nullptr;
};

// One walk of a pass: the remembered successor, advanced by StopTimer when
// it unlinks that very task.
struct WalkCursor {
  TimerTask* next = nullptr;
  WalkCursor* outer = nullptr;
};

RunFrame* g_frames = nullptr;
WalkCursor* g_cursors = nullptr;

bool InList(const TimerTask* task) {
  for (const TimerTask* t = g_head; t != nullptr; t = t->next) {
    if (t == task) return true;
  }
  return false;
}

// A nested pass (from a modal loop inside a callback) must not re-enter a
// callback that is still running.
bool IsRunning(const TimerTask* task) {
  for (const RunFrame* f = g_frames; f != nullptr; f = f->outer) {
    if (f->task == task) return true;
  }
  return false;
}

void NoteRestarted(const TimerTask* task) {
  for (RunFrame* f = g_frames; f != nullptr; f = f->outer) {
    if (f->task == task) f->inList = true;
  }
}

void InsertAtHead(TimerTask* task) {
  task->next = g_head;
  g_head = task;
}

void InsertByPriority(TimerTask* task) {
  const int32_t priority = task->priority;
  if (priority == 0 || g_head == nullptr) {
    InsertAtHead(task);
    return;
  }
  TimerTask** link = &g_head;
  while (*link != nullptr && ((*link)->priority == 0 || (*link)->priority > priority)) {
    link = &(*link)->next;
  }
  task->next = *link;
  *link = task;
}

void SetDue(TimerTask* task, int32_t firstDelayMs, int32_t periodMs) {
  task->period = periodMs > 0 ? periodMs : 0;
  task->due = 0;
  if (firstDelayMs != 0) {
    task->due = TimeNow();
    TimeAddMilliseconds(&task->due, firstDelayMs);
  }
}

void RunCallback(RunFrame* frame, int32_t finishing, int32_t* result) {
  frame->outer = g_frames;
  g_frames = frame;
  TimerTask* task = frame->task;
  *result = task->callback != nullptr ? task->callback(task, finishing) : 0;
  g_frames = frame->outer;
}

}  // namespace

void StartTimer(TimerTask* task, TimerCallback callback, int32_t priority) {
  // Starting a task twice would link it into the list twice.
  if (task == nullptr || InList(task)) return;
  task->active = 1;
  task->callback = callback;
  task->priority = priority;
  task->period = 0;
  task->due = 0;
  InsertByPriority(task);
  NoteRestarted(task);
}

void StartTimedTask(TimerTask* task, TimerCallback callback, int32_t firstDelayMs,
                    int32_t periodMs) {
  if (task == nullptr || InList(task)) return;
  task->active = 1;
  task->callback = callback;
  task->priority = 0;
  SetDue(task, firstDelayMs, periodMs);
  InsertAtHead(task);
  NoteRestarted(task);
}

void ArmTimer(TimerTask* task, int32_t firstDelayMs, int32_t periodMs) {
  if (task == nullptr) return;
  SetDue(task, firstDelayMs, periodMs);
}

void StopTimer(TimerTask* task) {
  if (task == nullptr) return;
  TimerTask** link = &g_head;
  while (*link != nullptr && *link != task) link = &(*link)->next;
  task->active = 0;
  if (*link == nullptr) return;  // not in the list: nothing to undo
  *link = task->next;
  for (WalkCursor* c = g_cursors; c != nullptr; c = c->outer) {
    if (c->next == task) c->next = task->next;
  }
  for (RunFrame* f = g_frames; f != nullptr; f = f->outer) {
    if (f->task == task) {
      f->marked = false;
      f->inList = false;
    }
  }
  task->next = nullptr;
}

void FinishTimer(TimerTask* task) {
  // A task that is not in the list has no work pending with the service.
  if (task == nullptr || !InList(task)) return;
  RunFrame frame;
  frame.task = task;
  int32_t result = 0;
  do {
    RunCallback(&frame, 1, &result);
  } while (result != 0 && frame.inList);
  if (frame.marked && frame.inList) StopTimer(task);
}

bool RunDueTimers() {
  int32_t group = 0;
  WalkCursor cursor;
  cursor.outer = g_cursors;
  g_cursors = &cursor;
  TimerTask* task = g_head;
  while (task != nullptr) {
    cursor.next = task->next;
    if (task->active == 0 || IsRunning(task)) {
      task = cursor.next;
      continue;
    }
    if (task->priority != group) {
      if (group != 0) break;
      group = task->priority;
    }
    bool run = true;
    if (task->priority == 0) {
      if (task->due != 0 && !TimeReached(task->due)) {
        run = false;
      } else if (task->period > 0) {
        task->due = TimeNow();
        TimeAddMilliseconds(&task->due, task->period);
      } else {
        task->due = 0;
      }
    }
    if (run) {
      RunFrame frame;
      frame.task = task;
      int32_t result = 0;
      RunCallback(&frame, 0, &result);
      if (result == 0 && frame.marked && frame.inList) StopTimer(task);
    }
    task = cursor.next;
  }
  g_cursors = cursor.outer;
  return g_head != nullptr;
}

bool GetNextTimerDue(TimeValue* out) {
  if (g_head == nullptr || g_head->priority != 0) return false;
  TimeValue earliest = g_head->due;
  for (const TimerTask* t = g_head; t != nullptr && t->priority == 0; t = t->next) {
    if (t->due < earliest) earliest = t->due;
  }
  if (out != nullptr) *out = earliest;
  return true;
}

TimerTask* TimerListHead() {
  return g_head;
}

TimerTask* RunningTimer() {
  return g_frames != nullptr && g_frames->marked ? g_frames->task : nullptr;
}

}  // namespace vel
