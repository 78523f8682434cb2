/* Discrete wavelet transforms with a quadrature mirror filter pair and periodic extension, in one
   and two dimensions, and the reader of filter-definition files.

   Filters. A filter h(j), j = -L ... R, is held in a record `filtre`: coef[k] = h(k - L),
   taille = L + R + 1 coefficients (at most WT_FILTER_CAPACITY), gauche = L, droite = R. Its host
   form is the QMF vector [L, R, h(-L), ..., h(R)] (length L + R + 3; L and R read with floor).
   The conjugate (high-pass) filter of h is g(j) = (-1)^j h(1 - j), j = 1 - R ... L + 1.

   Level sizes: a_0 = N, a_l = (a_(l-1) + 1) / 2 (that is, ceil(a_(l-1) / 2)).

   Coefficient vector of a J-level 1D transform, siz_tab_sortie(N, J) values:
       d_1 (a_1 values), d_2 (a_2), ..., d_J (a_J), s_J (a_J)
   where s_l[k] = sum_j h(j) s_(l-1)[(2k + j) mod a_(l-1)], d_l[k] = the same with g, s_0 = x.

   Transform vector (output 1 of the command FWT, input of IWT), one row of q + 2 + siz_tab_sortie
   values, q the length of the stored QMF vector:
       entry 0       N
       entry 1       J
       entries 2 ... q + 1      the stored QMF vector [L, R, h(-L) ... h(R)], q = L + R + 3
       entries q + 2 ...        the coefficient vector d_1 ... d_J, s_J
   FWT's output 2 holds the 1-based positions in it of d_1 ... d_J and s_J (the first is q + 3,
   each next adds the size of the previous block) and output 3 their sizes a_1 ... a_J, a_J.

   2D (image of H rows and W columns, column-major: element (r, c) at c H + r). H_l, W_l halve
   like a_l; e_l = H_l W_l. Each level gives four H_l x W_l column-major blocks named by their
   filters along the columns, then along the rows: HG, GG, GH (details) and HH (approximation).
   Coefficient vector, siz_tab_sortieWT2D(H, W, J) values: HG_1, GG_1, GH_1, HG_2, GG_2, GH_2,
   ..., HG_J, GG_J, GH_J, HH_J. Transform vector of FWT2D: H, W, J, the stored QMF vector, then
   the coefficient vector.

   `per` is the index map of the border: every caller passes WT_Periodisation (WT2D_Periodisation
   in 2D). All arrays belong to the caller; nothing here keeps a pointer after it returns. */
#ifndef VORTANE_WAVELETS_H
#define VORTANE_WAVELETS_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

#define WT_FILTER_CAPACITY 50

typedef struct filtre {
  char nom[50];                       /* name line (only lit_fichier_filtres fills it) */
  double coef[WT_FILTER_CAPACITY];    /* h(-L) ... h(R) */
  int taille;                         /* L + R + 1 */
  int droite;                         /* R */
  int gauche;                         /* L */
} filtre;

/* One level of a 1D transform tree; it points into a coefficient vector and owns nothing. */
typedef struct noeudWT {
  double *approx; /* s_J: set in the node of the coarsest level only, null elsewhere */
  double *detail; /* d_l */
  int taille;     /* a_l */
} noeudWT;

/* One level of a 2D transform tree. */
typedef struct noeudWT2D {
  double *approx;   /* HH_J: last node only, null elsewhere */
  double *detailHG;
  double *detailGH;
  double *detailGG;
  int taille;       /* e_l */
  int hauteur;      /* H_l */
  int largeur;      /* W_l */
} noeudWT2D;

/* Index map of the border: takes (index, length), gives an index in [0, length). */
typedef int (*WT_per_fn)(int i, int n);

/* ---- 1D ------------------------------------------------------------------------------------ */

/* i reduced into [0, n): i mod n for i >= 0, n - 1 - ((-i - 1) mod n) for i < 0. Needs n >= 1. */
VORTANE_API int WT_Periodisation(int i, int n);

/* Length of the coefficient vector: a_1 + ... + a_J + a_J (N itself when J <= 0). Any J, in
   time logarithmic in N; -1 when the length does not fit an int. */
VORTANE_API int siz_tab_sortie(int N, int J);

/* Fills tree[0 ... J-1] for a coefficient vector of N samples starting at base. */
VORTANE_API void const_arbreWT(double *base, noeudWT *tree, int N, int J);

/* g = the conjugate filter of h (same size, extents R - 1 left and L + 1 right); g's name is
   cleared. Needs 0 <= h->taille <= WT_FILTER_CAPACITY. */
VORTANE_API void calcul_filtre_conjugue(const filtre *h, filtre *g);

/* One filtering-and-decimation step: for every even i in [0, n),
   y[i / 2] = sum_{j = -L ... R} f(j) x[per(i + j, n)], summed in increasing j from 0. Writes
   exactly (n + 1) / 2 values; the filter may be longer than the signal. Needs n >= 1 and a
   valid filter (0 <= taille <= WT_FILTER_CAPACITY, taille = L + R + 1, L >= -51, R >= -50: the
   conjugate of a valid filter is valid); otherwise it writes nothing. */
VORTANE_API void Filtrage(const double *x, double *y, int n, const filtre *f, WT_per_fn per);

/* One phase of an upsampling step: y[e + 2i] = sum_j f(j) x[per(i + j, n)] for i = 0 ... n-1
   (y must hold e + 2n - 1 values); the _sum form adds the sum to y[e + 2i]. */
