// The five small keyed tables: classes, departments, units, SCP and TR1.
// Each follows the flat-table pattern with nothing added.
#pragma once

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

const TableSchema &ClassSchema();
const FlatTable &ClassTable();

const TableSchema &DeptSchema();
const FlatTable &DeptTable();

const TableSchema &UnitSchema();
const FlatTable &UnitTable();

const TableSchema &ScpSchema();
const FlatTable &ScpTable();

const TableSchema &Tr1Schema();
const FlatTable &Tr1Table();

}  // namespace vantrel
