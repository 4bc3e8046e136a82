/*
 * Turns the command line into an Options object and holds the help text. ParseOptions first builds
 * two lookup tables, one of setters for options with a value and one of bool addresses for plain
 * flags, all pointing into the caller's Options. It then walks the arguments once, finds each name
 * in those tables and lets the setter check and store the value. The first error ends the walk and
 * is returned as text; what was stored before it stays. Options are not checked against each other
 * here.
 */
#include "options.h"

#include <charconv>
#include <functional>
#include <map>

namespace vantrel::sim {
namespace {

// The defaults and ranges quoted here are typed by hand: the defaults live in the Options struct
// and the ranges in MakeHandlers, so a change there has to be repeated in this text.
constexpr std::string_view kHelp =
    R"(Usage: vantrel-sim [options]

Plays one or more label-printing price scales on TCP for development, tests
and demos. Prints "listening on ADDR:PORT" once per scale, then "ready", and
serves until SIGINT or SIGTERM, then exits 0. Tables received by downloads
are kept and answered to uploads.

Network:
  --listen ADDR:PORT   TCP address to listen on (default 127.0.0.1:33581).
                       Port 0 picks a free port; the printed line tells it.
                       IPv6 addresses go in brackets: [::1]:0.
  --count N            run N independent scales (1..4096), each on its own
                       port: free ports with port 0, else PORT, PORT+1, ...
  --name TEXT          scale name, used in the information record and in
                       discovery replies (default vantrel-sim).
  --udp                answer discovery queries ("UDP", TAB, CR LF) with
                       "UDP", TAB, TCP port, TAB, name, TAB, CR LF for each
                       scale. Meant for private network namespaces only:
                       never use it on a shared network.
  --udp-port PORT      discovery port (default 33583; 0 picks a free port,
                       printed as "udp listening on ADDR:PORT").
  --udp-bind ADDR      discovery bind address (default 127.0.0.1, so that
                       only this machine is answered; 0.0.0.0 hears
                       broadcasts, as in a private network namespace).
  --udp-answer-from ADDR
                       send discovery replies from this IPv4 address, and
                       share the discovery port with other simulators, so
                       that several of them in one private namespace each
                       hear a broadcast and answer from their own address.

Protocol:
  --connect-type 0|1   connect type announced in the INA line (default 0).
                       1 enables the flow-controlled mode: ESC "R" requests
                       are answered with the allowance, doubled ESC bytes
                       are undone, and bytes the host sends beyond the
                       allowance are counted and reported (log and stderr).
  --allowance N        allowance granted per request, -1 for unlimited or
                       0..99999999 (default 4096).
  --line-end crlf|lf|escaped
                       how answer lines end: CR LF (default), LF alone, or
                       backslash CR backslash LF.

Faults (for reliability tests):
  --close-after N      close the connection after N received lines (the Nth
                       line is still handled).
  --stall-after N      after N received lines stop answering but keep the
                       connection open; later lines are read and dropped.
  --delay-ms N         send line k of each answer k*N ms after its command,
                       never earlier (a line sent late does not delay the
                       next ones).
  --split N            send answers in pieces of N bytes, each after a 5 ms
                       pause.
  --garbage            send an empty line and a line of an unknown code
                       before each answered line.
  --no-end             omit the END line of upload answers.
  --endless CODE       answer uploads of table CODE (ALL: every table) with
                       its record lines (or "CODE", TAB, "1", TAB) over and
                       over, never the END line, until the host leaves.
  --empty-lines CODE   answer uploads of table CODE (ALL: every table) with
                       empty lines (line ends alone) over and over, until
                       the host leaves.
  --foreign-end CODE   put an END line naming another table ("BAR", or
                       "PLU" for BAR itself) half-way into the record lines
                       of the answers to uploads of CODE (ALL: every
                       table); the rest and the table's own END follow.
  --late-ms N          answer the first upload of --late-table on each
                       connection N ms late; later ones on time.
  --late-table CODE    the table --late-ms applies to (default ALL).
  --refuse             bind the scale's port but do not listen on it, so
                       that connections to it are refused.
  --corrupt-field TABLE:FIELD
                       store the first record of every download of TABLE
                       with FIELD changed, as a scale that garbles what it
                       was sent: a number one more (a real one more in its
                       last decimal), a text with its first byte replaced
                       by "?" ("!" when it was "?", "?" when the text was
                       empty). TABLE is BAR, PLU, CLS, DEP, UNT, SCP, TR1,
                       TC1, TS1 or LAB; FIELD a field name of that table as
                       the library's records spell it (any case), e.g.
                       PLU:Price. A changed key field makes it another
                       record.
  --fault-conn K       apply the faults to the K-th connection of each scale
                       only (counted from 1; default: every connection).
  --fault-scale K      apply the faults to scale K of --count only (counted
                       from 1; default: every scale).

State and diagnostics:
  --state FILE         load the tables from FILE at start when it exists;
                       save them after every completed download or clear and
                       at exit. The file is a script of downloads: header
                       "ECS", TAB, "VER", TAB, "100", TAB, DWL blocks, and
                       trailer "END", TAB, "ECS", TAB, CR LF line ends, so a
                       script written by the library seeds the simulator and
                       a saved state serves as an answer file. A REP block
                       seeds sales reports. With --count N > 1 scale k uses
                       FILE.k. The file is created readable by its owner
                       only, since it holds passwords.
  --log FILE           write every line received (<) and sent (>) with its
                       connection, and events such as unknown lines;
                       passwords are masked.
  --dump               print the tables on standard output at exit,
                       passwords masked.
  --help               show this text.
  --version            print "vantrel-sim" and the version, then exit.
)";

// Accepts decimal text only when all of it is a number within low..high. "12x", "+5", an empty
// text and a number too large for 64 bits are refused, and out is written only on success.
bool ParseInt(std::string_view text, int64_t low, int64_t high, int64_t &out) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit and still reports success, so "12x"
  // is caught only by comparing end with the end of the text.
  if (ec != std::errc{} || end != text.data() + text.size()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// Builds a setter that checks the range and then narrows to the type of target. The cast loses
// nothing only while low..high fits T, as 0..65535 does for the uint16_t port. The setter keeps a
// reference, so target must outlive it.
template <typename T>
std::function<bool(std::string_view)> IntInto(T &target, int64_t low, int64_t high) {
  return [&target, low, high](std::string_view v) {
    int64_t value = 0;
    if (!ParseInt(v, low, high, value)) return false;
    target = static_cast<T>(value);
    return true;
  };
}

// The match is exact, so "CRLF" is refused; out keeps its old value on failure.
bool ParseLineEnd(std::string_view v, LineEnd &out) {
  if (v == "crlf") out = LineEnd::CrLf;
  else if (v == "lf") out = LineEnd::Lf;
  else if (v == "escaped") out = LineEnd::Escaped;
  else return false;
  return true;
}

// An option belongs in exactly one of the two maps, as ParseOptions looks in flags first. The
// std::less<> comparison allows lookup by string_view without building a string.
struct Handlers {
  std::map<std::string, std::function<bool(std::string_view)>, std::less<>> valued;
  std::map<std::string, bool *, std::less<>> flags;
};

// The setters and flag pointers refer to members of o, so the result must not be used after o is
// gone. To add an option, enter it here, add its member to Options or Faults, and describe it in
// kHelp.
Handlers MakeHandlers(Options &o) {
  Handlers h;
  h.valued["--listen"] = [&o](std::string_view v) {
    return SplitHostPort(v, o.listenHost, o.listenPort);
  };
  h.valued["--count"] = IntInto(o.count, 1, 4096);
  // Unlike the other text options, an empty name is accepted, so "--name=" clears the default.
  h.valued["--name"] = [&o](std::string_view v) {
    o.name = v;
    return true;
  };
  h.valued["--connect-type"] = IntInto(o.connectType, 0, 1);
  // The lower limit is -1 because that value asks for an unlimited allowance.
  h.valued["--allowance"] = IntInto(o.allowance, -1, 99999999);
  h.valued["--line-end"] = [&o](std::string_view v) { return ParseLineEnd(v, o.lineEnd); };
  h.valued["--udp-port"] = IntInto(o.udpPort, 0, 65535);
  h.valued["--udp-bind"] = [&o](std::string_view v) {
    o.udpBind = v;
    return !v.empty();
  };
  h.valued["--udp-answer-from"] = [&o](std::string_view v) {
    o.udpAnswerFrom = v;
    return !v.empty();
  };
  // INT64_MAX sets no limit beyond what ParseInt can hold; a larger number already fails to parse
  // there.
  h.valued["--close-after"] = IntInto(o.faults.closeAfter, 0, INT64_MAX);
  h.valued["--stall-after"] = IntInto(o.faults.stallAfter, 0, INT64_MAX);
  // At most 600000 ms, which is ten minutes, per line; line k waits k times this delay.
  h.valued["--delay-ms"] = IntInto(o.faults.delayMs, 0, 600000);
  // At least 1, since pieces of 0 bytes would never get an answer sent; at most 1 << 20, which is
  // 1048576 bytes.
  h.valued["--split"] = IntInto(o.faults.split, 1, 1 << 20);
  // Counting starts at 1, so the command line cannot produce the default 0, which is left to mean
  // that no single connection was chosen.
  h.valued["--fault-conn"] = IntInto(o.faultConn, 1, INT32_MAX);
  // The upper limit matches that of --count, but the number is not compared with the count
  // actually given.
  h.valued["--fault-scale"] = IntInto(o.faultScale, 1, 4096);
  h.valued["--late-ms"] = IntInto(o.faults.lateMs, 0, 600000);
  h.valued["--late-table"] = [&o](std::string_view v) {
    o.faults.lateTable = v;
    return !v.empty();
  };
  h.valued["--corrupt-field"] = [&o](std::string_view v) {
    return ParseFieldCorruption(v, o.faults.corruptField);
  };
  // The table code is stored as typed; only an empty one is refused here, so a misspelled code is
  // not reported by this setter. The same holds for the other options that take just a table code.
  h.valued["--endless"] = [&o](std::string_view v) {
    o.faults.endlessTable = v;
    return !v.empty();
  };
  h.valued["--empty-lines"] = [&o](std::string_view v) {
    o.faults.emptyLinesTable = v;
    return !v.empty();
  };
  h.valued["--foreign-end"] = [&o](std::string_view v) {
    o.faults.foreignEndTable = v;
    return !v.empty();
  };
  // Empty is refused because an empty statePath is how the simulator knows that no state file is
  // wanted.
  h.valued["--state"] = [&o](std::string_view v) {
    o.statePath = v;
    return !v.empty();
  };
  h.valued["--log"] = [&o](std::string_view v) {
    o.logPath = v;
    return !v.empty();
  };
  // A flag can only be switched on: ParseOptions writes true through the pointer, and repeating
  // the flag changes nothing.
  h.flags["--udp"] = &o.udp;
  h.flags["--garbage"] = &o.faults.garbage;
  h.flags["--no-end"] = &o.faults.noEnd;
  h.flags["--refuse"] = &o.faults.refuse;
  h.flags["--dump"] = &o.dump;
  h.flags["--help"] = &o.help;
  h.flags["--version"] = &o.version;
  return h;
}

}  // namespace

// The view refers to a constant that lives as long as the program, so callers may keep it.
std::string_view HelpText() { return kHelp; }

// Splits at the last colon, so that the colons of an IPv6 address stay in the host: "[a:b]:80"
// gives host "a:b" and port 80. Whether the host is a real address is not checked here. Both
// outputs are written only when both parts pass.
bool SplitHostPort(std::string_view text, std::string &host, uint16_t &port) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view h = text.substr(0, colon);
  // Brackets are removed only as a pair; "[]" leaves an empty host, which is refused below.
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  int64_t value = 0;
  if (h.empty() || !ParseInt(text.substr(colon + 1), 0, 65535, value)) return false;
  host = h;
  port = static_cast<uint16_t>(value);
  return true;
}

// When an option is repeated the last value wins, because each setter overwrites its member.
std::string ParseOptions(int argc, char **argv, Options &options) {
  Handlers handlers = MakeHandlers(options);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool hasValue = false;
    // Only the first "=" separates, so "--name=a=b" sets the name to "a=b".
    if (std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    if (auto flag = handlers.flags.find(arg); flag != handlers.flags.end()) {
      if (hasValue) return "option " + std::string(arg) + " takes no value";
      *flag->second = true;
      continue;
    }
    auto handler = handlers.valued.find(arg);
    if (handler == handlers.valued.end()) return "unknown option " + std::string(arg);
    // hasValue, not an empty value, decides here: "--name=" has an empty value and must not
    // swallow the next argument.
    if (!hasValue) {
      if (i + 1 >= argc) return "option " + std::string(arg) + " needs a value";
      // The next argument is taken whatever it looks like, which lets "--allowance -1" work; it
      // also means that "--name --udp" names the scale "--udp".
      value = argv[++i];
    }
    if (!handler->second(value))
      return "bad value for " + std::string(arg) + ": " + std::string(value);
  }
  return {};
}

}  // namespace vantrel::sim
