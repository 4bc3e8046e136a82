// The commands of vantrel-fleet, each a function of the global options and
// its own arguments, returning the exit status.
#pragma once

#include <string>
#include <vector>

#include "command_support.h"
#include "serve/reconciler.h"

namespace vantrel::fleet {

struct ScaleAddArgs {
  std::string name;
  std::string address;  // ADDRESS[:PORT]
  std::vector<std::string> groups;
  std::string mode = "auto";
  int bufferSize = 65536;
  int timeoutMs = 5000;
  std::string encoding = kDefaultCodePage;  // the scale's code page
};

struct StageArgs {
  std::string table;
  std::string file;
  bool all = false;
  std::string group;
  std::string scale;
  std::string at;
  std::string deleteKeys;
  bool deleteMissing = false;
  std::string format;                   // csv or json; by extension when empty
  std::string inputEncoding = "UTF-8";  // what the file was saved in
  std::string encoding;    // gone: each scale has its code page; refused with a word why
  std::string definition;  // custom: the table definition file
};

struct ServeArgs {
  ReconcileOptions reconcile;
  std::string http;  // ADDR:PORT or PORT; empty: no HTTP
  std::string tokenFile;
  std::string verifyEvery = "24h";
  std::string retryMin = "30s";
  std::string retryMax = "15m";
  std::string lease = "60s";
  std::string name;    // the server's name; the host's by default
  std::string groups;  // "shop-12,shop-13": the only scales it drives
};

int Init(const GlobalOptions &options);
int ScaleAdd(const GlobalOptions &options, const ScaleAddArgs &args);
int ScaleImport(const GlobalOptions &options, const std::string &file);
int ScaleList(const GlobalOptions &options);
int ScaleRemove(const GlobalOptions &options, const std::string &name);
int ScaleEnable(const GlobalOptions &options, const std::string &name, bool enabled);
int Stage(const GlobalOptions &options, const StageArgs &args);
int Batches(const GlobalOptions &options);
int Status(const GlobalOptions &options);
int History(const GlobalOptions &options, const std::string &scale, const std::string &table,
            const std::string &key);
int Audit(const GlobalOptions &options, const std::string &since, const std::string &format);
int SyncOnce(const GlobalOptions &options, const std::vector<std::string> &scales, bool verify,
             ServeArgs args);
int Serve(const GlobalOptions &options, ServeArgs args);

// A scale from the words of scale add, every value checked.
ScaleConfig CheckedScale(const ScaleAddArgs &args);

// "90s", "15m", "24h", "2d" or plain milliseconds; a UsageError otherwise.
int64_t ParseDuration(const std::string &what, const std::string &text);

}  // namespace vantrel::fleet
