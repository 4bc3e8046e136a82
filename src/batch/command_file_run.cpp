#include "batch/command_file_run.h"

#include <fstream>
#include <string>

#include "batch/command_file_engine.h"
#include "protocol/transfer.h"
#include "tables/link_lifecycle.h"

namespace vantrel {

namespace {

// Where the test conversion reads and writes: the current folder. A fixed
// drive path has no meaning here.
constexpr const char *kTestInput = "RW.txt";
constexpr const char *kTestOutput = "RW.RWS";

}  // namespace

int DownloadCommandFileToDevice(const char *address, const char *file, std::string &text) {
  BatchSettings settings = ReadBatchSettings();
  std::string target = address ? address : settings.tcpDevice;
  std::string path = file ? file : settings.txFile;
  if (!CommandFileReadable(path)) return 2;
  std::unique_ptr<CTcpClient> link =
      OpenTcpLink(target.c_str(), TcpSettings{}, ConnectCheck::Required);
  if (!link) return 1;
  if (!ConvertCommandFileText(settings, path, text)) {
    CloseLink(link.release());
    // The reason, not what the closing exchange met.
    RefuseDownload();
    return 1;
  }
  // An empty text is an empty send, with nothing for the scale to confirm.
  bool sent = link->SendLine(text) && (text.empty() || ConfirmIfAsked(*link));
  CloseLink(link.release());
  return sent ? 0 : 1;
}

int WriteCommandFileTest(std::string &text) {
  BatchSettings settings = ReadBatchSettings();
  // A refused file leaves the text, and so the output, empty.
  const bool converted = ConvertCommandFileText(settings, kTestInput, text);
  std::ofstream out(kTestOutput, std::ios::binary | std::ios::trunc);
  if (!out) return 0;
  // Written as a text file: every LF becomes CR LF on disk.
  for (char c : text) {
    if (c == '\n') out.put('\r');
    out.put(c);
  }
  // The bytes may still sit in the stream's buffer: only the close tells.
  out.close();
  return converted && !out.fail() ? 1 : 0;
}

}  // namespace vantrel
