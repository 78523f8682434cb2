// The library's dynamic symbol table: exactly the specified names are defined, the host's names
// are left for the host, and the library binds its own references to itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Checks the built library from outside, by running nm and readelf on it and reading their text.
// The names nm lists are compared with those collected from the .exports files under the tests
// directory, and with a short list the host has to supply. A command that cannot be started yields
// an empty string, so the tests then fail on missing names instead of crashing.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// name -> nm type letter, for the dynamic symbols of the library.
std::set<std::string> symbols(bool defined) {
  std::set<std::string> names;
  std::istringstream in(run(std::string("nm -D ") + (defined ? "--defined-only " : "--undefined-only ") +
                            VORTANE_LIBRARY_PATH));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string a, b, c;
    fields >> a >> b;
    // A defined symbol has three fields, with its address first; an undefined one has only type
    // and name. Anything from '@' on is a version and is cut; without '@', find gives npos and
    // substr keeps the whole name.
    if (fields >> c) names.insert(c.substr(0, c.find('@')));
    else names.insert(b.substr(0, b.find('@')));
  }
  return names;
}

std::set<std::string> specified() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VORTANE_TESTS_DIR)) {
    if (entry.path().extension() != ".exports") continue;
    std::ifstream in(entry.path());
    std::string name;
    while (in >> name) names.insert(name);
  }
  return names;
}

TEST(Exports, DefinedSymbolsAreExactlyTheSpecifiedNames) {
  std::set<std::string> defined = symbols(true);
  // The linker may add these names by itself, so they are not counted as exports.
  for (const char* linker : {"_init", "_fini", "_edata", "_end", "__bss_start"}) defined.erase(linker);
  const std::set<std::string> wanted = specified();
  // Without any specified name the comparison would say nothing useful, for example when the
  // directory holds no .exports file.
  ASSERT_FALSE(wanted.empty());
  std::set<std::string> missing, extra;
  for (const auto& n : wanted)
    if (!defined.count(n)) missing.insert(n);
  for (const auto& n : defined)
    if (!wanted.count(n)) extra.insert(n);
  std::string m, e;
  for (const auto& n : missing) m += n + " ";
  for (const auto& n : extra) e += n + " ";
  EXPECT_TRUE(missing.empty()) << "not exported: " << m;
  EXPECT_TRUE(extra.empty()) << "exported but not specified: " << e;
}

TEST(Exports, TheHostProvidesItsBlocksAndOperations) {
  const std::set<std::string> undefined = symbols(false);
  const std::set<std::string> defined = symbols(true);
  for (const char* name : {"com_", "vstk_", "stack_", "Cout", "cerro", "cvstr_"}) {
    EXPECT_TRUE(undefined.count(name)) << name;
    EXPECT_FALSE(defined.count(name)) << name;
  }
}

TEST(Exports, ReferencesBindInsideTheLibrary) {
  const std::string dynamic = run(std::string("readelf -d ") + VORTANE_LIBRARY_PATH);
  // The SYMBOLIC mark makes the dynamic linker look in the library itself first, so a host symbol
  // of the same name does not take over its internal references.
  EXPECT_NE(dynamic.find("SYMBOLIC"), std::string::npos);
}

}  // namespace
