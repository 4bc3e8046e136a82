#include <gtest/gtest.h>

#include <memory>

#include "test_link.h"
#include "ui/device_search_model.h"
#include "ui/device_search_worker.h"
#include "resources/interface_strings.h"

namespace vantrel {
namespace {

using Kind = SearchEvent::Kind;

TEST(DeviceSearch, NamedScalesOfAListText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(NamedScales("@192.168.1.101"), V{"192.168.1.101"});
  // A scale's text starts after an @ and ends at the next one, and empty pieces are dropped. The
  // extra parentheses are needed because braces do not stop the macro from splitting its arguments
  // at the comma.
  EXPECT_EQ(NamedScales("@a:1@b"), (V{"a:1", "b"}));
  EXPECT_EQ(NamedScales("@@a@@"), V{"a"});
  // Text that does not begin with @ gives nothing at all, not even the b after the @.
  EXPECT_EQ(NamedScales("a@b"), V{});
  EXPECT_EQ(NamedScales(""), V{});
  EXPECT_EQ(NamedScales("@"), V{});
}

// Fakes for everything the worker reaches: links are test links, one per
// connect, open when the address does not start with "down".
struct WorkerRig {
  // Owns the links, while devices and events hold plain pointers to them. Each link is allocated
  // on its own, so those pointers stay valid when this vector grows.
  std::vector<std::unique_ptr<test::TestLink>> links;
  std::vector<CClient *> devices;
  std::vector<SearchEvent> events;
  std::vector<std::pair<std::string, bool>> connects;
  std::vector<int32_t> searchWaits;
  std::vector<std::string> answers;
  // Makes the fake search return before it reports its queries as sent, so no searching status may
  // appear.
  bool queriesFail = false;
  std::atomic<bool> cancel{false};

  // The functions capture this rig, so it must outlive the ports made from it.
  DeviceSearchPorts Ports() {
    DeviceSearchPorts p;
    p.connect = [this](const std::string &a, bool require) -> CClient * {
      // Recorded before the link can be refused, so failed attempts show up in the expected list
      // too.
      connects.emplace_back(a, require);
      auto link = std::make_unique<test::TestLink>();
      link->open = !a.starts_with("down");
      // With require set, a link that is not open is dropped and the caller gets null. Without it
      // the closed link is kept and returned.
      if (require && !link->open) return nullptr;
      links.push_back(std::move(link));
      return links.back().get();
    };
    p.deviceCount = [this] { return static_cast<int>(devices.size()); };
    p.addDevice = [this](CClient *l) { devices.push_back(l); };
    p.post = [this](const SearchEvent &e) { events.push_back(e); };
    p.search = [this](int32_t wait, const std::atomic<bool> &, const std::function<void()> &sent,
                      const std::function<void(const std::string &)> &onScale) {
      searchWaits.push_back(wait);
      if (queriesFail) return;
      // Comes before the answers, as the worker posts its first searching status on this call and
      // the events are compared in order.
      sent();
      for (const auto &a : answers) onScale(a);
    };
    return p;
  }
  void Run(int32_t searchTime, const std::string &list) {
    // The tests read the recorded events as soon as this returns, so the whole search has to be
    // finished by then.
    RunDeviceSearch({searchTime, list}, Ports(), cancel);
  }
};

struct Expected {
  Kind kind;
  int row;
  int slot;
};

void ExpectEvents(const std::vector<SearchEvent> &got, const std::vector<Expected> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << "event " << i;
    EXPECT_EQ(got[i].row, want[i].row) << "event " << i;
    // Only status events carry a text slot. The 0 given for Device and Done in the expected lists
    // is a filler and is not compared.
    if (want[i].kind == Kind::Status) {
      EXPECT_EQ(got[i].textSlot, want[i].slot) << "event " << i;
    }
  }
}

TEST(DeviceSearch, NamedScalesOnlyWithoutSearch) {
  WorkerRig rig;
  rig.Run(0, "@192.168.1.101@down:1");
  EXPECT_EQ(rig.connects, (std::vector<std::pair<std::string, bool>>{{"192.168.1.101", false},
                                                                     {"down:1", false}}));
  EXPECT_TRUE(rig.searchWaits.empty());
  ExpectEvents(rig.events, {{Kind::Status, 0, kStrConnecting},
                            {Kind::Device, 0, 0},
                            {Kind::Status, 1, kStrConnecting},
                            {Kind::Device, 1, 0},
                            {Kind::Status, 2, kStrSearchFinished},
                            {Kind::Done, 0, 0}});
  // The failed named link is listed too, not open.
  ASSERT_EQ(rig.devices.size(), 2u);
  EXPECT_EQ(rig.events[3].link, rig.devices[1]);
  EXPECT_FALSE(rig.devices[1]->IsOpen());
}

TEST(DeviceSearch, SearchConnectsEveryAnswerWithTheFloor) {
  WorkerRig rig;
  rig.answers = {"10.0.0.2:33581", "down:5", "10.0.0.2:33581"};
  rig.Run(1000, "");
  EXPECT_EQ(rig.searchWaits, std::vector<int32_t>{3000});
  EXPECT_EQ(rig.connects,
            (std::vector<std::pair<std::string, bool>>{
                {"10.0.0.2:33581", true}, {"down:5", true}, {"10.0.0.2:33581", true}}));
  ExpectEvents(rig.events, {{Kind::Status, 0, kStrSearching},
                            {Kind::Device, 0, 0},
                            {Kind::Status, 1, kStrSearching},
                            {Kind::Device, 1, 0},
                            {Kind::Status, 2, kStrSearching},
                            {Kind::Device, 2, 0},
                            {Kind::Status, 3, kStrSearching},
                            {Kind::Status, 3, kStrSearchFinished},
                            {Kind::Done, 0, 0}});
  // A scale that answers but cannot be connected is listed as null.
  EXPECT_EQ(rig.devices[1], nullptr);
  EXPECT_EQ(rig.events[3].link, nullptr);
}

TEST(DeviceSearch, SearchTimesAndFailedQueries) {
  for (auto [time, wait] : std::vector<std::pair<int32_t, int32_t>>{{1, 3000},
                                                                    {2999, 3000},
                                                                    {3000, 3000},
                                                                    {4500, 4500},
                                                                    {-5, 3000},
                                                                    {600000, 600000},
                                                                    {600001, 600000},
                                                                    {2147483647, 600000}}) {
    WorkerRig rig;
    rig.Run(time, "");
    EXPECT_EQ(rig.searchWaits, std::vector<int32_t>{wait}) << time;
  }
  WorkerRig failed;
  failed.queriesFail = true;
  failed.Run(5000, "");
  ExpectEvents(failed.events, {{Kind::Status, 0, kStrSearchFinished}, {Kind::Done, 0, 0}});
}

TEST(DeviceSearch, CancelStopsBeforeTheNextStepAndStillFinishes) {
  WorkerRig rig;
  rig.cancel = true;
  rig.Run(5000, "@a@b");
  EXPECT_TRUE(rig.connects.empty());
  EXPECT_TRUE(rig.searchWaits.empty());
  // The two closing events are posted even when nothing was tried, because the model counts as
  // finished only once it gets Done.
  ExpectEvents(rig.events, {{Kind::Status, 0, kStrSearchFinished}, {Kind::Done, 0, 0}});
}

// Gives the same text for any link, so an empty address in a row can come only from the model's
// own handling of a null link.
std::string Address(CClient *) { return "scale"; }

TEST(DeviceSearchModel, RowsFollowTheEvents) {
  test::TestLink open, closed;
  closed.open = false;
  DeviceSearchModel model(0, 0, Address);
  EXPECT_EQ(model.Caption(), "Device searching...");
  EXPECT_FALSE(model.CloseEnabled());
  // The second argument is the number of devices listed at that moment, which matters for the
  // close rule when Done arrives.
  model.Apply({Kind::Status, 0, kStrConnecting, nullptr}, 0);
  ASSERT_EQ(model.Rows().size(), 1u);
  // A row waiting for its scale shows a single space as address. The Device event replaces it,
  // with an empty text if the link is null.
  EXPECT_EQ(model.Rows()[0].address, " ");
  EXPECT_EQ(model.Rows()[0].progress, "Connecting...");
  model.Apply({Kind::Device, 0, 0, &open}, 0);
  model.Apply({Kind::Status, 1, kStrConnecting, nullptr}, 1);
  model.Apply({Kind::Device, 1, 0, &closed}, 1);
  model.Apply({Kind::Status, 2, kStrSearching, nullptr}, 2);
  model.Apply({Kind::Device, 2, 0, nullptr}, 2);
  model.Apply({Kind::Status, 3, kStrSearchFinished, nullptr}, 3);
  const auto &rows = model.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].address, "scale");
  EXPECT_EQ(rows[0].progress, "Connected");
  EXPECT_EQ(rows[1].address, "scale");
  // A closed link and a null one both show Error. The closed one still has an address to display.
  EXPECT_EQ(rows[1].progress, "Error");
  EXPECT_EQ(rows[2].address, "");
  EXPECT_EQ(rows[2].progress, "Error");
  EXPECT_EQ(rows[3].address, " ");
  EXPECT_EQ(rows[3].progress, "Device searching finish");
  for (const auto &r : rows) EXPECT_EQ(r.name, "");
}

