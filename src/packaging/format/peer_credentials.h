#pragma once
// Who is at the other end of a connected local socket: the programs that
// talk over per-user sockets accept only their own user, and a host only
// the process it started.
#include <cstdint>

namespace vel {

struct PeerCredentials {
  int64_t pid = -1;
  uint32_t uid = 0;
};

// False when the system cannot tell.
bool ReadPeerCredentials(intptr_t socketDescriptor, PeerCredentials* out);
// The peer runs as this process's user.
bool PeerIsSameUser(intptr_t socketDescriptor);

}  // namespace vel
