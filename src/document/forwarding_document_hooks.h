/*
 * Hands each hook it overrides to the next object in a chain, with the arguments unchanged and
 * that object's result returned as it is. A subclass overrides the calls it wants to act on, and a
 * call then travels from link to link until one of them does not pass it on.
 */
#pragma once
// A link in the chain of document hooks: every hook goes on to the hooks
// that were installed before, so a module overrides only what it adds.
#include <span>

#include "document/engine_document_hooks.h"

namespace vel {

class ForwardingDocumentHooks : public EngineDocumentHooks {
 public:
  // The overrides call through next without a test, so it must not be null, and the chain has to
  // end in an object that answers the calls itself.
  explicit ForwardingDocumentHooks(EngineDocumentHooks* next) : next_(next) {}
  // Lets the holder of a link walk down the chain, or an override go on to the rest of it after
  // its own work.
  EngineDocumentHooks* Next() const { return next_; }

  void PageShown(FrameworkDocument* owner, int32_t index) override {
    next_->PageShown(owner, index);
  }
  Status AppendTool(SketchDocument* document, Sketch* tool) override {
    return next_->AppendTool(document, tool);
  }
  bool ToolListModified(ToolList* list) override { return next_->ToolListModified(list); }
  void ToolListSaved(ToolList* list) override { next_->ToolListSaved(list); }
  int32_t ToolCount(ToolList* list) override { return next_->ToolCount(list); }
  Sketch* ToolSketch(ToolList* list, int32_t index) override {
    return next_->ToolSketch(list, index);
  }
  void HoldTool(ToolList* list, int32_t index, bool hold) override {
    next_->HoldTool(list, index, hold);
  }
  void FreeToolList(ToolList* list) override { next_->FreeToolList(list); }
  int32_t ActionButtonId(GObj* button) override { return next_->ActionButtonId(button); }
  void PerformButtonAction(Sketch& sketch, GObj* button) override {
    next_->PerformButtonAction(sketch, button);
  }
  bool PageLinkTarget(GObj* button, uint16_t* pageId, int32_t* buttonId) override {
    return next_->PageLinkTarget(button, pageId, buttonId);
  }
  void PagesChanged(FrameworkDocument* owner) override { next_->PagesChanged(owner); }
  void RemapButtonPageLinks(Sketch* sketch, SketchDocument* document, bool toIndexes) override {
    next_->RemapButtonPageLinks(sketch, document, toIndexes);
  }
  Status BuildMenuBar(std::span<const uint8_t> block) override {
    return next_->BuildMenuBar(block);
  }
  std::span<const uint8_t> ApplicationMenuBlock() override { return next_->ApplicationMenuBlock(); }
  std::span<const uint8_t> BuiltInMenuBlock() override { return next_->BuiltInMenuBlock(); }

 private:
  // Borrowed, not owned: nothing here frees it, so the next link must live as long as hooks can
  // still arrive through this one.
  EngineDocumentHooks* next_;
};

}  // namespace vel
