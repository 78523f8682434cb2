// Segmentation of a signal into weakly self-affine pieces from its GIFS coefficients.
//
// Below the level D of the coarsest wavelet details, each GIFS coefficient is the ratio of a
// detail coefficient to its parent. On a self-affine piece those ratios are one factor per level
// and child side: lambda0_j for the left children of level j, lambda1_j for the right ones. The
// coefficients form a binary tree (node i has the children 2i + 2 and 2i + 3); for a subtree the
// factors are fitted level by level, from the top,
//
//     level j:  B |c| ~ lambda_j A    weighted by S[q]^2,
//
// where c runs over the treated children of level j in the subtree (lo < |c| < hi), B is the
// product of the observed |a| of c's ancestors below D, A the same product with the ancestors
// inside the subtree replaced by their fitted factors, and S[q] the detail coefficient at level
// D above c (large coefficients weigh more). The error of the model, sum |c - sign(c) lambda|
// over the treated children, scaled by 4^-depth, decides: below the tolerance the subtree is
// one segment and its coefficients are replaced by the model; otherwise both halves are
// segmented in turn, left before right, so that the segments come out in order. A leaf is
// always a segment of its own.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "vortane/ifs.h"
#include "vortane/wsaf.h"

namespace {

namespace diag = vortane::diag;
using Index = std::int64_t;

Index pow2(int j) { return Index{1} << j; }

// Position of a node within its level (the root has 0).
Index level_position(const wsaf_node* node) {
  return Index{node->index} - Index{tree_left_extremity(node->depth)};
}

// The fit of one level and side: weighted least squares, num / den (a NaN weight or product
// gives NaN). Only when den is exactly 0, the quotient 0/0 of a level whose weights are all 0,
// the fit takes unit weights, and 0 when even those leave it undetermined (every A is 0).
struct LevelFit {
  double num = 0, den = 0, unit_num = 0, unit_den = 0;
  int seen = 0;
  void add(double w, double A, double B, double c) {
    num += w * A * B * c;
    den += w * A * A;
    unit_num += A * B * c;
    unit_den += A * A;
    ++seen;
  }
  double factor() const {
    if (seen == 0) return -1.0;
    if (den != 0) return num / den;
    if (unit_den > 0) return unit_num / unit_den;
    return 0.0;
  }
};

// The factor of a child of the given side at rel levels below the subtree's root, or a failure
// when the fit left it missing although a treated child needs it.
bool model_factor(const wsaf_node* child, int side, const double* L0, const double* L1, int rel, double* f) {
  *f = side == 0 ? L0[rel] : L1[rel];
  if (*f == -1.0) {
    diag::writef(diag::Stream::error, "Pour le noeud %d qui est a l'echelle %d on a L%d[%d]=-1 alors qu'il devrait pas\n",
                 child->index, child->depth, side, rel);
    return false;
  }
  return true;
}

// Visits the two children of node with their model value (the child itself when not modelled).
template <class Visit>
bool for_each_modelled_child(const wsaf_node* node, const double* L0, const double* L1, int D, int rel, double lo,
                             double hi, Visit visit) {
  const wsaf_node* children[2] = {node->left, node->right};
  for (int side = 0; side < 2; ++side) {
    const wsaf_node* child = children[side];
    const double c = child->value;
    double model = c;
    const bool modelled = treated(c, lo, hi) && child->depth > D;
    if (modelled) {
      double f = 0;
      if (!model_factor(child, side, L0, L1, rel, &f)) return false;
      model = signe(c) * f;
    }
    visit(side, c, model, modelled);
  }
  return true;
}

}  // namespace

