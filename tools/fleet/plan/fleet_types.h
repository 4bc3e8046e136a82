// The plain facts the fleet keeps, shared by the store that keeps them and
// the planner that reasons about them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::fleet {

// Who a batch is for. Scale beats group beats all for one scale and key.
enum class ScopeKind { All = 0, Group = 1, Scale = 2 };

struct Scope {
  ScopeKind kind = ScopeKind::All;
  std::string name;  // the group or scale; empty for all
  bool operator==(const Scope &) const = default;
};

const char *ScopeKindName(ScopeKind kind);  // "all", "group", "scale"
std::optional<ScopeKind> ParseScopeKind(const std::string &name);

struct Batch {
  int64_t id = 0;
  std::string table;
  Scope scope;
  int64_t effectiveAt = 0;  // ms since 1970
  int64_t stagedAt = 0;
  std::string source;
  // The batch is its scope's whole table: keys the scope's earlier batches
  // set and this one lacks are deleted.
  bool replaces = false;
  int64_t puts = 0;
  int64_t deletes = 0;
  // Its place in the order batches took effect; none while it waits.
  std::optional<int64_t> activation;
  // How its records hold their texts: "neutral" (UTF-8, no code page), or
  // the code page of a batch staged before each scale had its own.
  std::string textForm = "neutral";
};

// One key of a batch: the packed record, or none for a deletion.
struct BatchRecord {
  int64_t key = 0;
  std::optional<std::string> record;
};

// The code page of a scale that names none, and of every scale that was
// kept before scales had one.
constexpr const char *kDefaultCodePage = "GBK";

struct ScaleConfig {
  int64_t id = 0;
  std::string name;
  std::string address;  // dotted IPv4
  int port = 33581;
  std::string mode = "auto";  // auto, plain or flow
  int bufferSize = 65536;
  int timeoutMs = 5000;
  bool enabled = true;
  std::vector<std::string> groups;          // sorted, without "all"
  std::string info;                         // what the scale said of itself at the last sync
  std::string codePage = kDefaultCodePage;  // of the texts the scale keeps
};

// What a scale was last confirmed to hold of one table: the desired state
// as of an activation, for the groups it was in then, except the keys in
// differences (what it holds there instead; none: the key is missing).
struct Held {
  int64_t activation = 0;
  std::string groups;  // as GroupsText
  std::map<int64_t, std::optional<std::string>> differences;
};

// Groups as one text, the form kept beside a confirmation: "a,b".
std::string GroupsText(const std::vector<std::string> &groups);
std::vector<std::string> GroupsFromText(const std::string &text);

}  // namespace vantrel::fleet
