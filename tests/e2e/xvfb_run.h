// Runs the real program under its own virtual X display, with a bound on the time it may take.
#pragma once

#include <string>
#include <vector>

#include "util/subprocess.h"

namespace vesperine::test {

struct ProgramRun {
  bool started = false;
  bool timed_out = false;
  ExitStatus status;
  std::string output;  // standard output and error
};

// `env` entries ("NAME=value") are added to the program's environment.
ProgramRun run_program_under_xvfb(const std::vector<std::string>& args,
                                  const std::vector<std::string>& env, double timeout_s);

}  // namespace vesperine::test
