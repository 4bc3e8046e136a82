/*
 * Carries print formats, each with its list of items, between JSON or CSV files, the library's
 * staging and a link's read-back, and compares two such lists. The readers build a vector of
 * FormatWithItems and check it as they go; StageFormats hands that vector to the library, and
 * WalkFormats turns what a link has read into the same shape. CompareFormats then pairs the two
 * lists by Number. One field table per record kind drives filling, comparing and writing alike.
 */
#include "print_format_rows.h"

#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

#include "failure.h"
#include "output.h"

namespace vantrel::cli {

namespace {

constexpr const char *kItemsKey = "Items";
constexpr const char *kFormatColumn = "Format";

const TableFields &FormatFields() { return FormatFieldsOf(); }
const TableFields &ItemFields() { return ItemFieldsOf(); }

// The order matters: zeroed, then the library's defaults, then the row's values on top.
// Initialising after FillRecord could undo what the file said.
PrintFormatRecord FormatOf(const RowSource &source, const Row &row, const TextEncoding &encoding) {
  PrintFormatRecord format{};
  KQ_InitPrintFormat(&format);
  common::FillRecord(FormatFields(), source, row, encoding, &format);
  return format;
}

PrintFormatItemRecord ItemOf(const RowSource &source, const Row &row,
                             const TextEncoding &encoding) {
  PrintFormatItemRecord item{};
  KQ_InitPrintFormatItem(&item);
  common::FillRecord(ItemFields(), source, row, encoding, &item);
  return item;
}

// Gives "formats.json: record 3" for the row whose record is 3; ReadFormatsJson appends ": Items"
// to it for errors inside the array.
std::string RecordPlace(const std::string &path, const Row &row) {
  return path + ": record " + std::to_string(row.record);
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference, and the pointer
// ReadFormatsCsv takes to it, stay valid.
const TableFields &FormatFieldsOf() {
  static const TableFields fields = common::FieldsOf("printformat");
  return fields;
}

const TableFields &ItemFieldsOf() {
  static const TableFields fields = common::FieldsOf("printformatitem");
  return fields;
}

std::vector<FormatWithItems> ReadFormatsJson(const std::string &path,
                                             const common::ReadOptions &options,
                                             const TextEncoding &encoding) {
  std::vector<FormatWithItems> out;
  const RowSource source{path, {}};
  common::KeyCheck keys(FormatFields());
  common::ReadRowsEach(path, options, [&](const Row &read) {
    // A copy, because the row passed in is const and its Items array has to come out before the
    // format is filled.
    Row row = read;
    FormatWithItems entry{};
    std::vector<Row> items;
    // A scalar such as "Items": 5 arrives among the cells, an array among the nested rows, so
    // finding the key here means the wrong shape.
    for (auto at = row.cells.begin(); at != row.cells.end(); ++at) {
      if (at->first == kItemsKey)
        throw InputError(RecordPlace(path, row) + ": Items must be an array");
    }
    // Moves the array out and erases its entry, leaving FormatOf the format's own fields. The
    // erase invalidates the iterator, hence the break right after it. A format without the key
    // keeps an empty item list.
    for (auto at = row.nested.begin(); at != row.nested.end(); ++at) {
      if (at->first != kItemsKey) continue;
      items = std::move(at->second);
      row.nested.erase(at);
      break;
    }
    entry.format = FormatOf(source, row, encoding);
    keys.Check(source, row, &entry.format);
    const RowSource itemSource{RecordPlace(path, row) + ": Items", {}};
    for (const Row &item : items) entry.items.push_back(ItemOf(itemSource, item, encoding));
    out.push_back(std::move(entry));
  });
  return out;
}

std::vector<FormatWithItems> ReadFormatsCsv(const std::string &path, const std::string &itemsPath,
                                            const common::ReadOptions &options,
                                            const TextEncoding &encoding) {
  std::vector<FormatWithItems> out;
  const RowSource formats{path, {}};
  common::KeyCheck keys(FormatFields());
  common::ReadOptions checked = options;
  // Only the formats file is read with the field list set. The items file uses the plain options,
  // since its rows also carry the Format column.
  checked.fields = &FormatFields();
  common::ReadRowsEach(path, checked, [&](const Row &row) {
    out.push_back({FormatOf(formats, row, encoding), {}});
    keys.Check(formats, row, &out.back().format);
  });
  // Without an items file the formats are returned with empty item lists.
  if (itemsPath.empty()) return out;
  const RowSource items{itemsPath, {}};
  common::ReadRowsEach(itemsPath, options, [&](const Row &read) {
    Row row = read;
    int32_t number = 0;
    bool found = false;
    for (auto at = row.cells.begin(); at != row.cells.end(); ++at) {
      if (at->first != kFormatColumn) continue;
      const std::string &text = at->second.text;
      // The whole text must be one int32_t: "12x" stops before the end, "3000000000" is out of
      // range, and " 12" or "+12" fails at its first character.
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw InputError(itemsPath + ":" + std::to_string(row.line) + ": column \"Format\": \"" +
                         common::Shown(text) + "\" is not a whole number");
      }
      // Format names the owner and is no field of the item, so it leaves the row before ItemOf
      // fills the record. The text reference dies with it and is not used afterwards.
      row.cells.erase(at);
      found = true;
      break;
    }
    if (!found) {
      throw InputError(itemsPath + ":" + std::to_string(row.line) +
                       ": no \"Format\" column naming the format number of the item");
    }
    const PrintFormatItemRecord item = ItemOf(items, row, encoding);
    bool placed = false;
    // The items file may list its rows in any order, as each is matched by number. The search has
    // no early exit, so an item joins every entry that has its number.
    for (auto &entry : out) {
      if (entry.format.Number == number) {
        entry.items.push_back(item);
        placed = true;
      }
    }
    if (!placed) {
      throw InputError(itemsPath + ":" + std::to_string(row.line) + ": no format number " +
                       std::to_string(number) + " in " + path);
    }
  });
  return out;
}

// The staging calls take no link: they fill state the library holds, which must be complete before
// a send begins. The first pass stages the formats and starts an item list for each number; the
// second fills those lists, so a list is always started before an item is added.
void StageFormats(const std::vector<FormatWithItems> &formats) {
  KQ_SetFirstPrintFormat();
  for (const auto &entry : formats) {
    KQ_SetNextPrintFormat(&entry.format);
    KQ_SetFirstPrintFormatItem(entry.format.Number);
  }
  for (const auto &entry : formats) {
    for (const auto &item : entry.items) KQ_SetNextPrintFormatItem(entry.format.Number, &item);
  }
}

// Walks what the link already holds, so the table must have been read first, as PutFormats does
// with KQ_GetPrintFormat. If a call fails before the announced count is reached, the list is
// simply shorter.
std::vector<FormatWithItems> WalkFormats(KQ_Link *link) {
  std::vector<FormatWithItems> out;
  const int count = KQ_GetFirstPrintFormat(link);
  for (int i = 0; i < count; ++i) {
    FormatWithItems entry{};
    if (!KQ_GetNextPrintFormat(link, &entry.format)) break;
    out.push_back(std::move(entry));
  }
  // Items are fetched only after the walk over the formats has ended, so the two walks on the same
  // link never interleave.
  for (auto &entry : out) {
    const int items = KQ_GetFirstPrintFormatItem(link, entry.format.Number);
    PrintFormatItemRecord item{};
    for (int k = 0; k < items && KQ_GetNextPrintFormatItem(link, entry.format.Number, &item); ++k) {
      entry.items.push_back(item);
    }
  }
  return out;
}

namespace {

// Copies the bare records, without their items, into the flat buffer that CompareRecords takes.
Records FormatRecords(const std::vector<FormatWithItems> &formats) {
  Records records{sizeof(PrintFormatRecord), {}};
  for (const auto &entry : formats) std::memcpy(records.Add(), &entry.format, records.size);
  return records;
}

Records ItemRecords(const FormatWithItems &entry) {
  Records records{sizeof(PrintFormatItemRecord), {}};
  for (const auto &item : entry.items) std::memcpy(records.Add(), &item, records.size);
  return records;
}

// Returns the first entry with that number, or null; the pointer is into the vector passed in.
const FormatWithItems *FindFormat(const std::vector<FormatWithItems> &formats, int32_t number) {
  for (const auto &entry : formats) {
    if (entry.format.Number == number) return &entry;
  }
  return nullptr;
}

}  // namespace

// The format records are compared first as one flat table, then the item lists of each format
// present on both sides. An item difference adds at most one to differing per format, however many
// of its items differ.
common::Comparison CompareFormats(const std::vector<FormatWithItems> &sent,
                                  const std::vector<FormatWithItems> &onScale,
                                  const TextEncoding &encoding) {
  common::Comparison result =
      common::CompareRecords(FormatFields(), FormatRecords(sent), FormatRecords(onScale), encoding);
  for (const auto &mine : sent) {
    const FormatWithItems *theirs = FindFormat(onScale, mine.format.Number);
    if (!theirs) continue;  // counted with the formats
    const common::Comparison items =
        common::CompareRecords(ItemFields(), ItemRecords(mine), ItemRecords(*theirs), encoding, 1);
    const bool sameCount = mine.items.size() == theirs->items.size();
    if (items.Same() && sameCount) continue;
    ++result.differing;
    // From five descriptions on, differences are still counted but no longer described.
    if (result.differences.size() >= 5) continue;
    const std::string name = "Number " + std::to_string(mine.format.Number);
    // Covers lists whose compared items agree but whose lengths do not, and a first difference
    // that names no field; both are reported as a count of items.
    if (items.Same() || items.differences.front().field.empty()) {
      result.differences.push_back({name, "the count of items", std::to_string(mine.items.size()),
                                    std::to_string(theirs->items.size())});
    } else {
      common::Difference d = items.differences.front();
      // Drops the key's first word and puts the format in front: "Number 4" under format 7 becomes
      // "Number 7, item 4". A key without a space is kept whole, because npos + 1 wraps to 0.
      d.key = name + ", item " + d.key.substr(d.key.find(' ') + 1);
      result.differences.push_back(std::move(d));
    }
  }
  return result;
}

// JSON nests the items after each format's fields and returns early; the other path builds two
// flat tables, tied together by the Format column.
void WriteFormats(const std::vector<FormatWithItems> &formats, const TextEncoding &encoding,
                  Format format, const std::string &formatsPath, const std::string &itemsPath) {
  const auto formatColumns = FormatFields().ColumnNames();
  const auto itemColumns = ItemFields().ColumnNames();
  if (format == Format::Json) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < formats.size(); ++i) {
      auto object = common::RowJson(
          formatColumns, RecordCells(FormatFields(), &formats[i].format, encoding, i + 1));
      nlohmann::ordered_json items = nlohmann::ordered_json::array();
      for (std::size_t k = 0; k < formats[i].items.size(); ++k) {
        items.push_back(common::RowJson(
            itemColumns, RecordCells(ItemFields(), &formats[i].items[k], encoding, k + 1)));
      }
      object[kItemsKey] = std::move(items);
      doc.push_back(std::move(object));
    }
    WriteText(formatsPath, doc.dump(2) + "\n");
    return;
  }
  RowTable formatTable{formatColumns, {}};
  RowTable itemTable{itemColumns, {}};
  // The header gains Format in front, and each item row below gets its number in front too; the
  // two inserts must stay in step or the values shift by a column.
  itemTable.columns.insert(itemTable.columns.begin(), kFormatColumn);
  for (std::size_t i = 0; i < formats.size(); ++i) {
    formatTable.rows.push_back(RecordCells(FormatFields(), &formats[i].format, encoding, i + 1));
    for (std::size_t k = 0; k < formats[i].items.size(); ++k) {
      auto cells = RecordCells(ItemFields(), &formats[i].items[k], encoding, k + 1);
      cells.insert(cells.begin(), {std::to_string(formats[i].format.Number), Cell::Type::Number});
      itemTable.rows.push_back(std::move(cells));
    }
  }
  WriteOutput(formatsPath, formatTable, format);
  WriteOutput(itemsPath, itemTable, format);
}

}  // namespace vantrel::cli
