#include "media/capture_inputs.h"

#include <atomic>

namespace vesperine {

namespace {
std::atomic<bool> g_show_mouse_pointer{true};
}  // namespace

void set_show_mouse_pointer(bool on) { g_show_mouse_pointer.store(on); }
bool show_mouse_pointer() { return g_show_mouse_pointer.load(); }

}  // namespace vesperine
