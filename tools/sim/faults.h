// Misbehaviour on purpose, so that hosts can be tested against a scale that
// closes, stalls, dawdles or sends noise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "corrupt_field.h"

namespace vantrel::sim {

struct Faults {
  // -1 switches a counter off; 0 acts before the first line.
  int64_t closeAfter = -1;
  int64_t stallAfter = -1;
  int delayMs = 0;
  int split = 0;
  bool garbage = false;
  bool noEnd = false;
  // Uploads of this table (ALL: every table) stream their record lines
  // again and again and never send END.
  std::string endlessTable;
  // Uploads of this table (ALL: every table) are answered with empty lines
  // (line ends alone) over and over, never a record or END.
  std::string emptyLinesTable;
  // Uploads of this table (ALL: every table) get an END line naming another
  // table half-way through their record lines; the rest and their own END
  // follow.
  std::string foreignEndTable;
  // The first upload of lateTable (ALL: any) on a connection is answered
  // lateMs late; later ones on time.
  int lateMs = 0;
  std::string lateTable = "ALL";
  // The scale's port is bound but not listening: connections are refused.
  bool refuse = false;
  // The first record of every download of this table is stored with this
  // field changed.
  FieldCorruption corruptField;

  bool Names(const std::string &table, std::string_view code) const {
    return table == "ALL" || table == code;
  }
};

// Scale numbers count from 1, connection numbers from 1 per scale; 0
// applies the faults to all.
inline bool FaultsApply(int faultScale, int scaleNumber) {
  return faultScale == 0 || faultScale == scaleNumber;
}
inline Faults FaultsFor(const Faults &configured, int faultScale, int scaleNumber, int faultConn,
                        int connectionNumber) {
  if (!FaultsApply(faultScale, scaleNumber)) return Faults{};
  if (faultConn != 0 && faultConn != connectionNumber) return Faults{};
  return configured;
}

}  // namespace vantrel::sim
