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
//
// The exported routines walk the linked tree of wsaf_node that create_tree builds, one heap node
// per coefficient. gifseg walks the same tree without building it: node i at depth d has the
// children 2i + 2 and 2i + 3 down to depth m - 1 and holds Ci[i], as create_tree sets it and as
// change_coefs keeps it (it writes each new value to the node and to Ci alike). Both walks are
// one code, written once over the two kinds of node.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ifs/wsaf.hpp"
#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "vortane/ifs.h"
#include "vortane/wsaf.h"

namespace {

namespace diag = vortane::diag;
using Index = std::int64_t;

Index pow2(int j) { return Index{1} << j; }

// Position of the node of index i at the given depth within its level (the root has 0).
Index level_position(int depth, int index) { return Index{index} - Index{tree_left_extremity(depth)}; }

// A node of the linked tree of the exported routines.
struct Linked {
  wsaf_node* node;
  int depth() const { return node->depth; }
  int index() const { return node->index; }
  double value() const { return node->value; }
  bool has_children() const { return non_vide(node) != 0; }
  Linked left() const { return {node->left}; }
  Linked right() const { return {node->right}; }
  // A new value, in the node and in Ci.
  void set(double v, double* Ci) const {
    node->value = v;
    Ci[node->index] = v;
  }
};

// A node of the same tree read from Ci itself (see above).
struct Implicit {
  const double* Ci;
  int m, i, d;
  int depth() const { return d; }
  int index() const { return i; }
  double value() const { return i < 0 ? 0.0 : Ci[i]; }
  bool has_children() const { return d < m - 1; }
  Implicit left() const { return {Ci, m, 2 * i + 2, d + 1}; }
  Implicit right() const { return {Ci, m, 2 * i + 3, d + 1}; }
  void set(double v, double* to) const { to[i] = v; }
};

// The segment list and the factor list: arrays sized by the caller (the exported routines), or
// work arrays that grow as the segments come (gifseg), which report a failed growth once.
struct ArrayList {
  double* data;
  int* count;
  bool add(double v) {
    data[(*count)++] = v;
    return true;
  }
  int size() const { return *count; }
};

class GrowingList {
 public:
  // message: written to stderr when the list cannot grow.
  GrowingList(vortane::ifs::GrowingValues& to, const char* message, bool* short_of_memory)
      : to_(to), message_(message), short_of_memory_(short_of_memory) {}
  bool add(double v) {
    if (to_.count == to_.values.size()) {
      vortane::WorkArray<double> more(to_.count < 32 ? 64 : 2 * to_.count);
      if (!more) {
        diag::write(diag::Stream::error, message_);
        *short_of_memory_ = true;
        return false;
      }
      if (to_.count > 0) std::memcpy(more.data(), to_.values.data(), to_.count * sizeof(double));
      to_.values = std::move(more);
    }
    to_.values[to_.count++] = v;
    return true;
  }
  int size() const { return static_cast<int>(to_.count); }

 private:
  vortane::ifs::GrowingValues& to_;
  const char* message_;
  bool* short_of_memory_;
};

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

// lambdai_compute for the subtree rooted at depth d0, level position k.
bool fit_factors(int d0, Index k, int m, int D, const double* Ci, const double* S, double lo, double hi, double* L0,
                 double* L1) {
  if (d0 >= m - 1) return true;  // a leaf: no child to fit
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
          return false;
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
              return false;
            }
            A *= f;
          }
        }
        fit.add(w, A, B, std::fabs(c));
      }
      L[s][j - d0 - 1] = fit.factor();
    }
  }
  return true;
}

// The factor of a child of the given side at rel levels below the subtree's root, or a failure
// when the fit left it missing although a treated child needs it.
template <class Node>
bool model_factor(const Node& child, int side, const double* L0, const double* L1, int rel, double* f) {
  *f = side == 0 ? L0[rel] : L1[rel];
  if (*f == -1.0) {
    diag::writef(diag::Stream::error, "Pour le noeud %d qui est a l'echelle %d on a L%d[%d]=-1 alors qu'il devrait pas\n",
                 child.index(), child.depth(), side, rel);
    return false;
  }
  return true;
}

// Visits the two children of node with their model value (the child itself when not modelled).
template <class Node, class Visit>
bool for_each_modelled_child(const Node& node, const double* L0, const double* L1, int D, int rel, double lo,
                             double hi, Visit visit) {
  const Node children[2] = {node.left(), node.right()};
  for (int side = 0; side < 2; ++side) {
    const Node& child = children[side];
    const double c = child.value();
    double model = c;
    const bool modelled = treated(c, lo, hi) && child.depth() > D;
    if (modelled) {
      double f = 0;
      if (!model_factor(child, side, L0, L1, rel, &f)) return false;
      model = signe(c) * f;
    }
    visit(side, child, c, model, modelled);
  }
  return true;
}

// error_coefs
template <class Node>
bool model_errors(const Node& node, const double* L0, const double* L1, int D, int rel, double* e0, double* e1,
                  double lo, double hi) {
  if (!node.has_children()) return true;
  if (!for_each_modelled_child(node, L0, L1, D, rel, lo, hi, [&](int side, const Node&, double c, double model, bool) {
        *(side == 0 ? e0 : e1) += std::fabs(c - model);
      }))
    return false;
  return model_errors(node.left(), L0, L1, D, rel + 1, e0, e1, lo, hi) &&
         model_errors(node.right(), L0, L1, D, rel + 1, e0, e1, lo, hi);
}

