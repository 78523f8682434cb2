// The filter-file reader on well-formed and hostile files: the k-th filter of several, missing
// files and filters, sizes beyond the record, numbers that are not numbers, long lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "vortane/wavelets.h"

namespace {

std::string write_file(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + "/vortane_filters_" + name;
  // Binary mode keeps the line endings exactly as given, which the carriage-return case depends
  // on. The unnamed stream closes at the end of this statement, so the content is on disk before
  // the path is used.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// A filter is a marker line, a name line, then taille, gauche and droite, which satisfy taille =
// gauche + droite + 1 (4 = 1 + 2 + 1), then the coefficients. The second filter spreads its
// coefficients over three lines, so line breaks between them must not matter.
const std::string kTwoFilters =
    "Filters for tests\n"
    "new filter\n"
    "Haar\n"
    "2 0 1\n"
    "0.70710678118654752 0.70710678118654752\n"
    "some comment line that is much longer than nineteen characters\n"
    "new filter\n"
    "Daubechies 4, centred\n"
    "4 1 2\n"
    "0.48296291314453414\n0.83651630373780772 0.22414386804201339\n-0.12940952255126034\n";

struct Reading {
  int result;
  std::string out, err;
};

Reading read(const std::string& path, int k, filtre& f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The call has to finish before the captured text is fetched, since fetching ends the capture.
  // Both streams are taken because names and lookup failures go to stdout and bad-filter messages
  // to stderr.
  const int r = lit_fichier_filtres(path.c_str(), k, &f);
  Reading run{r, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return run;
}

TEST(FilterFile, ReadsTheKthFilter) {
  const std::string path = write_file("two", kTwoFilters);
  filtre f{};
  Reading first = read(path, 1, f);
  ASSERT_EQ(first.result, 1);
  EXPECT_EQ(first.out, "Haar\n\n");
  // The stored name keeps its newline, and the echo on stdout adds one more.
  EXPECT_EQ(std::string(f.nom), "Haar\n");
  EXPECT_EQ(f.taille, 2);
  EXPECT_EQ(f.gauche, 0);
  EXPECT_EQ(f.droite, 1);
  EXPECT_EQ(f.coef[1], 0.70710678118654752);

  Reading second = read(path, 2, f);
  ASSERT_EQ(second.result, 1);
  // Filters passed over on the way to the k-th are echoed too, so the output lists both names.
  EXPECT_EQ(second.out, "Haar\n\nDaubechies 4, centred\n\n");
  EXPECT_EQ(f.taille, 4);
  EXPECT_EQ(f.gauche, 1);
  EXPECT_EQ(f.droite, 2);
  EXPECT_EQ(f.coef[0], 0.48296291314453414);
  EXPECT_EQ(f.coef[3], -0.12940952255126034);
  EXPECT_EQ(second.err, "");
}

TEST(FilterFile, MissingFileOrFilter) {
  filtre f{};
  const std::string missing = ::testing::TempDir() + "/vortane_no_such_filter_file";
  Reading none = read(missing, 1, f);
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.out, "Unreadable file : " + missing + " \n");

  const std::string path = write_file("two_again", kTwoFilters);
  Reading third = read(path, 3, f);
  EXPECT_EQ(third.result, 0);
  // With only two filters present, the search for a third echoes both names before it reports
  // failure.
  EXPECT_EQ(third.out, "Haar\n\nDaubechies 4, centred\n\nUnreadable Filter\n");
  // A marker followed by a carriage return is no marker.
  Reading crlf = read(write_file("crlf", "new filter\r\nHaar\n2 0 1\n1 1\n"), 1, f);
  EXPECT_EQ(crlf.result, 0);
  EXPECT_EQ(crlf.out, "Unreadable Filter\n");
}

TEST(FilterFile, HostileContents) {
  const std::string bad = "lit_fichier_filtres: bad filter\n";
  // Some headers are consistent and fail elsewhere: -1 = 0 - 2 + 1 agrees with its extents but is
  // no valid count, and "truncated" announces 4 coefficients but holds 2. In "mismatch", 3 differs
  // from 0 + 1 + 1.
  struct Case {
    const char* name;
    std::string content;
  } const cases[] = {
      {"too_many", "new filter\nbig\n51 0 50\n" + std::string(51 * 2, ' ')},
      {"huge_count", "new filter\nhuge\n99999999999 0 1\n1 1\n"},
      {"negative", "new filter\nneg\n-1 0 -2\n"},
      {"mismatch", "new filter\nmismatch\n3 0 1\n1 1 1\n"},
      {"far_centre", "new filter\nfar\n1 -60 59\n1\n"},
      {"not_a_number", "new filter\nword\n2 0 1\n0.5 abc\n"},
      {"not_an_int", "new filter\nword\ntwo 0 1\n0.5 0.5\n"},
      {"truncated", "new filter\nshort\n4 1 2\n0.5 0.5\n"},
      {"no_name", "new filter\n"},
      {"long_name", "new filter\n" + std::string(200, 'n') + "\n2 0 1\n1 1\n"},
  };
  for (const auto& c : cases) {
    filtre f{};
    // No case announces 7 coefficients, so a 7 found afterwards shows that the reader left this
    // field alone.
    f.taille = 7;
    Reading r = read(write_file(c.name, c.content), 1, f);
    EXPECT_EQ(r.result, 0) << c.name;
    EXPECT_EQ(r.err, bad) << c.name;
    EXPECT_EQ(f.taille, 7) << c.name << ": sizes of a refused filter kept out of the record";
  }
}

}  // namespace
