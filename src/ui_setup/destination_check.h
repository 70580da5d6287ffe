// "Check connection" of a streaming destination: can this computer open a TCP connection to
// the destination's server? Nothing is sent and nothing speaks RTMP; the connection is closed
// as soon as it is open. Only the address the operator typed is contacted.
//
// Threads: check_destination blocks (name lookup plus the connection time-out), so it runs on a
// short-lived "dest-check" worker per click; the result comes back on the App's check channel,
// which the App's update drains into App.destination_checks on the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/app_types.h"
#include "util/channel.h"

namespace vesperine {

struct App;

inline constexpr double kCheckTimeoutSeconds = 5.0;
inline constexpr uint16_t kRtmpPort = 1935;
inline constexpr uint16_t kRtmpsPort = 443;

// Where a check connects: the host as typed (brackets of an IPv6 literal kept) and the port.
struct CheckTarget {
  std::string host;
  uint16_t port = 0;
  friend bool operator==(const CheckTarget&, const CheckTarget&) = default;
};

// The host and port of a server address, or the check's result when the address alone
// decides it (a bad address; only rtmp:// and rtmps:// servers are ever streamed to).
std::variant<CheckTarget, CheckResult> check_target(std::string_view server);

// "Could not reach {host}:{port}: {error}".
std::string format_reach_error(std::string_view host, uint16_t port, std::string_view error);

// The whole check; blocks for the name lookup plus at most `timeout_s`.
CheckResult check_destination(std::string_view server, double timeout_s = kCheckTimeoutSeconds);

using CheckSender = Sender<std::pair<size_t, CheckResult>>;

// Thread body: checks and sends (index, result); a result whose receiver is gone is dropped.
void destination_check_thread(CheckSender sender, size_t index, std::string server);

// Marks destination `index` as being checked and starts its worker.
void start_destination_check(App& app, size_t index);

// Takes the finished checks waiting on the App's channel into App.destination_checks, each under
// the index it was started for. A result whose check was forgotten meanwhile is dropped.
void collect_destination_checks(App& app);

// Forgets the result of destination `index`, or the check still running for it: its server or
// key changed, and the result would speak of the address as it was.
void forget_destination_check(App& app, size_t index);

// Forgets every check result and every check still running: after the destination list
// shrinks, a late result would otherwise land on the card of whichever destination moved into
// its old place. Running checks keep the old channel, whose receiver is dropped here.
void forget_destination_checks(App& app);

}  // namespace vesperine
