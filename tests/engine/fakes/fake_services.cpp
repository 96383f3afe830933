/*
 * While a FakeServices object lives, the engine's drawing, text, document, view, command and shell
 * calls go to its members. Destroying it installs null in their place, so it must outlive the
 * engine calls that need them. Tests search its log by prefix or by whole line.
 */
#include "fakes/fake_services.h"

#include <algorithm>

namespace vel::fakes {

int32_t FakeCommand::LoadListString(int32_t list, int32_t item, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  for (const auto& [key, text] : strings) {
    if (key.first != list || key.second != item) continue;
    // One place is kept for the closing zero, so a capacity of 4 returns at most 3 characters.
    int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), capacity - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    return n;
  }
  return 0;
}

FakeServices::FakeServices() {
  InstallDrawServices(&draw);
  InstallTextServices(&text);
  InstallDocumentServices(&document);
  InstallViewServices(&view);
  InstallCommandServices(&command);
  InstallShellServices(&shell);
}

FakeServices::~FakeServices() {
  InstallDrawServices(nullptr);
  InstallTextServices(nullptr);
  InstallDocumentServices(nullptr);
  InstallViewServices(nullptr);
  InstallCommandServices(nullptr);
  InstallShellServices(nullptr);
}

std::vector<std::string> FakeServices::Matching(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& line : log) {
    // Starting the backward search at 0 allows a match at the beginning of the line alone.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

bool FakeServices::Called(const std::string& line) const {
  return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace vel::fakes
