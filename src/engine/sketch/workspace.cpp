#include "engine/sketch/workspace.h"

namespace vel {
namespace {

Workspace* g_inForce = nullptr;

}  // namespace

Workspace::Workspace() = default;

Workspace::~Workspace() {
  if (g_inForce == this) g_inForce = nullptr;
  // Newest first: a part made later may use an older one while it goes.
  while (!made_.empty()) made_.pop_back();
}

size_t Workspace::NextPartIndex() {
  static size_t next = 0;
  return next++;
}

Workspace& CurrentWorkspace() {
  if (g_inForce != nullptr) return *g_inForce;
  static Workspace* fallback = new Workspace;  // outlives every static user
  return *fallback;
}

WorkspaceScope::WorkspaceScope(Workspace& workspace) : previous_(g_inForce) {
  g_inForce = &workspace;
}

WorkspaceScope::~WorkspaceScope() {
  g_inForce = previous_;
}

}  // namespace vel
