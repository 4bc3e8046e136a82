// The transfer steps every table shares: clear, download, upload and walk.
// They are written once here; a table is a schema (or, for nested record
// kinds, a line handler) plus its lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/client.h"
#include "protocol/record_list.h"
#include "protocol/schema.h"
#include "protocol/staging_list.h"

namespace vantrel {

// How the n of an upload command goes out: the table functions write it
// unsigned (-1 as 4294967295), the window workers signed.
enum class ArgForm { Unsigned, Signed };

// "VERB\tCODE\t" and, when given, n and a TAB.
std::string CommandLine(std::string_view verb, std::string_view code);
std::string CommandLine(std::string_view verb, std::string_view code, int32_t n, ArgForm form);

// Told what a transfer has done so far, for the progress window. Started
// comes once the command line is out; Progress after each record.
class TransferObserver {
 public:
  virtual ~TransferObserver() = default;
  virtual void Started(int32_t total) = 0;
  virtual void Progress(int32_t done) = 0;
};

// Clear steps: the command line, then "CLR\tEND\t", then, where the link
// confirms downloads, the confirming exchange.
bool ClearTable(CClient &link, std::string_view code, int32_t n);

// The clock read ("UPL\tTIM\t", the scale's lines up to its END line,
// "UPL\tEND\t"), the smallest exchange every scale answers, with what it
// brings ignored. Bounded by one wait of the link (WaitBoundMs) on top of
// the wait for each line, so a scale that keeps sending lines cannot hold
// it longer. True when the END line came and the acknowledgement went out.
bool ClockReadWithinOneWait(CClient &link);

// The confirming exchange after the last line of a download: the clock
// read. A scale handles its lines in order, so its answer proves that it
// took every line before it; a download is done only then. False when the
// answer did not come: the link is then out of step and the thread's error
// ETIMEDOUT after a time-out (on every kind of link), and the link is not
// open after the scale closed or reset it. Sets downloadUnconfirmed.
bool ConfirmDownload(CClient &link);
// Whether downloads on the link end with the confirming exchange: a scale
// answers there (HasScale) and the host has not turned it off
// (KQ_SetDownloadConfirm).
bool ConfirmsDownloads(CClient &link);
// ConfirmDownload where the link confirms downloads, else true: for the
// front-ends that hand a scale a whole text of lines.
bool ConfirmIfAsked(CClient &link);

// Sends one record line with its CR LF, built in the caller's line so that a
// download loop reuses one buffer for all its records.
bool SendRecordLine(CClient &link, const TableSchema &schema, const void *record,
                    std::string &line);

// A scale that closed or reset the connection half-way through a long
// download is seen by asking the link, without waiting, before each
// further piece of it. A peer found gone fails the download; the link is
// then not open. The end of a download: the END line, then the confirming
// exchange, or, where the link does not confirm downloads, the same look
// for a scale that went.
bool EndDownload(CClient &link, std::string_view code);
inline constexpr std::size_t kLinesPerCloseCheck = 256;
inline bool PeerStillThere(CClient &link, std::size_t linesSent) {
  return linesSent % kLinesPerCloseCheck != 0 || !link.Capabilities().PeerGone();
}

// A download holding a record that the wire cannot carry (RecordTravels:
// a text that would split its field or end its line, a real the writer
// would send as zero) is refused before its first line: nothing is sent,
// the staging is left as it is, and the thread's error is EINVAL.
// RefuseDownload sets that error and gives the download's false.
bool EveryRecordTravels(const TableSchema &schema, const RecordList &records);
bool RefuseDownload();

// Download steps for a flat table: the check above, the opening line, one
// record line per staged record, the end line. Stops at the first failed
// send. The record lines reach the link in runs of whole lines of at most
// this many bytes.
inline constexpr std::size_t kDownloadBatchBytes = std::size_t{64} << 10;
bool DownloadTable(CClient &link, const TableSchema &schema, const StagingList &staging,
                   TransferObserver *observer = nullptr);

// Download steps for a record kind of one line (clock, info, passwords, RW
// values): the opening line, the record line (without CR LF), the end line.
bool DownloadLine(CClient &link, std::string_view code, std::string_view recordLine);

// What one upload may bring before it is given up on: a scale that streams
// record lines without ever ending its answer must not keep a call running
// or fill memory. Each line counts as one record and as the larger of its
// own length and the record it fills. All uploads of the process together
// hold at most maxTotalBytes, so that many such scales at once cannot fill
// the machine either.
inline constexpr std::size_t kDefaultUploadTotalBytes =
    sizeof(void *) >= 8 ? std::size_t{2} << 30 : std::size_t{512} << 20;
struct UploadLimits {
  std::size_t maxRecords = 1'000'000;
  std::size_t maxBytes = std::size_t{512} << 20;
  std::size_t maxTotalBytes = kDefaultUploadTotalBytes;
};
// Process-wide; read by every upload as it starts. Set by the host
// (KQ_SetUploadLimits) while no transfer runs, and by tests.
UploadLimits &TheUploadLimits();
// KQ_SetUploadLimits: 0 keeps a limit as it is; false, changing nothing,
// when any value is negative. Values beyond what the process can address
// count as no bound below it.
bool SetUploadLimits(long long records, long long bytesPerLink, long long bytesTotal);

// The table an upload asks for, the size of the record each of its lines
// fills (0 when a line fills no stored record), and the other codes an END
// line of its answer may name (the kinds of a nested answer).
struct UploadOf {
  std::string_view code;
  std::size_t recordBytes = 0;
  std::span<const std::string_view> endsToo = {};
  // Where the records stay once the upload is over (a list's held), so that
  // they keep counting against the process-wide total; null when the lines
  // fill no list.
  UploadCharge *keptIn = nullptr;
};

// Upload loop shared by every table: sends the command line, then hands the
// fields of each received line that has any to onLine, until a line whose
// first field is "END"; then acknowledges with "UPL\tEND\t". True only when
// the acknowledgement went out. onLine also sees lines of other codes: the
// handler decides what it keeps.
//
// An END line that names another table than the upload's is the end of an
// answer to some other command: on a link in step the upload fails there,
// keeping what it has, and the link is out of step. On a link out of step
// (an earlier receive timed out) the lines are held back until an END
// line: one that names another table ends the stale answer, which is
// dropped, and the upload goes on; any other END line puts the link back
// in step and the held lines are this answer's. Every line, an empty one
// too, counts against TheUploadLimits(), its own and the total of all
// uploads of the process, and is checked against the call's deadline: an
// upload beyond the limits fails and abandons the link, as it is out of
// step for good; one past the deadline fails out of step.
using LineHandler = std::function<void(const std::vector<std::string_view> &fields)>;
bool RunUpload(CClient &link, std::string_view commandLine, UploadOf upload,
               const LineHandler &onLine);
// The receiving half of RunUpload, for callers that send the command
// themselves (the window workers report progress in between).
bool ReceiveUpload(CClient &link, UploadOf upload, const LineHandler &onLine);
// The same for nested tables (reports, print formats): a line whose first
// field is "END" ends the upload only while atTopLevel answers true; inside
// a nested block it goes to onLine like any other line, so a stray END in
// the middle of a report does not cut the report short.
bool ReceiveNestedUpload(CClient &link, UploadOf upload, const LineHandler &onLine,
                         const std::function<bool()> &atTopLevel);

// The opening of every table upload: the command line with its n, then
// Started(-1), as the number of records is known only at the end line.
bool OpenUpload(CClient &link, std::string_view code, int32_t n, ArgForm form,
                TransferObserver *observer);

// Upload steps for a flat table into the given list (emptied first).
bool UploadTable(CClient &link, const TableSchema &schema, int32_t n, ArgForm form,
                 RecordList &into, TransferObserver *observer = nullptr);

// A flat table's process-wide staging list and its slot for the per-link
// upload list, so that its eight exports are one line each.
struct FlatTable {
  const TableSchema &schema;
  StagingList &staging;
  std::size_t uploadSlot;
};

// The list the last upload of table on link filled.
inline RecordList &UploadsOf(const FlatTable &table, CClient &link) {
  return link.tables.Get<RecordList>(table.uploadSlot, table.schema.recordSize);
}

// The FlatTable of the table whose schema Schema returns, its staging list
// sized from the schema. Keyed on the schema's function, so that every table
// has statics of its own.
template <const TableSchema &(*Schema)()>
const FlatTable &FlatTableOf() {
  static StagingList staging{Schema()};
  static const FlatTable table{Schema(), staging, LinkTableSlots::NewSlot()};
  return table;
}

void TableInit(const FlatTable &t, void *record);
int TableClear(const FlatTable &t, CClient *link, int32_t n);
int TableRestartStaging(const FlatTable &t);
int TableStage(const FlatTable &t, const void *record);
// count records of the table's size, one after the other, staged as count
// SetNext calls would; count, or -1 (nothing staged) for a negative count
// or null records with a positive count.
int TableStageMany(const FlatTable &t, const void *records, int32_t count);
int DownloadFlatTable(const FlatTable &t, CClient *link);
int UploadFlatTable(const FlatTable &t, CClient *link, int32_t n);
int TableFirstUploaded(const FlatTable &t, CClient *link);
int TableNextUploaded(const FlatTable &t, CClient *link, void *record);

}  // namespace vantrel
