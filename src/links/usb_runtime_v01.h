// The USB runtime table filled from a runtime of the 0.1 interface: bus and
// device lists walked in list order, bulk reads and writes that return the
// count moved. Each entry point of the table is an adapter over the 0.1
// calls, so the USB link behaves the same on either interface.
#pragma once

#include <memory>

#include "links/usb_runtime.h"
#include "platform/dynamic_library.h"

namespace vantrel {

// Looks up the 0.1 entry points in the loaded library; a missing one makes
// its adapter fail, never crash. Never null.
std::shared_ptr<const UsbRuntime> BindUsbRuntimeV01(
    std::unique_ptr<platform::DynamicLibrary> library);

}  // namespace vantrel
