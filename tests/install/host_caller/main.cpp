// Runs one command through the installed host and compares two values (the header's defaulted
// comparison), printing the slope of a straight line.
#include <cstdio>

#include <sarnel/host.hpp>

int main() {
  sarnel::Host host;
  const auto x = sarnel::Value::row({0, 1, 2, 3, 4});
  const auto y = sarnel::Value::row({1, 3, 5, 7, 9});
  const sarnel::Result r = host.call("monolr", {x, y}, 2);
  if (!r.ok() || !(r.outputs[0] == r.outputs[0])) return 1;
  std::printf("slope %g\n", r.outputs[0].re[0]);
  return 0;
}
