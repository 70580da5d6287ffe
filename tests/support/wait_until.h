// Waiting in a test for the state it checks, always with a bound.
#pragma once

#include <functional>

namespace vesperine::test {

// Polls `done` every 100 ms; false when it did not hold within timeout_s.
bool wait_until(const std::function<bool()>& done, double timeout_s);
void pause_s(double seconds);

}  // namespace vesperine::test
