// Reading a line that must not show: a terminal's echo turned off for as long as one line is
// read, so that an accounting code typed at the prompt never appears on the screen.
#pragma once

namespace host {

// Turns off the echo of the terminal fd for its lifetime (the line end still echoes, so the
// cursor moves on) and turns it back on however the scope ends. A signal that ends the process
// meanwhile (interrupt, quit, hang-up, terminate) turns it back on first. Nothing happens for
// a descriptor that is not a terminal. One at a time.
class HiddenInput {
 public:
  explicit HiddenInput(int fd);
  ~HiddenInput();
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;

  // True when the echo was turned off.
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace host
