// How a window run is shown when no window can be: a display that cannot
// be opened must not leave the host waiting for a window nobody sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "progress_events.h"
#include "vantrel/vantrel.h"

namespace {

TEST(ViewChoice, ADisplayThatCannotBeOpenedRunsHeadlessWhateverAutoClose) {
  // No X server answers on this display number.
  setenv("DISPLAY", ":64999", 1);
  unsetenv("WAYLAND_DISPLAY");
  KQ_SetProgressHandler(nullptr, nullptr);
  KQ_ResetDevice();
  KQ_AddDevice_NoCheck(nullptr);
  auto run = std::async(std::launch::async, [] { return KQ_SetPLU_Window(nullptr, 0); });
  if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the run waits for a window";
    std::quick_exit(1);
  }
  EXPECT_EQ(run.get(), 1);
  KQ_ResetDevice();
  unsetenv("DISPLAY");
}

TEST(ViewChoice, AProgressHandlerWinsOverADisplay) {
  setenv("DISPLAY", ":64999", 1);
  vantrel::test::ProgressEvents events;
  events.Install();
  KQ_ResetDevice();
  KQ_AddDevice_NoCheck(nullptr);
  EXPECT_EQ(KQ_SetTC1_Window(nullptr, 0), 1);
  EXPECT_EQ(events.all.size(), 4u);
  KQ_ResetDevice();
  unsetenv("DISPLAY");
}

}  // namespace
