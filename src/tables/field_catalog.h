// The tables' fields as hosts see them through Vantrel_GetFields: the
// schemas the transfer engine runs on, told by name, type, place in the
// record and on the line, with the field a scale keys its records by.
#pragma once

#include <string_view>

#include "vantrel/vantrel.h"

namespace vantrel {

struct FieldList {
  const VantrelField *fields = nullptr;
  int count = -1;  // -1: no such table
};

// The fields of the table a host names ("plu", "PrintFormat", "print_format").
// The arrays live as long as the process; the custom table's is rebuilt
// when its definition has changed since the last call.
FieldList FieldsOfTable(std::string_view name);

}  // namespace vantrel
