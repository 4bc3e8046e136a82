// The global options: where the scales are and how to talk to them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared.h"

namespace vantrel::cli {

struct GlobalOptions {
  std::vector<std::string> scales;  // --scale, in order
  std::string scalesFile;
  std::string serial;
  int baud = 9600;
  std::string parity = "none";
  double stopBits = 1;
  int byteSize = 8;
  std::string usb;  // VID:PID in hex
  int inEndpoint = 1;
  int outEndpoint = 1;
  std::string script;
  std::string answers;
  int timeoutMs = 3000;
  int deadlineMs = -1;  // --deadline; -1 derives one from the transfer (scales.h)
  std::string mode = "auto";
  std::string format;  // empty: by file extension or terminal
  std::string encoding = "GBK";
  bool verbose = false;
};

}  // namespace vantrel::cli