VORTANE_API void FiltrageInverse(const double *x, double *y, int n, const filtre *f, WT_per_fn per, int e);
VORTANE_API void FiltrageInverse_sum(const double *x, double *y, int n, const filtre *f, WT_per_fn per, int e);

/* Forward J-level transform of x (N values) into the coefficient vector c
   (siz_tab_sortie(N, J) values); tree: J nodes, filled over c. work: at least
   a_1 + ... + a_(J-1) doubles (may be null when J = 1). 1, or 0 with "WT1D arguments error" for
   N < 1, J < 1, a null array or an invalid filter. Allocates nothing. */
VORTANE_API int WT1D(noeudWT *tree, const double *x, double *c, double *work, const filtre *h, int J, int N,
                     WT_per_fn per);

/* Inverse of WT1D from the tree (built by const_arbreWT over a coefficient vector) into out
   (N values); work: N doubles. s_(l-1)[2i + e] = sum_m Pe_h(m) s_l[(i + m) mod a_l]
   + Pe_g(m) d_l[(i + m) mod a_l] with the phases P0(m) = f(-2m), P1(m) = f(1 - 2m); exact
   for an orthonormal QMF when 2^J divides N. Only the a_(l-1) samples of each level are
   written (an odd level's extra synthesis value is dropped), so out and work receive at most
   N values. 1, or 0 with "WT1DInverse arguments error". Allocates nothing. */
VORTANE_API int WT1DInverse(const noeudWT *tree, double *out, double *work, const filtre *h, int J, int N,
                            WT_per_fn per);

/* Reads the k-th filter (k >= 1) of a filter file into f. Format: any lines; a line that is
   exactly "new filter\n"; a name line (at most 49 characters with its line feed), printed with
   "%s\n" on standard output; the integers taille, L, R; then taille coefficients separated by
   white space; repeated for each filter. 1 on success. 0 with "Unreadable file : <path> \n"
   (standard output) when the file cannot be opened, "Unreadable Filter\n" (standard output)
   when the file ends before the k-th marker, and "lit_fichier_filtres: bad filter\n" (standard
   error) when a size, an extent or a coefficient cannot be read, or taille is outside
   0 ... WT_FILTER_CAPACITY or differs from L + R + 1, or L < -51 or R < -50. The file is
   closed on every path; nothing is written outside f. */
VORTANE_API int lit_fichier_filtres(const char *path, int k, filtre *f);

/* ---- 2D ------------------------------------------------------------------------------------ */

/* As WT_Periodisation. */
VORTANE_API int WT2D_Periodisation(int i, int n);
/* As calcul_filtre_conjugue. */
VORTANE_API void WT2D_calcul_filtre_conjugue(const filtre *h, filtre *g);
/* 3 (e_1 + ... + e_J) + e_J for the sizes a and b halved J times (a b when J <= 0); -1 when
   it does not fit an int. */
VORTANE_API int siz_tab_sortieWT2D(int a, int b, int J);
/* Fills tree[0 ... J-1] for a coefficient vector of an H x W image starting at base. */
VORTANE_API void const_arbreWT2D(double *base, noeudWT2D *tree, int H, int W, int J);

/* One analysis level of an H x W image x with three filters (H2 = (H + 1)/2, W2 = (W + 1)/2):
   every column filtered and decimated with f1 into work (H2 lines of W values, line-major), then
   every work line filtered and decimated with f2 into y1 and with f3 into y2 (H2 x W2 blocks,
   column-major). work: H2 W doubles. */
VORTANE_API void Filtrage2D(const double *x, double *y1, double *y2, double *work, int H, int W, const filtre *f1,
                            const filtre *f2, const filtre *f3, WT_per_fn per);

/* Forward J-level transform of x into c (siz_tab_sortieWT2D(H, W, J) values); tree: J nodes;
   work: H_1 W doubles; q: H_1 W_1 doubles. Per level: Filtrage2D with (g, h, g) into GH, GG and
   with (h, g, h) into HG and the approximation. 1, or 0 with "WT2D arguments error", or
   "malloc error" when its second column buffer (H_1 W doubles) cannot be had. */
VORTANE_API int WT2D(noeudWT2D *tree, const double *x, double *c, double *work, double *q, const filtre *h, int J,
                     int H, int W, WT_per_fn per);

/* One upsampling phase along m lines of n values (line k at x + k n):
   y[(2i + e) m + k] = sum_j f(j) x[k n + per(i + j, n)], i = 0 ... n-1 (2n lines of m values);
   the _sum form adds. */
VORTANE_API void FiltrageInverse2D(const double *x, double *y, int n, int m, const filtre *f, WT_per_fn per, int e);
VORTANE_API void FiltrageInverse2D_sum(const double *x, double *y, int n, int m, const filtre *f, WT_per_fn per,
                                       int e);

/* Inverse of WT2D from the tree into out (H x W, column-major); work: H W doubles at least
   (the traditional (H + 1)(W + 1) is also fine). Only the H_(l-1) lines and W_(l-1) columns of
   each level are synthesised (odd sizes drop their extra line or column), so out receives
   exactly H W values. 1, or 0 with "WT2DInverse arguments error". Allocates nothing. */
VORTANE_API int WT2DInverse(const noeudWT2D *tree, double *out, double *work, const filtre *h, int J, int H, int W,
                            WT_per_fn per);

VORTANE_END_DECLS

#endif
