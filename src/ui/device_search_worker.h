// The device-search worker: connects the scales named in the list text,
// then searches the network for more and connects each that answers,
// appending every link to the device list and reporting each step.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/device_search_event.h"

namespace vantrel {

inline constexpr int32_t kMinSearchTimeMs = 3000;
// A search nobody may be there to cancel (a headless command-file run)
// ends after ten minutes whatever the settings ask for.
inline constexpr int32_t kMaxSearchTimeMs = 600000;
inline constexpr uint16_t kSearchLocalPort = 33584;

// The search over UDP: local port 33584, queries to port 33583; cancel ends
// the wait for the next datagram within a tenth of a second.
void SearchScalesUdp(int32_t waitMs, const std::atomic<bool> &cancel,
                     const std::function<void()> &queriesSent,
                     const std::function<void(const std::string &)> &onScale);

// What the worker reaches outside itself, so that its order of steps can be
// followed without a network.
struct DeviceSearchPorts {
  // Opens a link to an address text. requireConnection false: a link is
  // returned also when the connection failed (then not open).
  std::function<CClient *(const std::string &address, bool requireConnection)> connect;
  std::function<int()> deviceCount;
  std::function<void(CClient *)> addDevice;
  std::function<void(const SearchEvent &)> post;
  // Runs the UDP search with a wait of waitMs after each datagram: calls
  // queriesSent once the queries are out, then hands each answering scale's
  // address text to onScale. Nothing is called when set-up or a query fails.
  // cancel, once set, ends the wait early.
  std::function<void(int32_t waitMs, const std::atomic<bool> &cancel,
                     const std::function<void()> &queriesSent,
                     const std::function<void(const std::string &)> &onScale)>
      search = SearchScalesUdp;
};

struct DeviceSearchTask {
  int32_t searchTimeMs = 0;
  std::string listText;
};

// The address texts of a list text: split at every "@" when it begins with
// one, empty pieces skipped; a list that does not begin with "@" names none.
std::vector<std::string> NamedScales(const std::string &listText);

// The worker's body. cancel, when set, makes it stop at its next step and
// end a search wait early; the closing messages are posted all the same.
void RunDeviceSearch(const DeviceSearchTask &task, const DeviceSearchPorts &ports,
                     const std::atomic<bool> &cancel);

}  // namespace vantrel
