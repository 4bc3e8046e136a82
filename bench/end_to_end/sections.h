// The sections of the end-to-end table, each in a file of its own; main
// runs those not skipped, the point-to-point ones against one peer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "peer.h"

namespace end_to_end {

// What a download of the staged records puts on the wire, learned once from
// the peer.
struct Wire {
  std::string bytes;
  std::vector<std::string_view> lines;
};
Wire CaptureDownload(Peer &peer);
// What a scale answers an upload of the records the wire carried: their
// lines and the END line.
std::string UploadAnswer(const Wire &wire);
// The heading of a transfer's table for one bufferSize, against raw.
void TransferHeader(const char *transfer, int bufferSize, const char *raw);

// Peak memory of a staging list.
void MemorySection();
// Downloads to a minimal sink against a raw pump.
void DownloadSection(Peer &peer, const Wire &wire);
// Uploads from a peer that answers in bulk against a raw receive.
void UploadSection(Peer &peer, const Wire &wire);
// How long a small download's last bytes take to arrive.
void NagleSection(Peer &peer);
// The flow-controlled mode against its pacing ceiling.
void FlowSection(Peer &peer, const Wire &wire);
// The same transfers through the simulator.
void SimSection(Peer &peer, const Wire &wire);
// Window runs over many simulated scales.
void FanOutSection();

}  // namespace end_to_end
