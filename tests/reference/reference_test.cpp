// The command reference against the library: every command has its page, a page's counts are
// those the command enforces, each page's example runs, and a refused keyword is followed by
// the keywords its input accepts.
#include <gtest/gtest.h>

#include <sarnel/host.hpp>

#include <cctype>
#include <string>
#include <vector>

#include "reference.hpp"
#include "sarnel/program.hpp"

namespace {

namespace ref = sarnel::lang::reference;
using sarnel::Host;
using sarnel::Value;

std::vector<Value> scalars(int n) { return std::vector<Value>(static_cast<std::size_t>(n), Value::scalar(1)); }

TEST(Reference, EveryCommandOfTheLibraryHasItsPage) {
  EXPECT_EQ(ref::entries().size(), 42u);
  for (int n = 1; n <= 42; ++n) {
    const char* name = Host::command_name(n);
    ASSERT_NE(name, nullptr) << n;
    const ref::Entry* e = ref::find(name);
    ASSERT_NE(e, nullptr) << "no page for " << name;
    EXPECT_EQ(e->number, n) << name;
    EXPECT_NE(std::string(e->help).find(name), std::string::npos) << name;
  }
}

// A count refusal, as the commands word it ("You must give at most 4 input arguments",
// "you must give 5 input parameters"); not a limit of one mode ("... for this kind of
// regression"), which a page's counts do not describe.
bool count_refusal(const sarnel::Result& r, const char* what) {
  for (const auto& m : r.errors) {
    std::string low = m;
    for (auto& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (low.find("must give") != std::string::npos && low.find(what) != std::string::npos &&
        low.find("for this kind") == std::string::npos)
      return true;
  }
  return false;
}

TEST(Reference, TheCountsOfEachPageAreThoseTheCommandEnforces) {
  Host host;
  for (const auto& e : ref::entries()) {
    testing::internal::CaptureStderr();
    const int nout = std::max(e.min_outputs, 1);
    if (!e.inputs_ignored) {
      auto r = host.call(e.number, scalars(e.max_inputs + 1), nout);
      EXPECT_FALSE(r.ok()) << e.name << " accepts " << e.max_inputs + 1 << " inputs";
      // As many as the page allows are not refused for their number (a scalar may still be a
      // wrong value for some of them).
      r = host.call(e.number, scalars(e.max_inputs), nout);
      EXPECT_FALSE(count_refusal(r, "input")) << e.name << ": " << (r.errors.empty() ? "" : r.errors[0]);
      if (e.min_inputs > 0) {
        r = host.call(e.number, scalars(e.min_inputs - 1), nout);
        EXPECT_FALSE(r.ok()) << e.name << " accepts " << e.min_inputs - 1 << " inputs";
      }
    }
    auto r = host.call(e.number, scalars(e.min_inputs), e.max_outputs + 1);
    EXPECT_FALSE(r.ok()) << e.name << " accepts " << e.max_outputs + 1 << " outputs";
    if (e.max_outputs > 0) {
      r = host.call(e.number, scalars(e.min_inputs), e.max_outputs);
      EXPECT_FALSE(count_refusal(r, "output")) << e.name << ": " << (r.errors.empty() ? "" : r.errors[0]);
    }
    testing::internal::GetCapturedStderr();
  }
}

TEST(Reference, EachPagesExampleRuns) {
  const auto dir = sarnel_test::scratch("examples");
  for (const auto& e : ref::entries()) {
    const auto script = dir / (std::string(e.name) + ".srn");
    sarnel_test::write_file(script, e.example);
    const auto r = sarnel_test::run_program({script.string()}, {}, VORTANE_SOURCE_DIR);
    EXPECT_EQ(r.status, 0) << e.name << ":\n" << e.example << r.err;
  }
  std::filesystem::remove_all(dir);
}

// A keyword input given a word it does not know: the library's message, then the valid words.
struct KeywordCase {
  const char* command;
  const char* input;
  const char* call;  // a sarnel statement whose keyword `input` is "zz"
};

const KeywordCase kKeywordCases[] = {
    {"binom", "str", "a = binom(0.3, 'zz', 3)"},
    {"sbinom", "str", "a = sbinom('zz', 3)"},
    {"multim1d", "str", "a = multim1d(2, [0.3 0.7], 'zz', 3)"},
    {"multim2d", "str", "a = multim2d(2, 2, [0.1 0.2; 0.3 0.4], 'zz', 3)"},
    {"smultim1d", "str", "a = smultim1d(2, 'zz', 3)"},
    {"smultim2d", "str", "a = smultim2d(2, 2, 'zz', 3)"},
    {"monolr", "lrstr", "a = monolr(1:3, 1:3, 'zz')"},
    {"alphagifs", "limit", "a = alphagifs(1:8, 'zz')"},
    {"sgifs", "law", "[x, y] = sgifs([0 0; 0.5 1; 1 0], [0.5 0.5], 3, 'zz')"},
    {"fif", "kind", "[x, y] = fif([0 0; 1 1], 0.5, 10, 'zz')"},
    {"holder2d", "capacity", "h = holder2d(ones(4), 'zz')"},
    {"holder2d", "refcap", "h = holder2d(ones(4), 'sum', 1, ones(4), 'zz')"},
    {"fch1d", "progstr", "a = fch1d(1:16, [1 2 2], 'zz')"},
    {"fch1d", "oscstr", "a = fch1d(1:16, [1 2 2], 'log', 'zz')"},
    {"mch1d", "progstr", "a = mch1d(1:16, [1 2 2], 'zz')"},
    {"mch1d", "ballstr", "a = mch1d(1:16, [1 2 2], 'log', 'zz')"},
    {"mdzq1d", "partstr", "a = mdzq1d(1:16, [1 2], [1 2 2], 'zz')"},
    {"mdzq2d", "partstr", "a = mdzq2d(ones(4), [1 2], [1 2 2], 'zz')"},
    {"reynitq", "lrstr", "a = reynitq(ones(2, 2), [1 2], [0.5 0.25], 'zz')"},
    {"mdfl1d", "partstr", "[a, f] = mdfl1d(1:16, [1 2], [1 2 2], 'zz')"},
    {"mdfl1d", "lrstr", "[a, f] = mdfl1d(1:16, [1 2], [1 2 2], 'logpart', 'zz')"},
    {"mcfg1d", "progstr", "[a, f] = mcfg1d(1:16, [1 2 2], 'zz')"},
    {"mcfg1d", "ballstr", "[a, f] = mcfg1d(1:16, [1 2 2], 'log', 'zz')"},
    {"mcfg1d", "contstr", "[a, f] = mcfg1d(1:16, [1 2 2], 'log', 'asym', 10, zeros(1, 10), 'zz')"},
    {"mcfg1d", "adapstr", "[a, f] = mcfg1d(1:16, [1 2 2], 'log', 'asym', 10, zeros(1, 10), 'hkern', 'zz')"},
    {"mcfg1d", "kernstr", "[a, f] = mcfg1d(1:16, [1 2 2], 'log', 'asym', 10, zeros(1, 10), 'hkern', 'maxdev', 'zz')"},
    {"mcfg1d", "normstr",
     "[a, f] = mcfg1d(1:16, [1 2 2], 'log', 'asym', 10, zeros(1, 10), 'hkern', 'maxdev', 'gau', 'zz')"},
    {"fcfg1d", "progstr", "[a, f] = fcfg1d(1:16, [1 2 2], 'zz')"},
    {"fcfg1d", "oscstr", "[a, f] = fcfg1d(1:16, [1 2 2], 'log', 'zz')"},
    {"fcfg1d", "contstr", "[a, f] = fcfg1d(1:16, [1 2 2], 'log', 'osc', 10, zeros(1, 10), 'zz')"},
    {"fcfg1d", "adapstr", "[a, f] = fcfg1d(1:16, [1 2 2], 'log', 'osc', 10, zeros(1, 10), 'hkern', 'zz')"},
    {"fcfg1d", "kernstr", "[a, f] = fcfg1d(1:16, [1 2 2], 'log', 'osc', 10, zeros(1, 10), 'hkern', 'maxdev', 'zz')"},
    {"fcfg1d", "normstr",
     "[a, f] = fcfg1d(1:16, [1 2 2], 'log', 'osc', 10, zeros(1, 10), 'hkern', 'maxdev', 'gau', 'zz')"},
    {"cfg1d", "contstr", "[a, f] = cfg1d(ones(2, 4), [0.5 0.25], 1:4, 10, zeros(1, 10), 'zz')"},
    {"cfg1d", "adapstr", "[a, f] = cfg1d(ones(2, 4), [0.5 0.25], 1:4, 10, zeros(1, 10), 'hkern', 'zz')"},
    {"cfg1d", "kernstr", "[a, f] = cfg1d(ones(2, 4), [0.5 0.25], 1:4, 10, zeros(1, 10), 'hkern', 'maxdev', 'zz')"},
    {"cfg1d", "normstr",
     "[a, f] = cfg1d(ones(2, 4), [0.5 0.25], 1:4, 10, zeros(1, 10), 'hkern', 'maxdev', 'gau', 'zz')"},
};

TEST(Reference, ARefusedKeywordIsFollowedByTheValidOnes) {
  std::size_t keyword_inputs = 0;
  for (const auto& e : ref::entries()) keyword_inputs += e.keywords.size();
  EXPECT_EQ(std::size(kKeywordCases), keyword_inputs) << "a keyword input of the reference has no row here";
  for (const auto& c : kKeywordCases) {
    const ref::Entry* e = ref::find(c.command);
    ASSERT_NE(e, nullptr) << c.command;
    const ref::KeywordInput* k = nullptr;
    for (const auto& ki : e->keywords)
      if (std::string(ki.input) == c.input) k = &ki;
    ASSERT_NE(k, nullptr) << c.command << " " << c.input;
    const auto r = sarnel_test::run_program({"-e", c.call});
    EXPECT_EQ(r.status, 1) << c.call;
    std::string expected = std::string(k->message) + "\n  valid for " + c.input + ":";
    for (const char* w : k->keywords) expected += std::string(" \"") + w + "\"";
    EXPECT_NE(r.err.find(expected + "\n"), std::string::npos) << c.call << "\n" << r.err;
    // Every keyword the page lists gets past the keyword check (the call may fail later): one
    // interactive session, which goes on after an error, tries them all.
    const std::string call = c.call;
    const auto at = call.find("'zz'");
    std::string session;
    for (const char* w : k->keywords) {
      const std::string word = std::string(w) == "l<p>" ? "l2" : w;
      session += call.substr(0, at) + "'" + word + "'" + call.substr(at + 4) + ";\n";
    }
    const auto run = sarnel_test::run_program({"-i"}, session);
    EXPECT_EQ(run.err.find(k->message), std::string::npos) << c.command << " refuses a listed keyword:\n"
                                                            << session << run.err;
  }
}

}  // namespace
