/*
 * Turns the command line into a SimOptions. parse splits each argument into a name and a value,
 * finds the matching OptionSpec in a table built once, and lets its handler validate the value and
 * store it. A handler stores into a plain field, into options.faults or into options.report. The
 * first error stops parsing with a message prefixed by the option. Once every argument is taken,
 * one check compares the two ports.
 */
#include "sim/SimOptions.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "platform/PortPath.h"
#include "sim/ProcessorTable.h"

namespace sim {
namespace {

using Handler = std::function<bool(SimOptions&, const std::string& value, std::string& error)>;

// Each option has a name without its leading dashes, a flag for whether it needs a value, and a
// handler. A handler returns false to reject, after setting error.
struct OptionSpec {
  const char* name;
  bool takesValue;
  Handler handle;
};

// Decimal or 0x-prefixed hex, within [low, high].
bool number(const std::string& text, long long low, long long high, long long& out) {
  // An empty value is rejected here, because strtoll would read it as 0 with nothing left over.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 accepts "0x" hex, and a leading 0 means octal, so "010" gives 8.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  // errno catches overflow. The end test rejects trailing text, as in "12ms".
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

template <typename T>
Handler numberInto(T SimOptions::*field, long long low, long long high) {
  return [=](SimOptions& o, const std::string& v, std::string& error) {
    long long value = 0;
    if (!number(v, low, high, value)) {
      error = "expected a number from " + std::to_string(low) + " to " + std::to_string(high);
      return false;
    }
    o.*field = static_cast<T>(value);
    return true;
  };
}

Handler textInto(std::string SimOptions::*field) {
  return [=](SimOptions& o, const std::string& v, std::string&) {
    o.*field = v;
    return true;
  };
}

Handler flagOn(bool SimOptions::*field) {
  return [=](SimOptions& o, const std::string&, std::string&) {
    o.*field = true;
    return true;
  };
}

// Accepts what ProcessorTable::byName accepts and reduces it to the processor's number 1 to 5.
bool processorNamed(const std::string& name, int& number, std::string& error) {
  const Processor* p = ProcessorTable::byName(name);
  if (!p) {
    error = "unknown processor \"" + name + "\" (main, controller, sub, dvdsp, ifdsp or 1..5)";
    return false;
  }
  number = p->number;
  return true;
}

// "P<sep>REST": the processor and what follows the separator.
bool processorAnd(const std::string& v, char separator, int& number, std::string& rest, std::string& error) {
  // The split is at the first separator, so "main=a=b" gives processor "main" and rest "a=b".
  const size_t at = v.find(separator);
  if (at == std::string::npos) {
    error = std::string("expected PROCESSOR") + separator + "...";
    return false;
  }
  rest = v.substr(at + 1);
  // rest is set even when the processor name then fails.
  return processorNamed(v.substr(0, at), number, error);
}

bool load(SimOptions& o, const std::string& v, std::string& error) {
  FlashLoad entry;
  std::string rest;
  if (!processorAnd(v, '=', entry.processor, rest, error)) return false;
  // The last '@' is used, so a path can itself contain '@'. For example, "sub=fw.bin@0x4000" gives
  // path "fw.bin" at address 0x4000.
  const size_t at = rest.rfind('@');
  // With no '@', substr(0, npos) keeps the whole rest as the path, and atStart keeps its default.
  entry.path = rest.substr(0, at);
  if (at != std::string::npos) {
    long long address = 0;
    if (!number(rest.substr(at + 1), 0, 0xFFFFFF, address)) {
      error = "expected an address after '@'";
      return false;
    }
    entry.atStart = false;
    entry.address = static_cast<uint32_t>(address);
  }
  // A value such as "main=@0x10" fails here even though the address was parsed.
  if (entry.path.empty()) {
    error = "expected a file name";
    return false;
  }
  o.loads.push_back(entry);
  return true;
}

bool silent(SimOptions& o, const std::string& v, std::string& error) {
  // With no ':', substr(0, npos) takes the whole value as the request name.
  const size_t at = v.find(':');
  Request request{};
  if (!requestByName(v.substr(0, at), request)) {
    error = "unknown request \"" + v.substr(0, at) + "\"";
    return false;
  }
  // A -1 count is passed on when no count is given. A count must lie between 1 and 10^9.
  long long times = -1;
  if (at != std::string::npos && !number(v.substr(at + 1), 1, 1'000'000'000, times)) {
    error = "expected a count after ':'";
    return false;
  }
  o.faults.silence(request, static_cast<long>(times));
  return true;
}

bool refuse(SimOptions& o, const std::string& v, std::string& error) {
  Request request{};
  if (!requestByName(v, request) ||
      (request != Request::Access && request != Request::Model && request != Request::VersionString)) {
    error = "only access, model or verstring can be refused";
    return false;
  }
  o.faults.refuse(request);
  return true;
}

// For example, "main:5" applies the fate to frame 5 of processor 1. Frame 0 is rejected.
Handler frameFault(FrameFate fate) {
  return [=](SimOptions& o, const std::string& v, std::string& error) {
    int processor = 0;
    std::string rest;
    long long frame = 0;
    if (!processorAnd(v, ':', processor, rest, error)) return false;
    if (!number(rest, 1, 1'000'000'000, frame)) {
      error = "expected a frame number from 1 after ':'";
      return false;
    }
    o.faults.frameFault(fate, processor, static_cast<long>(frame));
    return true;
  };
}

Handler versionChange(VersionOverride::Kind kind) {
  return [=](SimOptions& o, const std::string& v, std::string& error) {
    int processor = 0;
    if (!processorNamed(v, processor, error)) return false;
    // Older, Newer and Malformed carry no text, so the text is left empty.
    o.report.setOverride(processor, {kind, {}});
    return true;
  };
}

bool report(SimOptions& o, const std::string& v, std::string& error) {
  int processor = 0;
  std::string text;
  if (!processorAnd(v, '=', processor, text, error)) return false;
  // Anything after the first '=' is taken as it is, even empty text, as in "sub=".
  o.report.setOverride(processor, {VersionOverride::Kind::Text, text});
  return true;
}

bool region(SimOptions& o, const std::string& v, std::string& error) {
  // Exactly one byte is accepted, so an empty value is rejected and so is a multibyte character.
  if (v.size() != 1) {
    error = "expected one character";
    return false;
  }
  o.report.setRegion(v[0]);
  return true;
}

bool noEcho(SimOptions& o, const std::string&, std::string&) {
  o.faults.noEcho = true;
  return true;
}

bool wrongEcho(SimOptions& o, const std::string& v, std::string& error) {
  long long k = 0;
  // K ranges from 1 to 2^62, which fits the long long that number parses.
  if (!number(v, 1, 1LL << 62, k)) {
    error = "expected a byte number from 1";
    return false;
  }
  o.faults.wrongEchoAt = static_cast<uint64_t>(k);
  return true;
}

bool versionExtra(SimOptions& o, const std::string& v, std::string& error) {
  long long n = 0;
  if (!number(v, 1, 4096, n)) {
    error = "expected a number from 1 to 4096";
    return false;
  }
  o.faults.versionExtra = static_cast<int>(n);
  return true;
}

bool noReturn(SimOptions& o, const std::string&, std::string&) {
  o.faults.noReturn = true;
  return true;
}

bool wrongChecksum(SimOptions& o, const std::string&, std::string&) {
  o.faults.wrongChecksum = true;
  return true;
}

// The function-local static builds the table on first use. find returns the first matching name,
// and every name is different.
const std::vector<OptionSpec>& specs() {
  static const std::vector<OptionSpec> table = {
      {"port", true, numberInto(&SimOptions::port, platform::kPortMin, platform::kPortMax)},
      {"port-dir", true, textInto(&SimOptions::portDir)},
      {"name", true, textInto(&SimOptions::name)},
      {"restart-ms", true, numberInto(&SimOptions::restartMs, 0, 3'600'000)},
      {"load", true, load},
      {"dump", true, textInto(&SimOptions::dumpDir)},
      {"log", true, textInto(&SimOptions::logPath)},
      {"summary", true, textInto(&SimOptions::summaryPath)},
      {"pace", false, flagOn(&SimOptions::pace)},
      {"latency-ms", true, numberInto(&SimOptions::latencyMs, 0, SimOptions::kMaxLatencyMs)},
      {"second-radio", true, numberInto(&SimOptions::secondRadio, platform::kPortMin, platform::kPortMax)},
      {"no-echo", false, noEcho},
      {"wrong-echo", true, wrongEcho},
      {"silent", true, silent},
      {"refuse", true, refuse},
      {"version-extra", true, versionExtra},
      {"report", true, report},
      {"older", true, versionChange(VersionOverride::Kind::Older)},
      {"newer", true, versionChange(VersionOverride::Kind::Newer)},
      {"malformed", true, versionChange(VersionOverride::Kind::Malformed)},
      {"region", true, region},
      {"nak-frame", true, frameFault(FrameFate::Nak)},
      {"silent-frame", true, frameFault(FrameFate::Silent)},
      {"vanish-at", true, frameFault(FrameFate::Vanish)},
      {"no-return", false, noReturn},
      {"wrong-checksum", false, wrongChecksum},
      {"allow-stray", false, flagOn(&SimOptions::allowStray)},
  };
  return table;
}

const OptionSpec* find(const std::string& name) {
  for (const OptionSpec& option : specs())
    if (name == option.name) return &option;
  return nullptr;
}

}  // namespace

SimOptions::Parse SimOptions::parse(int argc, const char* const* argv, SimOptions& options,
                                    std::string& error) {
  // Index 0 is the program name and is skipped.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Options are read left to right, so an error before --help returns Error and help is never
    // reached.
    if (arg == "--help" || arg == "-h") return Parse::Help;
    // rfind with position 0 tests only for the "--" prefix.
    if (arg.rfind("--", 0) != 0) {
      error = "unexpected argument \"" + arg + "\"";
      return Parse::Error;
    }
    const size_t equals = arg.find('=');
    // For "--port=3", equals is 6, so the name is the 4 characters "port". Without '=' the name is
    // the whole rest.
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* option = find(name);
    if (!option) {
      error = "unknown option --" + name;
      return Parse::Error;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (option->takesValue) {
      if (i + 1 >= argc) {
        error = "--" + name + " needs a value";
        return Parse::Error;
      }
      // The next argument is taken even when it starts with "--", so "--log --pace" logs to a file
      // named "--pace".
      value = argv[++i];
    }
    // A value attached with '=' to a flag option fails before its handler runs. error is still
    // empty then, so the message becomes "takes no value".
    if ((equals != std::string::npos && !option->takesValue) || !option->handle(options, value, error)) {
      error = "--" + name + ": " + (error.empty() ? "takes no value" : error);
      return Parse::Error;
    }
  }
  // The check runs after every argument, so the order of --port and --second-radio does not
  // matter.
  if (options.secondRadio == options.port) {
    error = "--second-radio must name another port than --port";
    return Parse::Error;
  }
  return Parse::Run;
}

// The raw string keeps the layout exactly as written, and the caller prints it as it is.
const char* SimOptions::helpText() {
  return R"(Usage: zr5310-sim [OPTION]...
Plays the ZR-5310's boot loader on a pseudo-terminal published in a port
directory as COM<n> (a link to the device) and COM<n>.name (its USB name).

Standard output gets "ready COM<n> <device>" each time the radio appears,
"gone COM<n>" each time it vanishes, and at exit a one-line JSON summary
(unless --summary names a file). SIGTERM or SIGINT end it cleanly: links
removed, flash dumped, summary written. Exit status 0; 1 when the dump or
the summary could not be written; 2 on bad options or when the
pseudo-terminal or the port directory cannot be set up; 3 when bytes came
while the updater's terminal was not raw at 38400 baud, or bytes that the
radio did not expect at its step (unless --allow-stray).

Radio:
  --port N              port number 1..256 (default 1)
  --port-dir DIR        port directory (default: $ZR5310_PORT_DIR)
  --name TEXT           USB device name (default "ZR-5310 Boot A")
  --restart-ms MS       how long the radio stays away after a restart of
                        MAIN CPU or DV DSP or a --vanish-at (default 3000)
  --load P=FILE[@ADDR]  start with FILE's bytes in processor P's flash at image
                        address ADDR (default: the start of P's flash window)
  --pace                send every byte at the real line rate, 38400 baud 8N1
  --latency-ms MS       hold bytes to the updater as a USB serial bridge does:
                        until MS ms after the first one held, or until 62
                        have gathered (0..255, default 0: no holding)
  --second-radio N      also publish a second radio with the same name as
                        COM<N>; it never answers

Output:
  --log FILE            readable trace of every request, answer and frame
  --dump DIR            at exit write DIR/<P>.bin (each processor's flash
                        window) and DIR/manifest.txt ("<P> <first> <last>")
  --summary FILE        write the JSON summary to FILE instead of stdout
  --allow-stray         a run that sent such bytes on purpose: count them,
                        exit 0 all the same

Faults (all deterministic; options may be repeated):
  --no-echo             never echo a byte
  --wrong-echo K        echo the K-th byte received (counted from 1 since
                        start) complemented
  --silent REQ[:N]      leave the first N such requests unanswered (all when
                        N is not given); the byte is echoed and otherwise
                        ignored. REQ: version, select, access, zero, link,
                        model, verstring, length, loader, ready, checksum
  --refuse REQ          answer 0xEE to every access code, model code or
                        version string (REQ: access, model, verstring)
  --version-extra N     send N more bytes after the 36-byte version block
  --report P=TEXT       report TEXT as P's version (padded or cut to size)
  --older P             report P's version with its last digit that can go
                        down lowered by one
  --newer P             report P's version with its last digit that can go
                        up raised by one
  --malformed P         report P's version with a '#' as third character
  --region C            report C as the MAIN CPU's region letter
  --nak-frame P:K       answer 0xEE to frame K (from 1) of every run of P
  --silent-frame P:K    leave frame K of every run of P unanswered
  --vanish-at P:K       vanish when frame K of a run of P arrives
  --no-return           once vanished, never come back
  --wrong-checksum      answer 0xEE to the check-sum however it compares

P is main, controller, sub, dvdsp, ifdsp or 1..5. Numbers may be hex (0x..).
)";
}

}  // namespace sim
