/*
 * Answers stage, import, history and audit with a UsageError before options or arguments are
 * looked at; HttpStageHandler itself returns normally, and the function it hands back throws once
 * a request calls it.
 */
#include "commands.h"
#include "serve/http_server.h"

namespace vantrel::fleet {

int Stage(const GlobalOptions &, const StageArgs &) { throw UsageError("stage: not yet"); }
int ScaleImport(const GlobalOptions &, const std::string &) { throw UsageError("import: not yet"); }
int History(const GlobalOptions &, const std::string &, const std::string &, const std::string &) {
  throw UsageError("history: not yet");
}
int Audit(const GlobalOptions &, const std::string &, const std::string &) { throw UsageError("audit: not yet"); }
StageHandler HttpStageHandler(const GlobalOptions &, FleetStore &) {
  return [](const StageRequest &) -> nlohmann::json { throw UsageError("not yet"); };
}

}  // namespace vantrel::fleet
