// One scale's sync on its own link: connect, tell a replaced scale, read
// back where asked, send each table's work, and report what the scale
// confirmed. It speaks to the scale only through the library's C functions.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plan/plan.h"
#include "staging_gate.h"
#include "table_work.h"

namespace vantrel::fleet {

struct TableJob {
  const TableFunctions *table = nullptr;
  std::shared_ptr<const DesiredTable> desired;
  std::optional<Held> held;
  int64_t target = 0;
  std::shared_ptr<const TableWork> work;  // null: nothing to send
};

struct SyncJob {
  ScaleConfig scale;
  Member member;
  std::vector<TableJob> tables;  // every table the fleet keeps on the scale
  bool verify = false;           // read every table back after sending
  bool checkFirst = false;       // read back before sending: it was away
  // How long this server may still drive the scale, in ms: no call on the
  // link lasts longer, and none starts once it is 0, so a server cut off
  // from the database has let go of the scale before another may take it.
  // None: the scale is this process's alone.
  std::function<int64_t()> leaseLeftMs;
};

struct TableResult {
  std::string table;
  // Set when the scale confirmed a state: the new held mark and how.
  std::optional<Held> held;
  std::string how;    // download, verify or repair
  bool lost = false;  // what it holds is not known any more
  // What read-backs found different, and the records a repair sent.
  std::map<int64_t, std::optional<std::string>> drift;
  std::vector<PlannedRecord> repaired;
  int64_t sent = 0;
};

struct SyncResult {
  bool connected = false;
  bool ok = false;
  std::string error;  // in words for the status page
  std::string info;   // what the scale says of itself
  bool replaced = false;
  bool leaseLost = false;  // stopped because the lease was lost
  int64_t sent = 0;
  std::vector<TableResult> tables;
};

struct LinkSettings {
  int deadlineMs = 0;  // a whole call's bound; 0: the link's waits only
};

SyncResult RunScaleSync(const SyncJob &job, StagingGate &gate, const LinkSettings &settings);

// Compares two packed records of a table as the scale keeps them.
bool SameRecord(const std::string &a, const std::string &b);

}  // namespace vantrel::fleet
