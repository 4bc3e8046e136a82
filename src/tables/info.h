// The scale information record: read as an "INA" and an "INF" line, and
// written back as the "INF" part only.
#pragma once

#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel {

void InitInfo(InfoRecord &record);
// Sends the Inf texts as they are (no CR LF to VT encoding) and the number.
bool DownloadInfo(CClient &link, const InfoRecord &record);
// Zeroes the record once the request is out, then fills what the scale
// sends up to its "END" line.
bool UploadInfo(CClient &link, InfoRecord &record);

}  // namespace vantrel
