#pragma once
// A text service that only hands out node addresses, so that benchmarks of
// value objects (which need label and value nodes) run without the text
// library.
#include <vector>

#include "engine/services/text_node_services.h"

namespace vel::bench {

// Nodes are plain allocations; templates become one group.
class MinimalText : public TextNodeServices {
 public:
  TextNode* CreateTextNode(TextNodeKind, TextNode*, int32_t) override { return Make(); }
  void FreeTextNode(TextNode*) override {}
  TextNode* ParentTextNode(TextNode*) override { return Make(); }
  int32_t ParseTextTemplate(const TextTemplateContext&, TextNode** out, const char16_t*) override {
    *out = Make();
    return 0;
  }
  TextNode* Make() {
    storage.emplace_back();
    return reinterpret_cast<TextNode*>(&storage.back());
  }
  std::vector<std::vector<int>> storage;
};

}  // namespace vel::bench
