// The request loop shared by the native sides of the peer comparisons (the vortane driver and
// the native peers), one request per line on standard input:
//
//   make <workload> <file>   writes the workload's input to file      -> "ok <digest>"
//   run <workload> <file>    times one call on the input read back     -> "ok <seconds> <digest>"
//                            (<workload>@<size>: the same at another size)
//   list                     the workloads, one line                   -> "ok <name> <name> ..."
//   quit
//
// Anything else, or a failure, answers "error <reason>"; a workload this side does not have
// answers "unavailable <reason>". The digest is that of the input bytes as loaded, so the runner
// can check that both sides worked on the same data.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <exception>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vortane::peers {

// The size asked for with the workload's name ("fwt@24": 24), 0 when none; set before the
// workload makes or prepares its input, so that one workload serves every size.
inline double g_size = 0;
inline double size_or(double fallback) { return g_size > 0 ? g_size : fallback; }

using Bytes = std::vector<unsigned char>;
using Call = std::function<void()>;

struct Workload {
  const char* name;
  Bytes (*make)();  // the input (null on a side that only runs workloads)
  // The call to time, prepared once from the input (the call owns what it needs).
  std::function<Call(const Bytes&)> prepare;
};

// sum of w[i] * (2i + 1) over the input read as little-endian 64-bit words (zero-padded), mod
// 2^64: cheap on both sides, and any changed, moved or missing word changes it.
inline std::uint64_t input_digest(const Bytes& bytes) {
  std::uint64_t sum = 0;
  const std::size_t words = (bytes.size() + 7) / 8;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + 8 * i, std::min<std::size_t>(8, bytes.size() - 8 * i));
    sum += w * (2 * static_cast<std::uint64_t>(i) + 1);
  }
  return sum;
}

// A file of this driver's own in the temporary folder (the process id keeps two drivers that
// run at once apart), removed with the object, so that benchmarks leave nothing where they were
// started.
struct ScratchFile {
  std::string path;
  explicit ScratchFile(const std::string& name) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    path = (dir / ("vortane-peers-" + std::to_string(::getpid()) + "-" + name)).string();
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
};

inline bool read_file(const std::string& path, Bytes& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// Seconds per call: one warm-up call, then calls until at least 50 ms have passed.
inline double time_call(const Call& call) {
  using clock = std::chrono::steady_clock;
  call();
  int calls = 0;
  const auto start = clock::now();
  std::chrono::duration<double> spent{};
  do {
    call();
    ++calls;
    spent = clock::now() - start;
  } while (spent.count() < 0.05);
  return spent.count() / calls;
}

// Answers requests until "quit" or the end of the input; can_make: this side makes inputs.
inline int serve(const std::vector<const Workload*>& workloads, bool can_make) {
  auto find = [&](const std::string& name) -> const Workload* {
    for (const Workload* w : workloads)
      if (name == w->name) return w;
    return nullptr;
  };
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string verb, name, path;
    words >> verb >> name >> path;
    if (verb == "quit") break;
    if (verb == "list") {
      std::cout << "ok";
      for (const Workload* w : workloads) std::cout << ' ' << w->name;
      std::cout << std::endl;
      continue;
    }
    if (path.empty() || (verb != "make" && verb != "run")) {
      std::cout << "error unknown request: " << line << std::endl;
      continue;
    }
    const std::size_t at = name.find('@');
    g_size = at == std::string::npos ? 0 : std::atof(name.c_str() + at + 1);
    const Workload* w = find(name.substr(0, at));
    if (w == nullptr) {
      std::cout << "unavailable no workload " << name << " on this side" << std::endl;
      continue;
    }
    if (verb == "make") {
      if (!can_make || w->make == nullptr) {
        std::cout << "error this side does not make inputs" << std::endl;
        continue;
      }
      const Bytes bytes = w->make();
      std::ofstream f(path, std::ios::binary);
      f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!f) {
        std::cout << "error cannot write " << path << std::endl;
        continue;
      }
      std::cout << "ok " << input_digest(bytes) << std::endl;
      continue;
    }
    Bytes bytes;
    if (!read_file(path, bytes)) {
      std::cout << "error cannot read " << path << std::endl;
      continue;
    }
    Call call;
    try {
      call = w->prepare(bytes);
    } catch (const std::exception&) {
      call = nullptr;
    }
    if (!call) {
      std::cout << "error the input does not suit " << name << std::endl;
      continue;
    }
    const double seconds = time_call(call);
    char reply[96];
    std::snprintf(reply, sizeof reply, "ok %.9g %llu", seconds, static_cast<unsigned long long>(input_digest(bytes)));
    std::cout << reply << std::endl;
  }
  return 0;
}

}  // namespace vortane::peers
