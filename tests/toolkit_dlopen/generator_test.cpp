// The library's generator in a host process that has its own: the library is loaded as a host
// loads it, and this program's srand48/drand48 are the C library's. Each must keep its own
// sequence, and the library's routines must draw from the library's generator.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sarnel/host.hpp"

namespace {

using Seed = void (*)(int);
using Draw = double (*)();
using UniformInteger = int (*)(int);

sarnel::Host& host() {
  static sarnel::Host h(sarnel::Host::kDefaultStackWords, VORTANE_LIBRARY_PATH);
  return h;
}

template <class F>
F routine(const char* name) {
  void* p = host().symbol(name);
  EXPECT_NE(p, nullptr) << name;
  return reinterpret_cast<F>(p);
}

TEST(GeneratorInHost, LibraryAndProgramKeepTheirOwnSequences) {
  const auto lib_srand48 = routine<Seed>("srand48");
  const auto lib_lrand48 = routine<Draw>("lrand48");
  const auto lib_drand48 = routine<Draw>("drand48");
  ASSERT_NE(lib_srand48, nullptr);
  ASSERT_NE(lib_lrand48, nullptr);
  ASSERT_NE(lib_drand48, nullptr);
  ASSERT_NE(reinterpret_cast<void*>(lib_drand48), reinterpret_cast<void*>(&::drand48));

  lib_srand48(1);
  ::srand48(1);
  EXPECT_EQ(lib_lrand48(), 41.0);
  const double c1 = ::drand48();
  const double c2 = ::drand48();
  EXPECT_EQ(lib_lrand48(), 18467.0) << "the program's drand48 moved the library's state";
  EXPECT_EQ(lib_lrand48(), 6334.0);
  ::srand48(1);
  EXPECT_EQ(::drand48(), c1) << "the library's draws moved the program's state";
  EXPECT_EQ(::drand48(), c2);

  lib_srand48(1);
  const double lib_first = lib_drand48();
  EXPECT_EQ(lib_first, 41.0 / 32767.0);
  EXPECT_NE(c1, lib_first);
  EXPECT_TRUE(c1 >= 0.0 && c1 < 1.0);
}

TEST(GeneratorInHost, LibraryRoutinesDrawFromTheLibrarysGenerator) {
  const auto lib_srand48 = routine<Seed>("srand48");
  const auto uniform_integer = routine<UniformInteger>("MFAM_uniform_integer");
  ASSERT_NE(lib_srand48, nullptr);
  ASSERT_NE(uniform_integer, nullptr);
  lib_srand48(1);
  ::srand48(999);
  // (draw * 32767) / 32767 is the draw itself.
  EXPECT_EQ(uniform_integer(32767), 41);
  ::drand48();
  EXPECT_EQ(uniform_integer(32767), 18467);
}

// A fresh load of the library starts from state 1: its first draws are those of seed 1. A copy
// of the file is loaded so that this holds whatever ran before in this process.
TEST(GeneratorInHost, FreshLoadStartsAtStateOne) {
  host();  // the host's blocks, which the library's undefined names bind to
  namespace fs = std::filesystem;
  const fs::path copy = fs::temp_directory_path() / ("vortane_fresh_" + std::to_string(::getpid()) + ".so");
  fs::copy_file(VORTANE_LIBRARY_PATH, copy, fs::copy_options::overwrite_existing);
  void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const auto lrand = reinterpret_cast<Draw>(dlsym(lib, "lrand48"));
  ASSERT_NE(lrand, nullptr);
  for (double expected : {41.0, 18467.0, 6334.0, 26500.0, 19169.0}) EXPECT_EQ(lrand(), expected);
  dlclose(lib);
  fs::remove(copy);
}

}  // namespace
