#include "protocol/transfer.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/socket.h"
#include "protocol/codec.h"

namespace vantrel {

std::string CommandLine(std::string_view verb, std::string_view code) {
  return LineBuilder(verb, code).Take();
}

std::string CommandLine(std::string_view verb, std::string_view code, int32_t n, ArgForm form) {
  LineBuilder b(verb, code);
  if (form == ArgForm::Unsigned) {
    b.Unsigned(static_cast<uint32_t>(n));
  } else {
    b.Signed(n);
  }
  return b.Take();
}

bool ClearTable(CClient &link, std::string_view code, int32_t n) {
  if (!SendFixedLine(link, CommandLine("CLR", code, n, ArgForm::Unsigned))) return false;
  if (!SendFixedLine(link, "CLR\tEND\t")) return false;
  return ConfirmIfAsked(link);
}

namespace {

// A read that is the last exchange of its call (a download's, or the
// close's), so the call may end with it.
bool ReadWithinOneWait(CClient &link, UploadOf upload) {
  if (int32_t bound = link.Capabilities().WaitBoundMs(); bound > 0) {
    link.exchange.deadline.Tighten(platform::MonotonicMs() + bound);
  }
  return RunUpload(link, CommandLine("UPL", upload.code), upload,
                   [](const std::vector<std::string_view> &) {});
}

constexpr std::string_view kInformationEndsToo[] = {"INA"};

// The clock read, unless a clock answer that timed out may still come: it
// would be taken for this one's and prove nothing of the download just
// sent. The information read stands in then, which every scale answers as
// well. With both overdue no read can prove it.
bool ConfirmingRead(CClient &link) {
  if (!link.exchange.AnswerMayBeLate("TIM")) return ReadWithinOneWait(link, {"TIM"});
  if (!link.exchange.AnswerMayBeLate("INF"))
    return ReadWithinOneWait(link, {"INF", 0, kInformationEndsToo});
  platform::SetLastSocketError(platform::TimedOutError());
  return false;
}

}  // namespace

bool ClockReadWithinOneWait(CClient &link) { return ReadWithinOneWait(link, {"TIM"}); }

bool ConfirmDownload(CClient &link) {
  const bool confirmed = ConfirmingRead(link);
  link.exchange.downloadUnconfirmed = !confirmed;
  // A serial or USB link that waited in vain leaves no socket error of its
  // own, and a host is to learn the one reason an open link can have.
  if (!confirmed && link.IsOpen() && link.exchange.outOfStep) {
    platform::SetLastSocketError(platform::TimedOutError());
  }
  return confirmed;
}

bool ConfirmsDownloads(CClient &link) {
  return link.exchange.confirmDownloads && link.Capabilities().HasScale();
}

bool ConfirmIfAsked(CClient &link) { return !ConfirmsDownloads(link) || ConfirmDownload(link); }

bool SendRecordLine(CClient &link, const TableSchema &schema, const void *record,
                    std::string &line) {
  line.clear();
  AppendRecordLine(line, schema, record);
  line.append(kCrLf);
  return link.SendLine(line);
}

bool EveryRecordTravels(const TableSchema &schema, const RecordList &records) {
  const RecordCheck check(schema);
  for (std::size_t i = 0; i < records.Count(); ++i) {
    if (!check.Travels(records.At(i))) return false;
  }
  return true;
}

bool RefuseDownload() {
  platform::SetLastSocketError(platform::InvalidArgumentError());
  return false;
}

bool StagingList::EveryRecordTravels() const {
  return noted_ ? notTravelling_ == 0 : vantrel::EveryRecordTravels(schema_, records_);
}

bool DownloadTable(CClient &link, const TableSchema &schema, const StagingList &staging,
                   TransferObserver *observer) {
  if (!staging.EveryRecordTravels()) return RefuseDownload();
  if (!SendFixedLine(link, CommandLine("DWL", schema.code))) return false;
  const std::size_t count = staging.Count();
  if (observer) observer->Started(static_cast<int32_t>(count));
  // Whole record lines are gathered into batches of at most
  // kDownloadBatchBytes (a line longer than that goes alone) and handed
  // over in one SendLine, where the link takes such runs; the bytes are
  // those of one line after the other. A record counts as done once its
  // batch was accepted, and a failed batch ends the download before
  // anything of the next batch or the end line. A link that takes runs is
  // asked before each further batch whether the scale is still there; one
  // that takes single lines, every kLinesPerCloseCheck lines.
  const std::size_t limit = link.Capabilities().TakesRunsOfLines() ? kDownloadBatchBytes : 0;
  std::string batch;
  batch.reserve(limit + 4096);
  std::size_t firstInBatch = 0;
  auto send = [&](std::size_t bytes, std::size_t endRecord) {
    if (firstInBatch > 0 &&
        (limit > 0 ? link.Capabilities().PeerGone() : !PeerStillThere(link, firstInBatch))) {
      return false;
    }
    // A link whose sends never wait (a script file) still ends by its
    // call's deadline.
    if (link.exchange.CallOver()) return false;
    if (!link.SendLine(std::string_view(batch).substr(0, bytes))) return false;
    if (observer) {
      for (std::size_t i = firstInBatch; i < endRecord; ++i) {
        observer->Progress(static_cast<int32_t>(i));
      }
    }
    firstInBatch = endRecord;
    batch.erase(0, bytes);
    return true;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t before = batch.size();
    AppendRecordLine(batch, schema, staging.At(i));
    batch.append(kCrLf);
    if (batch.size() > limit && before > 0 && !send(before, i)) return false;
  }
  if (!batch.empty() && !send(batch.size(), count)) return false;
  return EndDownload(link, schema.code);
}

bool EndDownload(CClient &link, std::string_view code) {
  if (!SendFixedLine(link, CommandLine("END", code))) return false;
  if (ConfirmsDownloads(link)) return ConfirmDownload(link);
  return !link.Capabilities().PeerGone();
}

bool DownloadLine(CClient &link, std::string_view code, std::string_view recordLine) {
  if (!SendFixedLine(link, CommandLine("DWL", code))) return false;
  if (!SendFixedLine(link, recordLine)) return false;
  return EndDownload(link, code);
}

UploadLimits &TheUploadLimits() {
  static UploadLimits limits;
  return limits;
}

bool SetUploadLimits(long long records, long long bytesPerLink, long long bytesTotal) {
  if (records < 0 || bytesPerLink < 0 || bytesTotal < 0) return false;
  auto keepOrSet = [](std::size_t &limit, long long value) {
    if (value == 0) return;
    const auto wide = static_cast<unsigned long long>(value);
    limit = wide > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(wide);
  };
  UploadLimits &limits = TheUploadLimits();
  keepOrSet(limits.maxRecords, records);
  keepOrSet(limits.maxBytes, bytesPerLink);
  keepOrSet(limits.maxTotalBytes, bytesTotal);
  return true;
}

namespace {

// Counts what an upload has brought against the limits: its own, and the
// process-wide total through the charge it takes over from its list (what
// the list's earlier uploads held, since its memory stays) and hands back
// at the end.
class UploadBudget {
 public:
  explicit UploadBudget(const UploadOf &upload)
      : limits_(TheUploadLimits()), recordBytes_(upload.recordBytes), keptIn_(upload.keptIn) {
    if (keptIn_) charge_ = std::move(*keptIn_);
    floor_ = charge_.Bytes();
  }
  // What the list keeps is what it held before or what came now, whichever
  // is more; no more than that, what was taken ahead goes back.
  ~UploadBudget() {
    charge_.LowerTo(std::max(floor_, bytes_));
    if (keptIn_) *keptIn_ = std::move(charge_);
  }
  UploadBudget(const UploadBudget &) = delete;
  UploadBudget &operator=(const UploadBudget &) = delete;

