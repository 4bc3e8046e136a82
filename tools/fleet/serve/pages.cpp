/*
 * Builds the two HTML pages by joining strings, from data the caller has already fetched; nothing
 * here reads the store or keeps state. Both pages open with Head, which leaves the body element
 * open, and close it themselves after their tables. Free text such as names, addresses and errors
 * goes through HtmlEscape exactly once on its way in, while helpers like Time and ServerCell
 * return finished HTML that must not be escaped again.
 */
#include "pages.h"

#include <algorithm>
#include <map>

namespace vantrel::fleet {
namespace {

// The order of the count boxes on the status page. Each word is also a style class in Head, so a
// new state needs an entry here, a class there and a place in Rank.
constexpr const char *kStates[] = {"failing", "unreachable", "pending",
                                   "syncing", "ok",          "disabled"};

// Where a scale's row stands: the ones that need someone first, failing
// and unreachable alike, then those on their way, then the rest.
int Rank(const std::string &state) {
  if (state == "failing" || state == "unreachable") return 0;
  if (state == "pending") return 1;
  if (state == "syncing") return 2;
  if (state == "ok") return 3;
  // Disabled scales, and any state not named above, go last.
  return 4;
}

// The pointers lead into views, which must stay alive and unchanged while the result is used.
std::vector<const ScaleView *> InPageOrder(const std::vector<ScaleView> &views) {
  std::vector<const ScaleView *> order;
  for (const ScaleView &v : views) order.push_back(&v);
  std::sort(order.begin(), order.end(), [](const ScaleView *a, const ScaleView *b) {
    // Within a rank the name decides: an unreachable "a" comes before a failing "b". std::sort
    // does not keep the order of equal elements, so without the name rows could change places
    // between refreshes.
    const int ra = Rank(a->shownState), rb = Rank(b->shownState);
    return ra != rb ? ra < rb : a->scale.name < b->scale.name;
  });
  return order;
}

// Returns HTML: the dash for a missing time is an entity, and HtmlEscape would make its code show
// as text.
std::string Time(const std::optional<int64_t> &ms) { return ms ? LocalTime(*ms) : "&ndash;"; }

// Takes the title as plain text and escapes it here, so a caller that passed an escaped name would
// have it escaped twice. The empty data icon keeps browsers from asking the server for a favicon
// on their own.
std::string Head(const std::string &title, int refreshSeconds) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"refresh\" content=\"" +
         std::to_string(refreshSeconds) +
         "\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<link rel=\"icon\" href=\"data:,\"><title>" +
         HtmlEscape(title) +
         "</title><style>"
         "body{font-family:system-ui,sans-serif;margin:1.5em;color:#222;background:#fafafa}"
         "h1{font-size:1.4em;margin:0 0 .2em}p.sub{color:#666;margin:0 0 1em}"
         ".counts{display:flex;gap:.6em;flex-wrap:wrap;margin-bottom:1.2em}"
         ".count{padding:.5em .9em;border-radius:6px;background:#fff;border:1px solid #ddd;min-width:6em}"
         ".count b{display:block;font-size:1.6em}"
         "table{border-collapse:collapse;width:100%;background:#fff}"
         "th,td{text-align:left;padding:.35em .6em;border-bottom:1px solid #e5e5e5;vertical-align:top}"
         "th{background:#f0f0f0}"
         ".state{font-weight:600;padding:.1em .5em;border-radius:4px}"
         ".ok{background:#dff3e1;color:#1b5e20}.pending,.syncing{background:#fff4d6;color:#7a5200}"
         ".failing,.unreachable{background:#fde0e0;color:#9b1c1c}.disabled{background:#eee;color:#555}"
         "td.error{color:#9b1c1c}a{color:#0b57d0}.zero{color:#999}td.nowrap{white-space:nowrap}"
         ".servers{margin:0 0 1em;color:#444}.server{display:inline-block;margin-right:1em}"
         ".driving{font-weight:600}.last{color:#777}"
         "</style></head><body>";
}

}  // namespace

// Replaces the five characters that matter in HTML text and in attribute values with either kind
// of quote. Other bytes pass unchanged, so UTF-8 stays whole. A second pass would escape the
// ampersands the first one wrote.
std::string HtmlEscape(const std::string &text) {
  std::string out;
  // Enough when nothing needs escaping; otherwise the string grows as it is filled.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The server syncing a scale now, else the one that did last.
std::string ServerCell(const ScaleView &v) {
  // A driver is set while some server is syncing the scale, this one or another, and goes before
  // the server stored with the scale's state.
  if (!v.driver.empty())
    return "<span class=\"driving\">" + HtmlEscape(v.driver) +
           "</span><br><small>syncing now</small>";
  if (v.state.server.empty()) return "&ndash;";
  return "<span class=\"last\">" + HtmlEscape(v.state.server) + "</span>";
}

// The comparison with here uses the plain names, before escaping. A server with no groups listed
// is shown as taking every group, the same reading Reconciler::InGroups gives an empty list.
std::string ServerList(const std::vector<ServerSeen> &servers, const std::string &here) {
  std::string list = "<p class=\"servers\">Servers:";
  for (const ServerSeen &s : servers) {
    list += " <span class=\"server\"><b>" + HtmlEscape(s.name) + "</b>" +
            (s.name == here ? " (this one)" : "") + " &middot; " +
            (s.groups.empty() ? std::string("every group") : "groups " + HtmlEscape(s.groups)) +
            " &middot; seen " + LocalTime(s.seenAt, "%H:%M:%S") + "</span>";
  }
  return list + "</p>";
}

}  // namespace

