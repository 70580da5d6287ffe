/*
 * Tests whether a streaming server can be reached, by turning its address into a host and port and
 * opening a TCP connection. check_target parses the text, then check_destination looks the host up
 * and passes its addresses in turn to try_connect until one answers or time runs out. That work
 * blocks, so start_destination_check gives it to a detached thread, which answers through the
 * App's channel. collect_destination_checks matches the answers to map entries by destination
 * index.
 */
#include "ui_setup/destination_check.h"

#include <fmt/format.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "util/numeric.h"
#include "util/text.h"
#include "util/thread_name.h"
#include "util/time.h"

namespace vesperine {
namespace {

constexpr std::string_view kSchemeMessage = "The server address should start with rtmp:// or rtmps://";

bool all_ascii_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The resolver does not take the brackets that an IPv6 literal needs inside an address.
std::string resolver_host(const std::string& host) {
  // "[::1]" becomes "::1"; "[]" has nothing inside and stays as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// One connection attempt to one address, waiting at most until `deadline` (process clock).
// 0 on success, else the errno of the failure.
int try_connect(const addrinfo& address, double deadline) {
  // Non-blocking, so that connect returns at once and the wait happens in poll, which can keep to
  // the deadline.
  Fd sock{::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol)};
  if (sock.fd < 0) return errno;
  if (::connect(sock.fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  for (;;) {
    const double left = deadline - now_s();
    if (left <= 0) return ETIMEDOUT;
    pollfd p{sock.fd, POLLOUT, 0};
    // poll counts whole milliseconds: 2.5 s left gives 2500, while 0.0004 s would be cut to 0 and
    // make the loop spin, so it waits at least 1.
    const int ready = ::poll(&p, 1, std::max(1, static_cast<int>(left * 1000.0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) continue;  // the loop's time check ends it
    int error = 0;
    socklen_t size = sizeof error;
    // A ready socket only means the attempt has ended; SO_ERROR tells how, with 0 for connected or
    // an errno such as ECONNREFUSED.
    if (::getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

}  // namespace

std::variant<CheckTarget, CheckResult> check_target(std::string_view server) {
  const std::string_view text = trim(server);
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos) return CheckResult{false, std::string(kSchemeMessage)};
  const std::string scheme = ascii_lower(text.substr(0, sep));
  const std::string_view rest = text.substr(sep + 3);
  uint16_t default_port = 0;
  if (scheme == "rtmp") {
    default_port = kRtmpPort;
  } else if (scheme == "rtmps") {
    default_port = kRtmpsPort;
  } else {
    return CheckResult{false, std::string(kSchemeMessage)};
  }
  const std::string_view host_port = rest.substr(0, rest.find('/'));
  CheckTarget target{std::string(host_port), default_port};
  // The last colon is the one before a port: "[::1]:1936" gives host "[::1]" and port 1936. In a
  // plain "[::1]" what follows it is "1]", not all digits, so the whole text stays the host.
  const size_t colon = host_port.rfind(':');
  if (colon != std::string_view::npos && all_ascii_digits(host_port.substr(colon + 1))) {
    target.host = std::string(host_port.substr(0, colon));
    const auto port = parse_uint64(host_port.substr(colon + 1));
    if (port && *port <= 65535) target.port = static_cast<uint16_t>(*port);
  }
  if (target.host.empty()) return CheckResult{false, "The server address is missing a host name"};
  return target;
}

std::string format_reach_error(std::string_view host, uint16_t port, std::string_view error) {
  return fmt::format("Could not reach {}:{}: {}", host, port, error);
}

CheckResult check_destination(std::string_view server, double timeout_s) {
  auto parsed = check_target(server);
  if (auto* decided = std::get_if<CheckResult>(&parsed)) return std::move(*decided);
  const CheckTarget& target = std::get<CheckTarget>(parsed);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port_text = std::to_string(target.port);
  const int lookup = ::getaddrinfo(resolver_host(target.host).c_str(), port_text.c_str(), &hints, &found);
  if (lookup != 0) {
    // EAI_SYSTEM says the reason is in errno; other codes have their own text.
    const std::string why = lookup == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(lookup);
    return {false, fmt::format("Could not find {}: {}", target.host, why)};
  }
  if (found == nullptr) return {false, fmt::format("Could not find {}", target.host)};

  // Every address in turn within one time budget: a name whose first address is IPv6 on a
  // computer without a working IPv6 route is still reachable over IPv4.
  const double start = now_s();
  // The clock starts after the lookup, so a slow lookup takes nothing from the time for
  // connecting.
  const double deadline = start + timeout_s;
  // Stands if the budget is spent before a first attempt, as with a time-out of 0.
  int error = ETIMEDOUT;
  for (const addrinfo* a = found; a != nullptr && now_s() < deadline; a = a->ai_next) {
    error = try_connect(*a, deadline);
    if (error == 0) break;
  }
  ::freeaddrinfo(found);
  if (error == 0) {
    const auto ms = static_cast<uint64_t>((now_s() - start) * 1000.0);
    return {true, fmt::format("Reached {} in {} ms", target.host, ms)};
  }
  return {false, format_reach_error(target.host, target.port, std::strerror(error))};
}

void destination_check_thread(CheckSender sender, size_t index, std::string server) {
  set_thread_name("dest-check");
  CheckResult result = check_destination(server);
  sender.send({index, std::move(result)});  // false when the window's receiver is gone: dropped
}

void start_destination_check(App& app, size_t index) {
  if (index >= app.settings.destinations.size()) return;
  // Entered before the thread starts: collect_destination_checks drops an answer that finds no
  // entry.
  app.destination_checks[index] = DestinationCheck{};  // checking
  try {
    // The thread gets its own copies of the sender and the address, so it never touches the App or
    // a list that may change meanwhile.
    std::thread(destination_check_thread, app.check_sender, index, app.settings.destinations[index].server).detach();
  } catch (const std::system_error&) {
    app.destination_checks[index] =
        DestinationCheck{false, false, "Couldn't start the check. Close a few programs and try again."};
  }
}

void collect_destination_checks(App& app) {
  while (auto result = app.check_results.try_recv()) {
    const auto check = app.destination_checks.find(result->first);
    if (check == app.destination_checks.end()) continue;  // forgotten since it started
    check->second = DestinationCheck{false, result->second.ok, std::move(result->second.message)};
  }
}

void forget_destination_check(App& app, size_t index) { app.destination_checks.erase(index); }

void forget_destination_checks(App& app) {
  app.destination_checks.clear();
  // Clearing the map alone would not do: a new check under the same index would give a late answer
  // an entry to land in.
  auto [sender, receiver] = unbounded_channel<std::pair<size_t, CheckResult>>();
  app.check_sender = std::move(sender);
  app.check_results = std::move(receiver);
}

}  // namespace vesperine
