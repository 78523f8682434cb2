// Pictures: image() heatmaps (their embedded GIF raster read back with the library's reader),
// writegif() files read back with readgif, and the line plots' styles, log axes, bands and
// thinning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "program.hpp"
#include "svg_check.hpp"
#include "vortane/gif.h"

namespace {

using sarnel_test::attribute_values;
using sarnel_test::ErrorCase;
using sarnel_test::Errors;
using sarnel_test::read_file;
using sarnel_test::run_code;
using sarnel_test::scratch;
using sarnel_test::tags_of;
using sarnel_test::write_file;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The raster of an <image>'s GIF data URI, decoded by the library's reader.
struct Raster {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int row, int col) const { return pixels[static_cast<std::size_t>(row) * width + col]; }
};

Raster decode_data_uri(const std::string& uri, const std::filesystem::path& dir) {
  const std::string prefix = "data:image/gif;base64,";
  EXPECT_EQ(uri.rfind(prefix, 0), 0u) << uri.substr(0, 40);
  const auto bytes = sarnel_test::from_base64(uri.substr(prefix.size()));
  write_file(dir / "raster.gif", std::string(bytes.begin(), bytes.end()));
  Raster r;
  gif_handle* h = opengif((dir / "raster.gif").c_str());
  if (h == nullptr) return r;
  readgif(&h);
  if (h == nullptr) return r;
  r.width = h->width, r.height = h->height;
  for (int k = 0; k < h->size; ++k) r.pixels.push_back({h->red[h->data[k]], h->green[h->data[k]], h->blue[h->data[k]]});
  fermgif(&h);
  return r;
}

TEST(Image, RasterColourBarAxesAndTitle) {
  const auto dir = scratch("image");
  const std::string f = (dir / "m.svg").string();
  // 5 x 7 values 1 ... 35, one NaN and one missing-value marker.
  const auto r = run_code("M = reshape(1:35, 5, 7); M(2, 3) = nan; M(4, 6) = 1e6;\nimage('" + f +
                          "', M, 'title', 'T <1>', 'x', 10:10:70, 'map', 'grey', 'clabel', 'units', 'ylabel', 'row')");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = read_file(f);
  EXPECT_EQ(tags_of(svg)["image"], 2);  // the raster and the colour bar
  for (const char* text : {">T &lt;1&gt;</text>", ">units</text>", ">row</text>", ">1 .. 35</text>", ">missing (2)</text>"})
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  // Column ticks at the given coordinates, row ticks at the indices.
  for (const char* tick : {">10</text>", ">40</text>", ">70</text>", ">5</text>"}) EXPECT_NE(svg.find(tick), std::string::npos) << tick;

  const auto hrefs = attribute_values(svg, "href");
  ASSERT_EQ(hrefs.size(), 2u);
  const Raster raster = decode_data_uri(hrefs[0], dir);
  ASSERT_EQ(raster.width, 560);  // 80 pixels a cell
  ASSERT_EQ(raster.height, 400);
  auto cell = [&](int i, int j) { return raster.at(i * 80 + 40, j * 80 + 40); };
  EXPECT_EQ(cell(0, 0), (Rgb{0, 0, 0}));        // the smallest value
  EXPECT_EQ(cell(4, 6), (Rgb{255, 255, 255}));  // the largest
  EXPECT_EQ(cell(1, 2), (Rgb{230, 30, 60}));    // NaN
  EXPECT_EQ(cell(3, 5), (Rgb{230, 30, 60}));    // the marker, left out of the range
  const Rgb middle = cell(2, 3);                // 18: half way
  EXPECT_NEAR(middle.r, 128, 2);
  const Raster bar = decode_data_uri(hrefs[1], dir);
  ASSERT_EQ(bar.height, 255);
  EXPECT_EQ(bar.at(0, 0), (Rgb{255, 255, 255}));  // the largest at the top
  EXPECT_EQ(bar.at(254, 0), (Rgb{0, 0, 0}));
}

TEST(Image, ComplexShownByModulusAndGeometricRowsOnALogAxis) {
  const auto dir = scratch("image_forms");
  const std::string a = (dir / "a.svg").string(), b = (dir / "b.svg").string(), c = (dir / "c.svg").string();
  auto r = run_code("image('" + a + "', [3+4i 1; 0 2i]); image('" + b + "', [5 1; 0 2]);\nimage('" + c +
                    "', reshape(1:32, 8, 4), 'y', 0.4 * 0.5 .^ (0:7))");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(a), read_file(b));
  const std::string svg = read_file(c);
  // 0.4 ... 0.003125 by halves: ticks at 1, 2 and 5 times the powers of ten, not at linear steps.
  for (const char* tick : {">0.005</text>", ">0.01</text>", ">0.1</text>", ">0.2</text>"}) EXPECT_NE(svg.find(tick), std::string::npos) << tick;
  EXPECT_EQ(svg.find(">0.3</text>"), std::string::npos);
}