std::string StatusPage(const std::vector<ScaleView> &views, const std::vector<ServerSeen> &servers,
                       const std::string &here, int refreshSeconds, int64_t now) {
  // Keyed by the shown state, so a scale being synced counts as syncing even if its last attempt
  // failed.
  std::map<std::string, int> counts;
  for (const ScaleView &v : views) ++counts[v.shownState];
  std::string page = Head("Scales", refreshSeconds);
  page += "<h1>Scales</h1><p class=\"sub\">" + std::to_string(views.size()) +
          " scales &middot; shown by " + HtmlEscape(here) + " &middot; as of " + Time(now) +
          " &middot; this page refreshes every " + std::to_string(refreshSeconds) + " s</p>" +
          ServerList(servers, here) + "<div class=\"counts\">";
  for (const char *state : kStates) {
    // A state no scale is in stays grey, so the eye goes to what needs it.
    const std::string shade = counts[state] > 0 ? state : "zero";
    page += "<div class=\"count " + shade + "\"><b>" + std::to_string(counts[state]) + "</b>" +
            state + "</div>";
  }
  page +=
      "</div><table><thead><tr><th>Scale</th><th>State</th><th>Server</th><th>Pending</th><th>Last confirmed</th>"
      "<th>Last error</th><th>Next retry</th><th>Groups</th></tr></thead><tbody>";
  for (const ScaleView *row : InPageOrder(views)) {
    const ScaleView &v = *row;
    const std::string name = HtmlEscape(v.scale.name);
    // The link leads to the /scales/ route, which accepts only names that pass IsSafeName; such
    // names need no URL encoding. The retry time is shown only while failures are counted,
    // otherwise a dash.
    page += "<tr><td class=\"nowrap\"><a href=\"/scales/" + name + "\">" + name +
            "</a><br><small>" + HtmlEscape(v.scale.address) + ":" + std::to_string(v.scale.port) +
            " &middot; " + HtmlEscape(v.scale.codePage) + "</small></td><td><span class=\"state " +
            v.shownState + "\">" + v.shownState + "</span></td><td class=\"nowrap\">" +
            ServerCell(v) + "</td><td>" + std::to_string(v.pending) + "</td><td class=\"nowrap\">" +
            Time(v.state.lastConfirmedAt) + "</td><td class=\"error\">" +
            HtmlEscape(v.state.lastError) + "</td><td class=\"nowrap\">" +
            (v.state.failures > 0 ? Time(v.state.nextRetryAt) : "&ndash;") +
            "</td><td class=\"nowrap\">" + HtmlEscape(GroupsText(v.scale.groups)) + "</td></tr>";
  }
  page += "</tbody></table></body></html>\n";
  return page;
}

std::string ScalePage(const ScaleView &v, const std::vector<Attempt> &attempts,
                      const std::vector<AuditRow> &audit, int refreshSeconds, int64_t now) {
  const std::string name = HtmlEscape(v.scale.name);
  // The plain name, not the escaped one above, because Head escapes its title itself.
  std::string page = Head("Scale " + v.scale.name, refreshSeconds);
  page += "<p><a href=\"/\">&larr; all scales</a></p><h1>" + name + " <span class=\"state " +
          v.shownState + "\">" + v.shownState + "</span></h1><p class=\"sub\">" +
          HtmlEscape(v.scale.address) + ":" + std::to_string(v.scale.port) +
          " &middot; code page " + HtmlEscape(v.scale.codePage) +
          " &middot; groups: " + HtmlEscape(GroupsText(v.scale.groups)) + " &middot; " +
          std::to_string(v.pending) + " records pending &middot; last confirmed " +
          Time(v.state.lastConfirmedAt) + " &middot; as of " + Time(now) + "</p>";
  // A good sync clears the last error, so this paragraph goes away with the next success.
  if (!v.state.lastError.empty()) {
    page += "<p class=\"error\"><span class=\"state failing\">Last error</span> " +
            HtmlEscape(v.state.lastError) + " &middot; next retry " + Time(v.state.nextRetryAt) +
            "</p>";
  }
  page +=
      "<h2>Sync attempts</h2><table><thead><tr><th>Started</th><th>Ended</th><th>Records sent</th>"
      "<th>Result</th><th>Error</th></tr></thead><tbody>";
  // Attempts keep the order the caller passes them in, unlike the audit rows below.
  for (const Attempt &a : attempts) {
    page += "<tr><td>" + Time(a.startedAt) + "</td><td>" + Time(a.endedAt) + "</td><td>" +
            std::to_string(a.recordsSent) + "</td><td>" + HtmlEscape(a.result) +
            "</td><td class=\"error\">" + HtmlEscape(a.error) + "</td></tr>";
  }
  page +=
      "</tbody></table><h2>Audit</h2><table><thead><tr><th>Time</th><th>Table</th><th>How</th><th>Key</th>"
      "<th>State</th></tr></thead><tbody>";
  // Walked from the back, so the last entry of the list is the top row.
  for (auto a = audit.rbegin(); a != audit.rend(); ++a) {
    // A row with a key is about one record, and one without is about the whole table. A drift row
    // for key 12 with no record reads "record missing"; a row with an activation names that batch
    // order; a lost table has neither key nor activation and reads "holdings unknown".
    std::string what =
        a->key
            ? (a->record ? "record held" : "record missing")
            : (a->activation ? "desired state as of batch order " + std::to_string(*a->activation)
                             : "holdings unknown");
    // The state text goes in unescaped because it is made only of the fixed words above and a
    // number.
    page += "<tr><td>" + Time(a->at) + "</td><td>" + HtmlEscape(a->table) + "</td><td>" +
            HtmlEscape(a->how) + "</td><td>" + (a->key ? std::to_string(*a->key) : "all") +
            "</td><td>" + what + "</td></tr>";
  }
  page += "</tbody></table></body></html>\n";
  return page;
}

}  // namespace vantrel::fleet
