// Everything one simulated scale remembers: its tables, its information
// texts and its clock. Shared by all connections to that scale.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "table.h"

namespace vantrel::sim {

struct ScaleIdentity {
  int number = 1;  // 1-based position among the scales of this process
  std::string name;
  int connectType = 0;
};

class Scale {
 public:
  explicit Scale(ScaleIdentity identity);

  // Stores the groups of one completed download of code.
  void ApplyDownload(std::string_view code, std::vector<Group> groups);
  // The record lines that answer an upload, without the END line.
  std::vector<std::string> Upload(std::string_view code, std::string_view arg) const;
  // The same answer with its END line as one text of lines ended by
  // lineEnd, kept until the table changes; null for the tables answered
  // otherwise (information, clock, passwords, the numbered RWS and RWT) and
  // for a table that holds nothing.
  std::shared_ptr<const std::string> UploadText(std::string_view code,
                                                std::string_view lineEnd) const;
  // count is the clear command's argument as received.
  void Clear(std::string_view code, std::string_view count);
  // All stored data as a script of downloads with CR LF line ends.
  std::string Script(bool maskSecrets) const;

  const ScaleIdentity &Identity() const { return identity_; }
  // Numbers the connections of this scale from 1 in accept order.
  int NextConnectionNumber() { return ++connections_; }

 private:
  struct Info {
    std::string text1, text2, number, text3;
  };
  void SetClock(std::string_view timLine);
  void SetInfo(std::string_view infLine);
  std::string ClockLine() const;
  std::string InfoLine() const;
  std::string InaLine() const;
  std::vector<std::string> NumberedLines(std::string_view code, std::string_view arg) const;

  ScaleIdentity identity_;
  mutable std::mutex mutex_;
  std::map<std::string, Table, std::less<>> tables_;
  Info info_;
  bool infoSet_ = false;
  std::time_t clockOffset_ = 0;
  bool clockSet_ = false;
  std::atomic<int> connections_{0};
};

}  // namespace vantrel::sim
