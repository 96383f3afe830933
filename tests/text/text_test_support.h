#pragma once
// Owning handles for text trees, and template reading and writing in the
// readable quoted form, for the text library's tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "text/text_node.h"
#include "text/text_template.h"

namespace vel::testing_text {

struct FreeTree {
  void operator()(TextNode* node) const { FreeTextNode(node); }
};
using Tree = std::unique_ptr<TextNode, FreeTree>;

// A template that must read (result 0 or 1).
inline Tree Parse(const char16_t* text) {
  TextNode* node = nullptr;
  const int32_t r = ParseTextTemplate(&node, text);
  EXPECT_LE(r, 1) << "template did not read";
  return Tree(node);
}

// Template text with quoted runs.
inline std::u16string Write(TextNode* node, uint16_t flags = 0) {
  TemplateWriteOptions options;
  options.flags = static_cast<uint16_t>(flags | kWriteQuoteRuns);
  return WriteTemplateString(node, &options);
}

}  // namespace vel::testing_text
