// The engines' parallel loop: every item once, lines in item order, a stop that hands out no more
// items, an item's exception on the caller, and the thread count's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "support/sort.hpp"
#include "support/threads.hpp"
#include "vortane/runtime.h"

namespace {

namespace diag = vortane::diag;
namespace progress = vortane::progress;
using vortane::threads::kMinimumWork;
using vortane::threads::parallel_for;

// Sets the thread count for one scope; the destructor passes 0, which brings back the default
// count. It must be a named local: a temporary would be destroyed before the loop it is meant for.
struct Threads {
  explicit Threads(int n) {
    vortane_set_threads(n);
    progress::begin_command();  // no stop left from an earlier test
  }
  ~Threads() { vortane_set_threads(0); }
};

constexpr double kWorthThreads = kMinimumWork;  // cost of one item: any loop of 1 or more items

TEST(ParallelFor, EveryItemRunsOnceOnSeveralThreads) {
  const Threads four(4);
  constexpr std::size_t n = 2000;
  // The counters are atomic so that an item handed to two threads at once still shows as 2; on a
  // plain int one of the increments could be lost.
  std::vector<std::atomic<int>> runs(n);
  std::vector<std::thread::id> by(n);
  progress::begin_command();
  EXPECT_TRUE(parallel_for(n, kWorthThreads, [&](std::size_t i) {
    runs[i].fetch_add(1);
    by[i] = std::this_thread::get_id();
    // volatile keeps the compiler from dropping a loop whose result nobody reads.
    volatile double x = 0;
    for (int k = 0; k < 2000; ++k) x = x + k;  // long enough for the workers to take some
  }));
  progress::end_command();
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
  bool other = false;
  // One id other than the caller's is enough. How the items are shared out depends on the
  // scheduler, so no share per thread is checked.
  for (auto id : by) other = other || id != std::this_thread::get_id();
  EXPECT_TRUE(other) << "no worker took an item";
}

TEST(ParallelFor, SmallWorkAndOneThreadStayOnTheCaller) {
  // The first pair has four threads but only 64 items of cost 1, the second has costly items but
  // one thread. Either alone must keep the whole loop on the caller.
  for (auto [threads, cost] : {std::pair{4, 1.0}, std::pair{1, kWorthThreads}}) {
    const Threads t(threads);
    std::vector<std::thread::id> by(64);
    parallel_for(by.size(), cost, [&](std::size_t i) { by[i] = std::this_thread::get_id(); });
    for (auto id : by) EXPECT_EQ(id, std::this_thread::get_id());
  }
}

TEST(ParallelFor, AnItemsLinesComeOutInItemOrder) {
  std::vector<std::string> lines;
  // The sink appends to a plain vector without a lock, so the test also relies on lines being
  // handed over by one thread at a time.
  const diag::ScopedRedirect sink(
      [](void* c, diag::Stream s, const char* text) {
        static_cast<std::vector<std::string>*>(c)->push_back((s == diag::Stream::output ? "out " : "err ") +
                                                            std::string(text));
      },
      &lines);
  std::vector<std::string> expected;
  // Items 0, 7, 14 ... 294 write a second line on the other stream, so 300 items give 343 lines.
  // The order must hold across the two streams: "out second 7" comes right after "err item 7" and
  // before "err item 8".
  for (int i = 0; i < 300; ++i) {
    expected.push_back("err item " + std::to_string(i) + "\n");
    if (i % 7 == 0) expected.push_back("out second " + std::to_string(i) + "\n");
  }
  const Threads four(4);
  parallel_for(300, kWorthThreads, [](std::size_t i) {
    // Later items finish first: without the ordering their lines would come out first.
    volatile double x = 0;
    // The work shrinks with the index: item 0 takes 60000 steps, item 299 only 200.
    for (std::size_t k = 0; k < (300 - i) * 200; ++k) x = x + 1;
    diag::writef(diag::Stream::error, "item %zu\n", i);
    if (i % 7 == 0) diag::writef(diag::Stream::output, "second %zu\n", i);
  });
  EXPECT_EQ(lines, expected);
}

TEST(ParallelFor, AnItemThatFailsEndsTheLoopAsOneThreadWould) {
  for (int threads : {1, 4}) {
    std::vector<std::string> lines;
    const diag::ScopedRedirect sink(
        [](void* c, diag::Stream, const char* text) { static_cast<std::vector<std::string>*>(c)->push_back(text); },
        &lines);
    const Threads t(threads);
    std::vector<std::atomic<int>> ran(400);
    const bool finished = parallel_for(400, kWorthThreads, [&](std::size_t i) {
      ran[i].fetch_add(1);
      diag::writef(diag::Stream::error, "%zu\n", i);
      return i != 123;
    });
    EXPECT_FALSE(finished);
    ASSERT_EQ(lines.size(), 124u) << threads;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], std::to_string(i) + "\n");
    // Items above 123 are left unchecked, since with four threads some may have started before the
    // failure was known. Those up to 123 must have run exactly once.
    for (std::size_t i = 0; i <= 123; ++i) EXPECT_EQ(ran[i].load(), 1);
  }
}

