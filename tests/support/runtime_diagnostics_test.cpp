// The diagnostic channel as a caller outside the library sets it: through
// vortane_set_diagnostic_sink, found in the loaded library as a binding finds it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/runtime.h"

namespace {

struct Lines {
  std::vector<std::pair<int, std::string>> got;
};

void keep(void* context, int stream, const char* text) { static_cast<Lines*>(context)->got.emplace_back(stream, text); }

// The library as loaded by dlopen, with the few symbols this test calls.
struct Loaded {
  void* handle = dlopen(VORTANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Loaded() {
    if (handle != nullptr) dlclose(handle);
  }
  template <class F>
  F* get(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
};

TEST(RuntimeDiagnostics, ASinkSetThroughTheLibraryReceivesEngineLinesWithTheirStreams) {
  Loaded lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  auto* set_sink = lib.get<void(vortane_diagnostic_sink, void*)>("vortane_set_diagnostic_sink");
  auto* linspace = lib.get<int(int, double, double, double*)>("MFAM_linspace");
  auto* base = lib.get<int(int, short*)>("MFAM_base");
  ASSERT_TRUE(set_sink && linspace && base);

  Lines lines;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  set_sink(keep, &lines);
  EXPECT_EQ(linspace(0, 0, 1, nullptr), 0);  // refused: written to standard error
  short b = 0;
  EXPECT_EQ(base(0, &b), 0);                 // refused: written to standard output
  // beep's alert goes through the same channel.
  auto r = vortane::testing::host().call("beep", {}, 0);
  EXPECT_TRUE(r.ok());
  set_sink(nullptr, nullptr);
  EXPECT_EQ(linspace(0, 0, 1, nullptr), 0);  // the stream again
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAM_linspace arguments error\n");

  const std::vector<std::pair<int, std::string>> want = {
      {VORTANE_STREAM_ERROR, "MFAM_linspace arguments error\n"},
      {VORTANE_STREAM_OUTPUT, "MFAM_base arguments error\n"},
      {VORTANE_STREAM_ERROR, "\a\n"},
  };
  EXPECT_EQ(lines.got, want);
}

}  // namespace
