// Print formats as rows: each format record with the item records staged
// under its number. In JSON a format carries its items as an array under
// "Items"; as CSV, formats and items are two files, each item naming its
// format in a "Format" column.
#pragma once

#include <string>
#include <vector>

#include "shared.h"
#include "verify.h"
#include "vantrel/vantrel.h"

namespace vantrel::cli {

struct FormatWithItems {
  PrintFormatRecord format;
  std::vector<PrintFormatItemRecord> items;
};

// The fields of the two record kinds, as the library describes them.
const TableFields &FormatFieldsOf();
const TableFields &ItemFieldsOf();

// An InputError naming file, line or record and column for anything the
// table's checks refuse, before anything is staged.
std::vector<FormatWithItems> ReadFormatsJson(const std::string &path,
                                             const common::ReadOptions &options,
                                             const TextEncoding &encoding);
std::vector<FormatWithItems> ReadFormatsCsv(const std::string &path, const std::string &itemsPath,
                                            const common::ReadOptions &options,
                                            const TextEncoding &encoding);

// Empties the staging and stages every format with its items.
void StageFormats(const std::vector<FormatWithItems> &formats);
// What the link read.
std::vector<FormatWithItems> WalkFormats(KQ_Link *link);

// The formats sent against those read back, by Number, their items in
// order; an item that differs counts its format.
common::Comparison CompareFormats(const std::vector<FormatWithItems> &sent,
                                  const std::vector<FormatWithItems> &onScale,
                                  const TextEncoding &encoding);

// JSON to formatsPath (itemsPath unused), or CSV to both files; an empty
// path is standard output.
void WriteFormats(const std::vector<FormatWithItems> &formats, const TextEncoding &encoding,
                  Format format, const std::string &formatsPath, const std::string &itemsPath);

}  // namespace vantrel::cli
