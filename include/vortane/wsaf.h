/* The GIFS coefficient tree of a wavelet transform and its segmentation into weakly self-affine
   pieces.

   A GIFS coefficient vector Ci of 2^m doubles holds, at 0-based positions 2^l - 2 + k
   (k = 0 ... 2^l - 1), the coefficients of level l = 1 ... m-1, then h at 2^m - 2 and m at
   2^m - 1. Level l answers to the wavelet scale m - l; D = m - h is the level of the coarsest
   detail coefficients themselves, and S[p] = Ci[2^D - 2 + p] (p < 2^D) is a copy of that level.
   Below D the entries are ratios of a coefficient to its parent.

   The tree has one node per coefficient (depths 1 ... m-1) under a root of depth 0 and index -1;
   the node of index i has the children 2i + 2 (left) and 2i + 3 (right), and its position within
   its level is k = i - tree_left_extremity(depth). A coefficient c is "treated" when
   lo < |c| < hi. For the subtree under study, rooted at depth d0, L0[j - d0 - 1] and
   L1[j - d0 - 1] are the fitted factors of the left and right children at level j (arrays of
   m - 1 doubles); -1.0 marks a level without estimate.

   Routines that can fail return 1 on success and 0 after a diagnostic on stderr; none ends the
   process. */
#ifndef VORTANE_WSAF_H
#define VORTANE_WSAF_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

typedef struct wsaf_node {
  int depth;                /* level; 0 for the root */
  int index;                /* position in Ci; -1 for the root */
  double value;             /* Ci[index]; 0 for the root */
  struct wsaf_node *parent;
  struct wsaf_node *left;   /* null at the leaves */
  struct wsaf_node *right;
} wsaf_node;

/* a^n by repeated multiplication (wrapping modulo 2^32), 1 for n <= 0. */
VORTANE_API int WSAF_pow_nj(int a, int n);
/* 1.0 if x >= 0, else -1.0 (also for NaN). */
VORTANE_API double signe(double x);
/* 1 when lo < |x| < hi (both strict), else 0. */
VORTANE_API int treated(double x, double lo, double hi);
/* 1 when the node has both children, else 0. */
VORTANE_API int non_vide(const wsaf_node *node);
/* A new node under parent, no children, fields zero. On a failed allocation writes
   "Je ne peux pas allouer le noeud \n" to stderr and returns null. */
VORTANE_API wsaf_node *allouer_noeud(wsaf_node *parent);
/* The subtree rooted at (index, depth) under parent: value Ci[index] (0 for index < 0), children
   created while depth < m - 1. Null when a node cannot be allocated (the part already built is
   freed). Ci needs 2^m - 2 entries. */
VORTANE_API wsaf_node *create_tree(wsaf_node *parent, int index, int depth, int m, const double *Ci);
/* 2 + 4 + ... + 2^(d-1) = 2^d - 2 for d >= 1; -1 for d <= 0: the index of a level's first node. */
VORTANE_API int tree_left_extremity(int d);
/* Appends the 1-based first sample of the node's segment, k 2^(m - depth) + 1, to
   marks[*count] and counts it. */
VORTANE_API void construire_signal(const wsaf_node *node, int m, int *count, double *marks);
/* Fits L0 and L1 for the node's subtree (depth d0, position k).
   d0 < D: levels d0+1 ... D get -1; level D+1 the S^2-weighted mean of the treated |c| among the
   subtree's children at that level (the plain mean when every weight is 0); observed boundary D.
   d0 >= D: level d0+1 gets the node's own children, |c| when treated, else -1; boundary d0.
   Each deeper level j < m: the weighted least-squares factor for B |c| ~ lambda A over the
   treated children c, with weight S[q]^2 (q the ancestor at level D), B the product of the
   observed |a| over the ancestors at levels D+1 ... j-1, and A the same product with each treated
   ancestor below the boundary replaced by its level's factor; -1 when no child is treated. When
   the weighted sum of A^2 is exactly 0 (every weight 0) the fit takes unit weights, and 0 when
   even then every A is 0; a NaN weight or product gives a NaN factor.
   A leaf (depth >= m - 1) has nothing to fit: L0, L1 are left alone. Returns 0 (with
   "Probleme" or "Pour le noeud ... sans raison" on stderr) on an inconsistent tree. */
VORTANE_API int lambdai_compute(const wsaf_node *node, int m, int D, const double *Ci, const double *S, double lo,
                                double hi, double *L0, double *L1);
/* Adds to *e0 (left children) and *e1 (right children) the model errors |c - model| of the
   subtree: a treated child deeper than D is modelled by signe(c) L[rel] (L0 left, L1 right),
   any other child by itself; rel grows by one per level. 0 (after "Pour le noeud %d qui est a
   l'echelle %d on a L0[%d]=-1 alors qu'il devrait pas") when a needed factor is -1. */
VORTANE_API int error_coefs(const wsaf_node *node, const double *L0, const double *L1, int D, int rel, double *e0,
                            double *e1, double lo, double hi);
/* Replaces every modelled child of the subtree (as in error_coefs) by its model, in the node
   and in Ci[index], counting each in *changed. Fails as error_coefs does. */
VORTANE_API int change_coefs(wsaf_node *node, double *Ci, const double *L0, const double *L1, int D, int rel,
                             double lo, double hi, int *changed);
/* Appends the segment's factors to list[*count ...]: K = m - depth - 1, then for each level
   r = 1 ... K below the node the modulus of the first treated left child of that level in the
   segment (-1 when none), then the same for the right children. */
VORTANE_API void lambdais(const wsaf_node *node, const double *Ci, int m, double lo, double hi, double *list,
                          int *count);
/* Segments the subtree: fits the factors, and when the error (e0 + e1) / 4^depth reaches eps
   segments the left then the right child; otherwise (and always at a leaf) the subtree is one
   segment: its start goes to marks, its modelled coefficients are replaced in Ci, its factors
   go to list. marks needs room for 2^(m-1) starts, list for 3 2^(m-2) values. 0 when a fit or
   a replacement fails. */
VORTANE_API int decoup_arbre(wsaf_node *node, int m, int D, double eps, double *Ci, const double *S, double lo,
                             double hi, double *L0, double *L1, int *nseg, double *marks, double *list, int *nlist,
                             int *changed);
/* Frees the subtree, children first. A null node is ignored. */
VORTANE_API void tree_free(wsaf_node *node);
/* Writes each node's depth with "%d\t" in pre-order to stderr. */
VORTANE_API void tree_print(const wsaf_node *node);

VORTANE_END_DECLS

#endif
