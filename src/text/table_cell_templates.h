#pragma once
// Table cells in documents: each non-empty cell is written as a text
// template and read back from one (the table record's cell codec).
#include <cstdint>

namespace vel {

class Modules;

struct TextNode;

// The codec functions (charWidth 1: Windows-1252 bytes, 2: UTF-16 LE).
int32_t WriteTableCellTemplate(TextNode* cell, int32_t charWidth, uint8_t* out, int32_t capacity,
                               bool* warning);
int32_t ParseTableCellTemplate(const uint8_t* text, int32_t available, int32_t charWidth,
                               TextNode** out, int32_t* consumed);
// Makes them the tables' cell codec.
void InstallTableCellTemplates(Modules& modules);

}  // namespace vel
