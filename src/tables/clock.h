// The scale's clock ("TIM"): the year travels as the year minus 2000.
#pragma once

#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel {

// The current local date and time.
void InitTime(TimeRecord &time);
bool DownloadTime(CClient &link, const TimeRecord &time);
// Prefills the record with the local time once the request is out, so that
// fields the scale leaves out keep it.
bool UploadTime(CClient &link, TimeRecord &time);

}  // namespace vantrel
