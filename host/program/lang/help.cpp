// What help(name) says about each of the library's 42 commands: what it does, its inputs (in
// order; [optional] ones with their defaults) and its outputs (in order).
#include <algorithm>
#include <string>

#include "internal.hpp"

namespace sarnel::lang {

namespace {

// One table entry holds the whole help text of one command as five plain C strings. The table
// fills it by position, so the order of the fields is part of the contract: swapping two of them
// still compiles and only shows as text in the wrong place. The strings are literals that live as
// long as the program, so nothing here owns or frees memory.
struct Doc {
  // Key of the entry, matched exactly and with case by find_doc: "FWT" is found, "fwt" is not. The
  // same string goes to Host::command_number to get the number that a probe is asked about, so it
  // has to be the name the host knows and not a display title.
  const char* name;
  // Heading under which help_index prints the entry. It must equal one of the strings in kFamilies
  // character for character: an entry whose family is not listed there still answers help(name),
  // but drops out of the index without any error.
  const char* family;
  // A single line without a final newline, because both users add something after it: command_help
  // puts the newline, help_index may first append the "not available yet" mark.
  const char* summary;
  // Ready-made block of lines, copied into the help text as it stands. It carries its own
  // two-blank indent, and each line needs its own "\n", the last one too, since command_help adds
  // none and the next heading would otherwise continue on the same line.
  const char* inputs;
  // Same layout as the inputs, with the final newline included. Marks such as [3rd] rely on the
  // legend that command_help prints above this block: that value is produced only when at least
  // three outputs are asked for.
  const char* outputs;
};

// Neighbouring literals are joined by the compiler, so only the commas separate the five fields. A
// comma lost between inputs and outputs would merge the two texts and leave outputs null, and
// appending a null pointer to a std::string is undefined behaviour. The order of entries matters
// only inside a family, where help_index keeps it; the order of the families comes from kFamilies.
// The texts are written by hand and nothing here compares them with what the commands accept, so a
// change to a command's arguments or defaults has to be repeated here.
const Doc kDocs[] = {
    {"beep", "other", "writes an alert to the error stream", "  none (any inputs are ignored)\n", "  none\n"},
    {"bbch", "regression and Legendre tools", "upper concave hull of a sampled function",
     "  x      abscissae, increasing (vector)\n"
     "  u_x    values at x (vector of the same length)\n",
     "  exactly 2:\n  hx     abscissae of the hull vertices (row)\n  hu     values at the hull vertices (row)\n"},
    {"linearlt", "regression and Legendre tools", "discrete Legendre transform of a sampled function, through its concave hull",
     "  x      abscissae, increasing (vector)\n"
     "  u_x    values at x (vector of the same length)\n",
     "  2 or 4:\n  s      slopes of the hull at its vertices (the transform's abscissae), increasing\n"
     "  u_star transform values s.*x - u at the vertices, in the same order\n"
     "  hx     [3rd] hull abscissae\n  hu     [4th] hull values\n"},
    {"lepskiiap", "regression and Legendre tools", "Lepskii's adaptive choice among a sequence of estimates",
     "  theta_hat_j  estimates, least biased first (vector)\n"
     "  sigma2_j     [optional] their variances (vector, same length; default 1, 1/2, 1/3, ...)\n"
     "  K            [optional] confidence constant, >= 1 (default 1)\n",
     "  2 to 6:\n  Kc     the constant used\n  idx    index (from 1) of the chosen estimate\n"
     "  lo     [3rd] lower interval bounds (row)\n  hi     [4th] upper interval bounds (row)\n"
     "  L      [5th] final lower bound\n  U      [6th] final upper bound\n"},
    {"monolr", "regression and Legendre tools", "linear regression of one of several kinds",
     "  x      abscissae (vector)\n  y      ordinates (vector, same length)\n"
     "  lrstr  [optional] kind: \"ls\" (default), \"wls\", \"pls\", \"mls\", \"ml\", \"lapls\"\n"
     "  4th    [optional] by kind: weights w (wls), iterations I >= 2 (pls, default 20),\n"
     "         variances sigma2_j (lapls)\n"
     "         wls takes the weights as given, not normalised: they must sum to 1\n"
     "         (ones(1, n) / n, not ones(1, n)); all zero or none: equal weights\n"
     "  5th    [optional] by kind: mean m of the Gaussian weights (pls, default 0), K >= 0 (lapls, default 1)\n"
     "  6th    [optional] pls: variance s > 0 of the Gaussian weights (default 1)\n",
     "  1 to 11:\n  a      slope(s)\n  b      intercept(s)\n  yhat   fitted values\n  e      residuals\n"
     "  mse    mean squared error(s)\n  lapls only: Kc, chosen index, lo, hi, L, U\n"
     "  mls gives fit k of the first k points, k = 1 ... n (k = 1: the line through the origin):\n"
     "  a, b and mse one per fit; yhat and e the fits on 2 ... n points, one after another\n"},
    {"cwt", "wavelets", "continuous wavelet transform (Mexican hat, or Morlet when Size is given)",
     "  signal   real vector (N values)\n  Fmin     lowest frequency (> 0, cycles per sample)\n  Fmax     highest frequency (> Fmin)\n"
     "  Nscales  number of scales (>= 1; Nscales N at most 2^31 - 1)\n"
     "  Size     [optional] Morlet wavelet size (>= 0, Size Fmax/Fmin <= N); 0 (default) for the Mexican hat\n"
     "           (the largest sampled wavelet must have at most 10000 coefficients)\n",
     "  up to 3:\n  wt      coefficients, Nscales x N (complex for Morlet), row i for scale i\n"
     "  scales  the scales, 1 to Fmax/Fmin (row)\n  freqs   the frequencies, Fmax down to Fmin (row)\n"},
    {"alphagifs", "iterated function systems", "Hölder exponents of a signal estimated through a generalised IFS",
     "  signal  real vector (at least 4 samples)\n  limit   \"slope\", \"cesaro\" or \"nocesaro\"\n",
     "  up to 2:\n  alpha   exponents (column of 2^J)\n  c       GIFS coefficients (column of 2^J - 2)\n"},
    {"sgifs", "iterated function systems", "synthesis of a function from a stochastic generalised IFS",
     "  points  3 x 2 interpolation points\n  c       2 mean contraction coefficients c0, c1\n"
     "  N       [optional] number of levels, >= 1 (default 10)\n  law     [optional] \"uniform\" (default) or \"normal\"\n"
     "  h       [optional] variance exponent (default 1)\n",
     "  x       abscissae (column of 2^N + 1)\n  y       values (column of 2^N + 1)\n  c       drawn factors (column of 2^N - 2)\n"},
    {"prescalpha", "iterated function systems", "synthesis of a function with a prescribed Hölder function",
     "  points  3 x 2 interpolation points\n  alpha   2^N - 2 exponents (vector)\n  N       [optional] number of levels, >= 1 (default 10)\n",
     "  x       abscissae (column of 2^N + 1)\n  y       values (column of 2^N + 1)\n"},
    {"fif", "iterated function systems", "fractal interpolation function",
     "  points  H x 2 interpolation points (H >= 2)\n  d       H - 1 vertical factors\n"
     "  T       [optional] number of points to draw, >= 0 (default 2048; the generator is seeded with the time)\n  kind    [optional] \"affine\" (default) or \"sinusoidal\"\n",
     "  x       abscissae (column of T)\n  y       values (column of T)\n"},
    {"binom", "cascades", "binomial cascades and their theoretical quantities",
     "  p0      weight, 0 < p0 < 1\n  str     mode:\n"
     "          \"meas\" \"cdf\" \"pdf\" (and \"shuf...\"): then n, the resolution (2^n cells, n <= 30)\n"
     "          \"pertmeas\" \"pertcdf\" \"pertpdf\": then n, epsilon\n"
     "          \"lump...\" \"sum...\" (meas/cdf/pdf): then n, q0; \"lumppert...\" \"sumpert...\": then n, q0, epsilon\n"
     "          \"part\": then vn (resolutions), q (exponents)\n"
     "          \"Reyni\": then q (exponents)\n"
     "          \"spec\": then N (points); \"lumpspec\" \"sumspec\": then N, q0\n",
     "  synthesis: mu (row of 2^n) [, x the cell left ends]\n  part: Z (one row per exponent, one column per resolution)\n"
     "  Reyni: tau [, D generalised dimensions]\n  spectra: alpha, f (exactly 2)\n"},
    {"sbinom", "cascades", "stochastic binomial cascades",
     "  str     mode: \"unifmeas\" \"unifcdf\" \"unifpdf\", \"lognmeas\" \"logncdf\" \"lognpdf\", \"unifspec\", \"lognspec\"\n"
     "  n or N  resolution (synthesis) or number of points (spectra)\n"
     "  3rd     [optional] unif: perturbation epsilon in [0, 0.5) (default 0); logn modes: sigma (required)\n"
     "          unif: fractions drawn from [epsilon, 1 - epsilon); logn: weights exp(0.5 + sigma^2 Z), not normalised\n",
     "  synthesis: mu (row of 2^n) [, x]\n  spectra: alpha, f (exactly 2)\n"},
    {"multim1d", "cascades", "multinomial cascades on the line",
     "  b       base\n  p       b weights summing to 1\n  str     mode as binom: \"meas\" \"cdf\" \"pdf\", \"shuf...\", \"pert...\", \"part\", \"Reyni\", \"spec\"\n"
     "  then    n [, epsilon] | vn, q | q | N, as for binom\n",
     "  synthesis: mu (row of b^n) [, x]\n  part: Z\n  Reyni: tau [, D]\n  spec: alpha, f\n"},
    {"multim2d", "cascades", "multinomial cascades on the plane",
     "  bx, by  bases along x and y\n  p       by x bx weights summing to 1\n  str     mode as multim1d\n"
     "  then    n [, epsilon] | vn, q | q | N\n",
     "  synthesis: mu (by^n x bx^n) [, x, y] (1 or 3 outputs)\n  part: Z\n  Reyni: tau [, D]\n  spec: alpha, f\n"},
    {"smultim1d", "cascades", "stochastic multinomial cascades on the line",
     "  b       base\n  str     \"unifmeas\" \"unifcdf\" \"unifpdf\", \"lognmeas\" \"logncdf\" \"lognpdf\", \"lognspec\"\n"
     "  n or N  resolution, or number of points for \"lognspec\"\n"
     "  4th     [optional] unif: epsilon in [0, 0.5) (default 0); logn modes: sigma (required)\n"
     "          unif: b fractions from [epsilon, 1 - epsilon), normalised; logn: weights exp(1/b + sigma^2 Z), not normalised\n",
     "  synthesis: mu (row of b^n) [, x]\n  lognspec: alpha, f\n"},
    {"smultim2d", "cascades", "stochastic multinomial cascades on the plane",
     "  bx, by  bases\n  str     \"unifmeas\" \"unifcdf\" \"unifpdf\", \"lognmeas\" \"logncdf\" \"lognpdf\"\n  n       resolution\n"
     "  5th     [optional] unif: epsilon in [0, 0.5) (default 0); logn modes: sigma (required)\n"
     "          unif: bx*by fractions from [epsilon, 1 - epsilon), normalised; logn: weights exp(1/(bx*by) + sigma^2 Z)\n",
     "  mu (by^n x bx^n) [, x, y] (1 or 3 outputs)\n"},
    {"readgif", "images", "reads the first image of a GIF file",
     "  file    file name (\"<\" reads the standard input)\n",
     "  image   height x width colour indices (0 to 255), row 1 at the top\n  cmap    [2nd] colour table, ncolors x 3 (red, green, blue, 0 to 255)\n"},
    {"FWT", "wavelets", "forward discrete wavelet transform, 1D (periodic)",
     "  signal  real vector (N values)\n  J       number of levels (>= 1)\n"
     "  qmf     filter [L, R, h(-L) ... h(R)], 1 to 50 coefficients, L, R >= -50\n"
     "  qmf2    [optional] filter stored with the transform (default: qmf)\n",
     "  wt      transform row: N, J, the stored filter, then d_1 ... d_J and s_J (periodic,\n"
     "          level sizes ceil(N/2), ceil(N/4), ...)\n  index   [2nd] 1-based positions of d_1 ... d_J and s_J in wt\n"
     "  length  [3rd] sizes of those blocks\n"},
    {"IWT", "wavelets", "inverse discrete wavelet transform, 1D",
     "  wt      transform vector from FWT\n  qmf     [optional] synthesis filter (default: the one stored in wt)\n",
     "  signal  reconstructed row of N values (exact for an orthonormal filter when 2^J divides N)\n"},
    {"WTDwnHi", "wavelets", "one high-pass filtering and decimation step",
     "  signal  real vector\n  qmf     filter [L, R, h(-L) ... h(R)]\n", "  d       row of (N + 1)/2 details\n"},
    {"WTDwnLo", "wavelets", "one low-pass filtering and decimation step",
     "  signal  real vector\n  qmf     filter [L, R, h(-L) ... h(R)]\n", "  s       row of (N + 1)/2 approximations\n"},
    {"fch1d", "coarse-grained analysis", "coarse-grained Hölder exponents of a function",
     "  f_x             samples (vector)\n  [S_min S_max J] [optional] box sizes and number of scales (default [5 5 1])\n"
     "  progstr         [optional] scale progression \"lin\", \"log\" (default), \"dec\"\n"
     "  oscstr          [optional] \"osc\" (default), \"oscdelta\", \"linfty\", \"l<p>\" (Lp norm)\n",
     "  alpha   J x N exponents, row j for scale eta_j (1e6 where none can be computed)\n"
     "  eta     [2nd] normalised scales (row)\n"},
    {"fcfg1d", "coarse-grained analysis", "large-deviation spectrum of a function",
     "  f_x             samples (vector)\n  [S_min S_max J] [optional] box sizes in samples, S_max <= N/2, and number of scales (default [5 5 1])\n"
     "  progstr         [optional] \"lin\", \"log\" (default), \"dec\"\n"
     "  oscstr          [optional] \"osc\" (default), \"oscdelta\", \"linfty\", \"l<p>\" (Lp norm, p >= 1; default p = 1)\n"
     "  N               [optional] grid size Na (default 100; \"hkern\" needs Na >= 2)\n"
     "  epsilon         [optional] Na precisions (default zeros: adapted per scale)\n  contstr         [optional] \"hnokern\" or \"hkern\" (default)\n"
     "  adapstr         [optional] \"maxdev\" (default), \"mindev\", \"meandev\", \"meanadaptdev\", \"maxadaptdev\", \"onemodadaptdev\"\n"
     "  kernstr         [optional] \"integrated\", \"box\", \"tri\", \"gau\" (default), \"mol\", \"epa\"\n"
     "  normstr         [optional] \"nonorm\", \"suppdf\", \"supfg\", \"infsuppdf\" (default), \"infsupfg\"\n",
     "  2 to 6:\n  a       exponent grid (row of Na)\n  fg      spectrum, J x Na, row j for scale eta_j\n  pc      [3rd] probabilities, J x Na\n"
     "  eps     [4th] adapted precisions, J x Na (zeros when epsilon is given)\n  eta     [5th] scales (row)\n  alpha   [6th] exponents, J x N\n"},
    {"mch1d", "coarse-grained analysis", "coarse-grained Hölder exponents of a measure",
     "  mu_n            cell contents (vector)\n  [S_min S_max J] [optional] (default [1 1 1])\n"
     "  progstr         [optional] \"lin\", \"log\" (default), \"dec\"\n  ballstr         [optional] \"asym\" (default), \"star\", \"cent\"\n"
     "  M               [optional] number of points (default N)\n  I_n             [optional] left ends of the N cells\n",
     "  1 to 3:\n  alpha   J x M exponents, row j for scale eta_j (1e6 where none can be computed)\n"
     "  eta     [2nd] normalised scales (row)\n  x       [3rd] J x M abscissae\n"},
    {"mcfg1d", "coarse-grained analysis", "large-deviation spectrum of a measure",
     "  mu_n            cell contents (vector)\n  [S_min S_max J] [optional] box sizes in cells, S_max <= N (default [1 1 1])\n"
     "  progstr         [optional] \"lin\", \"log\" (default), \"dec\"\n  ballstr         [optional] \"asym\" (default), \"star\", \"cent\"\n"
     "  N               [optional] grid size Na (default 100; \"hkern\" needs Na >= 2)\n"
     "  epsilon         [optional] Na precisions (default zeros: adapted per scale)\n"
     "  contstr         [optional] \"hkern\" (default) or \"hnokern\" over the J scales; one scale: \"h2\" (N a power of 2),\n"
     "                  \"hany\" (the N cells), \"vnokern\", \"vkern\" (windows of centred balls of S_min cells)\n"
     "  adapstr, kernstr, normstr  [optional] as fcfg1d (defaults \"maxdev\", \"gau\", \"suppdf\")\n",
     "  2 to 6: a, fg, pc, eps, eta, alpha as fcfg1d (the one-scale estimators fill row 0)\n"},
    {"cfg1d", "coarse-grained analysis", "large-deviation spectrum from given Hölder exponents",
     "  alpha_eta_x  J x N exponents, row j for scale j\n  eta          J scales (vector)\n"
     "  x            [optional] abscissae of the N positions (default: k (1 - eta_j) / (N - 1))\n"
     "  N            [optional] grid size Na (default 100; \"hkern\" needs Na >= 2)\n"
     "  epsilon      [optional] Na precisions (default zeros: adapted per scale)\n"
     "  contstr      [optional] \"hkern\" (default), \"hnokern\"; on row 1 only: \"h2\" (N a power of 2), \"hany\"\n"
     "  adapstr, kernstr, normstr  [optional] as fcfg1d (defaults \"maxdev\", \"gau\", \"suppdf\")\n",
     "  2 to 4:\n  a       exponent grid (row of Na)\n  fg      spectrum, J x Na\n  pc      [3rd] probabilities, J x Na\n"
     "  eps     [4th] adapted precisions, J x Na (zeros when epsilon is given)\n"},
    {"FWT2D", "wavelets", "forward discrete wavelet transform, 2D (periodic)",
     "  image   real matrix, H x W (not empty)\n  J       number of levels (>= 1)\n"
     "  qmf     filter [L, R, h(-L) ... h(R)], 1 to 50 coefficients, L, R >= -50\n"
     "  qmf2    [optional] filter stored with the transform (default: qmf)\n",
     "  up to 3:\n  wt      transform row: H, W, J, the stored filter, then per level the HG, GG, GH blocks, then HH\n"
     "  index   [2nd] J x 4 positions of the HG, GG, GH blocks (4th column: HH, last row only)\n"
     "  sizes   [3rd] J x 2 block heights and widths\n"},
    {"IWT2D", "wavelets", "inverse discrete wavelet transform, 2D",
     "  wt      transform vector from FWT2D\n  qmf     [optional] synthesis filter (default: the stored one)\n",
     "  image   reconstructed H x W matrix (exact for an orthonormal filter when 2^J divides H and W)\n"},
    {"mdzq1d", "Legendre analysis", "partition function of a measure on the line",
     "  mu_n          cell contents (vector)\n  q             exponents (vector)\n"
     "  [min max J]   [optional] partition bounds and count (default: from the natural base of N)\n"
     "  partstr       [optional] \"linpart\", \"logpart\" (default), \"decpart\" (n equal intervals),\n"
     "                \"decsize\" (boxes of s samples); [min max J] bounds n or s\n",
     "  Z       J x Q partition function (one row per partition)\n  scales  [2nd] relative scales (row of J)\n"},
    {"mdzq2d", "Legendre analysis", "partition function of a measure on the plane",
     "  mu_n          cell contents (matrix)\n  q             exponents (vector)\n  [min max J]   [optional]\n"
     "  partstr       [optional] as mdzq1d (default \"decsize\": s x s boxes; the others: n x n equal squares)\n",
     "  Z       J x Q partition function\n  scales  [2nd] relative scales\n"},
    {"reynitq", "Legendre analysis", "Rényi exponents from a partition function",
     "  Z_a_q   partition function as mdzq1d gives it (one row per partition)\n  q       exponents (vector)\n"
     "  a       relative scales (vector)\n  lrstr   [optional] regression kind (checked only)\n",
     "  tau     Rényi exponents (column of Q)\n  D       [2nd] generalised dimensions tau/(q - 1) (row; 1e6 at q = 1)\n"},
    {"mdfl1d", "Legendre analysis", "Legendre spectrum of a measure on the line",
     "  mu_n          cell contents (vector)\n  q             exponents, increasing (vector)\n  [min max J]   [optional]\n"
     "  partstr       [optional] as mdzq1d (default \"logpart\")\n  lrstr         [optional] regression kind (default \"ls\")\n",
     "  2 to 5:\n  alpha   Hölder exponents (row)\n  f       spectrum f(alpha) (row)\n  Z       [3rd] J x Q partition function\n"
     "  scales  [4th] relative scales\n  tau     [5th] Rényi exponents (row)\n"},
    {"sim_stable", "stable laws", "simulation of stable random variables and of their running sum",
     "  alpha   characteristic exponent, 0 < alpha <= 2\n  beta    skewness, -1 <= beta <= 1\n  mu      location\n"
     "  gamma   scale, > 0\n  N       number of draws (truncated), >= 0\n"
     "  The draws are gamma S + mu, S of characteristic function exp(-s^a |t|^a (1 - i b' sign(t) tan(pi a/2))),\n"
     "  k = 1 - |1 - alpha|, b' = tan(pi beta k/2) / tan(pi alpha/2), s = cos(pi beta k/2)^(1/alpha): b' has the\n"
     "  sign of beta for alpha < 1 and the opposite sign for 1 < alpha < 2; alpha = 1: b' = beta, s = 1;\n"
     "  alpha = 2: normal of variance 2 gamma^2. The generator is reseeded from the clock (seconds) at each call.\n",
     "  path    running sum 0, X1, X1 + X2, ... (column of N + 1)\n  x       [2nd] the draws (column of N)\n"},
    {"McCulloch", "stable laws", "stable parameters by McCulloch's quantile method",
     "  x       sample (vector of at least 11 finite values, not all equal)\n"
     "  The parameters are those of exp(-c^a |t|^a (1 - i beta sign(t) tan(pi a/2)) + i delta t): a positive\n"
     "  beta means a long right tail (sim_stable's beta maps to it as help sim_stable says). delta is the\n"
     "  sample mean when alpha > 1.\n",
     "  param   [alpha; beta; delta; c] (column)\n  sd      [2nd] their asymptotic standard deviations (column)\n"},
    {"Koutrouvelis", "stable laws", "stable parameters by Koutrouvelis' regression method",
     "  x       sample (vector of at least 2 finite values, not all equal)\n"
     "  alpha and the scale c are those of exp(-c^a |t|^a (1 - i b' sign(t) tan(pi a/2)) + i delta t). beta is the\n"
     "  raw coefficient of |u|^alpha in the regression of the argument of the characteristic function, about\n"
     "  b' tan(pi alpha/2), cut into [-1, 1]: for 1 < alpha < 2 its sign is the opposite of b' (and that of\n"
     "  sim_stable's beta). The location is the sample mean when alpha > 1, else delta.\n",
     "  alpha, beta, location, scale (four scalars)\n"},
    {"stable_sm", "stable laws", "spectral measure of bivariate stable data",
     "  x1, x2  the two samples (vectors of the same length n >= 11, finite values)\n"
     "  The margins' McCulloch exponents must agree within 0.1 (a constant margin takes the other's); the\n"
     "  measure is estimated from the k - 1 largest moduli, k chosen by the tail index closest to that exponent.\n",
     "  theta   100 angles 2 pi j / 100 (column)\n  gamma   [2nd] cumulative spectral measure at them (column)\n"},
    {"stable_test", "stable laws", "stability of a sample under aggregation",
     "  M       largest block size (truncated), 1 <= M <= n / 11\n  x       sample (vector of n finite values)\n"
     "  Row b holds McCulloch's estimates (help McCulloch) on the means of blocks of b values; beta is 0\n"
     "  where alpha is 2.\n",
     "  est     M x 4 estimates [alpha beta delta c], row b for block size b\n  sd      [2nd] M x 4 standard deviations\n"},
    {"stable_cov", "stable laws", "covariation of stable data",
     "  x1, x2  the two samples (vectors of the same length n >= 11, finite values), exponent at least 1\n",
     "  cov     the covariation of x1 on x2 (scalar)\n"},
    {"holder2d", "images", "pointwise Hölder exponents of a grey-level image",
     "  image     real matrix\n  capacity  [optional] \"sum\" (default), \"var\", \"ecart\", \"min\", \"max\", \"iso\", \"riso\",\n"
     "            \"asym\", \"aplat\", \"contrast\", \"lognorm\", \"varlog\", \"rho\", \"pow\", \"logpow\",\n"
     "            \"frontmax\", \"frontmin\", \"diffh\", \"diffv\", \"diffmin\", \"diffmax\"\n"
     "  C         [optional] largest resolution: windows of radius 0 ... C (default 1, at least 0;\n"
     "            C = 0 gives no slope: all 0)\n"
     "  ref       [optional] reference image of the same size: the slope is taken against its capacity\n"
     "  refcap    [optional] capacity of the reference (default \"sum\")\n",
     "  h       exponents, same size as the image; 0 where the capacity is not above 1e-10 (so at\n"
     "          the border pixels whose largest window leaves the image)\n"},
    {"gifseg", "iterated function systems", "segmentation of a signal into weakly self-affine pieces from its GIFS coefficients",
     "  Ci      GIFS coefficients (vector)\n  a       [optional] threshold (default 0)\n  b       [optional] threshold (default 1)\n"
     "  eps     [optional] segmentation tolerance, > 0 (default 10)\n",
     "  Ci      modified coefficients (column)\n  starts  [2nd] segment starts, then 2^m (column)\n"
     "  factors [3rd] factor list (column)\n  pct     [4th] percentage of coefficients replaced\n"},
    {"wave2gifs", "iterated function systems", "wavelet coefficients to generalised IFS coefficients",
     "  wt      transform vector from FWT\n  index   its block positions\n  length  its block sizes\n"
     "  e       clipping bound\n  lo      lower counting bound\n  hi      [optional] upper counting bound (default 2)\n",
     "  Ci      GIFS coefficients (column)\n  first   [2nd] position of each scale's first ratio\n  count   [3rd] ratios per scale\n"
     "  pzero   [4th] percentage of ratios with a zero parent\n  pin     [5th] percentage with lo < |ratio| < hi\n"},
    {"gifs2wave", "iterated function systems", "generalised IFS coefficients to wavelet coefficients",
     "  Ci      GIFS coefficients\n  wt      template transform vector\n  index   its block positions\n  length  its block sizes (unused)\n",
     "  wt      transform vector with the details rebuilt from Ci (column)\n"},
};

// Linear search, which is enough for a table this small that is read only to print help. The name
// may be a view into a longer text: it is compared by length and content, so it needs no
// terminating zero. The returned pointer refers to the static table and stays valid for the whole
// run.
const Doc* find_doc(std::string_view name) {
  // The loop variable has to be a reference. With a copy, the address returned from the body would
  // point to a local that is gone when the function returns. Should two entries share a name, the
  // first one wins.
  for (const auto& d : kDocs)
    if (name == d.name) return &d;
  // Not an error at this level: command_help turns the null into an empty string and leaves the
  // reaction to its caller.
  return nullptr;
}

}  // namespace

// Builds the page for one command from its table entry, plus a line on availability when the probe
// reports the command as missing. An empty result means that the name is not in the table, which
// covers language functions and misspelt names alike; a known command never gives an empty text,
// so the caller can test for that.
std::string command_help(std::string_view name, const CommandProbe& probe) {
  // The pointer is borrowed from the table and must not be freed.
  const Doc* d = find_doc(name);
  // This test comes before the number is looked up and before any field is read, so only
  // documented names reach Host::command_number and d is never null below.
  if (!d) return {};
  // The number serves twice, in the title line and as the argument of the probe, so the page
  // always asks about the same command that it names.
  const int number = Host::command_number(name);
  // The first operand is made a std::string because two C strings cannot be added with +; from
  // there on each + appends to a string. For beep the line reads "beep (library command N): writes
  // an alert to the error stream", with N the number just obtained.
  std::string out = std::string(d->name) + " (library command " + std::to_string(number) + "): " + d->summary + "\n";
  // The probe is optional. It is tested before it is called, and an empty one simply means that
  // nothing is said about availability. Only the answer 0 counts as "not available"; any other
  // value, a negative one included, leaves the line out. The rest of the page is printed in both
  // cases, so a command can be read about before the library provides it.
  if (probe && probe(number) == 0)
    out += "not available yet: this library answers \"" + std::string(d->name) + ": this command is not available yet\"\n";
  // The headings and the blocks from the table alternate. For beep this gives the heading, then "
  // none (any inputs are ignored)", so a command without inputs still has a line under it.
  out += "inputs, in order:\n";
  out += d->inputs;
  // The legend explains the ordinal marks used in the output blocks. It belongs to the outputs
  // only: in the input blocks, square brackets mark optional arguments or a vector typed as one
  // argument, such as [S_min S_max J].
  out += "outputs, in order ([n] = only when at least n are asked for):\n";
  out += d->outputs;
  // The call pattern is generic and takes only the name from the entry. Its last words matter to
  // the reader because some commands change what they return with the number of names on the left:
  // linearlt, for example, is documented with 2 or 4 outputs.
  out += "call: [out1, out2, ...] = " + std::string(d->name) + "(in1, in2, ...); the number of names is the number of outputs asked for\n";
  return out;
}

// Lists the commands by family, then the language's functions wrapped to the line width, then a
// fixed summary of the syntax. It goes through the table once to choose the heading and again to
// print, so the probe is asked about a command up to twice and should answer the same both times;
// otherwise the heading and the marks could disagree.
std::string help_index(const CommandProbe& probe) {
  // Stays false without a probe, which selects the short heading that does not mention the mark.
  bool any_pending = false;
  // The || stops asking once one missing command is found: if the third entry answers 0, the probe
  // is called three times here. When nothing is missing, every entry is asked. The test of the
  // probe guards the whole loop, since an empty one must not be called.
  if (probe)
    for (const auto& d : kDocs) any_pending = any_pending || probe(Host::command_number(d.name)) == 0;
  // The mark is explained only when at least one line below will carry it, so a complete library
  // gets a heading without a notation that never appears.
  std::string out = any_pending ? "Library commands (help(name) describes one; [not available yet] marks those this library does\n"
                                  "not provide yet):\n"
                                : "Library commands (help(name) describes one):\n";
  // Fixes the order of the sections, which is not the order of kDocs: "other" comes last here
  // although beep is the first table entry. A new family has to be added here as well as in its
  // entries. A name listed here that no entry uses would print a heading with nothing under it.
  static const char* kFamilies[] = {"regression and Legendre tools", "cascades", "coarse-grained analysis", "Legendre analysis",
                                    "wavelets", "iterated function systems", "stable laws", "images", "other"};
  // Scans the whole table once per family, 9 times 42 comparisons, so the table needs no sorting
  // or grouping: the wavelet entries, for instance, stand in several places and still come out
  // together, in table order.
  for (const char* family : kFamilies) {
    out += std::string("  ") + family + ":\n";
    // The family is compared as a string_view, by its characters. Comparing the two const char*
    // directly would compare addresses, and equal literals in different places need not share one.
    for (const auto& d : kDocs)
      if (std::string_view(d.family) == family) {
        // A copy is needed because the padding changes it; the table itself is constant.
        std::string name = d.name;
        // Pads the name with blanks to 14 characters so that the summaries line up. "Koutrouvelis"
        // has 12 letters and gets 2 blanks, "cwt" gets 11. The max keeps resize from cutting a
        // longer name, but a name of 14 letters or more would touch its summary, so the width has
        // to grow with the longest name. The explicit std::size_t is there because size() and the
        // literal 14 differ in type and max could not deduce one.
        name.resize(std::max<std::size_t>(name.size(), 14), ' ');
        out += "    " + name + d.summary;
        // Same rule as in command_help, so the index and the single page agree on what is missing.
        // The mark follows the summary, where it cannot disturb the column alignment.
        if (probe && probe(Host::command_number(d.name)) == 0) out += " [not available yet]";
        out += "\n";
      }
  }
  // The blank after the newline is the first half of the indent; the other half is the blank that
  // each name brings with it, so the names start in the third column.
  out += "Functions of the language:\n ";
  // Length of the current output line so far, without its newline. It starts at 1 for the blank
  // just written and has to be updated together with out, or the wrapping drifts.
  std::size_t col = 1;
  // The names come from the interpreter's own list and not from a table here, so a new function
  // shows up in the index without a change in this place. They are printed in the order of that
  // list.
  for (const auto& b : builtins()) {
    // The leading blank is part of the measured text, so the width test below counts the separator
    // too.
    const std::string n = std::string(" ") + b.name;
    // Breaks before a name that would take the line past 78 characters. With col at 70, a 7-letter
    // name makes 70 + 8 = 78 and stays, an 8-letter one makes 79 and moves down. The comma
    // operator keeps both actions under the one if: the new line already holds one blank, hence
    // col = 1 again. A name is never split, so one too long for a line would stand alone and
    // overrun it.
    if (col + n.size() > 78) out += "\n ", col = 1;
    out += n;
    col += n.size();
  }
  // The first newline closes the last line of names, which the loop leaves open. The rest is fixed
  // text that is not derived from the parser, so a new operator or statement has to be added by
  // hand.
  out += "\nOperators: + - * / .* ./ ^ .^ ' == ~= < <= > >= & | && || !, ranges a:b and a:step:b,\n"
         "indexing x(i), x(i, j), x(:), x(end), list items l{i}, deletion x(i) = []; complex numbers 2i;\n"
         "blocks if/elseif/else/end, for/end, while/end, break, continue; functions\n"
         "function [a, b] = name(x, y) ... end (return leaves one); comments after #, % or //.\n";
  return out;
}

// The command line help followed by the full index, so the probe is only passed on: with one, the
// usage text also shows which commands are missing, and without one it is still complete.
std::string usage_text(const CommandProbe& probe) {
  // All the literals up to the + form one string, and the + works because help_index returns a
  // std::string. The lone newline before it gives the empty line between the two parts. The
  // options are described here and not read from the code that parses them, so both have to be
  // changed together.
  return "usage: sarnel [--lib LIBRARY] [SCRIPT.srn [ARG ...]]\n"
         "       sarnel [--lib LIBRARY] -e 'STATEMENTS' [ARG ...]\n"
         "       sarnel --help\n"
         "\n"
         "Runs sarnel statements: a script file, the text given with -e, or, without either, an\n"
         "interactive session (or the standard input when it is not a terminal). A script's\n"
         "arguments are the list `args` (args{1} is the first). An error stops a script with\n"
         "exit status 1; an interactive session reports it and goes on.\n"
         "\n"
         "  -e TEXT        run TEXT instead of a script\n"
         "  -i             interactive session even when the input is not a terminal\n"
         "  --lib LIBRARY  load this libvortane.so instead of the one of the build\n"
         "  -h, --help     show this text\n"
         "\n"
         "Example:  sarnel -e '[hx, hu] = bbch(0:4, [0 1 0.5 1.5 0])'\n"
         "In the language, help lists the commands and functions and help(name) describes one.\n"
         "\n" + help_index(probe);
}

// The table lists no outputs for beep, so it gets 0; any other name gets 1. The name is not looked
// up, so an unknown one also gives 1, and the result tells neither that a command exists nor how
// many outputs it can return. Another command without outputs would have to be added to this test,
// because changing its table entry has no effect here.
int command_outputs_of_bare_call(std::string_view name) { return name == "beep" ? 0 : 1; }

}  // namespace sarnel::lang