extern "C" {

// The segmentation's own name for the wrapping power of the GIFS routines.
VORTANE_API int WSAF_pow_nj(int a, int n) { return GIFS_pow_nj(a, n); }

VORTANE_API double signe(double x) { return x >= 0 ? 1.0 : -1.0; }

VORTANE_API int treated(double x, double lo, double hi) {
  const double a = std::fabs(x);
  return lo < a && a < hi ? 1 : 0;
}

VORTANE_API int non_vide(const wsaf_node* node) { return node->left != nullptr && node->right != nullptr ? 1 : 0; }

VORTANE_API wsaf_node* allouer_noeud(wsaf_node* parent) {
  auto* node = static_cast<wsaf_node*>(std::calloc(1, sizeof(wsaf_node)));
  if (node == nullptr) {
    diag::write(diag::Stream::error, "Je ne peux pas allouer le noeud \n");
    return nullptr;
  }
  node->parent = parent;
  return node;
}

VORTANE_API wsaf_node* create_tree(wsaf_node* parent, int index, int depth, int m, const double* Ci) {
  wsaf_node* node = allouer_noeud(parent);
  if (node == nullptr) return nullptr;
  node->depth = depth;
  node->index = index;
  node->value = index < 0 ? 0.0 : Ci[index];
  if (depth < m - 1) {
    node->left = create_tree(node, 2 * index + 2, depth + 1, m, Ci);
    if (node->left != nullptr) node->right = create_tree(node, 2 * index + 3, depth + 1, m, Ci);
    if (node->left == nullptr || node->right == nullptr) {
      tree_free(node);
      return nullptr;
    }
  }
  return node;
}

VORTANE_API int tree_left_extremity(int d) {
  if (d <= 0) return -1;
  unsigned int p = 1;
  for (int i = 0; i < d; ++i) p *= 2u;
  return static_cast<int>(p - 2u);
}

VORTANE_API void construire_signal(const wsaf_node* node, int m, int* count, double* marks) {
  marks[(*count)++] = static_cast<double>(level_position(node)) * std::ldexp(1.0, m - node->depth) + 1;
}

VORTANE_API int lambdai_compute(const wsaf_node* node, int m, int D, const double* Ci, const double* S, double lo,
                                double hi, double* L0, double* L1) {
  const int d0 = node->depth;
  if (d0 >= m - 1) return 1;  // a leaf: no child to fit
  const Index k = level_position(node);
  double* L[2] = {L0, L1};
  int first_fitted = 0;  // the first level fitted from the children below
  int boundary = 0;      // ancestors at or above this level count as observed
  if (d0 < D) {
    for (int j = d0 + 1; j <= D; ++j) L0[j - d0 - 1] = L1[j - d0 - 1] = -1.0;
    first_fitted = D + 1;
    boundary = D;
  } else {
    const Index base = pow2(d0 + 1) - 2 + 2 * k;
    for (int s = 0; s < 2; ++s) {
      const double c = Ci[base + s];
      L[s][0] = treated(c, lo, hi) ? std::fabs(c) : -1.0;
    }
    first_fitted = d0 + 2;
    boundary = d0;
  }
  for (int j = first_fitted; j <= m - 1; ++j) {
    for (int s = 0; s < 2; ++s) {
      LevelFit fit;
      const Index first = k << (j - d0 - 1), last = (k + 1) << (j - d0 - 1);
      for (Index p = first; p < last; ++p) {
        const Index child = 2 * p + s;
        const double c = Ci[pow2(j) - 2 + child];
        if (!treated(c, lo, hi)) continue;
        const Index q = child >> (j - D);
        if (q >= pow2(D)) {
          diag::write(diag::Stream::error, "Probleme\n");
          return 0;
        }
        const double w = S[q] * S[q];
        double A = 1, B = 1;
        for (int l = D + 1; l <= j - 1; ++l) {
          const Index r = child >> (j - l);
          const double a = std::fabs(Ci[pow2(l) - 2 + r]);
          B *= a;
          if (!treated(a, lo, hi) || l <= boundary) {
            A *= a;
          } else {
            const double f = L[r % 2][l - d0 - 1];
            if (f == -1.0) {
              diag::writef(diag::Stream::error, "Pour le noeud Ci(%d,%lld) on a L%d[%d]=-1 sans raison\n", l,
                           static_cast<long long>(r), static_cast<int>(r % 2), l - d0 - 1);
              return 0;
            }
            A *= f;
          }
        }
        fit.add(w, A, B, std::fabs(c));
      }
      L[s][j - d0 - 1] = fit.factor();
    }
  }
  return 1;
}

VORTANE_API int error_coefs(const wsaf_node* node, const double* L0, const double* L1, int D, int rel, double* e0,
                            double* e1, double lo, double hi) {
  if (!non_vide(node)) return 1;
  if (!for_each_modelled_child(node, L0, L1, D, rel, lo, hi, [&](int side, double c, double model, bool) {
        *(side == 0 ? e0 : e1) += std::fabs(c - model);
      }))
    return 0;
  return error_coefs(node->left, L0, L1, D, rel + 1, e0, e1, lo, hi) &&
         error_coefs(node->right, L0, L1, D, rel + 1, e0, e1, lo, hi);
}

VORTANE_API int change_coefs(wsaf_node* node, double* Ci, const double* L0, const double* L1, int D, int rel,
                             double lo, double hi, int* changed) {
  if (!non_vide(node)) return 1;
  wsaf_node* children[2] = {node->left, node->right};
  if (!for_each_modelled_child(node, L0, L1, D, rel, lo, hi, [&](int side, double, double model, bool modelled) {
        if (!modelled) return;
        ++*changed;
        children[side]->value = model;
        Ci[children[side]->index] = model;
      }))
    return 0;
  return change_coefs(node->left, Ci, L0, L1, D, rel + 1, lo, hi, changed) &&
         change_coefs(node->right, Ci, L0, L1, D, rel + 1, lo, hi, changed);
}

VORTANE_API void lambdais(const wsaf_node* node, const double* Ci, int m, double lo, double hi, double* list,
                          int* count) {
  const int K = m - node->depth - 1;
  list[(*count)++] = K;
  for (int side = 0; side < 2; ++side) {
    Index t = node->index;  // the subtree's leftmost node one level up
    for (int r = 1; r <= K; ++r) {
      double found = -1.0;
      for (Index u = 0; u < pow2(r - 1); ++u) {
        const double c = Ci[2 * t + 2 + side + 2 * u];
        if (treated(c, lo, hi)) {
          found = std::fabs(c);
          break;
        }
      }
      list[(*count)++] = found;
      t = 2 * t + 2;
    }
  }
}

VORTANE_API int decoup_arbre(wsaf_node* node, int m, int D, double eps, double* Ci, const double* S, double lo,
                             double hi, double* L0, double* L1, int* nseg, double* marks, double* list, int* nlist,
                             int* changed) {
  // The segments found so far out of the cells at most: a rough fraction, never going back.
  if (!vortane::progress::report(static_cast<double>(*nseg) / std::ldexp(1.0, m - D))) return 0;
  if (non_vide(node)) {
    if (!lambdai_compute(node, m, D, Ci, S, lo, hi, L0, L1)) return 0;
    double e0 = 0, e1 = 0;
    if (!error_coefs(node, L0, L1, D, 0, &e0, &e1, lo, hi)) return 0;
    const double E = (e0 + e1) / std::pow(4.0, node->depth);
    if (E >= eps)
      return decoup_arbre(node->left, m, D, eps, Ci, S, lo, hi, L0, L1, nseg, marks, list, nlist, changed) &&
             decoup_arbre(node->right, m, D, eps, Ci, S, lo, hi, L0, L1, nseg, marks, list, nlist, changed);
  }
  construire_signal(node, m, nseg, marks);
  if (!change_coefs(node, Ci, L0, L1, D, 0, lo, hi, changed)) return 0;
  lambdais(node, Ci, m, lo, hi, list, nlist);
  return 1;
}

VORTANE_API void tree_free(wsaf_node* node) {
  if (node == nullptr) return;
  tree_free(node->left);
  tree_free(node->right);
  std::free(node);
}

VORTANE_API void tree_print(const wsaf_node* node) {
  if (node == nullptr) return;
  diag::writef(diag::Stream::error, "%d\t", node->depth);
  tree_print(node->left);
  tree_print(node->right);
}

}  // extern "C"
