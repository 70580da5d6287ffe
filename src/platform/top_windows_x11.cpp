/*
 * Lists application windows over a connection opened for the one call. The root window's client
 * list decides the path: if it can be read, even when empty, its windows are filtered by type,
 * state and desktop. Otherwise the window tree is walked to find an application window under each
 * visible child of the root. Both paths end in describe, which leaves out a window that is not
 * viewable or has gone before its geometry is read.
 */
#include "platform/top_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/listing_text.h"
#include "platform/x11_connection.h"
#include "platform/x11_text.h"

namespace vesperine {

namespace {

// Atom numbers are handed out by the server, so they are looked up through the connection in use.
// Passing False creates a name the server does not know yet.
struct Atoms {
  explicit Atoms(Display* d)
      : client_list_stacking(XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False)),
        client_list(XInternAtom(d, "_NET_CLIENT_LIST", False)),
        wm_name(XInternAtom(d, "_NET_WM_NAME", False)),
        window_type(XInternAtom(d, "_NET_WM_WINDOW_TYPE", False)),
        type_normal(XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False)),
        state(XInternAtom(d, "_NET_WM_STATE", False)),
        state_hidden(XInternAtom(d, "_NET_WM_STATE_HIDDEN", False)),
        desktop(XInternAtom(d, "_NET_WM_DESKTOP", False)),
        current_desktop(XInternAtom(d, "_NET_CURRENT_DESKTOP", False)) {}
  Atom client_list_stacking, client_list, wm_name, window_type, type_normal, state, state_hidden,
      desktop, current_desktop;
};

// A 32-bit-format property as a list of longs (Xlib hands format-32 items as long).
std::optional<std::vector<unsigned long>> long_property(Display* d, Window w, Atom property,
                                                        Atom type) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so at most 65536 items are read.
  if (XGetWindowProperty(d, w, property, 0, 1 << 16, False, type, &actual_type, &actual_format,
                         &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::vector<unsigned long>> values;
  // A missing property or one of another type gives nullopt, but a property with no items gives an
  // empty list. Callers depend on telling the two apart.
  if (data && actual_format == 32 && actual_type == type) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.emplace(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

bool contains(const std::vector<unsigned long>& values, unsigned long value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Returns nullopt when the window has no WM_CLASS, and an empty string when the class part is
// empty. find_client relies on this: the property's mere presence marks an application window.
std::optional<std::string> wm_class(Display* d, Window w) {
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return std::nullopt;
  std::string owner = hint.res_class ? clean_listing_text(hint.res_class) : std::string();
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return owner;
}

std::optional<TopWindow> describe(Display* d, const Atoms& atoms, Window w) {
  XWindowAttributes attributes{};
  // Viewable means that the window and all its ancestors are mapped, so a mapped window inside an
  // unmapped frame is left out too.
  if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  int x = 0, y = 0;
  Window child = None;
  // The x and y in the attributes are relative to the parent, which may be a window manager's
  // frame. Translating the window's own origin gives root coordinates at any nesting depth.
  if (!XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  TopWindow window;
  window.owner = wm_class(d, w).value_or("");
  auto title = x11::text_property(d, w, atoms.wm_name);
  // Only a missing _NET_WM_NAME leads to WM_NAME; one that is present but empty stays as the
  // title.
  if (!title) title = x11::text_property(d, w, XA_WM_NAME);
  window.title = title.value_or("");
  window.x = x;
  window.y = y;
  window.width = attributes.width;
  window.height = attributes.height;
  return window;
}

// Managed windows: normal application windows, not minimised, on the desktop in view.
std::vector<TopWindow> from_client_list(Display* d, const Atoms& atoms,
                                        const std::vector<unsigned long>& clients) {
  const Window root = DefaultRootWindow(d);
  const auto current = long_property(d, root, atoms.current_desktop, XA_CARDINAL);
  std::vector<TopWindow> windows;
  // The stacking list runs from bottom to top, so it is walked backwards.
  for (auto it = clients.rbegin(); it != clients.rend(); ++it) {  // frontmost first
    const Window w = *it;
    // A window that states no type counts as normal. One that lists several types is kept if
    // normal is among them.
    if (auto types = long_property(d, w, atoms.window_type, XA_ATOM);
        types && !types->empty() && !contains(*types, atoms.type_normal)) {
      continue;
    }
    if (auto states = long_property(d, w, atoms.state, XA_ATOM);
        states && contains(*states, atoms.state_hidden)) {
      continue;
    }
    // A window on desktop 0 is dropped while desktop 1 is in view. If either number is missing,
    // the test is skipped and the window stays.
    if (auto desktop = long_property(d, w, atoms.desktop, XA_CARDINAL);
        desktop && !desktop->empty() && current && !current->empty() &&
        (*desktop)[0] != 0xFFFFFFFFul && (*desktop)[0] != (*current)[0]) {
      continue;
    }
    if (auto window = describe(d, atoms, w)) windows.push_back(std::move(*window));
  }
  return windows;
}

// The first window at or below `w` (two levels at most) that names its application: under a
// reparenting window manager without a client list the root's children are frames.
Window find_client(Display* d, Window w, int depth) {
  // The window itself is tested before its children, so the outermost window with a WM_CLASS wins.
  // Called with depth 2, the search covers the window, its children and its grandchildren, and
  // gives None if none of them has one.
  if (wm_class(d, w)) return w;
  if (depth == 0) return None;
  Window root_return = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root_return, &parent, &children, &count)) return None;
  Window found = None;
  // Children are tried topmost first. The index is unsigned, so it is tested before it is lowered:
  // with count 3 it takes 2, 1, 0, and with count 0 the body never runs.
  for (unsigned int i = count; i-- > 0 && found == None;) found = find_client(d, children[i], depth - 1);
  if (children) XFree(children);
  return found;
}

std::vector<TopWindow> from_window_tree(Display* d, const Atoms& atoms) {
  Window root_return = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<TopWindow> windows;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
    return windows;
  }
  for (unsigned int i = count; i-- > 0;) {  // XQueryTree lists bottom to top
    XWindowAttributes attributes{};
    // Override-redirect windows, such as menus and tooltips, bypass the window manager and are not
    // application windows.
    if (!XGetWindowAttributes(d, children[i], &attributes) ||
        attributes.map_state != IsViewable || attributes.override_redirect) {
      continue;
    }
    const Window client = find_client(d, children[i], 2);
    if (client == None) continue;
    // The client is described, not the root's child, so position and size leave out any frame
    // around it.
    if (auto window = describe(d, atoms, client)) windows.push_back(std::move(*window));
  }
  if (children) XFree(children);
  return windows;
}

}  // namespace

std::optional<std::vector<TopWindow>> list_top_windows(const std::string& display_name) {
  auto connection = x11::Connection::open(display_name);
  if (!connection) return std::nullopt;
  Display* d = connection->display();
  const Atoms atoms(d);
  const Window root = DefaultRootWindow(d);
  auto clients = long_property(d, root, atoms.client_list_stacking, XA_WINDOW);
  if (!clients) clients = long_property(d, root, atoms.client_list, XA_WINDOW);
  if (clients) return from_client_list(d, atoms, *clients);
  return from_window_tree(d, atoms);
}

}  // namespace vesperine
