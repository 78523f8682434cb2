// The subsystem's example script under the sarnel program: it runs, recovers the prescribed
// factors, estimates the exponent closely away from the ends, and writes its two plots.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "sarnel/program.hpp"

namespace {

// The number after the first occurrence of key in text (NaN when absent).
double number_after(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return std::nan("");
  return std::stod(text.substr(at + key.size()));
}

TEST(Examples, IfsRunsAndEstimatesThePrescribedExponent) {
  using sarnel_test::run_program;
  const auto dir = sarnel_test::scratch("ifs_example");
  const auto r = run_program({std::string(VORTANE_SOURCE_DIR) + "/examples/ifs.srn", (dir / "out").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(number_after(r.out, "largest | |c| - 2^-alpha | = "), 1e-9) << r.out;
  EXPECT_LT(number_after(r.out, "cesaro estimate, 5%..95% of [0,1]: mean error "), 0.02) << r.out;
  EXPECT_LT(number_after(r.out, "slope estimate,  5%..95% of [0,1]: mean error "), 0.02) << r.out;
  for (const char* f : {"ifs_function.svg", "ifs_alpha.svg"}) EXPECT_TRUE(std::filesystem::exists(dir / "out" / f)) << f;
}

}  // namespace
