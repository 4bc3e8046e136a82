// Where a command's data goes and in which format. Every byte written is
// checked, standard output included: a full disk or a closed pipe is a
// failure the user hears about, never a short file and exit 0.
#pragma once

#include <string>

#include "options.h"
#include "shared.h"

namespace vantrel::cli {

// --format when given; else the extension of path when there is one; else
// an aligned table on a terminal and CSV anywhere else.
Format OutputFormat(const GlobalOptions &options, const std::string &path);
// Writes the bytes to path (created or truncated), or to standard output
// for an empty path. A failure with exit status 1, "PATH: writing failed
// (reason)", when any of them does not arrive.
void WriteText(const std::string &path, const std::string &bytes);
// Writes the rows to path, or to standard output for an empty path. On a
// terminal, texts are shown escaped (they come from scales and are never
// commands to the terminal); files and pipes get them byte for byte.
void WriteOutput(const std::string &path, const RowTable &table, Format format);
// Standard output, flushed and checked; for commands that print with
// printf.
void FinishStandardOutput();

}  // namespace vantrel::cli
