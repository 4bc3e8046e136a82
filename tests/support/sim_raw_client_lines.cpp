// The parts of the bare client that read lines and exchanges out of what
// the transport (sim_raw_client.cpp on Linux, its Winsock twin under Wine)
// received.
#include <chrono>

#include "deadline.h"
#include "sim_raw_client.h"

namespace vantrel::test {

using Clock = std::chrono::steady_clock;

std::string RawClient::ReadUntil(std::string_view marker, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  reads_ = 0;
  std::size_t end = buffer_.find(marker);
  while (end == std::string::npos) {
    if (ReadSome(RemainingMs(deadline)) <= 0) break;
    end = buffer_.find(marker);
  }
  std::size_t take = end == std::string::npos ? buffer_.size() : end + marker.size();
  std::string out = buffer_.substr(0, take);
  buffer_.erase(0, take);
  return out;
}

std::string RawClient::Upload(std::string_view code, std::string_view arg) {
  std::string request = "UPL\t" + std::string(code) + "\t";
  if (!arg.empty()) request.append(arg).append("\t");
  Send(request + "\r\n");
  std::string answer = ReadUntil("END\t" + std::string(code) + "\t\r\n");
  Send("UPL\tEND\t\r\n");
  return answer;
}

bool RawClient::Quiet(int ms) {
  if (!buffer_.empty()) return false;
  return ReadSome(ms) < 0;
}

bool RawClient::WaitClosed(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    long n = ReadSome(RemainingMs(deadline));
    if (n == 0) return true;
    if (n < 0) return false;
    buffer_.clear();
  }
}

}  // namespace vantrel::test