int stop_after(void* context, double fraction) {
  auto* calls = static_cast<int*>(context);
  // The first report goes on and the second stops, so the loop is stopped under way and not at its
  // start.
  return ++*calls >= 2;
}

TEST(ParallelFor, AStopHandsOutNoMoreItems) {
  for (int threads : {1, 4}) {
    const Threads t(threads);
    int calls = 0;
    vortane_set_progress_handler(stop_after, &calls);
    progress::begin_command();
    std::atomic<int> ran{0};
    const bool finished = parallel_for(100000, kWorthThreads, [&](std::size_t) {
      ran.fetch_add(1);
      // At 50 microseconds or more each, 100000 items need at least 5 seconds on one thread and
      // 1.25 on four, which leaves time for a second report long before the end.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    progress::end_command();
    // The handler holds a pointer to calls, so it is removed before calls goes out of scope.
    vortane_set_progress_handler(nullptr, nullptr);
    EXPECT_FALSE(finished) << threads;
    EXPECT_LT(ran.load(), 100000) << threads;
  }
}

TEST(ParallelFor, AnItemsExceptionReachesTheCaller) {
  const Threads four(4);
  std::atomic<int> after{0};
  EXPECT_THROW(parallel_for(1000, kWorthThreads,
                            [&](std::size_t i) {
                              // This may be thrown on a worker, where an exception leaving the
                              // thread's function would end the process. The loop has to catch it
                              // there and throw it again on the caller.
                              if (i == 10) throw std::runtime_error("item");
                              if (i > 500) after.fetch_add(1);
                            }),
               std::runtime_error);
  // The pool is still there for the next loop.
  std::atomic<int> ran{0};
  EXPECT_TRUE(parallel_for(1000, kWorthThreads, [&](std::size_t) { ran.fetch_add(1); }));
  EXPECT_EQ(ran.load(), 1000);
}

TEST(ParallelFor, ALoopInsideALoopRunsInOrderOnItsThread) {
  const Threads four(4);
  std::vector<int> inner(16 * 16, 0);
  parallel_for(16, kWorthThreads, [&](std::size_t i) {
    const auto id = std::this_thread::get_id();
    // The inner loop's cost would be worth threads by itself, so it is the nesting that keeps it
    // on the outer item's thread.
    parallel_for(16, kWorthThreads, [&](std::size_t j) {
      EXPECT_EQ(std::this_thread::get_id(), id);
      // Each pair has a cell of its own (i = 2, j = 3 is cell 35), so plain ints do without a
      // lock.
      ++inner[i * 16 + j];
    });
  });
  for (int v : inner) EXPECT_EQ(v, 1);
}

// Each thread of a loop has its own slot, and so its own work array, kept from item to item.
TEST(ParallelFor, EachThreadHasASlotAndAWorkArrayOfItsOwn) {
  const Threads four(4);
  vortane::threads::PerThread<int> arrays(8);
  std::vector<int*> array(500);
  std::vector<int> slot(500);
  std::vector<std::thread::id> by(500);
  parallel_for(500, kWorthThreads, [&](std::size_t i) {
    array[i] = arrays.get();
    slot[i] = vortane::threads::slot();
    by[i] = std::this_thread::get_id();
    volatile double x = 0;
    for (int k = 0; k < 2000; ++k) x = x + k;
  });
  for (std::size_t i = 0; i < 500; ++i) {
    ASSERT_NE(array[i], nullptr);
    EXPECT_GE(slot[i], 0);
    EXPECT_LT(slot[i], 4);
    // Slot 0 is the calling thread's, and the workers have 1 to 3.
    EXPECT_EQ(slot[i] == 0, by[i] == std::this_thread::get_id());
    // Checked over every pair of items: two items share an array exactly when the same thread ran
    // them.
    for (std::size_t k = 0; k < i; ++k) EXPECT_EQ(by[k] == by[i], array[k] == array[i]) << k << " " << i;
  }
  EXPECT_EQ(vortane::threads::slot(), 0);
}

// The sort on the pool gives std::stable_sort's order: equal values (zeros of both signs among
// them) keep theirs, whatever the values' spread (a piece of equal values is split off and not
// split again); a stopped command's sort still ends sorted.
TEST(ParallelSort, TheOrderOfAStableSort) {
  const Threads four(4);
  // The seed is fixed and unsigned arithmetic wraps, so the values are the same on every run. Bits
  // 10 and up choose k, centred on zero: 3 distinct values give -1, 0 and 1. When k is 0, bit 8
  // chooses the zero's sign, so one distinct value gives a mix of -0.0 and 0.0.
  const auto values = [](int distinct, double step) {
    std::vector<double> x(400000);
    unsigned seed = 5;
    for (double& v : x) {
      seed = seed * 1664525u + 1013904223u;
      const int k = static_cast<int>((seed >> 10) % static_cast<unsigned>(distinct)) - distinct / 2;
      v = k == 0 ? ((seed >> 8) & 1 ? -0.0 : 0.0) : k * step;
    }
    return x;
  };
  struct Case {
    const char* name;
    std::vector<double> x;
  };
  std::vector<Case> cases = {{"700 values", values(700, 1 / 8.0)}, {"3 values", values(3, 1.0)},
                             {"zeros only", values(1, 1.0)}, {"almost distinct", values(1 << 22, 1e-3)}};
  std::vector<double> ramp = values(1 << 22, 1e-3);
  std::sort(ramp.begin(), ramp.end());
  cases.push_back({"ascending", ramp});
  std::reverse(ramp.begin(), ramp.end());
  cases.push_back({"descending", ramp});
  std::vector<double> one_high(400000, 2.0);
  one_high[1234] = 3.0;
  cases.push_back({"one value above the rest", one_high});
  for (const Case& c : cases) {
    std::vector<double> want = c.x;
    std::stable_sort(want.begin(), want.end());
    for (bool stop : {false, true}) {
      std::vector<double> got = c.x;
      if (stop) {
        // This handler stops at the first report, so the sort starts in a command that is already
        // stopped.
        vortane_set_progress_handler([](void*, double) { return 1; }, nullptr);
        progress::begin_command();
        EXPECT_FALSE(progress::report(0.0));  // stopped from here on
      }
      vortane::stable_sort(got.data(), got.data() + got.size());
      // Removing the handler and beginning a new command clears the stop, which would otherwise
      // last into the next sort.
      vortane_set_progress_handler(nullptr, nullptr);
      progress::begin_command();
      // Compared as bytes because -0.0 == 0.0: with == two zeros in the wrong order would pass.
      EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0) << c.name << " " << stop;
    }
    // Without zeros of both signs every sorted order is one array: std::sort's.
    std::vector<double> x = c.x;
    // -0.0 == 0 holds, so zeros of either sign become 0.0. std::sort may leave equal elements in
    // any order, and memcmp would see the signs.
    for (double& v : x) v = v == 0 ? 0.0 : v;
    std::vector<double> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    vortane::sort_values(x.data(), x.data() + x.size());
    EXPECT_EQ(std::memcmp(x.data(), sorted.data(), x.size() * sizeof(double)), 0) << c.name;
  }
}

TEST(Threads, SetCountAndDefault) {
  vortane_set_threads(0);
  const int by_default = vortane_threads();
  EXPECT_GE(by_default, 1);
  if (const char* env = std::getenv("VORTANE_THREADS")) {
    EXPECT_EQ(by_default, std::atoi(env));
  }
  vortane_set_threads(3);
  EXPECT_EQ(vortane_threads(), 3);
  // A negative count acts like 0 and brings back the default, which also leaves the setting as
  // later tests expect it.
  vortane_set_threads(-2);
  EXPECT_EQ(vortane_threads(), by_default);
}

}  // namespace
