/*
 * Turns the global options into targets, then into open links whose exchanges are bounded in time.
 * ResolveTargets and Connect test the options in the same order (script or answers file, serial,
 * USB, then TCP), and that order must stay the same in both, since Connect reads the first three
 * kinds from the options and takes only the TCP address from the target. ConnectAll runs Connect
 * on a thread per target. Bad input is thrown as a UsageFailure, while a link that does not open
 * comes back null with its error code.
 */
#include "scales.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <fstream>
#include <thread>

#include "failure.h"

namespace vantrel::cli {

namespace {

constexpr int kScalePort = 33581;
constexpr int kBufferSize = 4096;

// from_chars skips no spaces and stops at the first character that does not fit, so the end check
// refuses "80a"; an empty text fails through ec.
int ParsePort(const std::string &text, const std::string &whole) {
  int port = 0;
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || at != text.data() + text.size() || port < 1 || port > 65535) {
    throw UsageFailure("\"" + whole + "\": the port must be a number from 1 to 65535");
  }
  return port;
}

std::vector<std::string> ReadScalesFile(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw UsageFailure(path + ": cannot open the list of scales");
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t\r");
    out.push_back(line.substr(first, last - first + 1));
  }
  return out;
}

// The index is the number handed to KQ_OpenSerialDevice, so the order of the names matters.
int Parity(const std::string &name) {
  static const char *const names[] = {"none", "odd", "even", "mark", "space"};
  for (int i = 0; i < 5; ++i) {
    if (name == names[i]) return i;
  }
  throw UsageFailure("unknown parity \"" + name + "\"; use none, odd, even, mark or space");
}

int StopBits(double bits) {
  if (bits == 1) return 0;
  if (bits == 1.5) return 1;
  if (bits == 2) return 2;
  throw UsageFailure("--stop-bits must be 1, 1.5 or 2");
}

// Takes hexadecimal digits without a prefix: "0x1A" stops at the x and is refused. A minus sign
// does parse, hence the test for values below 0.
int HexId(const std::string &text, const std::string &whole) {
  int value = 0;
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || at != text.data() + text.size() || value < 0 || value > 0xFFFF) {
    throw UsageFailure("--usb \"" + whole + "\": give VID:PID as two hexadecimal numbers");
  }
  return value;
}

}  // namespace

std::string ResolveAddress(const std::string &text) {
  std::string host = text;
  int port = kScalePort;
  if (const auto colon = text.rfind(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    port = ParsePort(text.substr(colon + 1), text);
  }
  if (host.empty()) throw UsageFailure("\"" + text + "\": no host name or address");
  addrinfo hints{};
  // Asking for IPv4 alone is what makes the cast to sockaddr_in and the INET_ADDRSTRLEN buffer
  // below right.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || !found) {
    std::string why = rc == EAI_NONAME ? "no host of that name is known" : gai_strerror(rc);
    why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    throw UsageFailure("\"" + host + "\": the name does not resolve (" + why +
                       "); give the scale's address, such as 192.168.1.101");
  }
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr, dotted,
            sizeof dotted);
  freeaddrinfo(found);
  return std::string(dotted) + ":" + std::to_string(port);
}

std::vector<Target> ResolveTargets(const GlobalOptions &options) {
  std::vector<Target> targets;
  if (!options.script.empty() || !options.answers.empty()) {
    targets.push_back({options.script.empty() ? options.answers : options.script, {}});
    return targets;
  }
  if (!options.serial.empty()) {
    targets.push_back({options.serial, {}});
    return targets;
  }
  if (!options.usb.empty()) {
    targets.push_back({"usb " + options.usb, {}});
    return targets;
  }
  std::vector<std::string> names = options.scales;
  if (!options.scalesFile.empty()) {
    for (auto &name : ReadScalesFile(options.scalesFile)) names.push_back(std::move(name));
  }
  if (names.empty()) {
    throw UsageFailure(
        "no scale given; name one with --scale ADDRESS or a list with --scales FILE");
  }
  // The label is the resolved address as well, so messages and file names show that; a name given
  // twice gives two targets.
  for (const auto &name : names) {
    std::string address = ResolveAddress(name);
    targets.push_back({address, address});
  }
  return targets;
}

int DeadlineMs(const GlobalOptions &options, std::size_t bytes) {
  if (options.deadlineMs >= 0) return options.deadlineMs;
  // The floor of 300 baud keeps the divisor above zero. For 65,536 bytes at 9600 baud, 960 bytes a
  // second give 60,000 + 204,800 = 264,800 ms.
  const double bytesPerSecond =
      options.serial.empty() ? 10000.0 : std::max(options.baud, 300) / 10.0;
  const double ms = 60000.0 + 3.0 * static_cast<double>(bytes) * 1000.0 / bytesPerSecond;
  // Converting a double beyond the range of int is undefined, so the cap comes first.
  return static_cast<int>(std::min(ms, static_cast<double>(std::numeric_limits<int>::max())));
}

OpenLink Connect(const GlobalOptions &options, const Target &target, std::size_t bytes) {
  KQ_Link *link = nullptr;
  const int timeout = options.timeoutMs;
  if (!options.script.empty() || !options.answers.empty()) {
    link = KQ_OpenFile(options.answers.empty() ? nullptr : options.answers.c_str(),
                       options.script.empty() ? nullptr : options.script.c_str());
  } else if (!options.serial.empty()) {
    link = KQ_OpenSerialDevice(options.serial.c_str(), options.baud, StopBits(options.stopBits),
                               Parity(options.parity), options.byteSize, timeout, timeout, 0, 0);
  } else if (!options.usb.empty()) {
    const auto colon = options.usb.find(':');
    // An empty text is never a number, so this call throws, and colon is a real position in the
    // substr calls below.
    if (colon == std::string::npos) HexId("", options.usb);
    link = KQ_OpenUsb(HexId(options.usb.substr(0, colon), options.usb),
                      HexId(options.usb.substr(colon + 1), options.usb), options.inEndpoint,
                      options.outEndpoint, timeout, kBufferSize);
  } else {
    link = KQ_Connect(target.address.c_str(), timeout, timeout, 0, kBufferSize, 0);
  }
  if (!link) return {nullptr, KQ_GetLastError()};
  if (const int deadline = DeadlineMs(options, bytes); deadline > 0) {
    KQ_SetTransferDeadline(link, deadline);
  }
  if (options.mode == "plain") KQ_SetConnectType(link, 0);
  if (options.mode == "flow") KQ_SetConnectType(link, 1);
  return {link, 0};
}

std::vector<OpenLink> ConnectAll(const GlobalOptions &options, const std::vector<Target> &targets,
                                 std::size_t bytes) {
  // Sized up front, so each thread writes only its own element, which needs no lock and keeps
  // target order. An exception that left a thread would end the process.
  std::vector<OpenLink> links(targets.size());
  std::vector<std::thread> threads;
  threads.reserve(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    threads.emplace_back([&, i] { links[i] = Connect(options, targets[i], bytes); });
  }
  for (auto &t : threads) t.join();
  return links;
}

}  // namespace vantrel::cli
