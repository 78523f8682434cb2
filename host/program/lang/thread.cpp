// The interpreter's thread: one job at a time, handed over under a mutex.
#include "thread.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace sarnel::lang {

// Mutes the process's output and runs jobs on one thread, created when first needed. run leaves a
// pointer in job_, wakes loop and waits for done_, which also keeps the caller's function alive
// while the job uses it; mutex_ guards these fields and quit_.
Silenced::Silenced() {
  // Text buffered earlier would otherwise be flushed into /dev/null.
  std::fflush(stdout);
  std::fflush(stderr);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0) return;
  saved_out_ = ::dup(STDOUT_FILENO);
  saved_err_ = ::dup(STDERR_FILENO);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  ::close(null);
}

Silenced::~Silenced() {
  // Flushed before restoring, or text buffered while muted would appear after all.
  std::fflush(stdout);
  std::fflush(stderr);
  if (saved_out_ >= 0) ::dup2(saved_out_, STDOUT_FILENO), ::close(saved_out_);
  if (saved_err_ >= 0) ::dup2(saved_err_, STDERR_FILENO), ::close(saved_err_);
}

namespace {
// Lets a job call run again: waiting there would block the thread on itself.
thread_local bool tl_inside = false;
}  // namespace

InterpreterThread::~InterpreterThread() {
  if (!started_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  pthread_join(thread_, nullptr);
}

void InterpreterThread::run(const std::function<void()>& work) {
  if (tl_inside || !start()) return work();
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = &work;
  done_ = false;
  wake_.notify_all();
  finished_.wait(lock, [this] { return done_; });
}

bool InterpreterThread::start() {
  if (started_ || failed_) return started_;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) == 0) {
    started_ = pthread_attr_setstacksize(&attr, kStack) == 0 && pthread_create(&thread_, &attr, loop, this) == 0;
    pthread_attr_destroy(&attr);
  }
  failed_ = !started_;
  return started_;
}

void* InterpreterThread::loop(void* p) {
  auto* self = static_cast<InterpreterThread*>(p);
  tl_inside = true;
  std::unique_lock<std::mutex> lock(self->mutex_);
  while (true) {
    self->wake_.wait(lock, [self] { return self->quit_ || self->job_; });
    if (self->quit_) return nullptr;
    const auto* job = self->job_;
    // Cleared now, or the next wait would run the finished job again.
    self->job_ = nullptr;
    lock.unlock();
    (*job)();
    lock.lock();
    self->done_ = true;
    self->finished_.notify_all();
  }
}

}  // namespace sarnel::lang