// writegif then readgif: indices with their map exactly; values scaled onto 256 grey levels; the
// missing values on a colour of their own; an exponent map of holder2d.
TEST(WriteGif, ReadBackByReadgif) {
  const auto dir = scratch("writegif");
  const std::string f = (dir / "a.gif").string();
  const auto r = run_code(
      "f = '" + f + "';\n"
      "M = [0 1 2; 2 1 0]; map = [255 0 0; 0 255 0; 0 0 255];\n"
      "writegif(f, M, map); [g, m] = readgif(f);\n"
      "printf('%d %d %d\\n', all(all(g == M)), size(m, 1), all(all(m(1:3, :) == map)));\n"
      "writegif(f, [0 1; 2 3] / 3); [g, m] = readgif(f);\n"
      "printf('%d %d %d %d %d\\n', g(1, 1), g(1, 2), g(2, 1), g(2, 2), all(m(:, 1)' == 0:255));\n"
      "writegif(f, [0 nan; 1e6 1], 'viridis'); [g, m] = readgif(f);\n"
      "printf('%d %d %d %d | %d %d %d\\n', g(1, 1), g(1, 2), g(2, 1), g(2, 2), m(256, 1), m(256, 2), m(256, 3));\n"
      "writegif(f, [5 6; 7 8], map, 'range', [5 8]); [g, m] = readgif(f);\n"
      "printf('%d %d %d %d\\n', g(1, 1), g(1, 2), g(2, 1), g(2, 2));\n"
      "v = zeros(41, 41);\n"
      "for i = 1:41\n  for j = 1:41\n    v(i, j) = (2 * max(abs(i - 21), abs(j - 21)) + 1) ^ 0.6;\n  end\nend\n"
      "h = holder2d(v, 'max', 6); writegif(f, h); [g, m] = readgif(f);\n"
      "printf('%d %d %d %d\\n', size(g, 1), size(g, 2), g(21, 21), g(1, 1));\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 4 1\n"
            "0 85 170 255 1\n"
            "0 255 255 254 | 230 30 60\n"  // 255 levels and the missing colour
            "0 1 2 2\n"                    // onto the map's 3 colours
            "41 41 255 0\n");              // the centre's exponent is the largest, the border's 0
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Errors,
    ::testing::Values(ErrorCase{"image('/tmp/x.png', 1)", "image: writes SVG files only"},
                      ErrorCase{"image('/tmp/x.svg', [])", "image: the matrix is empty"},
                      ErrorCase{"image('/tmp/x.svg', 'text')", "image: argument 2 must be a numeric matrix"},
                      ErrorCase{"image('/tmp/x.svg', ones(2, 3), 'x', 1:2)", "image: 'x' needs a vector of 3 coordinates, not 1x2"},
                      ErrorCase{"image('/tmp/x.svg', ones(3, 2), 'y', [1 3 2])", "image: the 'y' coordinates must increase or decrease strictly"},
                      ErrorCase{"image('/tmp/x.svg', 1, 'map', 'jet')", "image: no colour map is named 'jet' (grey, viridis)"},
                      ErrorCase{"image('/tmp/x.svg', 1, 'range', [2 1])", "image: 'range' needs [lo hi] with lo < hi"},
                      ErrorCase{"image('/tmp/x.svg', [-1e308 1e308])", "image: the values span -1e+308 ... 1e+308, wider than a double holds"},
                      ErrorCase{"image('/tmp/x.svg', 1, 'colour', 1)", "image: argument 3 ('colour') is not an option (title, xlabel"},
                      ErrorCase{"writegif('/tmp/x.gif', [0 3], [0 0 0; 9 9 9])",
                                "writegif: element (1, 2) = 3 is not an index of the map's 2 colours (0 ... 1)"},
                      ErrorCase{"writegif('/tmp/x.gif', 0, [0 0; 9 9])", "writegif: the colour map must have 3 columns"},
                      ErrorCase{"writegif('/tmp/x.gif', 0, [0 0 256])", "writegif: colour map entry (1, 3) = 256 is not a whole number"},
                      ErrorCase{"writegif('/nonexistent/x.gif', 1)", "writegif: create err 2 on /nonexistent/x.gif"},
                      ErrorCase{"plot('/tmp/x.svg', 'style', '--', 1:3)", "plot: option 'style' (argument 2) comes after the curve it is for"},
                      ErrorCase{"plot('/tmp/x.svg', 1:3, 'style', 'q')", "plot: argument 4: the style 'q' is not a line"},
                      ErrorCase{"plot('/tmp/x.svg', 1:3, 'band', 1:2, 1:3)", "plot: the band of curve 1 has 2 and 3 bounds for 3 points"},
                      ErrorCase{"plot('/tmp/x.svg', 1:3, 'width', 0)", "plot: the width of a curve is a number of units in (0, 50]"}));

