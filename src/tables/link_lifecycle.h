// A link's life, both ends of it, each speaking to the scale: opening TCP
// links (the steps behind KQ_Connect and KQ_Connect_NoCheck, shared with
// the batch front-ends and the device list window), and closing any link
// with one reading of its clock (KQ_Close, KQ_FreeDevice and every link
// the library opens itself).
#pragma once

#include <cstdint>
#include <memory>

#include "links/tcp_client.h"

namespace vantrel {

struct TcpSettings {
  int32_t connectTimeoutMs = 5000;
  int32_t ioTimeoutMs = 5000;
  int32_t bufferSize = 1024;
};

enum class ConnectCheck {
  Required,  // no link unless the connection was made
  NoCheck,   // the link also when the connection failed (then not open)
};

// Builds a link with a new socket and connects it. On success, waits 100 ms,
// reads the scale's information record and switches to the flow-controlled
// mode when the scale asks for it. Null for a null address, when no link
// object can be made, and (Required) when the connection fails.
std::unique_ptr<CTcpClient> OpenTcpLink(const char *address, const TcpSettings &settings,
                                        ConnectCheck check);

// The step after a successful Connect: the information upload picks the
// send mode. A scale that does not answer leaves plain mode.
void ChooseSendMode(CTcpClient &link);

// A link ends with one reading of the scale's clock when it is open.
// Nothing it does escapes: the link is destroyed afterwards whatever it
// gave, so the owner cannot close it twice. False only when the reading
// was made and failed.
bool SayGoodbye(CClient &link) noexcept;
// Says goodbye and destroys the link; null is ignored. SayGoodbye's result.
bool CloseLink(CClient *link) noexcept;
// Every link of the device list, from the back, each once, then the list is
// empty.
void CloseDeviceList() noexcept;

}  // namespace vantrel
