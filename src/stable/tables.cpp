// The estimators' tables. psi1 and psi2 give alpha and beta from the quantile ratios nu_alpha
// and nu_beta, phi3 and phi5 the scale and shift ratios nu_c and nu_zeta from alpha and beta
// (McCulloch, 1986, rows in ascending alpha); the four deviation tables are the asymptotic
// standard deviations of the estimates times sqrt(n). kou_K and kou_L are Koutrouvelis' numbers
// of points for the two regressions.
#include "stable/tables.hpp"

namespace vortane::stable {

namespace {

// The end knots equal the limits quantile_ratios clamps nu_alpha to, 2.439 and 25, so a clamped
// ratio stays on the axis. Change them together. The spacing is uneven, which is why bilinear
// divides by the width of each interval.
constexpr double kNuAlpha[15] = {2.439, 2.5, 2.6, 2.7, 2.8, 3.0, 3.2, 3.5, 4.0, 5.0, 6.0, 8.0, 10.0, 15.0, 25.0};
// Only asymmetries from 0 to 1 are tabulated: estimate looks up |nu_beta| and puts the sign back
// on beta afterwards.
constexpr double kNuBeta[7] = {0.0, 0.1, 0.2, 0.3, 0.5, 0.7, 1.0};

// One row per nu_alpha knot, one column per |nu_beta| knot. Entries run from 0.513 to 2, so an
// interpolated alpha stays within the 0.5 to 2 axes of the tables read next with it.
constexpr double kPsi1Data[15][7] = {
    {2.000, 2.000, 2.000, 2.000, 2.000, 2.000, 2.000}, {1.916, 1.924, 1.924, 1.924, 1.924, 1.924, 1.924},
    {1.808, 1.813, 1.829, 1.829, 1.829, 1.829, 1.829}, {1.729, 1.730, 1.737, 1.745, 1.745, 1.745, 1.745},
    {1.664, 1.663, 1.663, 1.668, 1.676, 1.676, 1.676}, {1.563, 1.560, 1.553, 1.548, 1.547, 1.547, 1.547},
    {1.484, 1.480, 1.471, 1.460, 1.448, 1.438, 1.438}, {1.391, 1.386, 1.378, 1.364, 1.337, 1.318, 1.318},
    {1.279, 1.273, 1.266, 1.250, 1.210, 1.184, 1.150}, {1.128, 1.121, 1.114, 1.101, 1.067, 1.027, 0.973},
    {1.029, 1.021, 1.014, 1.004, 0.974, 0.935, 0.874}, {0.896, 0.892, 0.884, 0.883, 0.855, 0.823, 0.769},
    {0.818, 0.812, 0.806, 0.801, 0.780, 0.756, 0.691}, {0.698, 0.695, 0.692, 0.689, 0.676, 0.656, 0.597},
    {0.593, 0.590, 0.588, 0.586, 0.579, 0.563, 0.513}};

// Entries above 1 are kept as they are because the interpolation needs them; estimate caps beta
// only afterwards. At nu_alpha = 2.5 and |nu_beta| = 0.15 the result is (1.592 + 3.390) / 2 =
// 2.491, which becomes 1. The zero first column makes a symmetric sample give beta = 0.
constexpr double kPsi2Data[15][7] = {
    {0.000, 2.160, 1.000, 1.000, 1.000, 1.000, 1.000}, {0.000, 1.592, 3.390, 1.000, 1.000, 1.000, 1.000},
    {0.000, 0.759, 1.800, 1.000, 1.000, 1.000, 1.000}, {0.000, 0.482, 1.048, 1.694, 1.000, 1.000, 1.000},
    {0.000, 0.360, 0.760, 1.232, 2.229, 1.000, 1.000}, {0.000, 0.253, 0.518, 0.823, 1.575, 1.000, 1.000},
    {0.000, 0.203, 0.410, 0.632, 1.244, 1.906, 1.000}, {0.000, 0.165, 0.332, 0.499, 0.943, 1.560, 1.000},
    {0.000, 0.136, 0.271, 0.404, 0.689, 1.230, 2.195}, {0.000, 0.109, 0.216, 0.323, 0.539, 0.827, 1.917},
    {0.000, 0.096, 0.190, 0.284, 0.472, 0.693, 1.759}, {0.000, 0.082, 0.163, 0.243, 0.412, 0.601, 1.596},
    {0.000, 0.074, 0.147, 0.220, 0.377, 0.546, 1.482}, {0.000, 0.064, 0.128, 0.191, 0.330, 0.478, 1.362},
    {0.000, 0.056, 0.112, 0.167, 0.285, 0.428, 1.274}};

constexpr double kAlpha16[16] = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0};
constexpr double kBeta5[5] = {0.0, 0.25, 0.5, 0.75, 1.0};

// A divisor: an interquartile range of 3.816 at alpha = 2 gives c = 3.816 / 1.908 = 2. Every entry
// must stay positive. The last row is constant, as beta has no effect on the law at alpha = 2.
constexpr double kPhi3Data[16][5] = {
    {2.588, 3.073, 4.534, 6.636, 9.144}, {2.337, 2.634, 3.542, 4.808, 6.247}, {2.189, 2.392, 3.004, 3.844, 4.775},
    {2.098, 2.244, 2.676, 3.265, 3.912}, {2.040, 2.149, 2.461, 2.886, 3.356}, {2.000, 2.085, 2.311, 2.624, 2.973},
    {1.980, 2.040, 2.205, 2.435, 2.696}, {1.965, 2.007, 2.125, 2.294, 2.491}, {1.955, 1.984, 2.067, 2.188, 2.333},
    {1.946, 1.967, 2.022, 2.106, 2.211}, {1.939, 1.952, 1.988, 2.045, 2.116}, {1.933, 1.940, 1.962, 1.997, 2.043},
    {1.927, 1.930, 1.943, 1.961, 1.987}, {1.921, 1.922, 1.927, 1.936, 1.947}, {1.914, 1.915, 1.916, 1.918, 1.921},
    {1.908, 1.908, 1.908, 1.908, 1.908}};

// Tabulated for beta >= 0; estimate negates the value for negative beta. Where the entry is 0
// (beta = 0, or alpha = 2) zeta is the median itself.
constexpr double kPhi5Data[16][5] = {
    {0.0, -0.061, -0.279, -0.659, -1.198}, {0.0, -0.078, -0.272, -0.581, -0.997},
    {0.0, -0.089, -0.262, -0.520, -0.853}, {0.0, -0.096, -0.250, -0.469, -0.742},
    {0.0, -0.099, -0.237, -0.424, -0.652}, {0.0, -0.098, -0.223, -0.383, -0.576},
    {0.0, -0.095, -0.208, -0.346, -0.508}, {0.0, -0.090, -0.192, -0.310, -0.447},
    {0.0, -0.084, -0.173, -0.276, -0.390}, {0.0, -0.075, -0.154, -0.241, -0.335},
    {0.0, -0.066, -0.134, -0.206, -0.283}, {0.0, -0.056, -0.111, -0.170, -0.232},
    {0.0, -0.043, -0.088, -0.132, -0.179}, {0.0, -0.030, -0.061, -0.092, -0.123},
    {0.0, -0.017, -0.032, -0.049, -0.064}, {0.0, 0.0, 0.0, 0.0, 0.0}};

constexpr double kAlpha7[7] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

// For alpha = 1.5, beta = 0 and n = 10000, the deviation reported is 1.97 / 100 = 0.0197.
constexpr double kSdAlphaData[7][5] = {{1.32, 1.54, 1.73, 1.70, 1.75}, {1.13, 1.41, 1.53, 1.77, 1.65},
                                       {1.42, 1.56, 1.87, 2.16, 2.16}, {1.65, 1.79, 2.03, 2.42, 2.55},
                                       {1.97, 2.07, 2.33, 2.64, 2.85}, {2.81, 2.85, 2.93, 3.05, 3.17},
                                       {4.02, 4.02, 4.02, 4.02, 4.02}};
// The last row is interpolated like any other, so the deviation climbs steeply once alpha passes
// 1.75: at alpha = 1.8 and beta = 0 it is 0.8 * 6.22 + 0.2 * 999999, about 200005, before the
// division by sqrt(n).
constexpr double kSdBetaData[7][5] = {{3.38, 3.21, 2.57, 3.55, 1.94},
                                      {3.02, 2.65, 1.91, 2.28, 2.16},
                                      {2.93, 2.62, 2.09, 2.12, 2.70},
                                      {3.05, 2.77, 2.37, 3.30, 3.91},
                                      {3.46, 3.15, 3.23, 4.95, 6.31},
                                      {6.22, 6.92, 8.75, 11.59, 14.42},
                                      {999999.0, 999999.0, 999999.0, 999999.0, 999999.0}};
constexpr double kSdScaleData[7][5] = {{3.36, 6.30, 6.46, 4.95, 4.89}, {2.15, 3.29, 3.36, 2.63, 2.95},
                                       {1.65, 1.86, 2.37, 3.18, 2.08}, {1.38, 1.48, 1.55, 1.44, 1.56},
                                       {1.28, 1.31, 1.38, 1.27, 1.36}, {1.25, 1.24, 1.23, 1.22, 1.30},
                                       {1.26, 1.26, 1.26, 1.26, 1.26}};
constexpr double kSdLocationData[7][5] = {{4.03, 3.85, 6.41, 12.60, 17.32}, {8.28, 6.39, 11.77, 23.09, 29.33},
                                          {1.70, 1.74, 1.87, 2.35, 2.87},   {6.71, 8.09, 11.01, 14.75, 18.71},
                                          {3.06, 3.03, 3.81, 3.84, 4.36},   {2.09, 2.09, 2.13, 2.20, 2.28},
                                          {1.77, 1.77, 1.77, 1.77, 1.77}};

constexpr double kKouKAlpha[8] = {0.3, 0.5, 0.7, 0.9, 1.1, 1.3, 1.5, 1.9};
// Not the same knots as kKouKAlpha: there is no row at 1.3, so the two tables cannot share an
// axis.
constexpr double kKouLAlpha[7] = {0.3, 0.5, 0.7, 0.9, 1.1, 1.5, 1.9};
constexpr double kKouN[3] = {200.0, 800.0, 1600.0};

// Lookups between knots need not be whole numbers or table entries: alpha = 1.0 and n = 500 give
// (28 + 22 + 24 + 18) / 4 = 23.
constexpr double kKouKData[8][3] = {{134, 124, 118}, {86, 38, 56}, {30, 24, 20}, {28, 22, 18},
                                    {24, 18, 15},    {22, 16, 14}, {11, 11, 11}, {9, 9, 10}};
constexpr double kKouLData[7][3] = {{70, 68, 66}, {40, 38, 36}, {24, 16, 16}, {14, 14, 14},
                                    {16, 18, 17}, {12, 14, 15}, {9, 10, 11}};

// Turns a two-dimensional array into the array of row pointers that bilinear takes, so constant
// tables and a caller's double** go through the same code.
template <int R, int C>
struct Rows {
  // Points into the data without copying it, so the array passed in must outlive this object; the
  // namespace-scope tables do.
  const double* p[R];
  constexpr explicit Rows(const double (&d)[R][C]) : p{} {
    for (int i = 0; i < R; ++i) p[i] = d[i];
  }
};

// The constructor takes an array of exactly R by C, so a size that disagrees with the data does
// not compile. Being constexpr, the pointers are set before any run-time initialisation.
constexpr Rows<15, 7> kPsi1Rows(kPsi1Data), kPsi2Rows(kPsi2Data);
constexpr Rows<16, 5> kPhi3Rows(kPhi3Data), kPhi5Rows(kPhi5Data);
constexpr Rows<7, 5> kSdAlphaRows(kSdAlphaData), kSdBetaRows(kSdBetaData), kSdScaleRows(kSdScaleData),
    kSdLocationRows(kSdLocationData);
constexpr Rows<8, 3> kKouKRows(kKouKData);
constexpr Rows<7, 3> kKouLRows(kKouLData);

}  // namespace

