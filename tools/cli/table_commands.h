// What the table commands (get, put, clear) share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "options.h"
#include "scales.h"
#include "table_kinds.h"

namespace vantrel::cli {

struct TableArgs {
  std::string table;
  std::string file;                     // put: the input; get: -o
  int n = 0;                            // get -n, clear N
  std::optional<int> clearN;            // put --clear [N]
  bool andClear = false;                // get ts1/report --and-clear
  bool verify = false;                  // put --verify
  std::string definition;               // custom --def
  std::string itemsFile;                // put printformat CSV: the items
  std::string delimiter;                // put CSV --delimiter
  std::string inputEncoding = "UTF-8";  // put --input-encoding
};

// The flat table the arguments name, with the custom definition loaded; a
// usage failure for any other name.
const TableKind &FlatKind(const TableArgs &args);

ExitStatus PutTable(const GlobalOptions &options, const TableArgs &args);

}  // namespace vantrel::cli
