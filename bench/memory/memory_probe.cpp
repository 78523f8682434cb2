// Peak memory of one command as a user runs it: a sarnel session makes the inputs, then runs the
// call, and the heap's high-water mark and the process's resident growth are taken over that
// statement alone.
//
//   memory_probe [--gif PATH SIDE] SETUP CALL
//
// SETUP and CALL are sarnel statements; the inputs are the variables i1, i2, ... and the outputs
// o1, o2, ... The answer is one line:
//   ok <input bytes> <output bytes> <heap peak bytes> <resident growth bytes> <seconds>
// --gif first writes a SIDE x SIDE indexed picture of 256 colours as a GIF file at PATH.
//
// Every allocation of the process goes through the counting malloc below (glibc's own
// allocator underneath); the heap peak is the largest number of bytes live at once during the
// call, above what was live when it began.
#include <execinfo.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lang/lang.hpp"
#include "vortane/gif.h"
#include "vortane/runtime.h"

// The counting functions replace the C library's for the whole process.
#define VISIBLE __attribute__((visibility("default")))

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
// MEMORY_PROBE_TRACE=<bytes>: a backtrace of every block at least that large made during the call.
std::atomic<long long> g_trace{0};

void grew(void* p) {
  if (p == nullptr) return;
  const long long trace = g_trace.load(std::memory_order_relaxed);
  if (trace > 0 && static_cast<long long>(malloc_usable_size(p)) >= trace) {
    void* frames[16];
    const int n = backtrace(frames, 16);
    dprintf(2, "block of %zu bytes:\n", malloc_usable_size(p));
    backtrace_symbols_fd(frames, n, 2);
  }
  const long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                        static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void shrinks(void* p) {
  if (p != nullptr) g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

extern "C" {
VISIBLE void* malloc(std::size_t n) {
  void* p = __libc_malloc(n);
  grew(p);
  return p;
}
VISIBLE void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  grew(p);
  return p;
}
VISIBLE void* realloc(void* old, std::size_t n) {
  shrinks(old);
  void* p = __libc_realloc(old, n);
  if (p != nullptr) {
    grew(p);
  } else if (old != nullptr && n != 0) {
    grew(old);  // a failed realloc leaves the old block as it was
  }
  return p;
}
VISIBLE void free(void* p) {
  shrinks(p);
  __libc_free(p);
}
VISIBLE void* memalign(std::size_t alignment, std::size_t n) {
  void* p = __libc_memalign(alignment, n);
  grew(p);
  return p;
}
VISIBLE void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }
VISIBLE int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  void* p = memalign(alignment, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

// Anonymous mappings asked for by name (the library's large work arrays; the allocator's own
// mappings do not come through here) count as heap too, for as long as any of their pages stay
// mapped.
namespace {

struct Range {
  std::uintptr_t begin, end;
};
constexpr int kRanges = 4096;
Range g_ranges[kRanges];
int g_range_count = 0;
std::mutex g_ranges_lock;

void add_range(std::uintptr_t begin, std::uintptr_t end) {
  std::lock_guard<std::mutex> hold(g_ranges_lock);
  if (g_range_count == kRanges) return;
  g_ranges[g_range_count++] = {begin, end};
  const long long now = g_live.fetch_add(static_cast<long long>(end - begin)) + static_cast<long long>(end - begin);
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void remove_range(std::uintptr_t begin, std::uintptr_t end) {
  std::lock_guard<std::mutex> hold(g_ranges_lock);
  for (int i = 0; i < g_range_count; ++i) {
    Range& r = g_ranges[i];
    const std::uintptr_t lo = std::max(r.begin, begin), hi = std::min(r.end, end);
    if (lo >= hi) continue;
    g_live.fetch_sub(static_cast<long long>(hi - lo));
    if (lo > r.begin && hi < r.end && g_range_count < kRanges) {
      g_ranges[g_range_count++] = {hi, r.end};  // a hole in the middle: the part after it
      r.end = lo;
    } else if (lo > r.begin) {
      r.end = lo;
    } else if (hi < r.end) {
      r.begin = hi;
    } else {
      r = g_ranges[--g_range_count];
      --i;
    }
  }
}

}  // namespace

extern "C" {
VISIBLE void* mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) {
  void* p = reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
  if (p != MAP_FAILED && (flags & MAP_ANONYMOUS) != 0) {
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    add_range(begin, begin + length);
  }
  return p;
}
VISIBLE int munmap(void* addr, std::size_t length) {
  const int r = static_cast<int>(syscall(SYS_munmap, addr, length));
  if (r == 0) {
    const auto begin = reinterpret_cast<std::uintptr_t>(addr);
    remove_range(begin, begin + length);
  }
  return r;
}
}

namespace {

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
long long status_bytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t len = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, len, field) == 0 && line.size() > len && line[len] == ':')
      return std::atoll(line.c_str() + len + 1) * 1024;
  return -1;
}

