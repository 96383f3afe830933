// The credentials of the other end of a local socket.
#include "packaging/format/peer_credentials.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vel {
namespace {

TEST(PeerCredentials, AConnectedPairNamesThisProcessAndUser) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  PeerCredentials peer;
  ASSERT_TRUE(ReadPeerCredentials(ends[0], &peer));
  EXPECT_EQ(peer.pid, getpid());
  EXPECT_EQ(peer.uid, geteuid());
  EXPECT_TRUE(PeerIsSameUser(ends[1]));
  close(ends[0]);
  close(ends[1]);
}

TEST(PeerCredentials, NoSocketNoAnswer) {
  PeerCredentials peer;
  EXPECT_FALSE(ReadPeerCredentials(-1, &peer));
  EXPECT_FALSE(PeerIsSameUser(-1));
  EXPECT_FALSE(PeerIsSameUser(999));  // not an open descriptor
}

}  // namespace
}  // namespace vel
