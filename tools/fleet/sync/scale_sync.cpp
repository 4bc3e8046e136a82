#include "scale_sync.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "store/record_pack.h"

namespace vantrel::fleet {
namespace {

// The error of the last failed call, in words a shop manager can act on.
std::string Reason(const std::string &doing, int timeoutMs) {
  const int code = KQ_GetLastError();
  std::string why;
  if (code == ETIMEDOUT || code == EAGAIN) {
    why = "no answer within " + std::to_string(timeoutMs) + " ms";
  } else if (code == ECONNREFUSED) {
    why = "the connection was refused (is the scale's program running?)";
  } else if (code == EHOSTUNREACH || code == ENETUNREACH) {
    why = "the scale cannot be reached on the network";
  } else if (code == ECONNRESET || code == EPIPE) {
    why = "the scale closed the connection";
  } else if (code != 0) {
    why = std::strerror(code);
  } else {
    why = "the scale did not take it";
  }
  return doing + ": " + why;
}

struct Link {
  KQ_Link *link = nullptr;
  ~Link() { KQ_Close(link); }
};

std::string InfoText(const InfoRecord &info) {
  std::string text;
  for (const char *part :
       {info.InaText1, info.InaText2, info.InfText1, info.InfText2, info.InfText3}) {
    text.append(part, strnlen(part, 256)).push_back('|');
  }
  return text + std::to_string(info.InfNumber);
}

// Why a table's work cannot go to the scale: a record its code page cannot
// have. Nothing of the table is sent then, so it never holds half a batch.
std::string Unsendable(const TableJob &t, const TableWork &work) {
  for (const PlannedRecord &r : work.Plan().send) {
    if (const std::string *why = t.desired->Refusal(r.record)) {
      return std::string(t.table->name) + " " + std::to_string(r.key) + ", " + *why +
             "; nothing of " + std::string(t.table->name) + " was sent";
    }
  }
  return {};
}

class Session {
 public:
  Session(const SyncJob &job, StagingGate &gate, SyncResult &result)
      : job_(job), gate_(gate), result_(result) {}
  // The close reads the scale's clock too: it is held to the lease as well.
  ~Session() {
    if (link_.link) Bound(0);
  }

  bool Open(const LinkSettings &settings);
  bool ReadBack(const TableJob &t, std::map<int64_t, std::string> &records);
  // marked: the fleet holds a mark for the table, which a clear undoes.
  bool Send(const std::shared_ptr<const TableWork> &work, bool marked, TableResult &out);
  bool CheckFirst(const TableJob &t, std::shared_ptr<const TableWork> &work, TableResult &out);
  bool Verify(const TableJob &t, TableResult &out);
  int Timeout() const { return job_.scale.timeoutMs; }
  // Bounds the next call on the link by what it moves: a scale that
  // trickles its answer cannot hold a worker for longer.
  void Bound(std::size_t records);
  KQ_Link *Handle() const { return link_.link; }

 private:
  bool Fail(const std::string &doing) {
    result_.error = Reason(doing, Timeout());
    return false;
  }
  // Whether the scale is still this server's to drive before doing.
  bool MayGoOn(const std::string &doing) {
    if (!job_.leaseLeftMs || job_.leaseLeftMs() > 0) return true;
    result_.leaseLost = true;
    result_.error = "stopped before " + doing + ": this server's lease on the scale ran out";
    return false;
  }

