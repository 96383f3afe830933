#pragma once
// First-in first-out queue of one-shot callbacks run at idle time.
#include <cstdint>

namespace vel {

// (user data, cancel flag); returning exactly 1 ends the entry.
using IdleCallback = int32_t (*)(void* userData, int32_t cancel);

struct IdleQueueNode {
  IdleQueueNode* next = nullptr;
  IdleQueueNode* previous = nullptr;
  IdleCallback callback = nullptr;
  void* userData = nullptr;
};

int32_t IdleQueueAdd(void* userData, IdleCallback callback);
bool IdleQueueHasEntries();
IdleQueueNode* IdleQueueFind(void* userData, IdleCallback callback);
bool IdleQueueContains(void* userData, IdleCallback callback);
bool IdleQueueRemove(void* userData, IdleCallback callback);
void IdleQueueRunFirst();
void IdleQueueClear();

}  // namespace vel
