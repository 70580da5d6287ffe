// A private virtual X display for one test, started and stopped by the test itself.
#pragma once

#include <memory>
#include <string>

#include "util/subprocess.h"

namespace vesperine::test {

class XvfbDisplay {
 public:
  XvfbDisplay();  // waits a bounded time; check ok()
  ~XvfbDisplay();
  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"

 private:
  std::unique_ptr<Subprocess> server_;
  std::string name_;
};

// Waits until a window of class "vesperine" exists on the display; false after timeout_s.
bool wait_for_vesperine_window(const std::string& display, double timeout_s);

}  // namespace vesperine::test
