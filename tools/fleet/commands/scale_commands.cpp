/*
 * Creates the database and adds, lists, removes, enables and disables scales. New scales pass
 * through CheckedScale, which turns the texts of a command line or an import row into a
 * ScaleConfig or throws UsageError. The commands themselves are thin: each opens the store for a
 * single call and prints the result, and a name the store does not find becomes a usage error.
 */
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "store/migrations.h"
#include "sync/code_page.h"

namespace vantrel::fleet {
namespace {

// "a.b.c.d[:port]" as the library takes it: dotted IPv4, port 1 to 65535.
void SplitAddress(const std::string &text, ScaleConfig &scale) {
  const std::size_t colon = text.find(':');
  scale.address = text.substr(0, colon);
  in_addr parsed{};
  // inet_pton takes numeric addresses only, so host names are refused here and no lookup is made.
  // An IPv6 text such as "::1" is cut at its first colon, leaves an empty address and fails too.
  if (inet_pton(AF_INET, scale.address.c_str(), &parsed) != 1) {
    throw UsageError(
        "\"" + text +
        "\" is not a scale address: write a dotted IPv4 address, such as 10.1.2.30:33581");
  }
  scale.port = 33581;
  if (colon == std::string::npos) return;
  const std::string port = text.substr(colon + 1);
  char *end = nullptr;
  const long value = std::strtol(port.c_str(), &end, 10);
  // A colon with nothing after it is an error, not the default port. Testing *end refuses "80x",
  // and a number too large for long is clamped by strtol and so fails the upper limit.
  if (port.empty() || *end || value < 1 || value > 65535) {
    throw UsageError("\"" + port + "\" is not a port: use 1 to 65535");
  }
  scale.port = static_cast<int>(value);
}

}  // namespace

// The one gate for new scales: ScaleAdd and ScaleImport both call it, so a rule added here holds
// for both. It does not touch the database, which lets an import check every row before it writes.
ScaleConfig CheckedScale(const ScaleAddArgs &args) {
  CheckName("scale name", args.name);
  ScaleConfig scale;
  scale.name = args.name;
  SplitAddress(args.address, scale);
  for (const std::string &g : args.groups) {
    CheckName("group", g);
    // "all" is kept back as a group name, since the scope of every scale goes by it.
    if (g == "all") throw UsageError("every scale is in \"all\" already: name another group");
    scale.groups.push_back(g);
  }
  // std::unique drops only neighbours that are equal, so the sort has to come first: b, a, b
  // becomes a, b, b and then a, b.
  std::sort(scale.groups.begin(), scale.groups.end());
  scale.groups.erase(std::unique(scale.groups.begin(), scale.groups.end()), scale.groups.end());
  if (args.mode != "auto" && args.mode != "plain" && args.mode != "flow") {
    throw UsageError("mode \"" + args.mode + "\": use auto, plain or flow");
  }
  scale.mode = args.mode;
  if (args.bufferSize < 1 || args.bufferSize > 16777216)
    throw UsageError("--buffer: use 1 to 16777216 bytes");
  if (args.timeoutMs < 100 || args.timeoutMs > 600000)
    throw UsageError("--timeout: use 100 to 600000 ms");
  scale.bufferSize = args.bufferSize;
  scale.timeoutMs = args.timeoutMs;
  try {
    // What CheckedCodePage returns is stored, not the text as typed. Its std::invalid_argument is
    // turned into a UsageError that names the option.
    scale.codePage = CheckedCodePage(args.encoding);
  } catch (const std::invalid_argument &e) {
    throw UsageError(std::string("--encoding: ") + e.what());
  }
  return scale;
}

int Init(const GlobalOptions &options) {
  // Opening the store is the whole work, and the result is dropped at once. A failure throws, so
  // the message below is printed only after success.
  OpenStore(options);
  std::printf("%s: vantrel-fleet database, schema version %d\n", DatabaseName(options).c_str(),
              CurrentSchemaVersion());
  return kExitOk;
}

int ScaleAdd(const GlobalOptions &options, const ScaleAddArgs &args) {
  // Checked before the store is opened, so bad arguments leave the database alone.
  ScaleConfig scale = CheckedScale(args);
  OpenStore(options)->AddScales({scale});
  std::printf("added %s (%s:%d)\n", scale.name.c_str(), scale.address.c_str(), scale.port);
  return kExitOk;
}

int ScaleList(const GlobalOptions &options) {
  auto scales = OpenStore(options)->Scales();
  // JSON goes out even when there are no scales, as an empty array, so a reader can always parse
  // it.
  if (options.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const ScaleConfig &s : scales) {
      list.push_back({{"name", s.name},
                      {"address", s.address + ":" + std::to_string(s.port)},
                      {"groups", s.groups},
                      {"mode", s.mode},
                      {"buffer", s.bufferSize},
                      {"timeout_ms", s.timeoutMs},
                      {"encoding", s.codePage},
                      {"enabled", s.enabled}});
    }
    std::cout << list.dump(2) << "\n";
    return kExitOk;
  }
  std::printf("%-20s %-22s %-8s %-6s %-10s %s\n", "NAME", "ADDRESS", "ENABLED", "MODE", "ENCODING",
              "GROUPS");
  for (const ScaleConfig &s : scales) {
    const std::string address = s.address + ":" + std::to_string(s.port);
    std::printf("%-20s %-22s %-8s %-6s %-10s %s\n", s.name.c_str(), address.c_str(),
                s.enabled ? "yes" : "no", s.mode.c_str(), s.codePage.c_str(),
                GroupsText(s.groups).c_str());
  }
  return kExitOk;
}

int ScaleRemove(const GlobalOptions &options, const std::string &name) {
  // False from the store means that no scale has this name, which ends in a usage error and not in
  // a silent success.
  if (!OpenStore(options)->RemoveScale(name))
    throw UsageError("no scale is named \"" + name + "\"");
  std::printf("removed %s (its audit stays)\n", name.c_str());
  return kExitOk;
}

// Serves both "enable" and "disable"; main passes true for the first.
int ScaleEnable(const GlobalOptions &options, const std::string &name, bool enabled) {
  if (!OpenStore(options)->SetEnabled(name, enabled))
    throw UsageError("no scale is named \"" + name + "\"");
  std::printf("%s %s\n", name.c_str(), enabled ? "enabled" : "disabled");
  return kExitOk;
}

}  // namespace vantrel::fleet
