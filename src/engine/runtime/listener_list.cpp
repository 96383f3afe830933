// Listener lists. A walk (Notify or Clear) may call back into the same list:
// listeners remove themselves or others, add new listeners, notify again or
// clear the list. While any walk of a list is in progress its nodes are only
// marked, and the outermost walk frees them when it ends.
#include "engine/runtime/listener_list.h"

#include <new>

#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

struct Walk {
  ListenerList* list = nullptr;
  bool purgeNeeded = false;
  Walk* outer = nullptr;
};

Walk* g_walks = nullptr;

Walk* OutermostWalkOf(const ListenerList* list) {
  Walk* found = nullptr;
  for (Walk* w = g_walks; w != nullptr; w = w->outer) {
    if (w->list == list) found = w;
  }
  return found;
}

void FreeNode(ListenerNode* node) {
  node->~ListenerNode();
  FreeMemory(node);
}

void FreeRemoved(ListenerList* list) {
  ListenerNode** link = &list->head;
  while (*link != nullptr) {
    ListenerNode* node = *link;
    if (node->removed != 0) {
      *link = node->next;
      FreeNode(node);
    } else {
      link = &node->next;
    }
  }
}

void TellRemoved(ListenerNode* node) {
  if (node->removed != 0) return;
  node->removed = 1;
  if (node->callback != nullptr) node->callback(nullptr, node->object, 0);
}

// Tells every listener of its removal, also those that removal callbacks add
// at the head meanwhile. Runs as a walk so that nothing is freed under it.
void TellAllRemoved(ListenerList* list) {
  Walk walk;
  walk.list = list;
  walk.outer = g_walks;
  g_walks = &walk;
  ListenerNode* stop = nullptr;
  while (list->head != stop) {
    ListenerNode* start = list->head;
    for (ListenerNode* n = start; n != stop; n = n->next) TellRemoved(n);
    stop = start;
  }
  g_walks = walk.outer;
}

void EndWalk(Walk* walk) {
  g_walks = walk->outer;
  if (!walk->purgeNeeded) return;
  if (Walk* outer = OutermostWalkOf(walk->list)) {
    outer->purgeNeeded = true;  // an outer walk of the list is still running
    return;
  }
  FreeRemoved(walk->list);
}

}  // namespace

ListenerNode* ListenerList::Add(ListenerList* list, void* object, ListenerCallback callback) {
  if (list == nullptr || callback == nullptr) return nullptr;
  void* memory = AllocWithReserve(sizeof(ListenerNode), 0);
  if (memory == nullptr) return nullptr;
  auto* node = new (memory) ListenerNode;
  node->object = object;
  node->callback = callback;
  node->next = list->head;
  list->head = node;
  return node;
}

void ListenerList::Remove(ListenerNode* node) {
  if (node == nullptr) return;
  TellRemoved(node);
}

void ListenerList::Notify(int32_t event, ListenerList* list, void* sender) {
  if (list == nullptr) return;
  Walk walk;
  walk.list = list;
  walk.outer = g_walks;
  g_walks = &walk;
  // Listeners added during the walk go in at the head, before this start.
  for (ListenerNode* n = list->head; n != nullptr; n = n->next) {
    if (n->removed == 0) n->callback(sender, n->object, event);
    if (n->removed != 0) walk.purgeNeeded = true;
  }
  EndWalk(&walk);
}

void ListenerList::Clear(ListenerList* list) {
  if (list == nullptr || list->head == nullptr) return;
  TellAllRemoved(list);
  if (Walk* walk = OutermostWalkOf(list)) {
    // Every node is marked now; the walk in progress frees them when it
    // ends and keeps listeners added after this point.
    walk->purgeNeeded = true;
    return;
  }
  // Removal callbacks may have added listeners; they were told as well.
  while (list->head != nullptr) {
    ListenerNode* node = list->head;
    list->head = node->next;
    FreeNode(node);
  }
}

void ListenerList::Purge(ListenerList* list) {
  if (list == nullptr) return;
  if (Walk* walk = OutermostWalkOf(list)) {
    walk->purgeNeeded = true;
    return;
  }
  FreeRemoved(list);
}

}  // namespace vel
