// A link that stands in for a scale: what would be sent is written to a
// script file, what a scale would answer is taken from an answer file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "links/answer_file.h"
#include "platform/output_file.h"
#include "protocol/client.h"

namespace vantrel {

class CFileClient : public CClient, public LinkCapabilities {
 public:
  // Opens whichever of the two files is named (either may be null); the
  // script, created for its owner only, starts with its header line.
  CFileClient(const char *answerPath, const char *scriptPath);
  // Writes what is still pending and the trailer, then closes both files.
  ~CFileClient() override;

  // The script holds every byte handed over, in order, except the "UPL"
  // lines (they search the answer file instead) and texts with fewer than
  // two fields (no TAB, or a TAB only as the last byte). Pieces of one line
  // (the font and bitmap downloads hand a line over in pieces without
  // CR LF) are joined until the piece that ends the line, and the line is
  // judged whole; a text of many lines handed over at once is a request
  // when its first line is one, else written whole.
  bool SendLine(std::string_view line) override;
  // The next line of the answer block found by the last upload request.
  bool ReceiveLine(std::string &line) override;
  bool IsOpen() override { return script_.IsOpen() || answer_.IsOpen(); }
  LinkCapabilities &Capabilities() override { return *this; }

  // Record lines are written to the script as they come, many at once.
  bool TakesRunsOfLines() const override { return true; }
  // A block without END line ends at the END of a later block.
  bool AnswersCanBeStale() const override { return false; }

 private:
  bool SendUnit(std::string_view unit);
  bool FlushPending();
  bool Request(std::string_view code);
  bool Acknowledge();
  bool Write(std::string_view bytes);

  // A script in a regular file ends with its trailer after every write:
  // each write puts its bytes and the trailer after what came before, so
  // the call whose bytes do not fit, the trailer included, fails and learns
  // of a full disk, and closing has nothing left to write. A script on a
  // device or a pipe gets its trailer at the end. A failed write fails
  // every later one, as a stream's error stays.
  platform::OutputFile script_;
  uint64_t scriptEnd_ = 0;  // bytes before the trailer
  bool scriptFailed_ = false;
  AnswerFile answer_;
  bool uploading_ = false;
  std::string pending_;  // pieces of a line whose end has not come yet
};

// The steps of KQ_OpenFile: null when neither file opens.
std::unique_ptr<CFileClient> OpenFileLink(const char *answerPath, const char *scriptPath);

}  // namespace vantrel
