// The C++ side of the Python module's benchmark: times commands through the stand-in host's call
// path (Host::call_refs on inputs made once), on the same inputs as bench_python.py.
//
//   host_path <workload> <repeats>   -> one line "<workload> <median seconds per call>"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sarnel/host.hpp"

namespace {

using sarnel::Value;

struct Workload {
  const char* name;
  const char* command;
  int nout;
  int calls;  // calls per timed repeat
  std::function<std::vector<Value>()> inputs;
};

// The inputs, defined the same way in bench_python.py.
std::vector<Value> fwt_inputs() {
  std::vector<double> x(std::size_t{1} << 20);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.001 * static_cast<double>(i)) + std::cos(0.37 * static_cast<double>(i));
  return {Value::row(std::move(x)), Value::scalar(10),
          Value::row({0, 3, 0.48296291314469025, 0.83651630373746899, 0.22414386804185735, -0.12940952255092145})};
}

std::vector<Value> holder_inputs() {
  const int n = 1024;
  std::vector<double> img(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) img[static_cast<std::size_t>(i) + static_cast<std::size_t>(n) * j] = 1 + (i * 31 + j * 17) % 101;
  return {Value::matrix(n, n, std::move(img))};
}

const Workload kWorkloads[] = {
    {"fwt", "FWT", 1, 1, fwt_inputs},
    {"holder2d", "holder2d", 1, 1, holder_inputs},
    {"sim_stable", "sim_stable", 2, 1,
     [] { return std::vector<Value>{Value::scalar(1.5), Value::scalar(0.5), Value::scalar(0), Value::scalar(1), Value::scalar(1e6)}; }},
    {"bbch", "bbch", 2, 10000, [] { return std::vector<Value>{Value::row({0, 1, 2, 3, 4}), Value::row({0, 1, 0.5, 1.5, 0})}; }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: host_path WORKLOAD REPEATS\n");
    return 2;
  }
  const std::string name = argv[1];
  const int repeats = std::max(1, std::atoi(argv[2]));
  for (const auto& w : kWorkloads) {
    if (name != w.name) continue;
    sarnel::Host host(std::size_t{1} << 24);
    const std::vector<Value> inputs = w.inputs();
    std::vector<const Value*> refs;
    for (const auto& v : inputs) refs.push_back(&v);
    const int number = sarnel::Host::command_number(w.command);
    if (!host.call_refs(number, refs, w.nout).ok()) return 1;  // warm-up, and a check
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int k = 0; k < w.calls; ++k) host.call_refs(number, refs, w.nout);
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / w.calls);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s %.9g\n", w.name, times[times.size() / 2]);
    return 0;
  }
  std::fprintf(stderr, "host_path: no workload %s\n", name.c_str());
  return 2;
}
