// The destination connection check: the address rules on their own, and real connections to
// a listener and a closed port on 127.0.0.1 (never anything beyond this computer).
#include "ui_setup/destination_check.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "app/app.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

// check_target hands back a variant: a CheckTarget when the address can be dialled, or a finished
// CheckResult that already holds the text to show. No socket is opened here, so the made-up hosts
// in the table cost nothing.
TEST(CheckTarget, AddressRules) {
  struct Case {
    std::string server;
    // When this is set, the row's result is ignored; when it is empty, both the ok flag and the
    // exact message are compared.
    std::optional<CheckTarget> target;  // else the result below
    CheckResult result;
  };
  const std::string scheme = "The server address should start with rtmp:// or rtmps://";
  // Without a usable port, rtmp gets 1935 and rtmps gets 443. A port of digits too large for 16
  // bits, as in host:99999, is cut off and the default used, while host:12a is not a number at
  // all, so the whole text stays the host name. Scheme case and outer spaces do not matter, and
  // IPv6 brackets stay in the host at this stage.
  const Case cases[] = {
      {"RTMP://a.rtmp.youtube.com/live2", CheckTarget{"a.rtmp.youtube.com", 1935}, {}},
      {"  rtmps://live-api-s.facebook.com:443/rtmp/ ", CheckTarget{"live-api-s.facebook.com", 443}, {}},
      {"rtmps://host/live", CheckTarget{"host", 443}, {}},
      {"rtmps://host:8443/live", CheckTarget{"host", 8443}, {}},
      {"rtmp://host:/app", CheckTarget{"host:", 1935}, {}},
      {"rtmp://[::1]:1935/live", CheckTarget{"[::1]", 1935}, {}},
      {"rtmp://host:99999", CheckTarget{"host", 1935}, {}},
      {"rtmp://host:12a/x", CheckTarget{"host:12a", 1935}, {}},
      {"rtmp:///live", std::nullopt, {false, "The server address is missing a host name"}},
      {"rtmp://:1935/live", std::nullopt, {false, "The server address is missing a host name"}},
      {"host/live", std::nullopt, {false, scheme}},
      {"http://host/live", std::nullopt, {false, scheme}},
      {"", std::nullopt, {false, scheme}},
      // Never streamed to, so never reported as reachable.
      {"srt://anything:9000", std::nullopt, {false, scheme}},
      {"rtmpt://host/live", std::nullopt, {false, scheme}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    const auto got = check_target(c.server);
    if (c.target) {
      // This has to be an ASSERT: std::get on the wrong alternative throws, which would hide the
      // row named by the trace.
      ASSERT_TRUE(std::holds_alternative<CheckTarget>(got));
      EXPECT_EQ(std::get<CheckTarget>(got), *c.target);
    } else {
      ASSERT_TRUE(std::holds_alternative<CheckResult>(got));
      EXPECT_EQ(std::get<CheckResult>(got).ok, c.result.ok);
      EXPECT_EQ(std::get<CheckResult>(got).message, c.result.message);
    }
  }
  EXPECT_EQ(format_reach_error("host", 1935, "Connection refused"), "Could not reach host:1935: Connection refused");
}

// A TCP socket on 127.0.0.1 at a free port; listening or just bound (a closed port).
class LoopbackPort {
 public:
  // A constructor cannot use the ASSERT macros, because they return from the function, so a failed
  // bind or listen is recorded with EXPECT and construction carries on.
  explicit LoopbackPort(bool listen_too, int backlog = 4) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroing the address leaves sin_port at 0, which asks the kernel to choose a free port.
    // Parallel test runs therefore do not fight over a fixed number.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Only getsockname reveals which port the kernel chose. It comes in network byte order, hence
    // ntohs below.
    socklen_t size = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    // Without listen the port stays taken by this socket, so no other program can start answering
    // on it, yet a connection to it is refused at once.
    if (listen_too) {
      EXPECT_EQ(::listen(fd_, backlog), 0);
    }
  }
  // The object owns the socket, and closing it gives the port back. Keep it alive until the check
  // that dials it has finished.
  ~LoopbackPort() { ::close(fd_); }
  uint16_t port() const { return port_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

TEST(DestinationCheck, ReachesAListenerOnThisComputer) {
  LoopbackPort listener(true);
  // Nothing calls accept: the kernel completes the handshake for a listening socket by itself, and
  // that is enough to count as reached.
  const CheckResult result = check_destination("rtmp://127.0.0.1:" + std::to_string(listener.port()) + "/live");
  EXPECT_TRUE(result.ok) << result.message;
  // The time in the middle differs from run to run, so just the two ends of the message are
  // compared.
  EXPECT_TRUE(result.message.starts_with("Reached 127.0.0.1 in ")) << result.message;
  EXPECT_TRUE(result.message.ends_with(" ms")) << result.message;
}

TEST(DestinationCheck, ClosedPortIsReportedWithHostPortAndReason) {
  LoopbackPort closed(false);  // bound, never listening: connections are refused
  // The explicit port replaces the rtmps default of 443. The refusal comes from TCP itself, before
  // any TLS could begin, so a plain socket will do for an rtmps address.
  const CheckResult result = check_destination("rtmps://127.0.0.1:" + std::to_string(closed.port()));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Could not reach 127.0.0.1:" + std::to_string(closed.port()) + ": Connection refused");
}

TEST(DestinationCheck, ABracketedIPv6LiteralIsLookedUpWithoutItsBrackets) {
  // check_target keeps the brackets, so they have to come off between there and the lookup; a
  // resolver given "[::1]" would fail and produce the "Could not find" text. The short limit keeps
  // the test quick if ::1 does not answer.
  const CheckResult result = check_destination("rtmp://[::1]:1/live", 1.0);
  // ::1 may be unavailable in a container; either way the name itself was understood.
  EXPECT_FALSE(result.message.starts_with("Could not find")) << result.message;
}

TEST(DestinationCheck, AServerThatNeverAnswersTimesOut) {
  // A listener whose queue is full and never accepts: the kernel drops further handshakes.
  LoopbackPort stuck(true, 0);
  // These sockets must stay open during the check, since closing them could free room in the queue
  // and let the measured connection through.
  std::vector<int> fillers;
  // A backlog of 0 still lets a connection in on Linux, so one filler might not be enough; eight
  // leave a margin.
  for (int i = 0; i < 8; ++i) {
    // Non-blocking, because the later fillers get no answer either: a blocking connect would hang
    // the test before the check began.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(stuck.port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  // The limit is in seconds, the same unit as the time measured around it.
  const CheckResult result = check_destination("rtmp://127.0.0.1:" + std::to_string(stuck.port()), 0.4);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int fd : fillers) ::close(fd);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Could not reach 127.0.0.1:" + std::to_string(stuck.port()) + ": Connection timed out");
  // The bound is loose, at 5 s against a 0.4 s limit, to allow for a slow machine. It still
  // catches a check that ignores its limit and waits for the kernel to give up, which takes far
  // longer.
  EXPECT_LT(took, 5.0);
}

class CheckOnAppTest : public testing::Test {
 protected:
  void SetUp() override { app = App::create_headless(LaunchOptions{}, (dir / "config").string()); }
  // Waits for the background check and gives its destination index with the result, or nothing
  // after ten seconds, so a lost result fails the test instead of hanging it. It takes the result
  // straight off the channel, so destination_checks is not updated.
  std::optional<std::pair<size_t, CheckResult>> wait_result() {
    return app->check_results.recv_for(std::chrono::seconds(10));
  }
  // Declared before app so that it is destroyed after it: the config folder still exists while the
  // App shuts down.
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(CheckOnAppTest, AClickMarksCheckingAndTheResultComesBackUnderItsIndex) {
  LoopbackPort listener(true);
  // The first destination has a scheme the check rejects. If the wrong index were checked, the
  // result would not be ok.
  app->settings.destinations = {Destination{"custom", "A", "srt://x", "", true},
                                Destination{"custom", "B", "rtmp://127.0.0.1:" + std::to_string(listener.port()), "", true}};
  start_destination_check(*app, 1);
  // The entry exists as soon as the check is started, and it stays at checking because nothing has
  // collected the result yet.
  ASSERT_TRUE(app->destination_checks.count(1));
  EXPECT_TRUE(app->destination_checks[1].checking);
  const auto result = wait_result();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->first, 1u);
  EXPECT_TRUE(result->second.ok) << result->second.message;
}

TEST_F(CheckOnAppTest, ResultsOfChecksStartedBeforeARemovalAreDropped) {
  LoopbackPort closed(false);
  app->settings.destinations = {Destination{"custom", "A", "rtmp://127.0.0.1:" + std::to_string(closed.port()), "", true},
                                Destination{"custom", "B", "srt://b", "", true}};
  start_destination_check(*app, 0);
  app->settings.destinations.erase(app->settings.destinations.begin());
  // Results carry only an index, and after the erase index 0 means B. Clearing the entries alone
  // would let A's late result appear on B's card, so the channel is replaced as well.
  forget_destination_checks(*app);  // what "Remove" does
  EXPECT_TRUE(app->destination_checks.empty());
  // The old check finishes into the old channel; nothing reaches the new one.
  EXPECT_FALSE(app->check_results.recv_for(std::chrono::milliseconds(500)));
  start_destination_check(*app, 0);
  const auto result = wait_result();
  ASSERT_TRUE(result);
  // This is B's scheme error. A's result would have read "Could not reach", so the message proves
  // which check answered.
  EXPECT_EQ(result->second.message, "The server address should start with rtmp:// or rtmps://");
}

// A check still under way when its destination's server or key is typed in: its result, about
// the address as it was, is not shown.
TEST_F(CheckOnAppTest, AResultArrivingAfterItsCheckWasForgottenIsDropped) {
  // A default DestinationCheck is one still under way, so both cards begin as checking without any
  // connection being made.
  app->destination_checks[0] = DestinationCheck{};
  app->destination_checks[1] = DestinationCheck{};
  // Unlike forgetting all checks, this drops a single entry and leaves the channel in place, so
  // both results sent below do arrive and have to be sorted out on collection.
  forget_destination_check(*app, 0);
  app->check_sender.send({0, CheckResult{true, "Reached old.example in 3 ms"}});
  app->check_sender.send({1, CheckResult{false, "Could not find b"}});
  collect_destination_checks(*app);
  // Looked up with count, because operator[] would insert the very entry whose absence is being
  // tested.
  EXPECT_FALSE(app->destination_checks.count(0));
  ASSERT_TRUE(app->destination_checks.count(1));
  EXPECT_FALSE(app->destination_checks[1].checking);
  EXPECT_EQ(app->destination_checks[1].message, "Could not find b");
}

}  // namespace
}  // namespace vesperine::test
