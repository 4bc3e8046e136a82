#include "vantrel/vantrel.h"

extern "C" {

// The string lives in the library, not the caller's header, so a host that
// was built against another version still learns which one it loaded.
VANTREL_API const char *VANTREL_CALL Vantrel_Version(void) { return VANTREL_VERSION_STRING; }

}  // extern "C"
