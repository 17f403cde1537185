// What the page may do with its window through the window commands. Methods run on the main
// thread. The test host has a stand-in that only records what was asked.
#pragma once

#include <string>

namespace mervane::shell {

struct Size {
  int width = 0;
  int height = 0;
};

struct Position {
  int x = 0;
  int y = 0;
};

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual std::string label() const = 0;
  virtual std::string title() const = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  // Asks to close: the page gets the close request and decides (it destroys the window).
  virtual void request_close() = 0;
  virtual void destroy() = 0;
  virtual void start_dragging() = 0;
  virtual void set_focus() = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_resizable() const = 0;
  virtual Size inner_size() const = 0;  // physical pixels
  virtual Size outer_size() const = 0;
  virtual Position inner_position() const = 0;
  virtual Position outer_position() const = 0;
  virtual double scale_factor() const = 0;
};

}  // namespace mervane::shell