// The counts here are typed by hand and Table holds bare pointers, so the compiler does not check
// them: nr and nc must match both the axis lengths and the Rows sizes. The extern declarations in
// the header give these constants external linkage.
const Table kPsi1{kNuAlpha, 15, kNuBeta, 7, kPsi1Rows.p};
const Table kPsi2{kNuAlpha, 15, kNuBeta, 7, kPsi2Rows.p};
const Table kPhi3{kAlpha16, 16, kBeta5, 5, kPhi3Rows.p};
const Table kPhi5{kAlpha16, 16, kBeta5, 5, kPhi5Rows.p};
const Table kSdAlpha{kAlpha7, 7, kBeta5, 5, kSdAlphaRows.p};
const Table kSdBeta{kAlpha7, 7, kBeta5, 5, kSdBetaRows.p};
const Table kSdScale{kAlpha7, 7, kBeta5, 5, kSdScaleRows.p};
const Table kSdLocation{kAlpha7, 7, kBeta5, 5, kSdLocationRows.p};
const Table kKouK{kKouKAlpha, 8, kKouN, 3, kKouKRows.p};
const Table kKouL{kKouLAlpha, 7, kKouN, 3, kKouLRows.p};

// Finds the cell around (a, b) and writes the weighted mean of its four corners. In kPsi1, a =
// 2.55 and b = 0.05 give s = t = 0.5 and (1.916 + 1.924 + 1.808 + 1.813) / 4 = 1.86525. With no
// such cell, or fewer than two knots on an axis, *out is left untouched.
void bilinear(const double* rows_axis, const double* cols_axis, const double* const* rows, int nr, int nc,
              double a, double b, double* out) noexcept {
  for (int i = 0; i + 1 < nr; ++i) {
    // The negated test also skips a NaN. Both ends are included so that the last knot is found; an
    // inner knot then matches two intervals, and the later one overwrites with the same knot value
    // (s = 1 in the first, s = 0 in the second). Axes must rise strictly, since equal neighbours
    // would divide by zero.
    if (!(rows_axis[i] <= a && a <= rows_axis[i + 1])) continue;
    const double s = (a - rows_axis[i]) / (rows_axis[i + 1] - rows_axis[i]);
    for (int j = 0; j + 1 < nc; ++j) {
      if (!(cols_axis[j] <= b && b <= cols_axis[j + 1])) continue;
      const double t = (b - cols_axis[j]) / (cols_axis[j + 1] - cols_axis[j]);
      *out = (1 - s) * (1 - t) * rows[i][j] + s * (1 - t) * rows[i + 1][j] + s * t * rows[i + 1][j + 1] +
             (1 - s) * t * rows[i][j + 1];
    }
  }
}

double interpolate(const Table& t, double a, double b, double fallback) noexcept {
  // Set beforehand because bilinear reports a miss only by not writing; estimate passes NAN, so a
  // point off the table shows in its result.
  double out = fallback;
  bilinear(t.rows_axis, t.cols_axis, t.rows, t.nr, t.nc, a, b, &out);
  return out;
}

}  // namespace vortane::stable
