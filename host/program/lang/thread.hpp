// The interpreter's own thread, and the silencing of the process's output streams.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace sarnel::lang {

// Sends the standard output and error of the process to /dev/null while it lives.
class Silenced {
 public:
  Silenced();
  ~Silenced();
  Silenced(const Silenced&) = delete;
  Silenced& operator=(const Silenced&) = delete;

 private:
  int saved_out_ = -1, saved_err_ = -1;
};

// The interpreter parses and evaluates by recursion, as deep as the nesting limits of the
// parser allow. It runs on a thread of its own whose stack is large enough for those limits
// in every build (the sanitizers' frames are several times larger) and whatever the stack of
// the thread that calls it. The thread lives as long as the interpreter; an interactive
// session runs whole on it (see Interpreter::session), so that its many short inputs cost no
// hand-over each.
class InterpreterThread {
 public:
  InterpreterThread() = default;
  ~InterpreterThread();
  InterpreterThread(const InterpreterThread&) = delete;
  InterpreterThread& operator=(const InterpreterThread&) = delete;

  // Runs work on the thread (directly when already there, or when no thread can be had).
  void run(const std::function<void()>& work);

 private:
  static constexpr std::size_t kStack = std::size_t{512} << 20;

  pthread_t thread_{};
  bool started_ = false, failed_ = false;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void()>* job_ = nullptr;
  bool done_ = false, quit_ = false;

  bool start();
  static void* loop(void* p);
};

}  // namespace sarnel::lang