TEST(Plot, StylesLogAxesAndBands) {
  const auto dir = scratch("styles");
  const std::string f = (dir / "p.svg").string();
  const auto r = run_code("x = 1:100; y = x .^ 1.5;\nplot('" + f +
                          "', x, y, 'dashed', 'style', '--', x, y, 'circles', 'style', 'o', x, y, 'dotted squares', 'style', ':s', "
                          "'width', 3, 'band', y / 2, y * 2, 'xlog', 'ylog')");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = read_file(f);
  EXPECT_FALSE(tags_of(svg).empty());
  // Each dashed or dotted line twice: the curve and its legend sample.
  std::map<std::string, int> dashes;
  for (const auto& d : attribute_values(svg, "stroke-dasharray")) ++dashes[d];
  EXPECT_EQ(dashes, (std::map<std::string, int>{{"7 4", 2}, {"1.5 3", 2}}));
  // The markers-only curve has no line: its colour strokes only marker paths (circle arcs).
  std::size_t lines = 0, arcs = 0;
  for (std::size_t at = svg.find("stroke=\"#d1495b\""); at != std::string::npos; at = svg.find("stroke=\"#d1495b\"", at + 1)) {
    const std::string element = svg.substr(svg.rfind('<', at), at - svg.rfind('<', at));
    lines += element.find("stroke-linejoin") != std::string::npos;
    arcs += element.find(" 0 1 0 ") != std::string::npos;
  }
  EXPECT_EQ(lines, 0u);
  EXPECT_EQ(arcs, 2u);
  EXPECT_NE(svg.find("stroke-width=\"3.00\""), std::string::npos);
  EXPECT_NE(svg.find("fill-opacity=\"0.18\" stroke=\"none\""), std::string::npos);  // the band
  // Decades on both axes (y = 1 ... 1000, with the band 0.5 ... 2000).
  for (const char* tick : {">1</text>", ">2</text>", ">5</text>", ">100</text>", ">1000</text>"}) EXPECT_NE(svg.find(tick), std::string::npos) << tick;
  EXPECT_EQ(svg.find(">30</text>"), std::string::npos);
}

// The y screen coordinates of a path's points.
std::vector<double> path_ys(const std::string& d) {
  std::vector<double> ys;
  const char* p = d.c_str();
  while (*p) {
    if (*p == 'M' || *p == 'L') {
      char* end = nullptr;
      std::strtod(p + 1, &end);
      ys.push_back(std::strtod(end, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return ys;
}

TEST(Plot, ThinningBoundsTheSizeAndKeepsTheExtremes) {
  const auto dir = scratch("thin");
  const std::string f = (dir / "p.svg").string();
  // 2^18 points with one spike, and a level line through the spike's top.
  const auto r = run_code("N = 2^18; x = 1:N; y = sin(x / 5000) + 0.1 * sin(x); y(100001) = 3;\nplot('" + f + "', x, y, [1 N], [3 3])");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = read_file(f);
  EXPECT_LT(svg.size(), 100000u);
  const auto ds = attribute_values(svg, "d");
  ASSERT_EQ(ds.size(), 2u);
  const auto curve = path_ys(ds[0]), level = path_ys(ds[1]);
  EXPECT_LE(curve.size(), 4u * 618);  // at most four points per pixel column
  EXPECT_GT(curve.size(), 618u);
  EXPECT_EQ(*std::min_element(curve.begin(), curve.end()), level[0]);  // the spike is drawn to its top
}

}  // namespace

namespace {

// The image and wavelet examples write an exponent map (SVG and GIF) and a scalogram: pictures
// with their raster, read back where they are GIF files.
TEST(Examples, ImageAndWaveletsDrawTheirPictures) {
  const auto dir = scratch("example_pictures");
  for (const char* script : {"image", "wavelets"}) {
    const auto r = sarnel_test::run_program({std::string(VORTANE_SOURCE_DIR) + "/examples/" + script + ".srn", (dir / script).string()});
    ASSERT_EQ(r.status, 0) << script << ": " << r.err;
  }
  for (const auto& f : {dir / "image" / "holder_map.svg", dir / "image" / "cascade_map.svg", dir / "wavelets" / "scalogram.svg"}) {
    EXPECT_EQ(tags_of(read_file(f))["image"], 2) << f;
  }
  const auto r = run_code("[g, m] = readgif('" + (dir / "image" / "holder_map.gif").string() + "'); printf('%d %d %d', size(g, 1), size(g, 2), max(max(g)))");
  EXPECT_EQ(r.out, "41 41 255");  // the missing border's own colour, above the 255 levels
}

}  // namespace
