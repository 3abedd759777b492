#pragma once

#include <optional>
#include <string>

// Counts Ctrl-C (SIGINT) for the command line's loop instead of ending the
// process, so that the loop decides: release the radio, warn while a
// processor is written, or stop cleanly. SIGTERM is noted for the loop too,
// as a request to stop now. SIGHUP (the terminal closed) and SIGPIPE (the
// reader of the output gone) are ignored: the output is lost, the writing
// goes on to its end; they stay ignored until the process ends. The default
// actions of SIGINT and SIGTERM return when the watch goes.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Interrupts since the last call.
  int take();
  // SIGTERM has come.
  bool terminated() const;
  // A line typed on standard input, without its line end; nothing at the
  // end of the input, or as soon as Ctrl-C or SIGTERM comes (which the
  // answer then stands for: neither is left for take or terminated).
  std::optional<std::string> readLine();
};
