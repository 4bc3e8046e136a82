// Stand-in scales answering the UDP discovery query, for tests that run in
// a private network namespace. Each scale answers from its own address and
// port; the queries are received on the query port of any address.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::test {

struct StandInReply {
  std::string bytes;
  int delayMs = 0;  // after the query (or the scale's previous reply)
};

struct StandInScale {
  std::string address;
  std::vector<StandInReply> replies;
  uint16_t fromPort = 33583;
  bool answerEveryQuery = false;  // otherwise only the first query
};

class UdpResponder {
 public:
  explicit UdpResponder(std::vector<StandInScale> scales, uint16_t queryPort = 33583);
  ~UdpResponder();
  UdpResponder(const UdpResponder &) = delete;
  UdpResponder &operator=(const UdpResponder &) = delete;

  // Every query datagram received so far, as bytes.
  std::vector<std::string> Queries();

 private:
  void Run();
  void Answer(const std::string &toAddress, uint16_t toPort, bool first);

  std::vector<StandInScale> scales_;
  std::vector<int> scaleFds_;
  int queryFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<std::string> queries_;
  std::thread thread_;
};

}  // namespace vantrel::test
