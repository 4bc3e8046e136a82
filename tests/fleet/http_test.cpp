// The HTTP side in the process: what anyone may read, that writes need the
// token, that names in paths are checked and sizes bounded, and that every
// refusal is JSON with a message.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "fleet_sim_fixture.h"
#include "serve/http_server.h"
#include "serve/pages.h"

namespace vantrel::fleet {

namespace {

using Json = nlohmann::json;

// Runs the HTTP server and a reconciler in the test's own process over the fixture's store, with a
// client that talks to them through a real socket. A test adds its scales, then calls Serve once
// with the token that writes must carry.
class HttpTest : public FleetSimTest {
 protected:
  void Serve(const std::string &token) {
    reconciler_ = std::make_unique<Reconciler>(*store_, Options());
    HttpSettings settings;
    // Port 0 lets the system pick a free port; the client asks the server which one it got.
    settings.port = 0;
    settings.token = token;
    settings.maxBodyBytes = 4096;
    // Stands in for the real staging. An exception of this type becomes the 400 answer, and a
    // returned id becomes the 201.
    auto stage = [this](const StageRequest &r) -> Json {
      if (r.query.count("table") == 0 || r.query.at("table") != "plu")
        throw std::invalid_argument("table: use plu");
      // The body is kept after the table check, so staged_ lists just the requests that were
      // accepted. The batch itself is the same for any body: item 1 at 1.5.
      staged_.push_back(r.body);
      return {{"id", StagePlu({ScopeKind::All, ""}, {{1, 1.5}})}};
    };
    server_ = std::make_unique<HttpServer>(*store_, *reconciler_, stage, settings);
    server_->Start();
    reconciler_->Start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(5, 0);
    client_->set_connection_timeout(5, 0);
  }
  void TearDown() override {
    // The order matters: the server was given references to the reconciler, so it stops first. The
    // null checks allow for a test that never called Serve.
    client_.reset();
    if (server_) server_->Stop();
    if (reconciler_) reconciler_->Stop();
  }
  httplib::Result Post(const std::string &path, const std::string &body, const std::string &token) {
    httplib::Headers headers;
    // An empty token sends no Authorization header at all, which is the "no token" case.
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client_->Post(path.c_str(), headers, body, "text/csv");
  }
  static Json Body(const httplib::Result &r) {
    // Parsing without exceptions turns a body that is not JSON into a discarded value, and a
    // missing answer gives null. Either fails the caller's check instead of ending the test with
    // an exception.
    return r ? Json::parse(r->body, nullptr, false) : Json();
  }

  std::unique_ptr<Reconciler> reconciler_;
  std::unique_ptr<HttpServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::vector<std::string> staged_;
};

constexpr const char *kToken = "a-long-enough-token-1234";

TEST_P(HttpTest, WritesNeedTheBearerTokenAndRefusalsAreJson) {
  AddScale("front", "127.0.0.1:9");
  Serve(kToken);
  // The wrong token differs from the right one in its last character, and the prefix is right as
  // far as it goes; both must be refused like no token. The bogus table has the right token, so
  // its 400 comes from the stage function.
  struct Case {
    const char *what;
    std::string path, token;
    int status;
  } cases[] = {
      {"no token", "/api/batches?table=plu", "", 401},
      {"wrong token", "/api/batches?table=plu", "a-long-enough-token-1235", 401},
      {"a prefix of the token", "/api/batches?table=plu", "a-long-enough", 401},
      {"refused input", "/api/batches?table=bogus", kToken, 400},
      {"the token", "/api/batches?table=plu", kToken, 201},
  };
  for (const Case &c : cases) {
    auto r = Post(c.path, "Number,Price\n1,1.5\n", c.token);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    if (c.status != 201) {
      EXPECT_TRUE(Body(r).contains("error")) << c.what << ": " << r->body;
    }
  }
  // Five requests were sent and one body arrived: the 401s never reached the stage function, and
  // the 400 threw before keeping it.
  EXPECT_EQ(staged_, std::vector<std::string>{"Number,Price\n1,1.5\n"});
  auto batches = Body(client_->Get("/api/batches"));
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0]["puts"], 1);

  // 5000 bytes exceed the 4096 allowed by Serve. The token is right, so the size is the one ground
  // for refusal.
  auto big = Post("/api/batches?table=plu", std::string(5000, 'x'), kToken);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(Body(big)["error"], "the request is too large");
}