  const SyncJob &job_;
  LinkSettings settings_;
  StagingGate &gate_;
  SyncResult &result_;
  Link link_;
};

void Session::Bound(std::size_t records) {
  // A flow-controlled scale takes about 10 kB/s, some 40 ms a record.
  const int64_t perRecord = job_.scale.mode == "plain" ? 2 : 40;
  int64_t ms = settings_.deadlineMs > 0
                   ? settings_.deadlineMs
                   : 4 * int64_t{Timeout()} + 10'000 + perRecord * static_cast<int64_t>(records);
  if (job_.leaseLeftMs) ms = std::max<int64_t>(1, std::min(ms, job_.leaseLeftMs()));
  KQ_SetTransferDeadline(link_.link, static_cast<int>(std::min<int64_t>(ms, INT32_MAX)));
}

bool Session::Open(const LinkSettings &settings) {
  settings_ = settings;
  const ScaleConfig &s = job_.scale;
  const std::string address = s.address + ":" + std::to_string(s.port);
  if (!MayGoOn("connecting")) return false;
  link_.link = KQ_Connect(address.c_str(), s.timeoutMs, s.timeoutMs, s.timeoutMs, s.bufferSize,
                          s.bufferSize);
  if (!link_.link) return Fail("cannot connect to " + address);
  result_.connected = true;
  if (s.mode == "plain") KQ_SetConnectType(link_.link, 0);
  if (s.mode == "flow") KQ_SetConnectType(link_.link, 1);
  InfoRecord info{};
  Bound(1);
  if (!KQ_GetInfo(link_.link, &info)) return Fail("reading the scale's information");
  result_.info = InfoText(info);
  result_.replaced = !s.info.empty() && s.info != result_.info;
  return true;
}

bool Session::ReadBack(const TableJob &t, std::map<int64_t, std::string> &records) {
  if (!MayGoOn("reading " + std::string(t.table->name) + " back")) return false;
  Bound(static_cast<std::size_t>(t.desired->Keys(t.target, job_.member).size()) * 2 + 1000);
  if (!t.table->get(link_.link, 0)) return Fail("reading " + std::string(t.table->name) + " back");
  const int count = t.table->getFirst(link_.link);
  std::string bytes(t.table->recordSize, '\0');
  for (int i = 0; i < count && t.table->getNext(link_.link, bytes.data()); ++i) {
    records[KeyOfRecord(bytes)] = PackRecord(bytes);
  }
  return true;
}

// The library ends every clear and download on a live link with a read
// that the scale answers only once it took every line before it, and
// fails the call when no answer comes: a call that succeeded is a
// confirmation. What a failed one left is not known, and stays unproven.
bool Session::Send(const std::shared_ptr<const TableWork> &work, bool marked, TableResult &out) {
  const TableFunctions &table = work->Table();
  const TablePlan &plan = work->Plan();
  const std::string name(table.name);
  if (!MayGoOn("sending " + name)) return false;
  Bound(1);
  bool sent = plan.full ? table.clear(link_.link, 0) == 1 : true;
  if (!sent) Fail("clearing " + name);
  sent = sent && MayGoOn("sending " + name);
  Bound(plan.send.size());
  if (sent && !plan.send.empty() &&
      !gate_.WithStaged(work, [&] { return table.set(link_.link) == 1; })) {
    sent = Fail("sending " + std::to_string(plan.send.size()) + " " + name + " records");
  }
  if (!sent) {
    // A table that was cleared, or may have been, holds what its mark
    // said no more.
    if (plan.full && marked) {
      out.held.reset();
      out.lost = true;
    }
    return false;
  }
  out.sent += static_cast<int64_t>(plan.send.size());
  result_.sent += static_cast<int64_t>(plan.send.size());
  out.held = Held{plan.target, plan.groups, {}};
  return true;
}

// A scale that was away is read back before anything is sent: if it lost
// records it gets its whole table, if it holds something else there the
// records are put right along with the new work.
bool Session::CheckFirst(const TableJob &t, std::shared_ptr<const TableWork> &work,
                         TableResult &out) {
  if (!t.held) return true;  // nothing was known: the plan sends everything already
  std::map<int64_t, std::string> records;
  if (!ReadBack(t, records)) return false;
  const Member heldMember{job_.member.scale, GroupsFromText(t.held->groups)};
  ReadBackVerdict verdict =
      JudgeReadBack(*t.desired, t.held->activation, heldMember, records, SameRecord);
  if (verdict.Clean()) return true;
  out.drift = verdict.differences;
  if (verdict.missing > 0 || verdict.extra > 0) {
    out.lost = true;
    work = std::make_shared<TableWork>(
        *t.table, FullPlan(out.table, *t.desired, t.target, job_.member), t.desired);
    return true;
  }
  Held corrected = *t.held;
  corrected.differences = verdict.differences;
  TablePlan plan = PlanTable(out.table, *t.desired, corrected, t.target, job_.member, SameRecord);
  work = plan.Empty() ? nullptr : std::make_shared<TableWork>(*t.table, std::move(plan), t.desired);
  if (!work) out.held = corrected;
  return true;
}

bool Session::Verify(const TableJob &t, TableResult &out) {
  std::map<int64_t, std::string> records;
  if (!ReadBack(t, records)) return false;
  ReadBackVerdict verdict = JudgeReadBack(*t.desired, t.target, job_.member, records, SameRecord);
  const std::string groups = GroupsText(job_.member.groups);
  if (verdict.Clean()) {
    if (out.how.empty()) out.how = "verify";
    out.held = Held{t.target, groups, {}};
    return true;
  }
  for (auto &[key, value] : verdict.differences) out.drift[key] = value;
  // What it holds is known from here on, repaired or not.
  out.held = Held{t.target, groups, verdict.differences};
  out.how = "verify";
  auto repair = std::make_shared<TableWork>(
      *t.table, RepairPlan(out.table, *t.desired, t.target, job_.member, verdict), t.desired);
  if (std::string why = Unsendable(t, *repair); !why.empty()) {
    result_.error = why;
    return false;
  }
  if (!Send(repair, true, out)) return false;
  out.repaired = repair->Plan().send;
  out.how = "repair";
  return true;
}

}  // namespace

bool SameRecord(const std::string &a, const std::string &b) { return a == b; }

SyncResult RunScaleSync(const SyncJob &job, StagingGate &gate, const LinkSettings &settings) {
  SyncResult result;
  result.tables.reserve(job.tables.size());  // the session keeps pointers into it
  Session session(job, gate, result);
  if (!session.Open(settings)) return result;
  std::string refused;
  for (const TableJob &t : job.tables) {
    TableResult &out = result.tables.emplace_back();
    out.table = std::string(t.table->name);
    std::shared_ptr<const TableWork> work = t.work;
    if (result.replaced) {
      out.lost = true;
      work = std::make_shared<TableWork>(
          *t.table, FullPlan(out.table, *t.desired, t.target, job.member), t.desired);
    } else if (job.checkFirst && !session.CheckFirst(t, work, out)) {
      return result;
    }
    if (work) {
      // The other tables still go: they do not wait for this one's texts.
      if (std::string why = Unsendable(t, *work); !why.empty()) {
        if (refused.empty()) refused = why;
        continue;
      }
      if (!session.Send(work, t.held.has_value(), out)) return result;
      out.how = out.lost || !out.drift.empty() ? "repair" : "download";
      if (!out.drift.empty()) out.repaired = work->Plan().send;
    }
    if (job.verify && !session.Verify(t, out)) return result;
  }
  result.ok = refused.empty();
  result.error = refused;
  return result;
}

}  // namespace vantrel::fleet
