// Binary cascade trees.
//
// The tree mirrors the dyadic intervals down to level N: node (n, k) has children (n+1, 2k) and
// (n+1, 2k+1), and its name is the binary expansion of its left end ("0.", "0.0", "0.01", ...).
// The values live beside the nodes, in one array per level indexed by k, so that a level can be
// scanned without walking the tree:
//
//     c[i][k]   mass of interval (i, k)             (all levels, made with the tree)
//     h[i][k]   coarse-grained exponent -log2(c)/i  (levels asked for)
//     s[i][k]   1 when the interval is iso-Hölder   (levels asked for)
//
// Walks over nodes are pre-order (node, left subtree, right subtree). Every message and dump is
// written to standard output. Levels are checked against the tree's depth before any array is
// touched, and allocations are undone on failure, so that no call reads or writes outside what
// the tree owns.
#include "vortane/cascade_tree.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/diagnostics.hpp"

namespace {

namespace diag = vortane::diag;
using diag::Stream;

constexpr int kMaxDepth = 30;

void say(const char* text) { diag::write(Stream::output, text); }

std::size_t level_size(int i) { return std::size_t{1} << i; }

// The levels lo ... N exist in a tree of depth tree->N.
bool levels_fit(const btree* tree, int lo, int N) { return tree != nullptr && 0 <= lo && lo <= N && N <= tree->N; }

// An array of N + 1 null level pointers, made once.
template <class T>
bool make_index(T*** index, int N) {
  if (*index != nullptr) return true;
  *index = static_cast<T**>(std::calloc(static_cast<std::size_t>(N) + 1, sizeof(T*)));
  return *index != nullptr;
}

// Allocates the missing levels lo ... N of an index (zero-filled); false, with none of the new
// levels left behind, when one fails.
template <class T>
bool make_levels(T** index, int lo, int N) {
  for (int i = lo; i <= N; ++i) {
    if (index[i] != nullptr) continue;
    index[i] = static_cast<T*>(std::calloc(level_size(i), sizeof(T)));
    if (index[i] == nullptr) {
      for (int j = lo; j < i; ++j) {
        std::free(index[j]);
        index[j] = nullptr;
      }
      return false;
    }
  }
  return true;
}

template <class T>
void free_index(T** index, int N) {
  if (index == nullptr) return;
  for (int i = 0; i <= N; ++i) std::free(index[i]);
  std::free(index);
}

// Releases what bnode_create put into a node (its name and children), not the node itself.
void clear_node(bnode* node) {
  bnode_delete(node->fils0);
  bnode_delete(node->fils1);
  std::free(node->nom);
  node->nom = nullptr;
  node->fils0 = node->fils1 = nullptr;
}

// A child's name: the parent's followed by one digit.
char* child_name(const char* parent, int digit) {
  const std::size_t length = std::strlen(parent);
  char* name = static_cast<char*>(std::malloc(length + 2));
  if (name == nullptr) return nullptr;
  std::memcpy(name, parent, length);
  name[length] = static_cast<char>('0' + digit);
  name[length + 1] = '\0';
  return name;
}

// Level n of an index exists (n already checked against the tree's depth).
template <class T>
bool has_level(T* const* index, int n) {
  return index != nullptr && index[n] != nullptr;
}

bool node_in(const bnode* node, const btree* tree) {
  return node != nullptr && tree != nullptr && node->n >= 0 && node->n <= tree->N && node->k >= 0 &&
         static_cast<std::size_t>(node->k) < level_size(node->n);
}

// Fills node (allocated when null) and builds its subtree; null on a failed allocation, with
// everything made here released.
bnode* build_node(bnode* node, const char* name, short depth, int k, short N) {
  const bool made = node == nullptr;
  if (made) {
    node = static_cast<bnode*>(std::calloc(1, sizeof(bnode)));
    if (node == nullptr) return nullptr;
  }
  node->n = depth;
  node->k = k;
  node->fils0 = node->fils1 = nullptr;
  node->nom = static_cast<char*>(std::malloc(std::strlen(name) + 1));
  bool ok = node->nom != nullptr;
  if (ok) std::strcpy(node->nom, name);
  for (int digit = 0; ok && depth < N && digit < 2; ++digit) {
    char* child = child_name(name, digit);
    bnode* built = child == nullptr ? nullptr : build_node(nullptr, child, static_cast<short>(depth + 1), 2 * k + digit, N);
    std::free(child);
    ok = built != nullptr;
    (digit == 0 ? node->fils0 : node->fils1) = built;
  }
  if (!ok) {
    clear_node(node);
    if (made) std::free(node);
    return nullptr;
  }
  return node;
}

void print_node(const bnode* node, char end) {
  diag::writef(Stream::output, "node # x=%s,n=%d,k=%d%c", node->nom, node->n, node->k, end);
}

}  // namespace

