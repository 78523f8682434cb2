// The binary cascade trees: node names and indices, the binomial filling against the binomial
// cascade, exponents, iso-Hölder flags, the text dumps, and refused levels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "vortane/binomial.h"
#include "vortane/cascade_tree.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Runs f and returns what it wrote to stdout. gtest allows one stdout capture at a time, so f must
// not call printed itself.
std::string printed(const std::function<void()>& f) {
  CaptureStdout();
  f();
  return GetCapturedStdout();
}

// Owns a tree so that it is released even when an assertion leaves the test early. It must not be
// copied, since both copies would delete the same tree.
struct Tree {
  btree* t;
  explicit Tree(btree* tree) : t(tree) {}
  ~Tree() { btree_delete(t); }
};

TEST(CascadeTree, BinomialFillingNamesAndDump) {
  Tree tree(btree_binomial(2, 0.3));
  ASSERT_NE(tree.t, nullptr);
  EXPECT_EQ(tree.t->N, 2);
  // The root is the whole interval and carries mass 1.
  EXPECT_EQ(tree.t->c[0][0], 1.0);
  // Level 2 by hand: 0.3 * 0.3, 0.3 * 0.7, 0.7 * 0.3 and 0.7 * 0.7.
  const double expected[] = {0.09, 0.21, 0.21, 0.49};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(tree.t->c[2][k], expected[k], 1e-16) << k;
  // The dump visits a node, then its left and its right subtree. The digits after the point are
  // the index in binary: 0.10 is k = 2.
  EXPECT_EQ(printed([&] { btree_read(tree.t); }),
            "tree with # N=2,\n"
            "node # x=0.,n=0,k=0\n"
            "node # x=0.0,n=1,k=0\n"
            "node # x=0.00,n=2,k=0\n"
            "node # x=0.01,n=2,k=1\n"
            "node # x=0.1,n=1,k=1\n"
            "node # x=0.10,n=2,k=2\n"
            "node # x=0.11,n=2,k=3\n");
  // fils1 is the right child, so the walk starts at k = 1 and prints only the nodes below it, now
  // with their masses.
  EXPECT_EQ(printed([&] { bnode_cread(tree.t->racine->fils1, tree.t); }),
            "node # x=0.1,n=1,k=1\tc=0.700000\n"
            "node # x=0.10,n=2,k=2\tc=0.210000\n"
            "node # x=0.11,n=2,k=3\tc=0.490000\n");

  // Every level is the binomial cascade of that resolution.
  Tree deep(btree_binomial(8, 0.3));
  ASSERT_NE(deep.t, nullptr);
  for (short level = 1; level <= 8; ++level) {
    // Level n of the tree has 2^n cells, the size the cascade routine fills.
    std::vector<double> mu(std::size_t{1} << level);
    ASSERT_EQ(MFAS_bm1d(level, 0.3, mu.data()), 1);
    for (std::size_t k = 0; k < mu.size(); ++k) EXPECT_NEAR(deep.t->c[level][k], mu[k], 1e-15 * mu[k]);
  }
}

TEST(CascadeTree, ExponentsAndIsoHolderFlags) {
  Tree tree(btree_binomial(2, 0.3));
  ASSERT_NE(tree.t, nullptr);
  // Fills the exponents -log2(c) / n for levels 1 to 2 only. Level 0 is outside the range and
  // keeps its null pointer.
  ASSERT_EQ(btree_h(tree.t, 1, 2), 1);
  EXPECT_NEAR(tree.t->h[1][0], -std::log2(0.3), 1e-15);
  EXPECT_NEAR(tree.t->h[1][1], -std::log2(0.7), 1e-15);
  EXPECT_EQ(tree.t->h[0], nullptr);
  EXPECT_EQ(printed([&] { EXPECT_EQ(btree_hread(tree.t, 1, 1), 1); }),
            "node # k=0 h=1.736966\nnode # k=1 h=0.514573\n");
  // Over a range of levels the nodes are printed by name, going down to the left child first. Its
  // exponent is the same, -log2(0.09) / 2 = -log2(0.3).
  const std::string first_two = "node # x=0.0,n=1,k=0\th=1.736966\nnode # x=0.00,n=2,k=0\th=1.736966\n";
  EXPECT_EQ(printed([&] { EXPECT_EQ(btree_hread(tree.t, 1, 2), 1); }).substr(0, first_two.size()), first_two);

  ASSERT_EQ(btree_isos(tree.t, 1, -std::log2(0.3), 0.01), 1);
  // Node 0 has exactly the exponent asked for. Node 1 has 0.515, far more than 0.01 away from
  // 1.737.
  EXPECT_EQ(printed([&] { EXPECT_EQ(btree_s_levelread(tree.t, 1), 1); }), "node # k=0 s=1\nnode # k=1 s=0\n");
  ASSERT_EQ(btree_s_leveldelete(tree.t, 1), 1);
  // Once deleted, the level's flags can't be read: the call prints an error and returns 0.
  EXPECT_EQ(printed([&] { EXPECT_EQ(btree_s_levelread(tree.t, 1), 0); }), "error\n");

  // At the deepest level the subtree is the interval alone: the same flags as btree_isos.
  ASSERT_EQ(btree_isosN(tree.t, 2, -std::log2(0.3), 0.01), 1);
  // The four exponents are about 1.737, 1.126, 1.126 and 0.515, so only the first is within 0.01.
  EXPECT_EQ(std::vector<int>(tree.t->s[2], tree.t->s[2] + 4), (std::vector<int>{1, 0, 0, 0}));
  // p = 1/2: every exponent is 1, so every subtree below level 1 is iso-Hölder; with alpha
  // elsewhere none is.
  Tree even(btree_binomial(4, 0.5));
  ASSERT_NE(even.t, nullptr);
  ASSERT_EQ(btree_h(even.t, 1, 4), 1);
  ASSERT_EQ(btree_isosN(even.t, 1, 1.0, 1e-9), 1);
  EXPECT_EQ(std::vector<int>(even.t->s[1], even.t->s[1] + 2), (std::vector<int>{1, 1}));
  // Called again on the same level, it replaces the flags of the previous call.
  ASSERT_EQ(btree_isosN(even.t, 1, 1.5, 1e-9), 1);
  EXPECT_EQ(std::vector<int>(even.t->s[1], even.t->s[1] + 2), (std::vector<int>{0, 0}));
}

