#pragma once
// The custom tools of a document file, read without its pages (the tool
// folder keeps only these).
#include <string>

namespace vel {

struct ToolList;
class Modules;

// The file's tool list, owned by the caller (free it with ToolList::Free);
// null when the file cannot be read as a document (a result of 20 or more)
// or holds no tools.
ToolList* ReadToolListFile(const std::u16string& path, Modules& modules);

}  // namespace vel
