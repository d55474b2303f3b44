/*
 * Lists the windows of an X display with their titles over a connection opened and closed within
 * the call. Window ids come from a property of the root window, or from the root's children when
 * that yields nothing, and the titles are then read one window at a time. Xlib's error handler
 * belongs to the whole process, so a mutex covers its replacement, the requests and its
 * restoration.
 */
#include "platform/window_list.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// A window can go away while it is being looked at: Xlib's own handler
// would end the process for that BadWindow, ours ignores it.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Built on first use and shared by the callers of list_windows, so that two of them cannot save
// and restore the error handler in interleaved order.
std::mutex& x_mutex() {
  static std::mutex m;
  return m;
}

std::string utf8_property(Display* d, Window w, Atom prop, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  // The length counts 32-bit units: 4096 of them cut a title at 16384 bytes.
  if (XGetWindowProperty(d, w, prop, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success &&
      data) {
    // A property stored under another type or format leaves the text empty, which sends title_of
    // to its fallback.
    if (actual == type && format == 8) out.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return out;
}

std::string title_of(Display* d, Window w, Atom net_name, Atom utf8) {
  std::string t = utf8_property(d, w, net_name, utf8);
  if (!t.empty()) return t;
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    t = name;
    XFree(name);
  }
  return t;
}

}  // namespace

core::Result<std::vector<WindowEntry>> list_windows(const std::string& display) {
  std::string name = display;
  if (name.empty())
    if (const char* env = std::getenv("DISPLAY")) name = env;
  if (name.empty()) return core::err("aucun affichage X");

  // The error handler is one for the whole process: set it only while we
  // talk to the server, and put back what was there.
  std::lock_guard lock(x_mutex());
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return core::err("affichage X inaccessible : " + name);
  auto* previous = XSetErrorHandler(ignore_errors);

  const Window root = DefaultRootWindow(d);
  // True asks for the atom only if it already exists; None then means no client list can have been
  // set.
  const Atom client_list = XInternAtom(d, "_NET_CLIENT_LIST", True);
  const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);

  std::vector<Window> windows;
  if (client_list != None) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, client_list, 0, 1 << 16, False, XA_WINDOW, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (actual == XA_WINDOW && format == 32) {
        // Xlib hands over format 32 items as longs, even where a long has 64 bits.
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
      }
      XFree(data);
    }
  }
  if (windows.empty()) {
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, root, &root_back, &parent, &children, &n) && children) {
      for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && !a.override_redirect)
          windows.push_back(children[i]);
      }
      XFree(children);
    }
  }

  std::vector<WindowEntry> out;
  out.reserve(windows.size());
  for (const Window w : windows) out.push_back(WindowEntry{static_cast<std::uint64_t>(w), title_of(d, w, net_name, utf8)});
  // Errors arrive asynchronously: the sync brings in those still pending while ignore_errors is
  // installed.
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return out;
}

}  // namespace platform