TEST_P(HttpTest, WithoutATokenFileNothingCanBeWritten) {
  Serve("");
  auto r = Post("/api/batches?table=plu", "Number\n1\n", kToken);
  ASSERT_TRUE(r);
  // The answer is 403 and not 401: with no token configured, no token sent could help.
  EXPECT_EQ(r->status, 403);
  EXPECT_TRUE(staged_.empty());
}

TEST_P(HttpTest, ReadsShowTheFleetAndNamesInPathsAreChecked) {
  AddScale("front", "127.0.0.1:9", {"shop-1"});
  Serve(kToken);
  auto scales = Body(client_->Get("/api/scales"));
  ASSERT_EQ(scales.size(), 1u);
  EXPECT_EQ(scales[0]["name"], "front");
  EXPECT_EQ(scales[0]["groups"], Json::array({"shop-1"}));
  EXPECT_EQ(Body(client_->Get("/api/scales/front"))["address"], "127.0.0.1:9");
  // A name that is well formed but unknown gives 404, as "nobody" does. Names that decode to
  // quotes and spaces or to angle brackets give 400, before it matters whether such a scale
  // exists.
  struct Case {
    const char *path;
    int status;
  } cases[] = {
      {"/api/scales/nobody", 404},   {"/api/scales/x'%20OR%20'1'='1", 400},
      {"/api/scales/..%2Fetc", 404}, {"/scales/%3Cscript%3E", 400},
      {"/no/such/page", 404},        {"/healthz", 200},
  };
  for (const Case &c : cases) {
    auto r = client_->Get(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << c.path;
  }
  auto metrics = client_->Get("/metrics");
  ASSERT_TRUE(metrics);
  // Nothing has been staged in this test, so the scale has nothing pending and counts as ok though
  // it was never reached.
  EXPECT_NE(metrics->body.find("vantrel_fleet_scales{state=\"ok\"} 1\n"), std::string::npos)
      << metrics->body;
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  // The page renews itself through the meta tag and must contain no script.
  EXPECT_NE(page->body.find("<meta http-equiv=\"refresh\""), std::string::npos);
  EXPECT_EQ(page->body.find("<script"), std::string::npos);
  EXPECT_NE(page->body.find("href=\"/scales/front\""), std::string::npos);
}

FLEET_ENGINES(HttpTest);

TEST(StatusPage, ScalesThatNeedSomeoneComeFirstEachStateByNameWithTheCounts) {
  // Given in order of name, with the states mixed, so the order expected below can come from
  // StatusPage alone.
  const std::pair<const char *, const char *> scales[] = {
      {"a-ok", "ok"},           {"b-disabled", "disabled"},
      {"c-syncing", "syncing"}, {"d-unreachable", "unreachable"},
      {"e-pending", "pending"}, {"f-failing", "failing"},
      {"g-ok", "ok"},           {"h-unreachable", "unreachable"},
  };
  std::vector<ScaleView> views;
  for (const auto &[name, state] : scales) {
    ScaleView v;
    v.scale.name = name;
    v.shownState = state;
    views.push_back(v);
  }
  const std::string page = StatusPage(views, {}, "here", 10, 0);
  std::vector<std::string> rows;
  for (auto at = page.find("<a href=\"/scales/"); at != std::string::npos;
       at = page.find("<a href=\"/scales/", at + 1)) {
    // Moves past the link's prefix to the name, which runs to the closing quote; the search then
    // goes on from inside the name.
    at += std::string("<a href=\"/scales/").size();
    rows.push_back(page.substr(at, page.find('"', at) - at));
  }
  // Failing and unreachable share the first rank and are sorted together by name, hence d, f, h.
  // Pending, syncing, ok and disabled follow, each again by name.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"d-unreachable", "f-failing", "h-unreachable", "e-pending",
                                      "c-syncing", "a-ok", "g-ok", "b-disabled"}));
  for (const char *count : {"<b>1</b>failing", "<b>2</b>unreachable", "<b>1</b>pending",
                            "<b>1</b>syncing", "<b>2</b>ok", "<b>1</b>disabled"}) {
    EXPECT_NE(page.find(count), std::string::npos) << count;
  }
}

}  // namespace
}  // namespace vantrel::fleet
