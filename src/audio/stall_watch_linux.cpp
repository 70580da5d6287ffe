/*
 * Reads used processor time from /proc and judges from successive readings whether a wait should
 * end. The waiting code takes a reading with process_cpu_ticks or own_thread_cpu_ticks and passes
 * it to given_up, which restarts the stall period when the reading has changed. Both time limits
 * run from construction, so a StallWatch has to be made when the wait begins.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "audio/stall_watch.h"

namespace vesperine {
namespace {

// utime + stime of a /proc stat file: fields 14 and 15, counted after the name in parentheses
// (which may itself hold spaces).
std::optional<uint64_t> stat_ticks(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  // The first word after the name is field 3, hence the loop's starting number.
  std::istringstream fields(text.substr(name_end + 1));
  std::string field;
  uint64_t utime = 0;
  uint64_t stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stoull(field);
    if (number == 15) stime = std::stoull(field);
  }
  if (!fields) return std::nullopt;
  return utime + stime;
}

}  // namespace

StallWatch::StallWatch(double stall_s, double longest_s)
    : stall_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stall_s))),
      start_(Clock::now()),
      last_chance_(start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(longest_s))),
      last_progress_(start_) {}

bool StallWatch::given_up(std::optional<uint64_t> cpu_ticks) {
  const Clock::time_point now = Clock::now();
  // The first reading counts as progress, since `last_ticks_` is still empty. A missing reading
  // leaves the stall period running.
  if (cpu_ticks && cpu_ticks != last_ticks_) {
    last_ticks_ = cpu_ticks;
    last_progress_ = now;
  }
  return now - last_progress_ >= stall_ || now >= last_chance_;
}

std::optional<uint64_t> process_cpu_ticks(pid_t pid) {
  try {
    return stat_ticks("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<uint64_t> own_thread_cpu_ticks(pid_t tid) {
  try {
    return stat_ticks("/proc/self/task/" + std::to_string(tid) + "/stat");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

pid_t current_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

}  // namespace vesperine
