// The string-mode transfers that reach a scale: each connects by itself,
// with fixed values and five attempts, and closes its link on every path.
#pragma once

#include <memory>
#include <string>

#include "links/tcp_client.h"

namespace vantrel {

// A link opened the string mode's way: 10 ms, then up to five connection
// attempts (3000 ms to connect, 3000 ms per read or write, 1024-byte
// buffer). Closed with its clock reading when it goes.
class StringModeLink {
 public:
  explicit StringModeLink(const char *address);
  ~StringModeLink();
  StringModeLink(const StringModeLink &) = delete;
  StringModeLink &operator=(const StringModeLink &) = delete;

  CClient *Get() const { return link_.get(); }

 private:
  std::unique_ptr<CTcpClient> link_;
};

// Each takes the collected text its export hands over, which it empties
// (once the scale is reached, where it connects first) and the first two
// fill with the conversion.
//
// Converts the file and hands the whole text to the scale in one send.
int StringModeToScale(const char *path, const char *address, std::string &collected);
// Converts the file once, then sends it to each address of the list file
// (lines beginning with "#" and empty lines skipped); stops at the first
// scale that cannot be reached.
int StringModeToScaleList(const char *path, const char *listPath, std::string &collected);
// Reads the scale's PLU table and writes one text line per record.
int StringModeFromScale(const char *address, const char *outputPath, std::string &collected);

}  // namespace vantrel
