// Builds whose windows come from the GTK plugin: nothing is built in. The
// Windows build puts ui/win32/window_view.cpp in place of this file.
#include "ui/builtin_view.h"

namespace vantrel {

const VtWindowPlugin *BuiltInWindowView() { return nullptr; }

}  // namespace vantrel
