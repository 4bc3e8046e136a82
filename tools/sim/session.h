// The protocol as a scale plays it on one connection: downloads are
// collected and stored at their END line, uploads answered from the store,
// clears applied at their "CLR\tEND\t" line. No sockets here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corrupt_field.h"
#include "log.h"
#include "scale.h"

namespace vantrel::sim {

struct Reply {
  std::vector<std::string> lines;
  // The lines answer an upload; the last one is its END line.
  bool upload = false;
  // Instead of lines: the whole answer to an upload, END line included,
  // already encoded (see Session::AnswerWhole).
  std::shared_ptr<const std::string> text;
};

class Session {
 public:
  // onChange runs after every stored download or clear.
  Session(Scale &scale, Logger &log, std::string who, std::function<void()> onChange);

  Reply Handle(std::string_view line);
  // A download has begun and not ended yet.
  bool InDownload() const { return downloading_; }
  // From now on uploads of stored tables are answered as one text of lines
  // ended by lineEnd, kept by the scale until the table changes, for a
  // connection that sends answers as they are.
  void AnswerWhole(std::string lineEnd) { wholeLineEnd_ = std::move(lineEnd); }
  // From now on the first record of every download of the corruption's
  // table is stored changed.
  void Corrupt(FieldCorruption corruption) { corruption_ = std::move(corruption); }

 private:
  void Command(std::string_view line, const std::vector<std::string_view> &fields, Reply &reply);
  void DownloadLine(std::string_view line, const std::vector<std::string_view> &fields,
                    Reply &reply);
  void EndDownload();
  void Changed();

  Scale &scale_;
  Logger &log_;
  std::string who_;
  std::function<void()> onChange_;
  bool downloading_ = false;
  std::string downloadCode_;
  std::vector<Group> groups_;
  bool groupOpen_ = false;
  bool clearPending_ = false;
  std::string clearCode_;
  std::string clearCount_;
  std::vector<std::string_view> fields_;
  std::string wholeLineEnd_;
  FieldCorruption corruption_;
};

}  // namespace vantrel::sim
