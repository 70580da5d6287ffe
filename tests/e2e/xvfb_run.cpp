/*
 * Runs the program through env inside xvfb-run, as one argument list, and folds the outcome into a
 * ProgramRun.
 */
#include "e2e/xvfb_run.h"

namespace vesperine::test {

ProgramRun run_program_under_xvfb(const std::vector<std::string>& args,
                                  const std::vector<std::string>& env, double timeout_s) {
  // -a picks a free display number, so runs can overlap; env takes the NAME=value entries that
  // come before the program.
  std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "env"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(VESPERINE_PROGRAM);
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramRun run;
  auto captured = run_and_capture(argv, timeout_s);
  if (!captured) {
    // started stays false, which marks output as the error text.
    run.output = captured.error();
    return run;
  }
  run.started = true;
  run.timed_out = captured->timed_out;
  run.status = captured->status;
  run.output = captured->out + captured->err;
  return run;
}

}  // namespace vesperine::test
