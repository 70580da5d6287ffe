// A kept diagnostic of how long the program takes to show its first frame: with the environment
// variable VESPERINE_START_TIMES set (to anything), each step of the start is written to stderr
// as "start: <ms since the process began> ms <thread> <step> (thread cpu <ms of processor time
// the thread used so far> ms)". Without it, nothing is written.
// Threads: any.
#pragma once

namespace vesperine {

void note_start_step(const char* step);

}  // namespace vesperine
