#pragma once
// Lists of (object, callback) pairs that an owner notifies of events.
// Nodes removed during a notification stay linked until the next purge so
// that a walk in progress never touches freed memory.
#include <cstdint>

namespace vel {

// callback (sender, object, event); a null sender with event 0 tells the
// listener it has been removed.
using ListenerCallback = void (*)(void* sender, void* object, int32_t event);

struct ListenerNode {
  ListenerNode* next = nullptr;
  void* object = nullptr;
  ListenerCallback callback = nullptr;
  int32_t removed = 0;
};

struct ListenerList {
  ListenerNode* head = nullptr;

  // Inserts at the head; null when the node cannot be allocated.
  static ListenerNode* Add(ListenerList* list, void* object, ListenerCallback callback);
  // Tells the listener of its removal and marks the node; freed at the next purge.
  static void Remove(ListenerNode* node);
  static void Notify(int32_t event, ListenerList* list, void* sender);
  static void Clear(ListenerList* list);
  static void Purge(ListenerList* list);
};

// Event numbers used on the engine's lists.
inline constexpr int32_t kObjectEventDestroyed = 1;
inline constexpr int32_t kObjectEventUnlinked = 2;
inline constexpr int32_t kObjectEventLinked = 3;
inline constexpr int32_t kObjectEventEditBegins = 4;
inline constexpr int32_t kObjectEventEditChanged = 5;
inline constexpr int32_t kSketchEventDestroyed = 1;
inline constexpr int32_t kSketchEventPageSwitch = 2;

}  // namespace vel
