#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "failure.h"
#include "terminal_text.h"

namespace vantrel::cli {

namespace {

std::string WriteFailed(const std::string &where, int error) {
  return where + ": writing failed (" + SystemText(error) + ")";
}

void WriteAll(std::FILE *out, const std::string &where, const std::string &bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) {
    throw Failure(kExitSomeFailed, WriteFailed(where, errno));
  }
}

// The table as the terminal shows it: every text escaped.
RowTable ForTerminal(const RowTable &table) {
  RowTable shown{{}, {}};
  for (const auto &c : table.columns) shown.columns.push_back(common::EscapedForTerminal(c));
  shown.rows.reserve(table.rows.size());
  for (const auto &row : table.rows) {
    std::vector<Cell> cells;
    cells.reserve(row.size());
    for (const Cell &cell : row)
      cells.push_back({common::EscapedForTerminal(cell.text), cell.type});
    shown.rows.push_back(std::move(cells));
  }
  return shown;
}

}  // namespace

Format OutputFormat(const GlobalOptions &options, const std::string &path) {
  if (!options.format.empty()) return ParseFormat(options.format);
  if (!path.empty() && path.back() != '/') return FormatOfFile(path);
  if (path.empty() && isatty(STDOUT_FILENO)) return Format::Table;
  return Format::Csv;
}

void WriteText(const std::string &path, const std::string &bytes) {
  if (path.empty()) {
    if (isatty(STDOUT_FILENO)) {
      return WriteAll(stdout, "standard output", common::EscapedForTerminal(bytes, true));
    }
    return WriteAll(stdout, "standard output", bytes);
  }
  std::FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) {
    throw Failure(kExitSomeFailed, path + ": cannot create the file (" + SystemText(errno) + ")");
  }
  try {
    WriteAll(out, path, bytes);
  } catch (...) {
    std::fclose(out);
    throw;
  }
  if (std::fclose(out) != 0) throw Failure(kExitSomeFailed, WriteFailed(path, errno));
}

void WriteOutput(const std::string &path, const RowTable &table, Format format) {
  std::ostringstream text;
  if (path.empty() && isatty(STDOUT_FILENO)) {
    WriteRows(text, ForTerminal(table), format);
  } else {
    WriteRows(text, table, format);
  }
  WriteText(path, text.str());
}

void FinishStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw Failure(kExitSomeFailed, WriteFailed("standard output", errno));
  }
}

}  // namespace vantrel::cli
