// The record handling the tool shares with the other programs
// (tools/common), under the short names the tool's code uses.
#pragma once

#include "errors.h"
#include "records.h"
#include "row_files.h"
#include "table_fields.h"
#include "text_encoding.h"

namespace vantrel::cli {

using common::Cell;
using common::Convert;
using common::DecodeError;
using common::Field;
using common::FieldType;
using common::Format;
using common::FormatOfFile;
using common::InputError;
using common::IsValidUtf8;
using common::ParseFormat;
using common::ReadRows;
using common::RecordCells;
using common::Records;
using common::Row;
using common::RowSource;
using common::RowsToRecords;
using common::RowTable;
using common::TableFields;
using common::TextEncoding;
using common::WriteRows;

}  // namespace vantrel::cli
