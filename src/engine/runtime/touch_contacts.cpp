/*
 * Holds the list head, handed out by reference so callers relink it directly; an empty list
 * answers 0.
 */
#include "engine/runtime/touch_contacts.h"

namespace vel {
namespace {

TouchContact* g_contacts = nullptr;

}  // namespace

TouchContact*& TouchContactList() {
  return g_contacts;
}

int32_t AnyTouchContactDown() {
  for (const TouchContact* c = g_contacts; c != nullptr; c = c->next) {
    if (c->pressed) return 1;
  }
  return 0;
}

}  // namespace vel
