#include "platform/memory.h"

namespace vantrel::platform {

// The pages of a fresh heap block fault in on first write, as before.
void PrefaultForWrite(void *, std::size_t) {}

}  // namespace vantrel::platform
