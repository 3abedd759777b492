#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class PtyPort;

// The radio's side of a line, for tests of how the updater lets go of it: it
// keeps its end of the terminal open, as a radio's USB bridge does, echoes
// every byte after the bridge's latency, answers each version request with
// a blank radio's version block (every processor differs), and notes how the updater's terminal was set when each byte
// arrived. A terminal put back to its cooked settings while echoes are still
// on their way sends them back as "^F" and the like, which this peer echoes
// in turn, as a radio does.
class EchoingPeer {
 public:
  struct Arrival {
    uint8_t byte;
    bool raw;       // no echo, no line editing, no translation, 8 data bits
    speed_t speed;  // the terminal's output speed
  };

  static constexpr std::chrono::milliseconds kBridgeLatency{10};

  explicit EchoingPeer(PtyPort& pty);
  ~EchoingPeer();
  EchoingPeer(const EchoingPeer&) = delete;
  EchoingPeer& operator=(const EchoingPeer&) = delete;

  // Listens on for `linger` more, then stops; what arrived meanwhile.
  std::vector<Arrival> finish(std::chrono::milliseconds linger);

 private:
  void serve();
  std::vector<uint8_t> answerTo(const uint8_t* bytes, long count);

  PtyPort& pty_;
  std::vector<Arrival> arrivals_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A terminal set up as a serial port for binary data: nothing the line
// discipline adds, changes or sends back.
bool isRawTerminal(const termios& settings);

// What is wrong with a line on which the updater asked for the versions and
// then released the radio: anything but version requests followed by the
// one release byte, and any byte that came while the terminal was not raw
// at the link speed. Empty when nothing is.
std::vector<std::string> releaseFaults(const std::vector<EchoingPeer::Arrival>& arrivals);
