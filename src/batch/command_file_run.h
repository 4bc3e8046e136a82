// What the command-file exports do, apart from their C surface. Each
// converts into text, the command-file text its export hands over, which
// keeps the conversion for KQ_SetSF_Window afterwards.
#pragma once

#include <string>

namespace vantrel {

// Vantrel_TxDevice: 0 sent, 1 no connection or the send failed, 2 the file
// cannot be read.
int DownloadCommandFileToDevice(const char *address, const char *file, std::string &text);
// StringFormat_Test: converts "RW.txt" of the current folder into "RW.RWS"
// there, with CR LF line ends. 1 when the output was written.
int WriteCommandFileTest(std::string &text);

}  // namespace vantrel
