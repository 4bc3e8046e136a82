// The schema, versioned: each step runs once, in order, at start, in one
// transaction with the version it brings the database to.
#pragma once

#include "database.h"

namespace vantrel::fleet {

// The schema version this program writes.
int CurrentSchemaVersion();

// Brings the database to the current schema. Refuses (DbError, nothing
// changed) a database of another program or of a newer schema.
void Migrate(Database &db);

}  // namespace vantrel::fleet
