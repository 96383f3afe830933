/*
 * Asks the kernel who is at the other end of a local socket through SO_PEERCRED, and answers false
 * on systems other than Linux.
 */
#include "packaging/format/peer_credentials.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace vel {

bool ReadPeerCredentials(intptr_t socketDescriptor, PeerCredentials* out) {
#ifdef __linux__
  if (socketDescriptor < 0) return false;
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                 &length) != 0) {
    return false;
  }
  out->pid = credentials.pid;
  out->uid = credentials.uid;
  return true;
#else
  (void)socketDescriptor;
  (void)out;
  return false;
#endif
}

bool PeerIsSameUser(intptr_t socketDescriptor) {
  PeerCredentials peer;
  // A failed lookup counts as another user, so off Linux this is false.
  return ReadPeerCredentials(socketDescriptor, &peer) && peer.uid == geteuid();
}

}  // namespace vel
