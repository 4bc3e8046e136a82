/*
 * Picks the format for a command's result and sends the rows to a file or standard output;
 * WriteOutput does not choose, so the format has to be settled before the call.
 */
#include "output.h"

#include <unistd.h>

#include <fstream>
#include <iostream>

#include "failure.h"

namespace vantrel::cli {

Format OutputFormat(const GlobalOptions &options, const std::string &path) {
  if (!options.format.empty()) return ParseFormat(options.format);
  if (!path.empty() && path.back() != '/') return FormatOfFile(path);
  if (path.empty() && isatty(STDOUT_FILENO)) return Format::Table;
  return Format::Csv;
}

void WriteOutput(const std::string &path, const RowTable &table, Format format) {
  if (path.empty()) {
    WriteRows(std::cout, table, format);
    std::cout.flush();
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw Failure(kExitSomeFailed, path + ": cannot create the file");
  WriteRows(out, table, format);
  // A full disk may show up only when buffered bytes go out, hence the explicit flush.
  if (!out.flush()) throw Failure(kExitSomeFailed, path + ": writing failed");
}

}  // namespace vantrel::cli
