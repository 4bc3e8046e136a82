// What the operating system needs before the library's first call and after
// its last: the socket layer and the window classes, where a platform has
// them to start.
#pragma once

namespace vantrel::platform {

// Idempotent: once started, later calls only report it. False when the
// socket layer cannot be had, which makes the library refuse to load.
bool StartPlatform();
// Gives back what StartPlatform took; only when the library is unloaded.
void StopPlatform();

}  // namespace vantrel::platform
