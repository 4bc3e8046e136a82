// The device list window with a recording view and stand-in links: what it
// shows, in which order, when it closes, and that its worker has ended
// before the window's call returns.
#include <gtest/gtest.h>

#include <memory>

#include "platform/error_text.h"
#include "platform/socket.h"
#include "recording_view.h"
#include "test_link.h"
#include "ui/device_search_dialog.h"

namespace vantrel {
namespace {

struct Rig {
  std::vector<std::unique_ptr<test::TestLink>> links;
  std::vector<CClient *> devices;
  std::vector<std::string> answers;
  std::atomic<int> searches{0};
  std::atomic<bool> blockSearch{false};

  DeviceSearchSetup Setup(int32_t searchTime, std::string list, int32_t rule) {
    DeviceSearchSetup s;
    s.task = {searchTime, std::move(list)};
    s.closeRule = rule;
    s.devicesAtStart = static_cast<int>(devices.size());
    s.ports.connect = [this](const std::string &a, bool require) -> CClient * {
      auto link = std::make_unique<test::TestLink>();
      link->open = !a.starts_with("down");
      // A scale that is down leaves the reset of its connect behind.
      if (!link->open) platform::SetLastSocketError(platform::ConnectionResetError());
      if (require && !link->open) return nullptr;
      links.push_back(std::move(link));
      return links.back().get();
    };
    s.ports.addDevice = [this](CClient *l) { devices.push_back(l); };
    s.ports.search = [this](int32_t, const std::atomic<bool> &cancel,
                            const std::function<void()> &sent,
                            const std::function<void(const std::string &)> &onScale) {
      ++searches;
      sent();
      for (const auto &a : answers) onScale(a);
      // Stands for a quiet network: the wait ends only by cancel (bounded).
      for (int i = 0; blockSearch && !cancel && i < 10000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    return s;
  }
};

TEST(DeviceSearchDialog, NamedScaleWithoutSearchClosesByItself) {
  Rig rig;
  test::RecordingView view;
  {
    DeviceSearchDialog dialog(rig.Setup(0, "@192.168.1.101", 0));
    view.RunModal(dialog);
  }
  EXPECT_EQ(view.calls, (std::vector<std::string>{
                            "caption Device searching...",
                            "column Address 150",
                            "column Name 150",
                            "column Progress 150",
                            "close off",
                            "cell 0 0  ",
                            "cell 0 2 Connecting...",
                            "cell 0 0 ",
                            "cell 0 2 Connected",
                            "cell 1 0  ",
                            "cell 1 2 Device searching finish",
                            "finished",
                            "end 8",
                        }));
  EXPECT_EQ(rig.devices.size(), 1u);
  EXPECT_EQ(rig.searches, 0);
}

// Beside the cells: a scale that joined gets the quiet mark, one that
// could not be reached the error mark, the system's words for what its
// connect met, and is brought into view.
TEST(DeviceSearchDialog, RowsOfScalesThatCouldNotBeReachedStandOutWithTheirReason) {
  Rig rig;
  test::RecordingView view;
  {
    DeviceSearchDialog dialog(rig.Setup(0, "@up@down:1", 0));
    view.RunModal(dialog);
  }
  EXPECT_EQ(view.drawn,
            (std::vector<std::string>{
                "row 0 done 0/0",
                "row 1 failed 0/0 " + platform::ErrorText(platform::ConnectionResetError()),
                "show 1",
            }));
}

// Nothing found and close rule 0: the window stays, with its finishing
// caption and Close enabled, until it is cancelled.
TEST(DeviceSearchDialog, EmptyListStaysOpenUntilCancelled) {
  Rig rig;
  test::RecordingView view;
  DeviceSearchDialog dialog(rig.Setup(0, "", 0));
  dialog.Open(view);
  ASSERT_TRUE(view.PumpUntilFinished(dialog));
  EXPECT_FALSE(view.ended);
  std::vector<std::string> tail(view.calls.end() - 5, view.calls.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"cell 0 0  ", "cell 0 2 Device searching finish", "finished",
                                      "caption Device searching finish", "close on"}));
  dialog.Cancel(view);
  EXPECT_EQ(view.calls.back(), "end 8");
}

TEST(DeviceSearchDialog, CloseRules) {
  struct Case {
    int32_t rule;
    std::string list;
    bool closes;
  };
  for (const Case &c : std::vector<Case>{
           {-1, "@a", false}, {5, "", true}, {1, "", true}, {0, "@down", true}, {-3, "", false}}) {
    Rig rig;
    test::RecordingView view;
    DeviceSearchDialog dialog(rig.Setup(0, c.list, c.rule));
    dialog.Open(view);
    ASSERT_TRUE(view.PumpUntilFinished(dialog));
    EXPECT_EQ(view.ended, c.closes) << "rule " << c.rule << " list " << c.list;
  }
}

// Links listed before the window opened get no rows; the search's scales
// take the next free rows, each row's text following the device list.
TEST(DeviceSearchDialog, SearchRowsAfterEarlierLinks) {
  Rig rig;
  test::TestLink earlier;
  rig.devices = {&earlier, &earlier};
  rig.answers = {"10.0.0.7:33581", "down:1"};
  test::RecordingView view;
  {
    DeviceSearchDialog dialog(rig.Setup(1, "", 0));
    view.RunModal(dialog);
  }
  std::vector<std::string> rows(view.calls.begin() + 5, view.calls.end());
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                "cell 0 0  ", "cell 0 2 Searching...", "cell 0 0 ", "cell 0 2 Connected",
                "cell 1 0  ", "cell 1 2 Searching...", "cell 1 0 ", "cell 1 2 Error", "cell 2 0  ",
                "cell 2 2 Searching...", "cell 2 2 Device searching finish", "finished", "end 8"}));
  EXPECT_EQ(rig.devices.size(), 4u);
  EXPECT_EQ(rig.devices[3], nullptr);
}

// Cancel while the search waits: the window closes at once, and before the
// window's object is gone its worker has ended; an answer arriving after
// the cancel joins nothing.
TEST(DeviceSearchDialog, CancelEndsTheSearchBeforeReturning) {
  Rig rig;
  rig.blockSearch = true;
  test::RecordingView view;
  {
    DeviceSearchDialog dialog(rig.Setup(5000, "@a", 0));
    dialog.Open(view);
    for (int i = 0; i < 200 && rig.searches == 0; ++i) {
      dialog.WaitForMessage(10);
      dialog.Pump(view);
    }
    ASSERT_EQ(rig.searches, 1);
    dialog.Cancel(view);
    EXPECT_EQ(view.calls.back(), "end 8");
  }
  EXPECT_EQ(rig.devices.size(), 1u);
}

}  // namespace
}  // namespace vantrel
