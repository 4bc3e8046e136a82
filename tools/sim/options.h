// Command line of vantrel-sim.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "faults.h"

namespace vantrel::sim {

enum class LineEnd { CrLf, Lf, Escaped };

struct Options {
  std::string listenHost = "127.0.0.1";
  uint16_t listenPort = 33581;
  int count = 1;
  std::string name = "vantrel-sim";
  int connectType = 0;
  int32_t allowance = 4096;
  LineEnd lineEnd = LineEnd::CrLf;
  bool udp = false;
  std::string udpBind = "127.0.0.1";
  std::string udpAnswerFrom;  // IPv4 source address of discovery replies
  uint16_t udpPort = 33583;
  Faults faults;
  int faultConn = 0;
  int faultScale = 0;
  std::string statePath;
  std::string logPath;
  bool dump = false;
  bool help = false;
  bool version = false;
};

// Fills options from argv; returns an error text, empty on success.
std::string ParseOptions(int argc, char **argv, Options &options);

std::string_view HelpText();

// "HOST:PORT", "[V6]:PORT"; false when either part is malformed.
bool SplitHostPort(std::string_view text, std::string &host, uint16_t &port);

}  // namespace vantrel::sim