extern "C" {

VORTANE_API bnode* bnode_create(bnode* node, const char* name, short depth, int k, short N) {
  // A node with children needs k < 2^depth, so that the children's indices 2k + digit (and
  // theirs, down to depth N <= 30) stay within int.
  const bool k_fits = k >= 0 && (depth >= N || k < (1 << depth));
  if (name == nullptr || depth < 0 || N > kMaxDepth || !k_fits) return say("error\n"), nullptr;
  bnode* made = build_node(node, name, depth, k, N);
  if (made == nullptr) say("malloc error\n");
  return made;
}

VORTANE_API void bnode_delete(bnode* node) {
  if (node == nullptr) return;
  bnode_delete(node->fils0);
  bnode_delete(node->fils1);
  std::free(node->nom);
  std::free(node);
}

VORTANE_API void bnode_read(const bnode* node) {
  if (node == nullptr) return;
  print_node(node, '\n');
  bnode_read(node->fils0);
  bnode_read(node->fils1);
}

VORTANE_API btree* btree_create(int N) {
  if (N < 0 || N > kMaxDepth) return say("error\n"), nullptr;
  auto* tree = static_cast<btree*>(std::calloc(1, sizeof(btree)));
  if (tree == nullptr) return say("malloc error\n"), nullptr;
  tree->N = N;
  tree->racine = bnode_create(nullptr, "0.", 0, 0, static_cast<short>(N));
  if (tree->racine == nullptr) {
    say("root node creation error\n");
    std::free(tree);
    return nullptr;
  }
  if (!btree_ccreate(tree, static_cast<short>(N))) {
    btree_delete(tree);
    return nullptr;
  }
  return tree;
}

VORTANE_API void btree_delete(btree* tree) {
  if (tree == nullptr) return;
  bnode_delete(tree->racine);
  free_index(tree->c, tree->N);
  free_index(tree->h, tree->N);
  free_index(tree->s, tree->N);
  std::free(tree);
}

VORTANE_API void btree_read(const btree* tree) {
  if (tree == nullptr) return say("error\n");
  diag::writef(Stream::output, "tree with # N=%d,\n", tree->N);
  bnode_read(tree->racine);
}

VORTANE_API int btree_ccreate(btree* tree, short N) {
  if (!levels_fit(tree, 0, N)) return say("error\n"), 0;
  if (!make_index(&tree->c, tree->N) || !make_levels(tree->c, 0, N)) return say("malloc error\n"), 0;
  return 1;
}

VORTANE_API void bnode_cread(const bnode* node, const btree* tree) {
  if (!node_in(node, tree) || tree->c == nullptr || tree->c[node->n] == nullptr) return;
  print_node(node, '\t');
  diag::writef(Stream::output, "c=%f\n", tree->c[node->n][node->k]);
  bnode_cread(node->fils0, tree);
  bnode_cread(node->fils1, tree);
}

VORTANE_API int btree_cread(const btree* tree) {
  if (tree == nullptr || tree->c == nullptr) return say("error\n"), 0;
  bnode_cread(tree->racine, tree);
  return 1;
}

VORTANE_API void bnode_cset(const bnode* node, btree* tree, double value) {
  if (!node_in(node, tree) || tree->c == nullptr || tree->c[node->n] == nullptr) return;
  tree->c[node->n][node->k] = value;
}

VORTANE_API void bnode_binomial(const bnode* node, btree* tree, double p, double mass) {
  if (node == nullptr) return;
  bnode_cset(node, tree, mass);
  bnode_binomial(node->fils0, tree, p, mass * p);
  bnode_binomial(node->fils1, tree, p, mass * (1.0 - p));
}

VORTANE_API btree* btree_binomial(int N, double p) {
  btree* tree = btree_create(N);
  if (tree == nullptr) return say("btree create error\n"), nullptr;
  bnode_binomial(tree->racine, tree, p, 1.0);
  return tree;
}

VORTANE_API int btree_hcreate(btree* tree, short lo, short N) {
  if (!levels_fit(tree, lo, N)) return say("error\n"), 0;
  if (!make_index(&tree->h, tree->N) || !make_levels(tree->h, lo, N)) return say("malloc error\n"), 0;
  return 1;
}

VORTANE_API int btree_hset(btree* tree, short lo, short N) {
  if (!levels_fit(tree, lo, N) || tree->c == nullptr || tree->h == nullptr) return say("error\n"), 0;
  for (int i = lo; i <= N; ++i)
    if (tree->c[i] == nullptr || tree->h[i] == nullptr) return say("error\n"), 0;
  const double ln2 = std::log(2.0);
  for (int i = lo; i <= N; ++i)
    for (std::size_t j = 0; j < level_size(i); ++j) tree->h[i][j] = std::log(tree->c[i][j]) / (ln2 * -i);
  return 1;
}

VORTANE_API int btree_h(btree* tree, short lo, short N) { return btree_hcreate(tree, lo, N) && btree_hset(tree, lo, N); }

VORTANE_API void bnode_hread(const bnode* node, const btree* tree, short lo, short N) {
  if (!node_in(node, tree) || tree->h == nullptr) return;
  if (node->n >= lo && node->n <= N && tree->h[node->n] != nullptr) {
    print_node(node, '\t');
    diag::writef(Stream::output, "h=%f\n", tree->h[node->n][node->k]);
  }
  bnode_hread(node->fils0, tree, lo, N);
  bnode_hread(node->fils1, tree, lo, N);
}

VORTANE_API int btree_h_levelread(const btree* tree, short n) {
  if (!levels_fit(tree, n, n) || tree->h == nullptr || tree->h[n] == nullptr) return say("error\n"), 0;
  for (std::size_t k = 0; k < level_size(n); ++k)
    diag::writef(Stream::output, "node # k=%d h=%f\n", static_cast<int>(k), tree->h[n][k]);
  return 1;
}

VORTANE_API int btree_hread(const btree* tree, short lo, short N) {
  if (!levels_fit(tree, lo, N) || tree->h == nullptr) return say("error\n"), 0;
  for (int i = lo; i <= N; ++i)
    if (tree->h[i] == nullptr) return say("error\n"), 0;
  if (lo == N) return btree_h_levelread(tree, lo);
  bnode_hread(tree->racine, tree, lo, N);
  return 1;
}

VORTANE_API btree* btree_screate(btree* tree, short lo, short N) {
  if (!levels_fit(tree, lo, N)) return say("error\n"), nullptr;
  if (!make_index(&tree->s, tree->N) || !make_levels(tree->s, lo, N)) return say("malloc error\n"), nullptr;
  return tree;
}

VORTANE_API int btree_isosset(btree* tree, short n, double alpha, double eps) {
  if (tree == nullptr || n < 1 || !(eps > 0.0) || n > tree->N || !has_level(tree->h, n) || !has_level(tree->s, n))
    return say("btree_isosset error\n"), 0;
  for (std::size_t i = 0; i < level_size(n); ++i) tree->s[n][i] = std::fabs(tree->h[n][i] - alpha) < eps ? 1 : 0;
  return 1;
}

VORTANE_API int btree_isos(btree* tree, short n, double alpha, double eps) {
  if (tree == nullptr || n < 1 || !(eps > 0.0)) return say("btree_isos error\n"), 0;
  if (btree_screate(tree, n, n) == nullptr) return 0;
  return btree_isosset(tree, n, alpha, eps);
}

VORTANE_API int bnode_isosNset(const bnode* node, btree* tree, short n, double alpha, double eps) {
  if (!node_in(node, tree)) return 0;
  if (node->n < n) {
    bnode_isosNset(node->fils0, tree, n, alpha, eps);
    bnode_isosNset(node->fils1, tree, n, alpha, eps);
    return 0;
  }
  const bool leaf = node->fils0 == nullptr && node->fils1 == nullptr;
  int flag = leaf || (bnode_isosNset(node->fils0, tree, n, alpha, eps) && bnode_isosNset(node->fils1, tree, n, alpha, eps));
  flag = flag && has_level(tree->h, node->n) && std::fabs(tree->h[node->n][node->k] - alpha) < eps;
  if (node->n == n && has_level(tree->s, n)) tree->s[n][node->k] = static_cast<char>(flag);
  return flag;
}

VORTANE_API int btree_isosN(btree* tree, short n, double alpha, double eps) {
  if (!levels_fit(tree, n, n) || tree->h == nullptr) return say("error\n"), 0;
  for (int i = n; i <= tree->N; ++i)
    if (tree->h[i] == nullptr) return say("error\n"), 0;
  if (btree_screate(tree, n, n) == nullptr) return 0;
  bnode_isosNset(tree->racine, tree, n, alpha, eps);
  return 1;
}

VORTANE_API int btree_s_levelread(const btree* tree, short n) {
  if (!levels_fit(tree, n, n) || !has_level(tree->s, n)) return say("error\n"), 0;
  for (std::size_t k = 0; k < level_size(n); ++k)
    diag::writef(Stream::output, "node # k=%d s=%d\n", static_cast<int>(k), tree->s[n][k]);
  return 1;
}

VORTANE_API int btree_s_leveldelete(btree* tree, short n) {
  if (!levels_fit(tree, n, n) || tree->s == nullptr) return say("error\n"), 0;
  std::free(tree->s[n]);
  tree->s[n] = nullptr;
  return 1;
}

}  // extern "C"
