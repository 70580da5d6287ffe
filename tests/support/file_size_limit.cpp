/*
 * Forks a child that lowers its own limit, runs the body and writes the resulting text into a
 * pipe, which the parent reads to its end before collecting the exit status.
 */
#include "support/file_size_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/atomic_file.h"

namespace vesperine::test {

std::string under_file_size_limit(uint64_t max_bytes, const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(pipe_fds[0]);
    ignore_file_size_signal();
    const rlimit limit{max_bytes, max_bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string told = body();
    // The size limit applies to files, not to pipes, so the text gets through even when max_bytes
    // is tiny.
    const ssize_t written = ::write(pipe_fds[1], told.data(), told.size());
    ::_exit(written == static_cast<ssize_t>(told.size()) ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string told;
  char buffer[512];
  // Must come before waitpid: a child with more text than the pipe holds would block in write and
  // not exit.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "the child was lost";
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return told;
}

}  // namespace vesperine::test
