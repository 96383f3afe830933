#pragma once
// The check that commands and the view run before work that needs memory.

namespace vel {

// Restores the large reserve block when it was given up; when that fails,
// shows engine message 100 and answers true (memory is exhausted).
bool CheckMemoryReserve();

}  // namespace vel
