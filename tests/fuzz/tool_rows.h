// What the tool's two file fuzz targets share: bytes as a file's text,
// rows filled into PLU records through every check. Refusals are the
// expected answer to most inputs; a crash, a hang or a record that is not
// terminated inside its field is a fault.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "errors.h"
#include "input_file.h"
#include "records.h"
#include "row_files.h"
#include "row_readers.h"
#include "vantrel/vantrel.h"

namespace vantrel::common {

template <typename Read>
int FuzzRows(const uint8_t *data, size_t size, Read read) {
  static const TableFields fields = FieldsOf("plu");
  static const TextEncoding encoding("GBK");
  try {
    const std::string text =
        TextAsUtf8(std::string(reinterpret_cast<const char *>(data), size), "UTF-8", "fuzz");
    const RowSource source{"fuzz", {}};
    KeyCheck keys(fields);
    PluRecord record{};
    read(text, [&](const Row &row) {
      KQ_InitPLU(&record);
      FillRecord(fields, source, row, encoding, &record);
      keys.Check(source, row, &record);
      if (!std::memchr(record.Name, 0, sizeof record.Name)) __builtin_trap();
      if (!std::memchr(record.Index, 0, sizeof record.Index)) __builtin_trap();
    });
  } catch (const InputError &) {
  }
  return 0;
}

}  // namespace vantrel::common