// Links listed before the window opened have no rows: the first event's
// row index counts them, and the scale goes into the next free row.
TEST(DeviceSearchModel, EarlierLinksDoNotLeaveGaps) {
  test::TestLink open;
  DeviceSearchModel model(0, 2, Address);
  // With two links listed at the start, row 2 of the event becomes row 0 of the window, and row 3
  // becomes row 1.
  model.Apply({Kind::Status, 2, kStrConnecting, nullptr}, 2);
  model.Apply({Kind::Device, 2, 0, &open}, 2);
  model.Apply({Kind::Status, 3, kStrSearchFinished, nullptr}, 3);
  ASSERT_EQ(model.Rows().size(), 2u);
  EXPECT_EQ(model.Rows()[0].progress, "Connected");
  EXPECT_EQ(model.Rows()[1].progress, "Device searching finish");
}

TEST(DeviceSearchModel, CloseRule) {
  struct Case {
    int32_t rule;
    std::size_t devices;
    bool closes;
  };
  // A positive rule closes even with no devices and -1 stays open even with five. The other values
  // here, 0 and -2, close only if at least one device is listed.
  for (const Case &c : std::vector<Case>{{0, 1, true},
                                         {0, 0, false},
                                         {-1, 0, false},
                                         {-1, 5, false},
                                         {1, 0, true},
                                         {5, 0, true},
                                         {-2, 0, false},
                                         {-2, 1, true}}) {
    DeviceSearchModel model(c.rule, 0, Address);
    // The result of Apply says whether the window is to close. If it is, the caption and the
    // disabled Close button stay as they were during the search; otherwise both change so the user
    // can close it.
    EXPECT_EQ(model.Apply({Kind::Done, 0, 0, nullptr}, c.devices), c.closes)
        << "rule " << c.rule << " devices " << c.devices;
    EXPECT_TRUE(model.Finished());
    EXPECT_EQ(model.CloseEnabled(), !c.closes);
    EXPECT_EQ(model.Caption(), c.closes ? "Device searching..." : "Device searching finish");
  }
}

}  // namespace
}  // namespace vantrel
