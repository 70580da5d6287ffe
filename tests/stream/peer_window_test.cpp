// What the system tells of a connection's server: how much it has taken in and read, told even
// once nothing more is sent. Real TCP sockets on 127.0.0.1, both ends in this process.
#include "stream/peer_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "stream/encoder_workers.h"
#include "stream/stream_fixtures.h"

namespace vesperine::test {
namespace {

struct Connection {
  UniqueFd server;  // reads only when the test does
  UniqueFd client;
};

Connection connect_on_loopback() {
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // A fixed receive buffer: the window it offers settles instead of growing as it is used.
  const int receive_buffer = 256 * 1024;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  EXPECT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(::listen(listener.get(), 1), 0);
  EXPECT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  UniqueFd server(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  return {std::move(server), std::move(client)};
}

// A server that stopped reading for a moment and then read it all, with nothing more sent (the
// end of a stream): what it read is small against the window it offers, so its system would
// not tell of it unasked.
TEST(PeerWindow, AServerThatReadsAgainIsToldWithNothingMoreSent) {
  Connection connection = connect_on_loopback();
  ASSERT_GE(connection.server.get(), 0);
  // A stream read as it comes, until the window has settled.
  std::vector<char> chunk(16 * 1024, 'x');
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(::send(connection.client.get(), chunk.data(), chunk.size(), 0),
              static_cast<ssize_t>(chunk.size()));
    for (size_t read = 0; read < chunk.size();) {
      const ssize_t n = ::recv(connection.server.get(), chunk.data(), chunk.size() - read, 0);
      ASSERT_GT(n, 0);
      read += static_cast<size_t>(n);
    }
  }
  std::optional<PeerWindow> opened;
  ASSERT_TRUE(wait_until(
      [&] {
        opened = peer_window(::getpid());
        return opened && opened->unacknowledged == 0;
      },
      10.0))
      << "the system does not tell the window";
  const std::vector<char> stream((opened->right_edge - opened->acknowledged) / 4, 'x');
  ASSERT_GT(stream.size(), 0u);
  ASSERT_EQ(::send(connection.client.get(), stream.data(), stream.size(), 0),
            static_cast<ssize_t>(stream.size()));
  std::optional<PeerWindow> stalled;
  ASSERT_TRUE(wait_until(
      [&] {
        stalled = peer_window(::getpid());
        return stalled && stalled->unacknowledged == 0 &&
               stalled->acknowledged >= opened->acknowledged + stream.size();
      },
      10.0));

  keep_peer_window_told(::getpid());
  std::vector<char> buffer(stream.size());
  for (size_t read = 0; read < stream.size();) {
    const ssize_t n = ::recv(connection.server.get(), buffer.data(), buffer.size(), 0);
    ASSERT_GT(n, 0);
    read += static_cast<size_t>(n);
  }
  EXPECT_TRUE(wait_until(
      [&] {
        const std::optional<PeerWindow> now = peer_window(::getpid());
        return now && now->right_edge >= stalled->right_edge + stream.size() / 2;
      },
      10.0))
      << "the window told stays where the stall left it";
}

}  // namespace
}  // namespace vesperine::test
