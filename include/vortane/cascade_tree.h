/* Binary cascade trees: a dyadic cascade held as an explicit tree of intervals plus per-level
   arrays of masses, coarse-grained Hölder exponents and 0/1 flags of the intervals whose
   exponent lies near a given value (iso-Hölder sets).

   Node (n, k) is the dyadic interval [k 2^-n, (k+1) 2^-n); its children are (n+1, 2k) and
   (n+1, 2k+1), and its name spells the base-2 expansion of its left end: "0." at the root, then
   one digit per level. Level i of the arrays holds 2^i values, indexed by k. The tree owns its
   nodes, their names and every level array. Depths run from 0 to N, with N at most 30.

   Every diagnostic and dump goes to standard output: "malloc error" when an allocation fails,
   "error" for a missing tree, missing arrays or levels outside 0 ... N. */
#ifndef VORTANE_CASCADE_TREE_H
#define VORTANE_CASCADE_TREE_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

typedef struct bnode {
  char *nom;             /* the interval's address, "0." then one binary digit per level */
  short n;               /* depth, 0 at the root */
  int k;                 /* index at its level, 0 ... 2^n - 1 */
  struct bnode *fils0;   /* left child (null at depth N) */
  struct bnode *fils1;   /* right child */
} bnode;

typedef struct btree {
  int N;                 /* deepest level */
  double **c;            /* c[i]: the 2^i masses of level i */
  double **h;            /* h[i]: exponents, for the levels asked for (others null) */
  char **s;              /* s[i]: one-byte flags, for the levels asked for (others null) */
  bnode *racine;         /* the root */
} btree;

/* Fills node (allocated when null) with a copy of name, depth and k, and builds its subtree
   down to depth N <= 30 (children named name + "0" and name + "1"). Returns the node, or null
   after "malloc error" (nothing made here is left allocated), or "error" for a null name, a
   negative depth, N > 30, a negative k, or (for a node with children) k >= 2^depth. */
VORTANE_API bnode *bnode_create(bnode *node, const char *name, short depth, int k, short N);
/* Releases the subtree below node, the names and node itself. */
VORTANE_API void bnode_delete(bnode *node);
/* Prints the subtree in pre-order, "node # x=%s,n=%d,k=%d\n" per node. */
VORTANE_API void bnode_read(const bnode *node);

/* A tree of depth N (0 ... 30) with its nodes and mass arrays (zero-filled), or null after
   "malloc error", "root node creation error" or, for N out of range, "error". */
VORTANE_API btree *btree_create(int N);
/* Releases the nodes, names, every level array and the tree. */
VORTANE_API void btree_delete(btree *tree);
/* Prints "tree with # N=%d,\n", then the nodes as bnode_read. */
VORTANE_API void btree_read(const btree *tree);

/* Allocates c and c[0 ... N] (N at most the tree's depth; existing levels are kept). 1, or 0. */
VORTANE_API int btree_ccreate(btree *tree, short N);
/* Prints every node in pre-order, "node # x=%s,n=%d,k=%d\t" then "c=%f\n" (its mass). */
VORTANE_API int btree_cread(const btree *tree);
/* The same for the subtree of node; nothing for a null node. */
VORTANE_API void bnode_cread(const bnode *node, const btree *tree);
/* c[n][k] = value for the node (n, k). */
VORTANE_API void bnode_cset(const bnode *node, btree *tree, double value);
/* c[n][k] = mass, then the left child with mass p, the right with mass (1 - p), in pre-order:
   level n holds the binomial cascade of weight p at resolution n. */
VORTANE_API void bnode_binomial(const bnode *node, btree *tree, double p, double mass);
/* btree_create(N) filled by bnode_binomial(root, p, 1); null after "btree create error". */
VORTANE_API btree *btree_binomial(int N, double p);

/* Allocates h and h[lo ... N] (0 <= lo <= N <= the tree's depth). 1, or 0. */
VORTANE_API int btree_hcreate(btree *tree, short lo, short N);
/* h[i][j] = ln(c[i][j]) / (ln(2) (-i)) for i = lo ... N: the coarse-grained exponent -log2(c)/i.
   Level 0 divides by zero (NaN); start at 1. */
VORTANE_API int btree_hset(btree *tree, short lo, short N);
/* btree_hcreate then btree_hset; 1 when both succeed. */
VORTANE_API int btree_h(btree *tree, short lo, short N);
/* Prints the nodes of depth lo ... N in pre-order, "node # x=%s,n=%d,k=%d\t" then "h=%f\n". */
VORTANE_API void bnode_hread(const bnode *node, const btree *tree, short lo, short N);
/* Prints "node # k=%d h=%f\n" for every k of level n. */
VORTANE_API int btree_h_levelread(const btree *tree, short n);
/* Checks that h[lo ... N] exist, then prints level lo (when lo = N) or the nodes of depths
   lo ... N. */
VORTANE_API int btree_hread(const btree *tree, short lo, short N);

/* Allocates s and s[lo ... N] (zero-filled); the tree, or null. */
VORTANE_API btree *btree_screate(btree *tree, short lo, short N);
/* s[n][i] = 1 when |h[n][i] - alpha| < eps, else 0. Needs n >= 1, eps > 0, h[n] and s[n]
   ("btree_isosset error" otherwise). */
VORTANE_API int btree_isosset(btree *tree, short n, double alpha, double eps);
/* btree_screate(n, n) then btree_isosset ("btree_isos error" for a missing tree, n < 1 or
   eps <= 0). */
VORTANE_API int btree_isos(btree *tree, short n, double alpha, double eps);
/* The flag of a node at depth n or deeper: 1 when its own exponent is within eps of alpha and
   both children's flags are 1 (left child first; the evaluation stops at the first failure). A
   leaf has no children to fail, so its own test decides. A node above level n evaluates both
   children and gives 0; a null node, or a level without exponents, gives 0. At depth n exactly
   the flag is also stored in s[n][k]. */
VORTANE_API int bnode_isosNset(const bnode *node, btree *tree, short n, double alpha, double eps);
/* btree_screate(n, n), then bnode_isosNset from the root: s[n][k] = 1 when every exponent of
   the subtree of (n, k) is within eps of alpha. Needs h[n ... N]. */
VORTANE_API int btree_isosN(btree *tree, short n, double alpha, double eps);
/* Prints "node # k=%d s=%d\n" for every k of level n. */
VORTANE_API int btree_s_levelread(const btree *tree, short n);
/* Releases s[n]. */
VORTANE_API int btree_s_leveldelete(btree *tree, short n);

VORTANE_END_DECLS

#endif
