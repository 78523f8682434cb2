#include "support/threads.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <stop_token>
#include <thread>
#include <vector>

#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "vortane/runtime.h"

namespace vortane::threads {

namespace {

std::atomic<int> chosen{0};  // vortane_set_threads' count, 0 for the default

int default_count() noexcept {
  static const int n = [] {
    if (const char* text = std::getenv("VORTANE_THREADS")) {
      char* end = nullptr;
      const long v = std::strtol(text, &end, 10);
      if (end != text && *end == '\0' && v >= 1) return static_cast<int>(std::min(v, 1024L));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return n;
}

// Set on pool workers and on a calling thread while its loop runs: a loop inside runs in order.
thread_local bool inside_loop = false;
thread_local int my_slot = 0;

// One loop handed to the pool.
struct Job {
  Job(std::size_t n, detail::ItemFunction f, void* b) noexcept : count(n), item(f), body(b), first_failed(n) {}

  std::size_t count;
  detail::ItemFunction item;
  void* body;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::atomic<bool> halted{false};
  std::atomic<std::size_t> first_failed;  // the first item that answered false, or count
  std::vector<diag::Capture> lines;  // each item's diagnostic lines
  std::mutex failure_mutex;
  std::exception_ptr failure;

  // Takes items until none is left; the calling thread also reports progress.
  void work(bool caller) noexcept {
    for (;;) {
      if (halted.load(std::memory_order_relaxed)) return;
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || i > first_failed.load(std::memory_order_relaxed)) return;
      diag::Capture* const previous = diag::capture(&lines[i]);
      try {
        if (!item(body, i)) {
          std::size_t seen = first_failed.load(std::memory_order_relaxed);
          while (i < seen && !first_failed.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
          }
        }
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        halted.store(true, std::memory_order_relaxed);
      }
      diag::capture(previous);
      const std::size_t finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
      if (caller && !progress::report(static_cast<double>(finished) / static_cast<double>(count)))
        halted.store(true, std::memory_order_relaxed);
      if (progress::stopped()) halted.store(true, std::memory_order_relaxed);
    }
  }
};

class Pool {
 public:
  ~Pool() {
    for (auto& w : workers_) w.request_stop();
    wake_.notify_all();
    workers_.clear();  // joins
  }

  // Runs the job on the calling thread and up to helpers workers.
  void run(Job& job, int helpers) {
    {
      std::unique_lock lock(mutex_);
      try {
        while (static_cast<int>(workers_.size()) < helpers)
          workers_.emplace_back([this](std::stop_token stop) { serve(stop); });
      } catch (...) {  // no more threads to be had: the ones there are do the work
      }
      helpers = std::min(helpers, static_cast<int>(workers_.size()));
      job_ = &job;
      joined_ = 0;
      wanted_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    job.work(true);
    std::unique_lock lock(mutex_);
    wanted_ = 0;  // workers that have not started yet need not
    idle_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
  }

  // One loop at a time: a second caller (another host thread) runs its loop alone.
  std::mutex& exclusive() noexcept { return exclusive_; }

 private:
  void serve(std::stop_token stop) {
    inside_loop = true;
    progress::mark_worker_thread();
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, stop, [&] { return generation_ != seen; });
      if (stop.stop_requested()) return;
      seen = generation_;
      if (wanted_ == 0) continue;
      --wanted_;
      ++busy_;
      my_slot = ++joined_;
      Job* const job = job_;
      lock.unlock();
      job->work(false);
      lock.lock();
      if (--busy_ == 0) idle_.notify_all();
    }
  }

  std::mutex exclusive_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable_any idle_;
  Job* job_ = nullptr;
  std::uint64_t generation_ = 0;
  int wanted_ = 0;
  int busy_ = 0;
  int joined_ = 0;  // workers that joined the current job
  std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

Pool& pool() {
  static Pool p;
  return p;
}

bool run_in_order(std::size_t count, detail::ItemFunction item, void* body) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!item(body, i)) return false;
    if (!progress::report(static_cast<double>(i + 1) / static_cast<double>(count))) return false;
  }
  return true;
}

}  // namespace

int slot() noexcept { return my_slot; }

bool in_loop() noexcept { return inside_loop; }

int count() noexcept {
  const int n = chosen.load(std::memory_order_relaxed);
  return n >= 1 ? n : default_count();
}

namespace detail {

bool run(std::size_t count, double cost, ItemFunction item, void* body) {
  if (count == 0) return !progress::stopped();
  const int threads = static_cast<double>(count) * cost < kMinimumWork
                          ? 1
                          : static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(threads::count())));
  if (threads <= 1 || inside_loop) return run_in_order(count, item, body);
  std::unique_lock exclusive(pool().exclusive(), std::try_to_lock);
  if (!exclusive) return run_in_order(count, item, body);

  Job job(count, item, body);
  try {
    job.lines.resize(count);
  } catch (const std::bad_alloc&) {
    return run_in_order(count, item, body);
  }
  inside_loop = true;
  pool().run(job, threads - 1);
  inside_loop = false;
  if (job.failure) std::rethrow_exception(job.failure);
  // The workers may have taken every item: the caller reports the end in any case.
  progress::report(static_cast<double>(job.done.load()) / static_cast<double>(count));
  // The items' lines in item order, up to the first that failed; none when the command was
  // stopped.
  const std::size_t failed = job.first_failed.load();
  for (std::size_t i = 0; i < count && i <= failed; ++i)
    for (const diag::Line& line : job.lines[i]) diag::write(line.stream, line.text.c_str());
  return failed == count && job.done.load() == count && !progress::stopped();
}

}  // namespace detail

}  // namespace vortane::threads

extern "C" VORTANE_API void vortane_set_threads(int count) {
  vortane::threads::chosen.store(count >= 1 ? count : 0, std::memory_order_relaxed);
}

extern "C" VORTANE_API int vortane_threads(void) { return vortane::threads::count(); }
