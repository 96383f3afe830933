/*
 * Keeps one text node at a time in a single file-level state and renews it while drawing. The
 * shell paints the node and reports its height, scrolling lowers the stored position, and the next
 * draw frees a node that has passed the top before building its successor.
 */
#include "engine/strings/about_text.h"

#include "engine/services/shell_services.h"

namespace vel {
namespace {

struct AboutTextState {
  TextNode* node = nullptr;
  int32_t position = kAboutTextUnplaced;
  int32_t nextBlock = 0;
  bool showing = false;
};

AboutTextState g_about;

void FreeNode() {
  if (g_about.node != nullptr) ShellSvc().FreeAboutTextNode(g_about.node);
  g_about.node = nullptr;
}

}  // namespace

bool StartAboutText() {
  FreeNode();
  g_about.node = ShellSvc().BuildAboutTextNode(0);
  if (g_about.node == nullptr) return false;
  g_about.position = kAboutTextUnplaced;
  g_about.nextBlock = 1;
  g_about.showing = true;
  return true;
}

void DrawAboutText(DrawContext* dc, int32_t top, int32_t windowHeight, int32_t bottom) {
  if (g_about.node == nullptr) return;
  int32_t height = 0;
  ShellSvc().DrawAboutTextNode(g_about.node, dc, windowHeight, &g_about.position, &height);
  // With top 0 and height 100, position -100 still keeps the block and -101 replaces it.
  if (g_about.position == kAboutTextUnplaced || g_about.position + height >= top) return;
  FreeNode();
  g_about.node = ShellSvc().BuildAboutTextNode(g_about.nextBlock);
  // Block 0 is already built at the start, so this runs 1 to 5 and wraps to 0.
  g_about.nextBlock = (g_about.nextBlock + 1) % kAboutTextBlocks;
  g_about.position = bottom;
}

void ScrollAboutText() {
  if (g_about.position != kAboutTextUnplaced) --g_about.position;
}

void StopAboutText() {
  if (!g_about.showing) return;
  FreeNode();
  g_about.showing = false;
}

bool AboutTextShowing() {
  return g_about.showing;
}

void ClearAboutTextShowing() {
  g_about.showing = false;
}

int32_t AboutTextPosition() {
  return g_about.position;
}

}  // namespace vel
