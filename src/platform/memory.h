// Hints about memory that is about to be filled.
#pragma once

#include <cstddef>

namespace vantrel::platform {

// Asks the system to provide the pages of [data, data + bytes) now, in one
// call, rather than one fault at a time as they are first written. Large
// uploads fill hundreds of megabytes of fresh memory, and taking those
// faults one by one cost more than the parse itself. Only whole pages inside
// the range are touched; where the system has no such request, or refuses
// it, nothing happens and the pages fault in as usual.
void PrefaultForWrite(void *data, std::size_t bytes);

}  // namespace vantrel::platform
