// put: a file of records to every scale. Everything is read and checked
// before the first connection, so a bad file sends nothing.
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "output.h"
#include "print_format_rows.h"
#include "scale_run.h"
#include "table_commands.h"
#include "verify.h"
#include "wire_values.h"

namespace vantrel::cli {

namespace {

// A format given as an option wins over the one taken from the file.
Format InputFormat(const GlobalOptions &options, const std::string &path) {
  if (!options.format.empty()) return ParseFormat(options.format);
  return FormatOfFile(path);
}

// Returns 0 when no delimiter was given. Tab may be typed as a word, as a backslash and t, or as
// the character itself. The quote and the line ends are refused because CSV gives them a meaning
// of their own, and so is a character of several UTF-8 bytes, which does not fit a char.
char Delimiter(const std::string &text) {
  if (text.empty()) return 0;
  if (text == "tab" || text == "TAB" || text == "\\t" || text == "\t") return '\t';
  if (text.size() == 1 && text != "\"" && text != "\r" && text != "\n") return text[0];
  throw UsageFailure("--delimiter takes one character, such as \",\" or \";\", or tab");
}

common::ReadOptions InputOptions(const GlobalOptions &options, const TableArgs &args) {
  common::ReadOptions read;
  read.format = InputFormat(options, args.file);
  read.delimiter = Delimiter(args.delimiter);
  read.inputEncoding = args.inputEncoding;
  // An unknown name is a usage error before the file is read.
  const TextEncoding check(read.inputEncoding);
  return read;
}

[[noreturn]] void ReadBackFailed(const GlobalOptions &options) {
  // Saved before anything else, since the library call and the string work below may change errno.
  const int systemError = errno;
  throw std::runtime_error("verify: reading the table back failed: " +
                           FailureReason(options, {KQ_GetLastError(), systemError, 0, 0}));
}

// For 2 of 40 the text begins "verify: the scale holds 2 of the 40 records sent otherwise:", and
// what follows describes the differences.
std::string Differ(std::size_t differing, std::size_t sent, const std::string &what) {
  return "verify: the scale holds " + std::to_string(differing) + " of the " +
         std::to_string(sent) + " records sent otherwise: " + what;
}

// Reads and checks both files, resolves the targets, and only then stages, so an error in either
// leaves the staging untouched. The verify step refers to the locals of this function, so the job
// must not outlive the call.
ExitStatus PutFormats(const GlobalOptions &options, const TableArgs &args) {
  const TextEncoding encoding(options.encoding);
  const common::ReadOptions read = InputOptions(options, args);
  const auto formats = read.format == Format::Json
                           ? ReadFormatsJson(args.file, read, encoding)
                           : ReadFormatsCsv(args.file, args.itemsFile, read, encoding);
  const std::vector<Target> targets = ResolveTargets(options);
  StageFormats(formats);
  ScaleJob job;
  const std::optional<int> clearN = args.clearN;
  job.perLink = [clearN](KQ_Link *link) {
    // A failed clear ends the link's job before the set, so new formats are not sent on top of a
    // table that could not be cleared.
    if (clearN && KQ_ClearPrintFormat(link, *clearN) != 1) return false;
    return KQ_SetPrintFormat(link) == 1;
  };
  // The window send is offered only without a clear: it has no step that would clear each link
  // first.
  if (!clearN) job.window = [] { return KQ_SetPrintFormat_Window(nullptr, 1); };
  // Adds up the line size of each format and item, so that job.bytes covers all that is staged; a
  // verify adds kTableBytes for the read-back.
  for (const auto &entry : formats) {
    job.bytes += common::LineBytesOf(FormatFieldsOf(), &entry.format);
    for (const auto &item : entry.items) job.bytes += common::LineBytesOf(ItemFieldsOf(), &item);
  }
  if (args.verify) {
    job.bytes += kTableBytes;
    job.afterActivity = "verifying";
    job.after = [&](std::size_t, KQ_Link *link) {
      // The read has to succeed before WalkFormats, which only walks what the link already holds.
      if (KQ_GetPrintFormat(link, 0) != 1) ReadBackFailed(options);
      const common::Comparison c = CompareFormats(formats, WalkFormats(link), encoding);
      if (!c.Same())
        throw std::runtime_error(Differ(c.differing, formats.size(), DescribeDifferences(c)));
    };
  }
  return RunOnScales(options, targets, job);
}

}  // namespace

// Print formats branch off because their items need a second record kind; the other tables go
// through the function pointers of their TableKind.
ExitStatus PutTable(const GlobalOptions &options, const TableArgs &args) {
  if (args.table == "report") {
    throw UsageFailure("sales reports can only be read from a scale (get report)");
  }
  if (args.table == "printformat") return PutFormats(options, args);
  const TextEncoding encoding(options.encoding);
  const TableKind &kind = FlatKind(args);
  const TableFields fields = FieldsOf(kind);
  // Each record is staged as it is read; only a verify keeps a copy.
  ScaleJob job;
  Records records{fields.RecordSize(), {}};
  // Starts the staging before the file is read, because the callback below stages each record as
  // it comes. A bad record further down throws before any target is resolved, so what was staged
  // by then is not sent.
  kind.setFirst();
  common::ReadRecordsEach(args.file, InputOptions(options, args), fields, kind.init, encoding,
                          [&](const void *record) {
                            kind.setNext(record);
                            job.bytes += common::LineBytesOf(fields, record);
                            if (args.verify) std::memcpy(records.Add(), record, records.size);
                          });
  const std::vector<Target> targets = ResolveTargets(options);
  const std::optional<int> clearN = args.clearN;
  job.perLink = [&kind, clearN](KQ_Link *link) {
    if (clearN && kind.clear(link, *clearN) != 1) return false;
    return kind.set(link) == 1;
  };
  // Besides the rule on clearing, not every table need have a window send, so the pointer is
  // tested first.
  if (kind.setWindow && !clearN) job.window = [&kind] { return kind.setWindow(nullptr, 1); };
  if (args.verify) {
    job.bytes += kTableBytes;
    job.afterActivity = "verifying";
    // The copies in records are filled only when a verify was asked for, and this step is set up
    // under the same condition. A difference is thrown as an error, with the count and a
    // description.
    job.after = [&](std::size_t, KQ_Link *link) {
      if (!GetRecords(kind, link, 0)) ReadBackFailed(options);
      const common::Comparison c =
          common::CompareRecords(fields, records, WalkUpload(kind, link), encoding);
      if (!c.Same()) {
        throw std::runtime_error(Differ(c.differing, records.Count(), DescribeDifferences(c)));
      }
    };
  }
  return RunOnScales(options, targets, job);
}

}  // namespace vantrel::cli