// change_coefs
template <class Node>
bool replace_modelled(const Node& node, double* Ci, const double* L0, const double* L1, int D, int rel, double lo,
                      double hi, int* changed) {
  if (!node.has_children()) return true;
  if (!for_each_modelled_child(node, L0, L1, D, rel, lo, hi,
                               [&](int, const Node& child, double, double model, bool modelled) {
                                 if (!modelled) return;
                                 ++*changed;
                                 child.set(model, Ci);
                               }))
    return false;
  return replace_modelled(node.left(), Ci, L0, L1, D, rel + 1, lo, hi, changed) &&
         replace_modelled(node.right(), Ci, L0, L1, D, rel + 1, lo, hi, changed);
}

// construire_signal: the 1-based first sample of the node's segment.
double segment_start(int depth, int index, int m) {
  return static_cast<double>(level_position(depth, index)) * std::ldexp(1.0, m - depth) + 1;
}

// lambdais
template <class List>
bool append_factors(int depth, int index, const double* Ci, int m, double lo, double hi, List& list) {
  const int K = m - depth - 1;
  if (!list.add(K)) return false;
  for (int side = 0; side < 2; ++side) {
    Index t = index;  // the subtree's leftmost node one level up
    for (int r = 1; r <= K; ++r) {
      double found = -1.0;
      for (Index u = 0; u < pow2(r - 1); ++u) {
        const double c = Ci[2 * t + 2 + side + 2 * u];
        if (treated(c, lo, hi)) {
          found = std::fabs(c);
          break;
        }
      }
      if (!list.add(found)) return false;
      t = 2 * t + 2;
    }
  }
  return true;
}

// decoup_arbre
template <class Node, class List>
bool segment(const Node& node, int m, int D, double eps, double* Ci, const double* S, double lo, double hi, double* L0,
             double* L1, List& marks, List& list, int* changed) {
  // The segments found so far out of the cells at most: a rough fraction, never going back.
  if (!vortane::progress::report(static_cast<double>(marks.size()) / std::ldexp(1.0, m - D))) return false;
  if (node.has_children()) {
    if (!fit_factors(node.depth(), level_position(node.depth(), node.index()), m, D, Ci, S, lo, hi, L0, L1))
      return false;
    double e0 = 0, e1 = 0;
    if (!model_errors(node, L0, L1, D, 0, &e0, &e1, lo, hi)) return false;
    const double E = (e0 + e1) / std::pow(4.0, node.depth());
    if (E >= eps)
      return segment(node.left(), m, D, eps, Ci, S, lo, hi, L0, L1, marks, list, changed) &&
             segment(node.right(), m, D, eps, Ci, S, lo, hi, L0, L1, marks, list, changed);
  }
  if (!marks.add(segment_start(node.depth(), node.index(), m))) return false;
  if (!replace_modelled(node, Ci, L0, L1, D, 0, lo, hi, changed)) return false;
  return append_factors(node.depth(), node.index(), Ci, m, lo, hi, list);
}

}  // namespace

namespace vortane::ifs {

bool segment_gifs(double* Ci, int m, int D, double eps, const double* S, double lo, double hi, double* L0, double* L1,
                  Segments& out) {
  out.short_of_memory = false;
  GrowingList marks(out.starts, "Je ne peux pas alouer le tableau des marques\n", &out.short_of_memory);
  GrowingList list(out.factors, "Je ne peux pas alouer le tableau des lambdas\n", &out.short_of_memory);
  return segment(Implicit{Ci, m, -1, 0}, m, D, eps, Ci, S, lo, hi, L0, L1, marks, list, &out.changed);
}

}  // namespace vortane::ifs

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
  marks[(*count)++] = segment_start(node->depth, node->index, m);
}

VORTANE_API int lambdai_compute(const wsaf_node* node, int m, int D, const double* Ci, const double* S, double lo,
                                double hi, double* L0, double* L1) {
  return fit_factors(node->depth, level_position(node->depth, node->index), m, D, Ci, S, lo, hi, L0, L1) ? 1 : 0;
}

VORTANE_API int error_coefs(const wsaf_node* node, const double* L0, const double* L1, int D, int rel, double* e0,
                            double* e1, double lo, double hi) {
  return model_errors(Linked{const_cast<wsaf_node*>(node)}, L0, L1, D, rel, e0, e1, lo, hi) ? 1 : 0;
}

VORTANE_API int change_coefs(wsaf_node* node, double* Ci, const double* L0, const double* L1, int D, int rel,
                             double lo, double hi, int* changed) {
  return replace_modelled(Linked{node}, Ci, L0, L1, D, rel, lo, hi, changed) ? 1 : 0;
}

VORTANE_API void lambdais(const wsaf_node* node, const double* Ci, int m, double lo, double hi, double* list,
                          int* count) {
  ArrayList to{list, count};
  append_factors(node->depth, node->index, Ci, m, lo, hi, to);
}

VORTANE_API int decoup_arbre(wsaf_node* node, int m, int D, double eps, double* Ci, const double* S, double lo,
                             double hi, double* L0, double* L1, int* nseg, double* marks, double* list, int* nlist,
                             int* changed) {
  ArrayList starts{marks, nseg}, factors{list, nlist};
  return segment(Linked{node}, m, D, eps, Ci, S, lo, hi, L0, L1, starts, factors, changed) ? 1 : 0;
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
