/*
 * Gives each seam type a process-wide index and fills that slot of a module set on first request.
 * ProgramModules answers with the set a ModulesScope put in force, or else with a lazily built
 * fallback that is never deleted.
 */
#include "engine/services/modules.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vel {
namespace {

Modules* g_inForce = nullptr;

std::mutex& EntryMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

const char* SeamName(const std::type_info& type) {
  // Demangled once per type and kept for the reports of the whole run.
  static std::mutex mutex;
  static std::unordered_map<const std::type_info*, std::string> names;
  std::lock_guard lock(mutex);
  auto it = names.find(&type);
  if (it == names.end()) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    it = names.emplace(&type, std::move(name)).first;
  }
  // The pointer stays good after the lock is released: names are not erased, and a rehash leaves
  // map nodes in place.
  return it->second.c_str();
}

Modules::Modules() {
  for (auto& entry : entries_) entry.store(nullptr, std::memory_order_relaxed);
}

Modules::~Modules() {
  if (g_inForce == this) g_inForce = nullptr;
  for (auto& entry : entries_) delete entry.load(std::memory_order_relaxed);
}

size_t Modules::NextSeamIndex() {
  static std::atomic<size_t> next{0};
  const size_t index = next.fetch_add(1, std::memory_order_relaxed);
  // Indexes 0 to 511 fit; the 513th seam type draws 512 and aborts before it can index past
  // entries_.
  if (index >= kMaxSeams) {
    std::fputs("velora: more seam types than Modules::kMaxSeams\n", stderr);
    std::abort();
  }
  return index;
}

Modules::EntryBase* Modules::Publish(size_t index, std::unique_ptr<EntryBase> entry) {
  std::lock_guard lock(EntryMutex());
  EntryBase* existing = entries_[index].load(std::memory_order_acquire);
  // Another thread stored first: its entry wins, and the unused one dies with the parameter.
  if (existing != nullptr) return existing;
  EntryBase* made = entry.release();
  // Release pairs with the acquire load in Entry, which takes no mutex and must see a fully built
  // holder.
  entries_[index].store(made, std::memory_order_release);
  return made;
}

Modules& ProgramModules() {
  if (g_inForce != nullptr) return *g_inForce;
  // Before main builds its own (and in tests that install nothing): a set
  // of defaults.
  static Modules* fallback = new Modules;  // outlives every static user
  return *fallback;
}

ModulesScope::ModulesScope(Modules& modules) : previous_(g_inForce) {
  g_inForce = &modules;
}

ModulesScope::~ModulesScope() {
  g_inForce = previous_;
}

}  // namespace vel
