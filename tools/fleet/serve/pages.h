// The pages a shop manager reads: made on the server, with their style in
// the page itself, no scripts and no outside fonts, refreshing themselves.
#pragma once

#include <string>
#include <vector>

#include "reconciler.h"

namespace vantrel::fleet {

std::string HtmlEscape(const std::string &text);
// The whole fleet as one server shows it, the scales that need someone
// first: here names that server, servers the ones sharing the database.
std::string StatusPage(const std::vector<ScaleView> &views, const std::vector<ServerSeen> &servers,
                       const std::string &here, int refreshSeconds, int64_t now);
std::string ScalePage(const ScaleView &view, const std::vector<Attempt> &attempts,
                      const std::vector<AuditRow> &audit, int refreshSeconds, int64_t now);

}  // namespace vantrel::fleet
