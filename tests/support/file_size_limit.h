// Running a piece of a test under a file-size limit (`ulimit -f`), in a child process so that the
// limit and the ignored signal stay there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vesperine::test {

// Runs `body` in a forked child whose files may grow to `max_bytes` at most, with SIGXFSZ ignored
// as the program ignores it, and returns what `body` returned; when the child ended otherwise,
// a line that says how ("ended by signal 25").
std::string under_file_size_limit(uint64_t max_bytes, const std::function<std::string()>& body);

}  // namespace vesperine::test
