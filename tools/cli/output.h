// Where a command's data goes and in which format.
#pragma once

#include <string>

#include "options.h"
#include "shared.h"

namespace vantrel::cli {

// --format when given; else the extension of path when there is one; else
// an aligned table on a terminal and CSV anywhere else.
Format OutputFormat(const GlobalOptions &options, const std::string &path);
// Writes the rows to path, or to standard output for an empty path.
void WriteOutput(const std::string &path, const RowTable &table, Format format);

}  // namespace vantrel::cli
