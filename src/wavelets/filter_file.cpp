// Reader of filter-definition files.
//
// A file lists filters one after the other, each introduced by a marker line:
//
//     any lines
//     new filter
//     <name line>
//     <size> <left extent> <right extent>
//     <size coefficients, separated by white space>
//     new filter
//     ...
//
// The reader walks the markers up to the k-th, reading each filter on the way into the same
// record, so the record ends holding the k-th. The file comes from outside: every read is
// bounded by its buffer, every number is checked, the size must fit the record and agree with
// the extents, and the file is closed on every path.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/diagnostics.hpp"
#include "wavelets/filtering.hpp"
#include "vortane/wavelets.h"

namespace {

using vortane::diag::Stream;

struct File {
  std::FILE* f;
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
};

// Skips lines (read 19 characters at a time) up to one that is exactly "new filter\n".
bool find_marker(std::FILE* f) {
  char line[20];
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strcmp(line, "new filter\n") == 0) return true;
  return false;
}

// One integer as a whole white-space separated word.
bool read_int(std::FILE* f, int& value) {
  char word[32];
  if (std::fscanf(f, " %31s", word) != 1) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// Name, sizes and coefficients of the filter after a marker.
bool read_filter(std::FILE* f, filtre& record) {
  if (std::fgets(record.nom, sizeof record.nom, f) == nullptr) return false;
  vortane::diag::writef(Stream::output, "%s\n", record.nom);
  filtre parsed = record;
  if (!read_int(f, parsed.taille) || !read_int(f, parsed.gauche) || !read_int(f, parsed.droite)) return false;
  if (!vortane::wavelets::valid_filter(&parsed)) return false;
  for (int i = 0; i < parsed.taille; ++i)
    if (std::fscanf(f, "%lf ", &parsed.coef[i]) != 1) return false;
  record = parsed;
  return true;
}

}  // namespace

extern "C" VORTANE_API int lit_fichier_filtres(const char* path, int k, filtre* f) {
  if (path == nullptr || f == nullptr) return vortane::diag::arguments_error("lit_fichier_filtres");
  File file{std::fopen(path, "rb")};
  if (file.f == nullptr) {
    vortane::diag::writef(Stream::output, "Unreadable file : %s \n", path);
    return 0;
  }
  for (int i = 0; i < k; ++i) {
    if (!find_marker(file.f)) {
      vortane::diag::write(Stream::output, "Unreadable Filter\n");
      return 0;
    }
    if (!read_filter(file.f, *f)) return vortane::diag::fail("lit_fichier_filtres: bad filter\n");
  }
  return 1;
}
