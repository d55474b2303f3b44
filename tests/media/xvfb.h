#pragma once
// An X server of the test's own (Xvfb on a display it picks itself) and
// plain-colour windows on it, for the window list and the screen and window
// captures.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/process.h"
#include "support/eventually.h"

namespace testing_support {

class Xvfb {
public:
  Xvfb() {
    platform::SpawnOptions o;
    o.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp", "-noreset"};
    o.pipe_stdout = true;
    o.pipe_stderr = false;
    auto c = platform::Child::spawn(o);
    if (!c) return;
    child_ = std::move(*c);
    std::string number;
    char ch = 0;
    while (child_->read_stdout(&ch, 1) == 1 && ch != '\n') number.push_back(ch);
    if (number.empty()) return;
    display_ = ":" + number;
    display_handle_ = XOpenDisplay(display_.c_str());
  }
  ~Xvfb() {
    if (display_handle_) XCloseDisplay(display_handle_);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return display_handle_ != nullptr; }
  const std::string& display() const { return display_; }

  // A mapped window of that title filled with an RGB colour; its id.
  unsigned long window(const std::string& title, int x, int y, unsigned w, unsigned h, unsigned long rgb) {
    Display* d = display_handle_;
    const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, w, h, 0, 0, rgb);
    XStoreName(d, win, title.c_str());
    XMapWindow(d, win);
    XClearWindow(d, win);
    XSync(d, False);
    return win;
  }

private:
  std::optional<platform::Child> child_;
  std::string display_;
  Display* display_handle_ = nullptr;
};

}  // namespace testing_support