// Resets the resident high-water mark to the present resident size.
void reset_high_water() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return;
  std::fputs("5", f);
  std::fclose(f);
}

std::size_t value_bytes(const sarnel::Value& v) {
  switch (v.kind) {
    case sarnel::Value::Kind::Numeric:
      return (v.re.size() + v.im.size()) * sizeof(double);
    case sarnel::Value::Kind::String: {
      std::size_t n = 0;
      for (const auto& s : v.strings) n += s.size();
      return n;
    }
    case sarnel::Value::Kind::List: {
      std::size_t n = 0;
      for (const auto& item : v.items) n += value_bytes(item);
      return n;
    }
    case sarnel::Value::Kind::Raw:
      return v.raw.size() * sizeof(std::int32_t);
  }
  return 0;
}

std::size_t variables_bytes(const sarnel::lang::Interpreter& in, char prefix) {
  std::size_t total = 0;
  for (int k = 1; k <= 16; ++k) {
    const sarnel::Value* v = in.variable(prefix + std::to_string(k));
    if (v != nullptr) total += value_bytes(*v);
  }
  return total;
}

bool write_gif(const char* path, int side) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      pixels[static_cast<std::size_t>(r) * side + c] = static_cast<unsigned char>((r * 7 + c * 13 + (r * c) / 97) & 255);
  std::vector<unsigned char> palette(768);
  for (int k = 0; k < 256; ++k) palette[k] = palette[256 + k] = palette[512 + k] = static_cast<unsigned char>(k);
  gif_handle* h = creategif(path, pixels.data(), side, side, 0, 0, 256, -1, "", palette.data(), palette.data() + 256,
                            palette.data() + 512);
  if (h == nullptr) return false;
  writegif(&h);
  fermgif(&h);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc >= 4 && std::strcmp(argv[1], "--gif") == 0) {
    if (!write_gif(argv[2], std::atoi(argv[3]))) {
      std::puts("error could not write the GIF file");
      return 1;
    }
    first = 4;
  }
  if (argc - first != 2) {
    std::fputs("usage: memory_probe [--gif PATH SIDE] SETUP CALL\n", stderr);
    return 2;
  }
  sarnel::lang::Interpreter in;
  if (in.run(argv[first], "setup") != sarnel::lang::Status::Ok) {
    std::puts("error setup failed");
    return 1;
  }
  // The large blocks the library keeps from the setup's calls would serve the call without being
  // counted: they are given back first, so that the call's own blocks count.
  vortane_set_huge_pages(0);
  vortane_set_huge_pages(1);
  const long long resident = status_bytes("VmRSS");
  reset_high_water();
  const char* trace = std::getenv("MEMORY_PROBE_TRACE");
  if (trace != nullptr) {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder before the call
    g_trace.store(std::atoll(trace));
  }
  const long long base = g_live.load();
  g_peak.store(base);
  const auto start = std::chrono::steady_clock::now();
  const auto status = in.run(argv[first + 1], "call");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g_trace.store(0);
  const long long peak = g_peak.load() - base;
  const long long growth = status_bytes("VmHWM") - resident;
  if (status != sarnel::lang::Status::Ok) {
    std::puts("error call failed");
    return 1;
  }
  std::printf("ok %zu %zu %lld %lld %.6f\n", variables_bytes(in, 'i'), variables_bytes(in, 'o'), peak, growth, seconds);
  return 0;
}
