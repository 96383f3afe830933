#pragma once
// A string catalogue served from a map, recording every lookup. Install it
// with InstallCommandServices; the destructor puts the default back.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/catalogue.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "fakes/scoped_service.h"

namespace vel::fakes {

class StringCatalogFake : public CommandServices {
 public:
  StringCatalogFake() = default;
  StringCatalogFake(const StringCatalogFake&) = delete;
  StringCatalogFake& operator=(const StringCatalogFake&) = delete;

  void Set(StringList list, int32_t item, std::u16string text) {
    strings_[{ToIndex(list), item}] = std::move(text);
  }

  // Copies as much as fits, terminated; returns the characters copied.
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override {
    lookups.emplace_back(ToIndex(list), item);
    if (out == nullptr || capacity <= 0) return 0;
    auto it = strings_.find({ToIndex(list), item});
    const std::u16string text = it == strings_.end() ? std::u16string() : it->second;
    size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    text.copy(out, n);
    out[n] = 0;
    return static_cast<int32_t>(n);
  }

  std::vector<std::pair<int32_t, int32_t>> lookups;

 private:
  std::map<std::pair<int32_t, int32_t>, std::u16string> strings_;

 private:
  ScopedService<CommandServices> inPlace_{this};
};

}  // namespace vel::fakes
