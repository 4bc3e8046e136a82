// The scale's clock ("TIM"): the year travels as the year minus 2000.
#pragma once

#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel {

// The current local date and time.
void InitTime(TimeRecord &time);
bool SetTime(CClient &link, const TimeRecord &time);
// Prefills the record with the local time once the request is out, so that
// fields the scale leaves out keep it.
bool GetTime(CClient &link, TimeRecord &time);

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