TEST(CascadeTree, RefusedTreesAndLevels) {
  Tree tree(btree_binomial(2, 0.3));
  ASSERT_NE(tree.t, nullptr);
  // Calls that return a pointer are mapped to 0 for null, so every row can expect 0. The tree has
  // neither exponents nor flags, which is what the "not made" rows depend on.
  struct {
    const char* what;
    std::function<int()> call;
    const char* message;
  } rows[] = {
      {"depth 31", [] { return btree_create(31) == nullptr ? 0 : 1; }, "error\n"},
      {"negative depth", [] { return btree_binomial(-1, 0.3) == nullptr ? 0 : 1; }, "error\nbtree create error\n"},
      {"h beyond the depth", [&] { return btree_hcreate(tree.t, 1, 3); }, "error\n"},
      {"h lo above N", [&] { return btree_hcreate(tree.t, 2, 1); }, "error\n"},
      {"h not made", [&] { return btree_hset(tree.t, 1, 2); }, "error\n"},
      {"read h not made", [&] { return btree_hread(tree.t, 1, 2); }, "error\n"},
      {"level read h", [&] { return btree_h_levelread(tree.t, 1); }, "error\n"},
      {"isos n = 0", [&] { return btree_isos(tree.t, 0, 1.0, 0.1); }, "btree_isos error\n"},
      {"isos eps = 0", [&] { return btree_isos(tree.t, 1, 1.0, 0.0); }, "btree_isos error\n"},
      {"isosset without h", [&] { return btree_isosset(tree.t, 1, 1.0, 0.1); }, "btree_isosset error\n"},
      {"isosN without h", [&] { return btree_isosN(tree.t, 1, 1.0, 0.1); }, "error\n"},
      {"no tree", [] { return btree_cread(nullptr); }, "error\n"},
      {"s beyond the depth", [&] { return btree_screate(tree.t, 0, 5) == nullptr ? 0 : 1; }, "error\n"},
      {"delete s not made", [&] { return btree_s_leveldelete(tree.t, 1); }, "error\n"},
  };
  for (const auto& row : rows) {
    // Starts at -1 so that a result of 0 can only come from the call.
    int result = -1;
    EXPECT_EQ(printed([&] { result = row.call(); }), row.message) << row.what;
    EXPECT_EQ(result, 0) << row.what;
  }
  EXPECT_EQ(printed([] { EXPECT_EQ(bnode_create(nullptr, "0.", 0, 0, 31), nullptr); }), "error\n");
  // An index beyond its level would carry the children's indices past int.
  EXPECT_EQ(printed([] { EXPECT_EQ(bnode_create(nullptr, "0.", 0, 1 << 30, 2), nullptr); }), "error\n");
  // A negative index is refused like one beyond the level: at level n the index runs from 0 to 2^n
  // - 1.
  EXPECT_EQ(printed([] { EXPECT_EQ(bnode_create(nullptr, "0.1", 1, -1, 2), nullptr); }), "error\n");
  bnode* subtree = bnode_create(nullptr, "0.1", 1, 1, 2);
  ASSERT_NE(subtree, nullptr);
  // The right child of k is 2k + 1, so node 1 leads to 3.
  EXPECT_EQ(subtree->fils1->k, 3);
  // This subtree belongs to no tree, so the test has to delete it itself.
  bnode_delete(subtree);
}

}  // namespace
