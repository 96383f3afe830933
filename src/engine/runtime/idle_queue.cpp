// The idle queue. A callback may add, remove or clear entries (its own
// included) and may run a modal loop that runs the queue again; an entry
// whose callback is running is therefore only detached from the queue by
// those calls, and its node is freed once the callback has returned.
#include "engine/runtime/idle_queue.h"

#include <new>

#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

IdleQueueNode* g_head = nullptr;
IdleQueueNode* g_tail = nullptr;

struct RunFrame {
  IdleQueueNode* node = nullptr;
  bool detached = false;   // no longer in the queue
  bool cancelled = false;  // detached by IdleQueueClear
  RunFrame* outer = nullptr;
};

RunFrame* g_frames = nullptr;

RunFrame* FrameOf(const IdleQueueNode* node) {
  for (RunFrame* f = g_frames; f != nullptr; f = f->outer) {
    if (f->node == node) return f;
  }
  return nullptr;
}

void Unlink(IdleQueueNode* node) {
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else {
    g_head = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else {
    g_tail = node->previous;
  }
  node->next = nullptr;
  node->previous = nullptr;
}

void FreeNode(IdleQueueNode* node) {
  node->~IdleQueueNode();
  FreeMemory(node);
}

// Takes the node out of the queue; frees it unless its callback is running.
// Returns false when the running callback keeps the node for now.
bool Discard(IdleQueueNode* node, bool cancelled) {
  Unlink(node);
  if (RunFrame* frame = FrameOf(node)) {
    frame->detached = true;
    frame->cancelled = cancelled;
    return false;
  }
  return true;
}

}  // namespace

int32_t IdleQueueAdd(void* userData, IdleCallback callback) {
  if (callback == nullptr) return 0;
  if (IdleQueueFind(userData, callback) != nullptr) return 1;
  void* memory = AllocWithReserve(sizeof(IdleQueueNode), 0);
  if (memory == nullptr) return 0;
  auto* node = new (memory) IdleQueueNode;
  node->callback = callback;
  node->userData = userData;
  node->previous = g_tail;
  if (g_tail != nullptr) {
    g_tail->next = node;
  } else {
    g_head = node;
  }
  g_tail = node;
  return 1;
}

bool IdleQueueHasEntries() {
  return g_head != nullptr;
}

IdleQueueNode* IdleQueueFind(void* userData, IdleCallback callback) {
  for (IdleQueueNode* n = g_head; n != nullptr; n = n->next) {
    if (n->userData == userData && n->callback == callback) return n;
  }
  return nullptr;
}

bool IdleQueueContains(void* userData, IdleCallback callback) {
  return IdleQueueFind(userData, callback) != nullptr;
}

bool IdleQueueRemove(void* userData, IdleCallback callback) {
  IdleQueueNode* node = IdleQueueFind(userData, callback);
  if (node == nullptr) return false;
  if (Discard(node, false)) FreeNode(node);
  return true;
}

void IdleQueueRunFirst() {
  // The first entry whose callback is not already running: a nested run
  // from a modal loop must not re-enter the entry that opened the loop.
  IdleQueueNode* node = g_head;
  while (node != nullptr && FrameOf(node) != nullptr) node = node->next;
  if (node == nullptr) return;
  RunFrame frame;
  frame.node = node;
  frame.outer = g_frames;
  g_frames = &frame;
  const int32_t result = node->callback(node->userData, 0);
  g_frames = frame.outer;
  if (frame.detached) {
    // Cleared while it ran and not finished: it still owns its user data.
    if (frame.cancelled && result != 1) node->callback(node->userData, 1);
    FreeNode(node);
    return;
  }
  if (result == 1) {
    Unlink(node);
    FreeNode(node);
  }
}

void IdleQueueClear() {
  while (g_head != nullptr) {
    IdleQueueNode* node = g_head;
    if (!Discard(node, true)) continue;  // its running callback finishes it
    node->callback(node->userData, 1);
    FreeNode(node);
  }
}

}  // namespace vel
