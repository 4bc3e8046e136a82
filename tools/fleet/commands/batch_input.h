// A batch from a file of records, read and checked through the tools'
// shared record handling, the same way vantrel reads its files: nothing is
// stored unless every row, key and name is right.
#pragma once

#include <map>
#include <string>

#include "commands.h"
#include "serve/http_server.h"

namespace vantrel::fleet {

struct BatchInput {
  std::string table;
  std::string file;  // empty: no records (deletions only)
  std::string format;
  std::string inputEncoding = "UTF-8";  // what the file was saved in
  std::string source;                   // the name kept with the batch
  Scope scope;
  std::string at;  // empty: now
  std::string deleteKeys;
  bool deleteMissing = false;
};

constexpr const char *kCustomDefinition = "custom_definition";

// The custom table's definition for this process: the one kept in the
// database, or a file's, which is kept then. A file that differs from the
// one earlier custom batches were read with is refused.
void UseStoredCustomDefinition(FleetStore &store);
void UseCustomDefinitionFile(FleetStore &store, const std::string &path);

// Checks and stores the batch; the batch as stored.
Batch StageInput(FleetStore &store, const BatchInput &input);

// "12,15,40-49" as keys; a UsageError for anything else.
std::vector<int64_t> ParseKeys(const std::string &text);

}  // namespace vantrel::fleet