  bool Take(std::size_t lineBytes) {
    ++records_;
    bytes_ += std::max(lineBytes, recordBytes_);
    return records_ <= limits_.maxRecords && bytes_ <= limits_.maxBytes && Charged();
  }

 private:
  // The total is shared by every upload of the process: it is taken a
  // chunk ahead, so that uploads side by side meet on it once a chunk, not
  // once a line, and exactly at its end.
  static constexpr std::size_t kAheadBytes = std::size_t{256} << 10;
  bool Charged() {
    if (bytes_ <= charge_.Bytes()) return true;
    const std::size_t ahead =
        std::min(limits_.maxTotalBytes, (bytes_ / kAheadBytes + 1) * kAheadBytes);
    return (ahead > bytes_ && charge_.RaiseTo(ahead, limits_.maxTotalBytes)) ||
           charge_.RaiseTo(bytes_, limits_.maxTotalBytes);
  }

  UploadLimits limits_;
  std::size_t recordBytes_;
  UploadCharge *keptIn_;
  UploadCharge charge_;
  std::size_t floor_ = 0;
  std::size_t records_ = 0;
  std::size_t bytes_ = 0;
};

// An END line of another command's answer names the table that answer was
// for; one that names none, or the upload's table or kinds, is this one's.
bool NamesOtherTable(const std::vector<std::string_view> &fields, const UploadOf &upload) {
  if (fields.size() < 2 || fields[1].empty() || fields[1] == upload.code) return false;
  return std::find(upload.endsToo.begin(), upload.endsToo.end(), fields[1]) == upload.endsToo.end();
}

}  // namespace

bool RunUpload(CClient &link, std::string_view commandLine, UploadOf upload,
               const LineHandler &onLine) {
  if (!SendFixedLine(link, commandLine)) return false;
  return ReceiveUpload(link, upload, onLine);
}

bool ReceiveUpload(CClient &link, UploadOf upload, const LineHandler &onLine) {
  return ReceiveNestedUpload(link, upload, onLine, {});
}

bool ReceiveNestedUpload(CClient &link, UploadOf upload, const LineHandler &onLine,
                         const std::function<bool()> &atTopLevel) {
  UploadBudget budget(upload);
  ExchangeState &exchange = link.exchange;
  std::string_view line;
  std::vector<std::string_view> fields;
  std::vector<std::string> held;
  // True when the line in `fields` ends this upload.
  auto deliver = [&](const std::vector<std::string_view> &f) {
    if (f[0] == "END" && (!atTopLevel || atTopLevel())) return true;
    onLine(f);
    return false;
  };
  // An answer given up on while the link stays open may still come.
  auto late = [&link, &exchange, &upload] {
    if (link.IsOpen() && exchange.outOfStep && !exchange.AnswerMayBeLate(upload.code)) {
      exchange.lateAnswers.emplace_back(upload.code);
    }
    return false;
  };
  for (;;) {
    if (!link.ReceiveLineView(line)) return late();
    // An empty line counts as any other: a scale that sends nothing but
    // line ends must not keep the call going either.
    if (!budget.Take(line.size())) {
      link.Capabilities().Abandon();
      return false;
    }
    if (exchange.CallOver()) return late();
    SplitFields(line, kTab, fields);
    if (fields.empty()) continue;
    if (!exchange.outOfStep && fields[0] == "END" && link.Capabilities().AnswersCanBeStale() &&
        NamesOtherTable(fields, upload)) {
      exchange.MarkTimedOut();
      return late();
    }
    if (exchange.outOfStep) {
      if (fields[0] != "END") {
        held.emplace_back(line);
        continue;
      }
      exchange.outOfStep = false;
      exchange.lateAnswers.clear();
      if (NamesOtherTable(fields, upload)) {
        held.clear();
        continue;
      }
      std::vector<std::string_view> heldFields;
      for (const std::string &h : held) {
        SplitFields(h, kTab, heldFields);
        onLine(heldFields);
      }
      held.clear();
    }
    if (deliver(fields)) return SendFixedLine(link, "UPL\tEND\t");
  }
}

bool OpenUpload(CClient &link, std::string_view code, int32_t n, ArgForm form,
                TransferObserver *observer) {
  if (!SendFixedLine(link, CommandLine("UPL", code, n, form))) return false;
  if (observer) observer->Started(-1);
  return true;
}

bool UploadTable(CClient &link, const TableSchema &schema, int32_t n, ArgForm form,
                 RecordList &into, TransferObserver *observer) {
  into.Clear();
  if (!OpenUpload(link, schema.code, n, form, observer)) return false;
  // Parsed straight into the list: the parse writes every byte of the
  // record, so no scratch copy is needed.
  return ReceiveUpload(link, {schema.code, schema.recordSize, {}, &into.held},
                       [&](const std::vector<std::string_view> &fields) {
                         if (fields[0] != schema.code) return;
                         ParseRecordLine(schema, fields, into.AppendSlot());
                         if (observer) observer->Progress(static_cast<int32_t>(into.Count()) - 1);
                       });
}

// A null record pointer is refused rather than dereferenced: hosts are
// expected to pass full records, but a crash inside the host is the worst
// way to learn that one did not.
void TableInit(const FlatTable &t, void *record) {
  if (record) InitRecord(t.schema, record);
}

int TableClear(const FlatTable &t, CClient *link, int32_t n) {
  if (!Usable(link)) return 0;
  return ClearTable(*link, t.schema.code, n) ? 1 : 0;
}

int TableRestartStaging(const FlatTable &t) {
  t.staging.Restart();
  return 1;
}

int TableStage(const FlatTable &t, const void *record) {
  if (!record) return 0;
  t.staging.Stage(record);
  return 1;
}

int TableStageMany(const FlatTable &t, const void *records, int32_t count) {
  if (count < 0 || (count > 0 && !records)) return -1;
  const auto *bytes = static_cast<const unsigned char *>(records);
  const std::size_t size = t.schema.recordSize;
  for (int32_t i = 0; i < count; ++i) t.staging.Stage(bytes + static_cast<std::size_t>(i) * size);
  return count;
}

int DownloadFlatTable(const FlatTable &t, CClient *link) {
  if (!Usable(link)) return 0;
  return DownloadTable(*link, t.schema, t.staging) ? 1 : 0;
}

int UploadFlatTable(const FlatTable &t, CClient *link, int32_t n) {
  if (!Usable(link)) return 0;
  return UploadTable(*link, t.schema, n, ArgForm::Unsigned, UploadsOf(t, *link)) ? 1 : 0;
}

int TableFirstUploaded(const FlatTable &t, CClient *link) {
  if (!Usable(link)) return 0;
  return static_cast<int>(UploadsOf(t, *link).First());
}

int TableNextUploaded(const FlatTable &t, CClient *link, void *record) {
  if (!Usable(link) || !record) return 0;
  return UploadsOf(t, *link).Next(record) ? 1 : 0;
}

}  // namespace vantrel
