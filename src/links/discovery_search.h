// The UDP search shared by KQ_FindDeviceUDP and the device-list window's
// worker: socket set-up, the query, and the collection loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/udp_socket.h"

namespace vantrel {

// The wait used for a time-out of 0 or below. The platform would take 0 as
// "no limit" and a search could then hang on a quiet network; this is the
// shortest search the device-list window makes.
inline constexpr int32_t kDefaultDiscoveryWaitMs = 3000;
// Every datagram restarts the wait, so a host that never stops sending
// would keep a search alive for ever; the collection ends after this many,
// and after 20 waits in all, at most 60 s (never less than one wait).
inline constexpr std::size_t kMaxDiscoveryDatagrams = 4096;
inline constexpr int64_t kDiscoveryWaitsPerSearch = 20;
inline constexpr int64_t kMaxDiscoverySearchMs = 60000;

int32_t EffectiveDiscoveryWaitMs(int32_t timeoutMs);
// How long a collection whose single wait is waitMs may take in all.
int64_t DiscoverySearchBoundMs(int32_t waitMs);

// Creates the socket and sets, in this order, the receive and send
// time-outs, 512-byte receive and send buffers and broadcast permission,
// then binds it to localPort. The first failure leaves an invalid socket.
platform::UdpSocket OpenDiscoverySocket(uint16_t localPort, int32_t timeoutMs);

// Sends the query once to 255.255.255.255. On failure the socket is closed.
bool SendDiscoveryQuery(platform::UdpSocket &socket, uint16_t queryPort);
// The query sent five times in a row; false at the first failed send.
bool SendDiscoveryQueries(platform::UdpSocket &socket, uint16_t queryPort);

// One datagram of the collection, waiting at most waitMs. On any failure
// (time-out, over-long datagram, error) the socket is closed and false
// returned.
bool ReceiveDiscoveryDatagram(platform::UdpSocket &socket, platform::Datagram &out, int32_t waitMs);

// The collection loop: receives until receive fails (or the datagram or
// time bound is reached) and hands the entry text of every valid reply to
// onEntry. Each receive waits at most the wait it is given: waitMs, less
// at the end of the collection's time.
using DatagramSource = std::function<bool(platform::Datagram &, int32_t waitMs)>;
using EntrySink = std::function<void(const std::string &entry)>;
// With skipQueries, datagrams that are the query itself are passed over:
// a search that listens on its own query port hears its own broadcasts.
void CollectDiscoveryReplies(uint16_t queryPort, int32_t waitMs, const DatagramSource &receive,
                             const EntrySink &onEntry, bool skipQueries = false);

// KQ_FindDeviceUDP: the search into the process-wide discovery list.
// Returns its count, or 0 when set-up or a query send failed (the list then
// keeps what it held).
int FindDevicesUdp(int32_t queryPort, int32_t localPort, int32_t timeoutMs);

}  // namespace vantrel
