// The readers behind ReadRowsEach, each given the file's whole text as
// UTF-8. Inside the shared library only.
#pragma once

#include <string>

#include "errors.h"
#include "row_files.h"

namespace vantrel::common {

void ReadCsvRows(const std::string &text, const std::string &path, const ReadOptions &options,
                 const RowHandler &each);
void ReadJsonRows(const std::string &text, const std::string &path, const RowHandler &each);

}  // namespace vantrel::common
