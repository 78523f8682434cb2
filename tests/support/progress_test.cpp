// Progress reports of long commands: the fraction of the whole through nested phases, never
// going back, the handler's stop kept until the next command, and workers never calling it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/progress.hpp"

namespace {

namespace progress = vortane::progress;

struct Seen {
  std::vector<double> fractions;
  int stop_at = -1;  // stop on this report (0-based), or never
};

int record(void* context, double fraction) {
  auto* seen = static_cast<Seen*>(context);
  seen->fractions.push_back(fraction);
  return static_cast<int>(seen->fractions.size()) - 1 == seen->stop_at;
}

struct Handler {
  explicit Handler(Seen& seen) { vortane_set_progress_handler(record, &seen); }
  ~Handler() { vortane_set_progress_handler(nullptr, nullptr); }
};

TEST(Progress, WithoutAHandlerReportsOnlyGoOn) {
  progress::begin_command();
  EXPECT_TRUE(progress::report(0.5));
  EXPECT_FALSE(progress::stopped());
  progress::end_command();
}

TEST(Progress, PhasesMapOntoTheWholeAndNeverGoBack) {
  Seen seen;
  Handler h(seen);
  progress::begin_command();
  {
    progress::Phase first(0.0, 0.5);
    EXPECT_TRUE(progress::report(0.5));  // the first report always reaches the handler: 0.25
    {
      progress::Phase inner(0.5, 1.0);  // 0.25 ... 0.5 of the whole
      progress::report(0.0);
    }
  }
  progress::Phase second(0.5, 1.0);
  progress::report(-1.0);  // clamped, and never below what was reported
  progress::end_command();  // the last report: 1
  ASSERT_GE(seen.fractions.size(), 2u);
  EXPECT_DOUBLE_EQ(seen.fractions.front(), 0.25);
  EXPECT_DOUBLE_EQ(seen.fractions.back(), 1.0);
  for (std::size_t i = 1; i < seen.fractions.size(); ++i) EXPECT_LE(seen.fractions[i - 1], seen.fractions[i]);
}

TEST(Progress, AStopHoldsUntilTheNextCommand) {
  Seen seen;
  seen.stop_at = 0;
  Handler h(seen);
  progress::begin_command();
  EXPECT_FALSE(progress::report(0.1));
  EXPECT_TRUE(progress::stopped());
  EXPECT_FALSE(progress::report(0.2));
  progress::end_command();  // a stopped command gets no last report
  EXPECT_EQ(seen.fractions.size(), 1u);
  progress::begin_command();
  EXPECT_FALSE(progress::stopped());
  progress::end_command();
}

TEST(Progress, WorkersReadTheStopButNeverCallTheHandler) {
  Seen seen;
  Handler h(seen);
  progress::begin_command();
  bool worker_went_on = false;
  std::thread t([&] {
    progress::mark_worker_thread();
    progress::Phase ignored(0.5, 1.0);
    worker_went_on = progress::report(0.9);
  });
  t.join();
  EXPECT_TRUE(worker_went_on);
  EXPECT_TRUE(seen.fractions.empty());
  progress::end_command();  // nothing was reported: no last report either
  EXPECT_TRUE(seen.fractions.empty());
}

}  // namespace
