#include "platform/startup.h"

namespace vantrel::platform {

// Sends use MSG_NOSIGNAL, and sockets need no start-up here.
bool StartPlatform() { return true; }
void StopPlatform() {}

}  // namespace vantrel::platform
