// Draws the program's toolbar, menu and scene-tree pictures and writes them
// as 24-bit BMP files into the folder given on the command line (the ICONS
// folder beside the program). Run by the build.
//
// Button and scene-tree pictures come in pairs: the picture itself, black
// where it is transparent, and its twin with "d" in front of the name,
// black where the picture is opaque and white elsewhere, which the button
// drawer uses as the mask (and, for a disabled button, as the embossed
// shape). Menu and layout pictures are drawn on the menu's light colour.
//
// Every picture is drawn in design units on a 4 x 4 supersampled grid: the
// colour of a pixel is the mean of its covered samples, and a pixel is
// opaque when at least half of them are covered.
//
// Contents: canvas / shapes / glyphs / writing / pictures by name / main

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- Canvas --------------------------------------------------------------------

struct Rgb {
  double r = 0, g = 0, b = 0;
};
constexpr Rgb C(int r, int g, int b) { return Rgb{r / 255.0, g / 255.0, b / 255.0}; }
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, double f) {
  return {std::clamp(a.r * f, 0.0, 1.0), std::clamp(a.g * f, 0.0, 1.0), std::clamp(a.b * f, 0.0, 1.0)};
}

constexpr int Super = 4;

struct Canvas {
  int width, height;      // output pixels
  double designWidth;     // design units across the width
  double designHeight;
  std::vector<Rgb> colour;  // supersampled
  std::vector<std::uint8_t> covered;

  Canvas(int w, int h, double dw, double dh)
      : width(w), height(h), designWidth(dw), designHeight(dh),
        colour(std::size_t(w) * h * Super * Super), covered(colour.size(), 0) {}

  // Paints every sample whose centre (in design units) passes `inside`.
  void Paint(const std::function<bool(double, double)>& inside,
             const std::function<Rgb(double, double)>& shade) {
    const int sw = width * Super, sh = height * Super;
    const double ux = designWidth / sw, uy = designHeight / sh;
    for (int j = 0; j < sh; ++j)
      for (int i = 0; i < sw; ++i) {
        const double x = (i + 0.5) * ux, y = (j + 0.5) * uy;
        if (!inside(x, y)) continue;
        const std::size_t k = std::size_t(j) * sw + i;
        colour[k] = shade(x, y);
        covered[k] = 1;
      }
  }
  void Paint(const std::function<bool(double, double)>& inside, Rgb c) {
    Paint(inside, [c](double, double) { return c; });
  }
  // Removes what was painted where `inside` holds (holes).
  void Erase(const std::function<bool(double, double)>& inside) {
    const int sw = width * Super, sh = height * Super;
    const double ux = designWidth / sw, uy = designHeight / sh;
    for (int j = 0; j < sh; ++j)
      for (int i = 0; i < sw; ++i)
        if (inside((i + 0.5) * ux, (j + 0.5) * uy)) covered[std::size_t(j) * sw + i] = 0;
  }
};

// ---- Shapes (design units, y down) ------------------------------------------------

using Point = std::array<double, 2>;

double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len = dx * dx + dy * dy;
  double t = len > 0 ? ((px - x0) * dx + (py - y0) * dy) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double cx = x0 + t * dx - px, cy = y0 + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

bool InPolygon(const std::vector<Point>& p, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i][1] > y) != (p[j][1] > y) &&
        x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
      in = !in;
  }
  return in;
}

void Rect(Canvas& c, double x0, double y0, double x1, double y1, Rgb col) {
  c.Paint([=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }, col);
}
void Frame(Canvas& c, double x0, double y0, double x1, double y1, Rgb col, double w = 1) {
  c.Paint([=](double x, double y) {
    const bool outer = x >= x0 && x <= x1 && y >= y0 && y <= y1;
    const bool inner = x > x0 + w && x < x1 - w && y > y0 + w && y < y1 - w;
    return outer && !inner;
  }, col);
}
void Line(Canvas& c, double x0, double y0, double x1, double y1, Rgb col, double w = 1.2) {
  c.Paint([=](double x, double y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= w / 2; }, col);
}
void Lines(Canvas& c, const std::vector<Point>& p, Rgb col, double w = 1.2, bool closed = false) {
  for (std::size_t i = 0; i + 1 < p.size(); ++i) Line(c, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1], col, w);
  if (closed && p.size() > 2) Line(c, p.back()[0], p.back()[1], p[0][0], p[0][1], col, w);
}
void Poly(Canvas& c, const std::vector<Point>& p, Rgb col) {
  c.Paint([&p](double x, double y) { return InPolygon(p, x, y); }, col);
}
void Disc(Canvas& c, double cx, double cy, double r, Rgb col) {
  c.Paint([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, col);
}
void Ellipse(Canvas& c, double cx, double cy, double rx, double ry, Rgb col) {
  c.Paint([=](double x, double y) {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1;
  }, col);
}
// An arc from angle a0 to a1 (degrees, 0 to the right, counter-clockwise on
// the screen), with an arrowhead at its end when `arrow`.
void Arc(Canvas& c, double cx, double cy, double r, double a0, double a1, Rgb col, double w,
         bool arrow) {
  const double pi = 3.14159265358979;
  c.Paint([=](double x, double y) {
    const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    if (std::abs(d - r) > w / 2) return false;
    double a = std::atan2(cy - y, x - cx) * 180 / pi;
    double lo = std::min(a0, a1), hi = std::max(a0, a1);
    while (a < lo) a += 360;
    while (a > hi + 1e-9 && a - 360 >= lo) a -= 360;
    return a >= lo && a <= hi;
  }, col);
  if (!arrow) return;
  const double e = a1 * pi / 180;
  const double ex = cx + r * std::cos(e), ey = cy - r * std::sin(e);
  // The tangent in the direction of travel.
  const double s = a1 > a0 ? 1 : -1;
  const double tx = -std::sin(e) * s, ty = -std::cos(e) * s;
  const double nx = std::cos(e), ny = -std::sin(e);
  const double h = w * 2.2;
  Poly(c, {Point{ex + tx * h, ey + ty * h}, Point{ex + nx * h, ey + ny * h},
           Point{ex - nx * h, ey - ny * h}}, col);
}
// A filled triangle pointing right (dir 0), down (1), left (2) or up (3).
void Triangle(Canvas& c, double cx, double cy, double size, int dir, Rgb col) {
  const double s = size / 2;
  std::vector<Point> p;
  switch (dir) {
    case 0: p = {Point{cx - s, cy - s}, Point{cx + s, cy}, Point{cx - s, cy + s}}; break;
    case 1: p = {Point{cx - s, cy - s}, Point{cx + s, cy - s}, Point{cx, cy + s}}; break;
    case 2: p = {Point{cx + s, cy - s}, Point{cx - s, cy}, Point{cx + s, cy + s}}; break;
    default: p = {Point{cx - s, cy + s}, Point{cx + s, cy + s}, Point{cx, cy - s}}; break;
  }
  Poly(c, p, col);
}
// A straight arrow from (x0, y0) to (x1, y1).
void Arrow(Canvas& c, double x0, double y0, double x1, double y1, Rgb col, double w = 1.6) {
  const double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  const double ux = dx / len, uy = dy / len, h = w * 2.2;
  Line(c, x0, y0, x1 - ux * h, y1 - uy * h, col, w);
  Poly(c, {Point{x1, y1}, Point{x1 - ux * h * 1.6 - uy * h, y1 - uy * h * 1.6 + ux * h},
           Point{x1 - ux * h * 1.6 + uy * h, y1 - uy * h * 1.6 - ux * h}}, col);
}

// Arrows from one centre out to each end point.
void Spokes(Canvas& c, double cx, double cy, const std::vector<Point>& ends, Rgb col, double w = 1.6) {
  for (const Point& e : ends) Arrow(c, cx, cy, e[0], e[1], col, w);
}

// Light from the upper left: the surface colour by a normal's facing.
Rgb Lit(Rgb base, double nx, double ny, double nz) {
  const double lx = -0.5, ly = -0.6, lz = 0.62;
  const double d = std::max(0.0, nx * lx + ny * ly + nz * lz);
  const Rgb col = Scale(base, 0.35 + 0.75 * d);
  // A soft highlight toward the light.
  const double hx = nx + 0.35, hy = ny + 0.4;
  const double h = std::max(0.0, 1 - (hx * hx + hy * hy) * 6);
  return Mix(col, C(255, 255, 255), std::min(1.0, h * 0.8));
}
void Sphere(Canvas& c, double cx, double cy, double r, Rgb base) {
  c.Paint([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
          [=](double x, double y) {
            const double nx = (x - cx) / r, ny = (y - cy) / r;
            const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
            return Lit(base, nx, ny, nz);
          });
}
void ShadedEllipse(Canvas& c, double cx, double cy, double rx, double ry, Rgb base) {
  c.Paint([=](double x, double y) {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1;
  }, [=](double x, double y) {
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    return Lit(base, nx, ny, nz);
  });
}
// A solid of revolution about the vertical axis through cx: its radius at
// each height from yTop to yBottom, seen a little from above (the top cap
// is an ellipse of height `tilt` x radius).
void Revolved(Canvas& c, double cx, double yTop, double yBottom,
              const std::function<double(double)>& radius, Rgb base, bool topCap, double tilt = 0.35) {
  c.Paint([=](double x, double y) {
    if (y < yTop || y > yBottom) return false;
    const double t = (y - yTop) / (yBottom - yTop);
    return std::abs(x - cx) <= radius(t);
  }, [=](double x, double y) {
    const double t = (y - yTop) / (yBottom - yTop);
    const double r = std::max(0.001, radius(t));
    const double nx = std::clamp((x - cx) / r, -1.0, 1.0);
    return Lit(base, nx, -0.1, std::sqrt(1 - nx * nx));
  });
  // Rounded bottom edge.
  const double rb = radius(1.0);
  if (rb > 0.01) Ellipse(c, cx, yBottom, rb, rb * tilt, Scale(base, 0.55));
  if (topCap) {
    const double rt = radius(0.0);
    if (rt > 0.01) Ellipse(c, cx, yTop, rt, rt * tilt, Mix(base, C(255, 255, 255), 0.35));
  }
}

// ---- Glyphs: a 5 x 7 font for the few letters the pictures carry -------------------

const std::map<char, std::array<const char*, 7>>& Glyphs() {
  static const std::map<char, std::array<const char*, 7>> glyphs = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'f', {"..##.", ".#...", "####.", ".#...", ".#...", ".#...", ".#..."}},
      {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
      {'(', {"..#..", ".#...", "#....", "#....", "#....", ".#...", "..#.."}},
      {')', {"..#..", "...#.", "....#", "....#", "....#", "...#.", "..#.."}},
      {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
      {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
      {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
      {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
      {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
      {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
      {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
      {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
  };
  return glyphs;
}

// Text with its top left at (x, y); each font pixel is `px` design units.
void Text(Canvas& c, double x, double y, const std::string& text, Rgb col, double px) {
  for (char ch : text) {
    const auto it = Glyphs().find(ch);
    if (it != Glyphs().end())
      for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
          if (it->second[row][column] == '#')
            Rect(c, x + column * px, y + row * px, x + (column + 1) * px - 0.01,
                 y + (row + 1) * px - 0.01, col);
    x += 6 * px;
  }
}

// ---- Writing -------------------------------------------------------------------------

bool WriteBmp(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgb) {
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = std::uint32_t(rowBytes) * h;
  std::vector<std::uint8_t> file(54 + imageBytes, 0);
  auto put16 = [&file](int at, std::uint32_t v) {
    file[at] = std::uint8_t(v);
    file[at + 1] = std::uint8_t(v >> 8);
  };
  auto put32 = [&file](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = std::uint8_t(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, std::uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(w));
  put32(22, std::uint32_t(h));
  put16(26, 1);
  put16(28, 24);
  put32(34, imageBytes);
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = file.data() + 54 + std::size_t(h - 1 - y) * rowBytes;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = rgb.data() + (std::size_t(y) * w + x) * 3;
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
    }
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && ok;
}

std::uint8_t Byte(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// The picture and its mask twin from the supersampled canvas.
bool WriteMaskedPair(const Canvas& c, const std::string& folder, const std::string& name,
                     const std::string& maskName) {
  std::vector<std::uint8_t> image(std::size_t(c.width) * c.height * 3, 0);
  std::vector<std::uint8_t> mask(image.size(), 255);
  const int sw = c.width * Super;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      Rgb sum;
      int n = 0;
      for (int j = 0; j < Super; ++j)
        for (int i = 0; i < Super; ++i) {
          const std::size_t k = std::size_t(y * Super + j) * sw + (x * Super + i);
          if (!c.covered[k]) continue;
          sum.r += c.colour[k].r;
          sum.g += c.colour[k].g;
          sum.b += c.colour[k].b;
          ++n;
        }
      if (n * 2 < Super * Super) continue;
      std::uint8_t* p = image.data() + (std::size_t(y) * c.width + x) * 3;
      p[0] = Byte(sum.r / n);
      p[1] = Byte(sum.g / n);
      p[2] = Byte(sum.b / n);
      std::uint8_t* m = mask.data() + (std::size_t(y) * c.width + x) * 3;
      m[0] = m[1] = m[2] = 0;
    }
  return WriteBmp(folder + name, c.width, c.height, image) &&
         WriteBmp(folder + maskName, c.width, c.height, mask);
}

// A menu picture, smoothed over the menu's light background.
bool WriteOnBackground(const Canvas& c, const std::string& folder, const std::string& name,
                       Rgb background) {
  std::vector<std::uint8_t> image(std::size_t(c.width) * c.height * 3);
  const int sw = c.width * Super;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      Rgb sum;
      for (int j = 0; j < Super; ++j)
        for (int i = 0; i < Super; ++i) {
          const std::size_t k = std::size_t(y * Super + j) * sw + (x * Super + i);
          const Rgb v = c.covered[k] ? c.colour[k] : background;
          sum.r += v.r;
          sum.g += v.g;
          sum.b += v.b;
        }
      const double n = Super * Super;
      std::uint8_t* p = image.data() + (std::size_t(y) * c.width + x) * 3;
      p[0] = Byte(sum.r / n);
      p[1] = Byte(sum.g / n);
      p[2] = Byte(sum.b / n);
    }
  return WriteBmp(folder + name, c.width, c.height, image);
}

// ---- Palette ---------------------------------------------------------------------------

const Rgb Ink = C(40, 44, 52);
const Rgb White = C(250, 250, 250);
const Rgb Paper = C(236, 238, 242);
const Rgb Blue = C(46, 110, 200);
const Rgb LightBlue = C(120, 180, 240);
const Rgb Sky = C(110, 170, 235);
const Rgb Yellow = C(250, 205, 40);
const Rgb Orange = C(240, 140, 30);
const Rgb Red = C(210, 50, 45);
const Rgb Green = C(60, 160, 70);
const Rgb DarkGreen = C(40, 110, 50);
const Rgb Grey = C(150, 155, 165);
const Rgb Brown = C(150, 100, 60);
const Rgb Purple = C(130, 80, 170);
const Rgb BoneWhite = C(235, 225, 200);
const Rgb MenuBack = C(240, 240, 240);

// ---- Pictures ---------------------------------------------------------------------------
// Each draws into a canvas whose design size is given with it; the button
// pictures use a 24-unit design square.

void Cube(Canvas& c, double x, double y, double s, Rgb base) {
  const double d = s * 0.35;
  Poly(c, {Point{x, y + d}, Point{x + s, y + d}, Point{x + s, y + d + s}, Point{x, y + d + s}}, Scale(base, 0.95));
  Poly(c, {Point{x, y + d}, Point{x + d, y}, Point{x + s + d, y}, Point{x + s, y + d}}, Mix(base, White, 0.45));
  Poly(c, {Point{x + s, y + d}, Point{x + s + d, y}, Point{x + s + d, y + s}, Point{x + s, y + d + s}}, Scale(base, 0.6));
}
void WireCube(Canvas& c, double x, double y, double s, Rgb col, double w = 1.1) {
  const double d = s * 0.4;
  Lines(c, {Point{x, y + d}, Point{x + s, y + d}, Point{x + s, y + d + s}, Point{x, y + d + s}}, col, w, true);
  Lines(c, {Point{x + d, y}, Point{x + s + d, y}, Point{x + s + d, y + s}}, col, w);
  Line(c, x, y + d, x + d, y, col, w);
  Line(c, x + s, y + d, x + s + d, y, col, w);
  Line(c, x + s, y + d + s, x + s + d, y + s, col, w);
}
void Sheet(Canvas& c, double x0, double y0, double x1, double y1) {
  const double f = (x1 - x0) * 0.3;
  Poly(c, {Point{x0, y0}, Point{x1 - f, y0}, Point{x1, y0 + f}, Point{x1, y1}, Point{x0, y1}}, White);
  Lines(c, {Point{x0, y0}, Point{x1 - f, y0}, Point{x1, y0 + f}, Point{x1, y1}, Point{x0, y1}}, Ink, 1.0, true);
  Lines(c, {Point{x1 - f, y0}, Point{x1 - f, y0 + f}, Point{x1, y0 + f}}, Ink, 0.9);
}
void Star(Canvas& c, double cx, double cy, double r, Rgb col) {
  std::vector<Point> p;
  for (int i = 0; i < 10; ++i) {
    const double a = -3.14159265 / 2 + i * 3.14159265 / 5;
    const double rr = i % 2 ? r * 0.45 : r;
    p.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
  }
  Poly(c, p, col);
}
void Folder(Canvas& c, double x0, double y0, double x1, double y1, bool open) {
  Poly(c, {Point{x0, y0 + 2}, Point{x0 + 6, y0 + 2}, Point{x0 + 8, y0 + 4}, Point{x1, y0 + 4}, Point{x1, y1}, Point{x0, y1}},
       Scale(Yellow, 0.8));
  if (open)
    Poly(c, {Point{x0 + 3, y0 + 8}, Point{x1 + 2, y0 + 8}, Point{x1 - 1, y1}, Point{x0, y1}}, Yellow);
  else
    Rect(c, x0, y0 + 6, x1, y1, Yellow);
}
void FilmStrip(Canvas& c, double x0, double y0, double x1, double y1) {
  Rect(c, x0, y0, x1, y1, Ink);
  for (double x = x0 + 1.5; x < x1 - 1; x += 3) {
    Rect(c, x, y0 + 0.8, x + 1.4, y0 + 2.2, White);
    Rect(c, x, y1 - 2.2, x + 1.4, y1 - 0.8, White);
  }
  Rect(c, x0 + 1, y0 + 3.2, x1 - 1, y1 - 3.2, Paper);
}
void Bulb(Canvas& c, double cx, double cy, double r) {
  Disc(c, cx, cy, r, Yellow);
  Disc(c, cx - r * 0.35, cy - r * 0.35, r * 0.3, C(255, 245, 190));
  Rect(c, cx - r * 0.45, cy + r * 0.8, cx + r * 0.45, cy + r * 1.5, Grey);
  Line(c, cx - r * 0.45, cy + r * 1.05, cx + r * 0.45, cy + r * 1.05, Ink, 0.6);
}
void Camera(Canvas& c, double x, double y, double s) {
  Rect(c, x, y + s * 0.25, x + s * 0.72, y + s * 0.8, Ink);
  Poly(c, {Point{x + s * 0.72, y + s * 0.42}, Point{x + s, y + s * 0.25}, Point{x + s, y + s * 0.8},
           Point{x + s * 0.72, y + s * 0.63}}, Ink);
  Disc(c, x + s * 0.2, y + s * 0.12, s * 0.13, Grey);
  Disc(c, x + s * 0.5, y + s * 0.12, s * 0.13, Grey);
  Disc(c, x + s * 0.36, y + s * 0.52, s * 0.16, LightBlue);
}
void Mountains(Canvas& c, double x0, double y0, double x1, double y1, Rgb col) {
  const double w = x1 - x0, h = y1 - y0;
  Poly(c, {Point{x0, y1}, Point{x0 + w * 0.3, y0 + h * 0.25}, Point{x0 + w * 0.5, y0 + h * 0.6},
           Point{x0 + w * 0.7, y0}, Point{x1, y1}}, col);
  Poly(c, {Point{x0 + w * 0.62, y0 + h * 0.2}, Point{x0 + w * 0.7, y0}, Point{x0 + w * 0.8, y0 + h * 0.22}},
       White);
}
void MeshTriangles(Canvas& c, double x0, double y0, double x1, double y1, Rgb fill, Rgb edge,
                   bool dots) {
  const double w = x1 - x0, h = y1 - y0;
  const std::vector<Point> v = {Point{x0 + w * 0.5, y0},         Point{x0, y0 + h * 0.55},
                                Point{x0 + w * 0.55, y0 + h * 0.6}, Point{x1, y0 + h * 0.35},
                                Point{x0 + w * 0.2, y1},          Point{x1 - w * 0.1, y1}};
  Poly(c, {v[0], v[1], v[4], v[5], v[3]}, fill);
  const int edges[][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}, {1, 4}, {2, 4}, {2, 5}, {3, 5}, {4, 5}};
  for (const auto& e : edges) Line(c, v[e[0]][0], v[e[0]][1], v[e[1]][0], v[e[1]][1], edge, 0.9);
  if (dots)
    for (const Point& p : v) Rect(c, p[0] - 1.2, p[1] - 1.2, p[0] + 1.2, p[1] + 1.2, Red);
}
void Checker(Canvas& c, double x0, double y0, double x1, double y1, double cell) {
  c.Paint([=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; },
          [=](double x, double y) {
            const int i = int(std::floor((x - x0) / cell)), j = int(std::floor((y - y0) / cell));
            return (i + j) % 2 ? Yellow : Red;
          });
}
void Bone(Canvas& c, double x0, double y0, double x1, double y1, double w) {
  Line(c, x0, y0, x1, y1, Brown, w + 1.4);
  Disc(c, x0, y0, w * 0.75 + 0.7, Brown);
  Disc(c, x1, y1, w * 0.75 + 0.7, Brown);
  Line(c, x0, y0, x1, y1, BoneWhite, w);
  Disc(c, x0, y0, w * 0.75, BoneWhite);
  Disc(c, x1, y1, w * 0.75, BoneWhite);
  Line(c, x0, y0, x1, y1, Brown, w * 0.18);
}
void Eye(Canvas& c, double cx, double cy, double r) {
  c.Paint([=](double x, double y) {
    const double u = (x - cx) / r, v = (y - cy) / (r * 0.55);
    return u * u + v * v <= 1;
  }, White);
  Disc(c, cx, cy, r * 0.42, Blue);
  Disc(c, cx, cy, r * 0.18, Ink);
}
void Cross(Canvas& c, double x0, double y0, double x1, double y1) {
  Line(c, x0, y1, x1, y0, Red, 1.8);
}
void Grid(Canvas& c, double x0, double y0, double x1, double y1, int n, Rgb col, double w = 0.9) {
  for (int i = 0; i <= n; ++i) {
    const double t = double(i) / n;
    Line(c, x0 + (x1 - x0) * t, y0, x0 + (x1 - x0) * t, y1, col, w);
    Line(c, x0, y0 + (y1 - y0) * t, x1, y0 + (y1 - y0) * t, col, w);
  }
}
void PlaneGrid(Canvas& c, double x0, double y0, double x1, double y1, Rgb col, double w = 0.9) {
  // A grid seen at a slant: a parallelogram.
  const double shift = (x1 - x0) * 0.3;
  for (int i = 0; i <= 4; ++i) {
    const double t = i / 4.0;
    Line(c, x0 + shift + (x1 - x0 - shift) * t, y0, x0 + (x1 - x0 - shift) * t, y1, col, w);
    Line(c, x0 + shift * (1 - t), y0 + (y1 - y0) * t, x1 - shift * t, y0 + (y1 - y0) * t, col, w);
  }
}
void Flame(Canvas& c, double cx, double y0, double y1, double w) {
  auto flame = [=](double x, double y, double scale) {
    const double t = (y - y0) / (y1 - y0);
    if (t < 0 || t > 1) return false;
    const double half = w * scale * std::sin(3.14159 * std::pow(t, 0.7)) * (0.6 + 0.4 * t);
    return std::abs(x - cx - (1 - t) * w * 0.15) <= half;
  };
  c.Paint([=](double x, double y) { return flame(x, y, 0.5); }, Orange);
  c.Paint([=](double x, double y) { return flame(x, y + (y1 - y0) * 0.12, 0.28); }, Yellow);
}
// A curved patch with its control grid.
void Patch(Canvas& c, double x0, double y0, double x1, double y1, Rgb col, double w) {
  auto px = [=](double u, double v) { return x0 + (x1 - x0) * (u * 0.85 + v * 0.15); };
  auto py = [=](double u, double v) {
    return y0 + (y1 - y0) * (v * 0.8 + 0.2 - 0.25 * std::sin(u * 3.14159)) ;
  };
  for (int i = 0; i <= 3; ++i) {
    std::vector<Point> a, b;
    for (int k = 0; k <= 12; ++k) {
      const double s = k / 12.0, t = i / 3.0;
      a.push_back({px(s, t), py(s, t)});
      b.push_back({px(t, s), py(t, s)});
    }
    Lines(c, a, col, w);
    Lines(c, b, col, w);
  }
}
void Coil(Canvas& c, double cx, double y0, double y1, double r, Rgb col, double w) {
  std::vector<Point> p;
  const int turns = 3;
  for (int k = 0; k <= 120; ++k) {
    const double t = k / 120.0;
    p.push_back({cx + r * std::cos(t * turns * 2 * 3.14159), y0 + (y1 - y0) * t + r * 0.3 * std::sin(t * turns * 2 * 3.14159)});
  }
  Lines(c, p, col, w);
}
void Vase(Canvas& c, double cx, double y0, double y1, double r) {
  Revolved(c, cx, y0, y1, [r](double t) { return r * (0.45 + 0.55 * std::sin(0.3 + t * 2.6)); }, Purple, true);
}
void KeyDiamond(Canvas& c, double cx, double cy, double r, Rgb col) {
  Poly(c, {Point{cx, cy - r}, Point{cx + r, cy}, Point{cx, cy + r}, Point{cx - r, cy}}, col);
}

// Open scissors, blades up, the handle rings at the bottom.
void Scissors(Canvas& c, double cx, double top, double h, Rgb handles) {
  const double ring = h * 0.17;
  Line(c, cx - h * 0.28, top, cx + h * 0.18, top + h * 0.72, Grey, h * 0.1);
  Line(c, cx + h * 0.28, top, cx - h * 0.18, top + h * 0.72, Scale(Grey, 0.8), h * 0.1);
  for (double s : {-1.0, 1.0}) {
    Disc(c, cx + s * h * 0.25, top + h - ring, ring, handles);
    Disc(c, cx + s * h * 0.25, top + h - ring, ring * 0.5, Paper);
  }
}
// A clipboard's board and clip, open inside so that what lies on it shows
// in the mask too.
void Clipboard(Canvas& c, double x0, double y0, double x1, double y1) {
  Frame(c, x0, y0 + 1.5, x1, y1, Brown, 2.0);
  Rect(c, (x0 + x1) / 2 - 3.5, y0, (x0 + x1) / 2 + 3.5, y0 + 3.6, Grey);
}

using Drawer = std::function<void(Canvas&)>;

struct Picture {
  std::string name;       // file name; the mask twin gets "d" or "D" in front
  int width, height;
  double designWidth, designHeight;
  Drawer draw;
  bool masked = true;     // false: a menu picture on the menu colour
  std::string maskName;   // the twin's name where the code asks for another case
};

// Button pictures: 24 design units high, as wide as their shape asks.
Picture Button(const std::string& name, int w, int h, Drawer d) {
  return Picture{name, w, h, 24.0 * w / h, 24.0, std::move(d), true, {}};
}

std::vector<Picture> AllPictures() {
  std::vector<Picture> list;
  auto add = [&list](Picture p) { list.push_back(std::move(p)); };
  auto table = [&](int n, int w, int h, Drawer d) { add(Button("B" + std::to_string(n) + ".BMP", w, h, std::move(d))); };

  // ---- Row 1: files, editors and generators (24 x 24, 36 x 24) ----
  table(36, 24, 24, [](Canvas& c) { Sheet(c, 4, 2, 18, 22); Star(c, 17, 16, 6, Yellow); });
  table(46, 24, 24, [](Canvas& c) {
    const Rgb thumbs[4] = {Sky, Green, Orange, Purple};
    for (int i = 0; i < 4; ++i) {
      const double x = 3 + (i % 2) * 10, y = 3 + (i / 2) * 10;
      Rect(c, x, y, x + 8, y + 8, Ink);
      Rect(c, x + 1, y + 1, x + 7, y + 7, thumbs[i]);
    }
  });
  table(35, 24, 24, [](Canvas& c) { Folder(c, 2, 5, 20, 20, true); Arrow(c, 16, 8, 21, 3, Green, 1.6); });
  table(1, 24, 24, [](Canvas& c) {
    Rect(c, 3, 3, 21, 21, Blue);
    Rect(c, 7, 3, 17, 10, White);
    Rect(c, 14, 4.5, 16, 8.5, Blue);
    Rect(c, 6, 13, 18, 21, Paper);
    Line(c, 8, 16, 16, 16, Grey, 0.8);
    Line(c, 8, 18.5, 16, 18.5, Grey, 0.8);
  });
  table(25, 24, 24, [](Canvas& c) {
    Rect(c, 2, 3, 22, 21, Ink);
    Rect(c, 3.2, 6, 20.8, 19.8, Sky);
    Disc(c, 16, 10, 2.3, Yellow);
    Mountains(c, 3.2, 10, 20.8, 19.8, DarkGreen);
    Rect(c, 19, 3.8, 21, 5, Red);
  });
  table(8, 24, 24, [](Canvas& c) {
    Rect(c, 3, 3, 21, 21, Paper);
    Frame(c, 3, 3, 21, 21, Ink, 1);
    for (int i = 0; i < 3; ++i) {
      const double y = 7.5 + i * 4.5, k = 8 + i * 3.5;
      Line(c, 6, y, 18, y, Grey, 1.2);
      Rect(c, k - 1.5, y - 2, k + 1.5, y + 2, Blue);
    }
  });
  table(9, 24, 24, [](Canvas& c) {
    for (int i = 0; i < 8; ++i) {
      const double a = i * 3.14159 / 4;
      Line(c, 12 + 7 * std::cos(a), 10 + 7 * std::sin(a), 12 + 10 * std::cos(a), 10 + 10 * std::sin(a), Orange, 1.2);
    }
    Bulb(c, 12, 10, 5.5);
  });
  table(10, 24, 24, [](Canvas& c) {
    c.Paint([](double x, double y) { return x >= 2 && x <= 22 && y >= 3 && y <= 21; },
            [](double, double y) { return Mix(C(40, 90, 200), C(180, 220, 250), (y - 3) / 18); });
    Disc(c, 17, 8, 3, Yellow);
    Ellipse(c, 9, 13, 5, 2.5, White);
    Ellipse(c, 12, 12, 3.5, 2.5, White);
  });
  table(23, 24, 24, [](Canvas& c) {
    Mountains(c, 1, 4, 23, 20, Green);
    Poly(c, {Point{1, 20}, Point{23, 20}, Point{23, 22}, Point{1, 22}}, DarkGreen);
  });
  table(30, 24, 24, [](Canvas& c) {
    const double pts[][3] = {{12, 4, 1.5}, {8, 7, 1.3}, {16, 7, 1.3}, {5, 11, 1.2}, {19, 11, 1.2},
                             {10, 10, 1.1}, {14, 11, 1.0}, {4, 16, 1.0}, {20, 16, 1.0}, {12, 8, 1.0}};
    for (const auto& p : pts) Disc(c, p[0], p[1], p[2], Orange);
    Poly(c, {Point{9, 22}, Point{15, 22}, Point{13, 15}, Point{11, 15}}, Grey);
  });
  table(13, 24, 24, [](Canvas& c) { Sphere(c, 12, 12, 9, Red); });
  table(31, 24, 24, [](Canvas& c) {
    Rect(c, 3, 3, 21, 21, White);
    Frame(c, 3, 3, 21, 21, Ink, 1);
    Cube(c, 5, 5, 6, Blue);
    for (int i = 0; i < 3; ++i) Line(c, 14, 7 + i * 3.2, 19, 7 + i * 3.2, Grey, 1.0);
    for (int i = 0; i < 2; ++i) Line(c, 6, 16 + i * 3, 19, 16 + i * 3, Grey, 1.0);
  });
  table(37, 36, 24, [](Canvas& c) {
    Cube(c, 2, 9, 8, Blue);
    Sphere(c, 19, 13, 5.5, Red);
    Triangle(c, 31.5, 12, 6, 1, Ink);
  });
  table(21, 36, 24, [](Canvas& c) {
    Sphere(c, 9, 12, 6.5, Green);
    ShadedEllipse(c, 21, 15, 6, 2.5, Orange);
    Triangle(c, 31.5, 12, 6, 1, Ink);
  });
  table(19, 24, 24, [](Canvas& c) {
    const std::vector<Point> front = {Point{3, 19}, Point{3, 11}, Point{8, 7}, Point{13, 11}, Point{13, 19}};
    std::vector<Point> back;
    for (const Point& p : front) back.push_back({p[0] + 7, p[1] - 4});
    Poly(c, back, Scale(Blue, 0.6));
    for (std::size_t i = 0; i < front.size(); ++i) Line(c, front[i][0], front[i][1], back[i][0], back[i][1], Ink, 0.8);
    Poly(c, front, LightBlue);
    Lines(c, front, Ink, 1.0, true);
  });
  table(20, 24, 24, [](Canvas& c) {
    Vase(c, 12, 5, 21, 6.5);
    Arc(c, 12, 5, 8, 200, 340, Ink, 1.1, true);
  });
  table(43, 24, 24, [](Canvas& c) { Patch(c, 2, 3, 22, 21, Blue, 1.0); });
  table(27, 24, 24, [](Canvas& c) {
    Text(c, 5, 4, "A", Scale(Blue, 0.55), 2.5);
    Text(c, 3.5, 2.5, "A", Blue, 2.5);
  });
  table(22, 24, 24, [](Canvas& c) { Text(c, 0.5, 7, "f(x)", Purple, 1.3); });
  table(26, 24, 24, [](Canvas& c) { PlaneGrid(c, 2, 7, 22, 19, DarkGreen, 1.0); });
  table(14, 24, 24, [](Canvas& c) {
    Disc(c, 12, 12, 10, Blue);
    Text(c, 7.5, 5, "?", White, 1.5);
  });

  // ---- Row 2: modes, deformation switch, rendering, undo and redo ----
  table(2, 24, 24, [](Canvas& c) { Camera(c, 2, 4, 20); });
  table(3, 24, 24, [](Canvas& c) {
    Poly(c, {Point{5, 3}, Point{5, 19}, Point{9, 15}, Point{12, 21}, Point{14.5, 20}, Point{11.5, 14}, Point{17, 14}}, White);
    Lines(c, {Point{5, 3}, Point{5, 19}, Point{9, 15}, Point{12, 21}, Point{14.5, 20}, Point{11.5, 14}, Point{17, 14}}, Ink, 1.0, true);
  });
  table(4, 24, 24, [](Canvas& c) {
    Frame(c, 2, 10, 10, 21, Grey, 1.2);
    Frame(c, 2, 3, 21, 21, Ink, 1.2);
    Arrow(c, 8, 15, 17, 6, Red, 1.6);
  });
  table(5, 24, 24, [](Canvas& c) { Arc(c, 12, 12, 8, 120, 420, Green, 2.2, true); });
  table(6, 24, 24, [](Canvas& c) { Spokes(c, 12, 12, {Point{12, 2}, Point{12, 22}, Point{2, 12}, Point{22, 12}}, Blue); });
  table(28, 24, 24, [](Canvas& c) { MeshTriangles(c, 3, 3, 21, 21, LightBlue, Ink, true); });
  table(47, 24, 24, [](Canvas& c) { Bone(c, 5, 19, 11, 10, 3.2); Bone(c, 11, 10, 19, 5, 3.2); });
  table(38, 24, 24, [](Canvas& c) {
    std::vector<Point> top, bottom;
    for (int k = 0; k <= 20; ++k) {
      const double x = 3 + k * 0.9, bend = 6 * std::sin(k / 20.0 * 3.14159);
      top.push_back({x, 8 + bend});
      bottom.push_back({x, 14 + bend});
    }
    std::vector<Point> shape = top;
    shape.insert(shape.end(), bottom.rbegin(), bottom.rend());
    Poly(c, shape, Orange);
    Lines(c, shape, Ink, 0.8, true);
  });
  table(39, 10, 24, [](Canvas& c) {
    std::vector<Point> p;
    for (int k = 0; k <= 16; ++k) p.push_back({4 + 3 * std::sin(k / 16.0 * 3.14159), 3 + k * 1.1});
    Lines(c, p, Orange, 2.2);
    Line(c, 1, 21, 9, 3, Red, 1.2);
  });
  table(32, 24, 24, [](Canvas& c) {
    Frame(c, 1, 3, 23, 21, Ink, 1);
    WireCube(c, 5, 6, 10, Blue, 1.1);
  });
  table(33, 24, 24, [](Canvas& c) {
    Rect(c, 1, 3, 23, 21, Ink);
    Rect(c, 2, 4, 22, 20, C(70, 80, 100));
    Sphere(c, 12, 12, 6.5, Orange);
  });
  table(34, 24, 24, [](Canvas& c) { FilmStrip(c, 1, 4, 23, 20); WireCube(c, 7, 7, 7, Blue, 1.0); });
  table(44, 24, 24, [](Canvas& c) { FilmStrip(c, 1, 4, 23, 20); Sphere(c, 12, 12, 4.5, Orange); });
  table(29, 24, 24, [](Canvas& c) { Arc(c, 12, 14, 7, 20, 160, Blue, 2.4, true); });
  table(41, 9, 24, [](Canvas& c) { Triangle(c, 4.5, 13, 6.5, 1, Ink); });
  table(40, 24, 24, [](Canvas& c) { Arc(c, 12, 14, 7, 160, 20, Blue, 2.4, true); });
  table(42, 9, 24, [](Canvas& c) { Triangle(c, 4.5, 13, 6.5, 1, Ink); });

  // ---- Profile editor ----
  table(15, 24, 24, [](Canvas& c) {
    Lines(c, {Point{3, 19}, Point{3, 9}, Point{9, 5}, Point{12, 11}, Point{12, 19}}, Ink, 1.2, true);
    Arrow(c, 13, 13, 22, 8, Green, 1.6);
  });
  table(16, 24, 24, [](Canvas& c) {
    Lines(c, {Point{3, 19}, Point{3, 9}, Point{9, 5}, Point{12, 11}, Point{12, 19}}, Ink, 1.2, true);
    Text(c, 5.5, 9, "1", Red, 1.1);
    Arrow(c, 13, 13, 22, 8, Green, 1.6);
  });
  table(17, 24, 24, [](Canvas& c) { Vase(c, 11, 4, 21, 6); Arc(c, 11, 4, 8, 200, 340, Green, 1.2, true); });
  table(18, 24, 24, [](Canvas& c) {
    Rect(c, 4, 3, 14, 21, Brown);
    Rect(c, 5.2, 4.2, 12.8, 19.8, C(230, 200, 150));
    Arrow(c, 11, 12, 22, 12, Green, 2.0);
  });
  table(45, 24, 24, [](Canvas& c) { Coil(c, 12, 4, 20, 7, Grey, 1.6); });

  // ---- Time bar (18 x 18; the play-mode pair 10 x 18) ----
  const Rgb t = C(50, 60, 80);
  table(100, 18, 18, [t](Canvas& c) { Rect(c, 4, 5, 6, 19, t); Triangle(c, 11, 12, 9, 2, t); Triangle(c, 17, 12, 9, 2, t); });
  table(101, 18, 18, [t](Canvas& c) { KeyDiamond(c, 17, 12, 4, Yellow); Triangle(c, 9, 12, 10, 2, t); });
  table(102, 18, 18, [t](Canvas& c) { Triangle(c, 9, 12, 10, 2, t); Triangle(c, 16, 12, 10, 2, t); });
  table(103, 18, 18, [t](Canvas& c) { Triangle(c, 10, 12, 10, 2, t); Rect(c, 16, 6, 18, 18, t); });
  table(104, 18, 18, [t](Canvas& c) { Rect(c, 6, 6, 8, 18, t); Triangle(c, 14, 12, 10, 0, t); });
  table(105, 18, 18, [t](Canvas& c) { Triangle(c, 8, 12, 10, 0, t); Triangle(c, 15, 12, 10, 0, t); });
  table(106, 18, 18, [t](Canvas& c) { KeyDiamond(c, 7, 12, 4, Yellow); Triangle(c, 15, 12, 10, 0, t); });
  table(107, 18, 18, [t](Canvas& c) { Triangle(c, 7, 12, 9, 0, t); Triangle(c, 13, 12, 9, 0, t); Rect(c, 18, 5, 20, 19, t); });
  table(108, 18, 18, [](Canvas& c) { Triangle(c, 12, 12, 14, 0, Green); });
  table(109, 18, 18, [](Canvas& c) { Frame(c, 3, 4, 21, 20, Ink, 1.2); Triangle(c, 12, 12, 10, 0, Green); });
  // The narrow pair is 13.3 design units wide.
  table(110, 10, 18, [](Canvas& c) { Arrow(c, 1.5, 12, 9.5, 12, Ink, 2.2); Rect(c, 10, 6, 12, 18, Ink); });
  table(111, 10, 18, [](Canvas& c) { Arc(c, 6.7, 12, 4.2, 90, 390, Ink, 2.0, true); });
  table(112, 18, 18, [](Canvas& c) { KeyDiamond(c, 10, 12, 7, Yellow); Text(c, 15, 11, "+", Red, 1.3); });
  table(113, 18, 18, [](Canvas& c) { KeyDiamond(c, 12, 12, 10, Paper); Text(c, 9, 7.5, "P", Blue, 1.4); });
  table(114, 18, 18, [](Canvas& c) { KeyDiamond(c, 12, 12, 10, Paper); Text(c, 9, 7.5, "S", Blue, 1.4); });
  table(115, 18, 18, [](Canvas& c) { KeyDiamond(c, 12, 12, 10, Paper); Text(c, 9, 7.5, "R", Blue, 1.4); });
  table(116, 18, 18, [](Canvas& c) { KeyDiamond(c, 12, 12, 10, Paper); Text(c, 9, 7.5, "D", Blue, 1.4); });
  table(117, 18, 18, [](Canvas& c) { KeyDiamond(c, 12, 12, 10, Paper); Text(c, 9, 7.5, "L", Blue, 1.4); });
  table(118, 18, 18, [](Canvas& c) {
    Rect(c, 4, 3, 10, 9, Blue);
    Line(c, 7, 9, 7, 18, Ink, 1.2);
    Line(c, 7, 13, 13, 13, Ink, 1.2);
    Line(c, 7, 18, 13, 18, Ink, 1.2);
    Rect(c, 13, 10.5, 19, 15.5, Orange);
    Rect(c, 13, 15.5, 19, 20.5, Orange);
  });
  table(119, 18, 18, [](Canvas& c) {
    Rect(c, 9, 2, 15, 7, Blue);
    Line(c, 12, 7, 12, 11, Ink, 1.2);
    Line(c, 5, 11, 19, 11, Ink, 1.2);
    for (double x : {5.0, 12.0, 19.0}) { Line(c, x, 11, x, 15, Ink, 1.2); Rect(c, x - 3, 15, x + 3, 20, Orange); }
  });

  // ---- Texture projection layouts (24 x 24): the texture sheet and where
  //      each part of the object lands on it ----
  auto layout = [&](const char* name, Drawer d) {
    add(Button(name, 24, 24, [d](Canvas& c) {
      // Only the sheet's outline, so that the disabled face shows the parts.
      Frame(c, 1.5, 1.5, 22.5, 22.5, Grey, 1.0);
      d(c);
    }));
  };
  layout("puv0.bmp", [](Canvas& c) {
    // Front and back side by side, the back seen mirrored.
    Rect(c, 3.5, 4, 11.5, 20, Blue);
    Rect(c, 12.5, 4, 20.5, 20, Orange);
    Triangle(c, 8.5, 12, 5, 0, White);
    Triangle(c, 15.5, 12, 5, 2, White);
  });
  layout("puv1.bmp", [](Canvas& c) { Rect(c, 4, 4, 20, 20, Blue); Mountains(c, 4, 9, 20, 20, LightBlue); });
  layout("quv1.bmp", [](Canvas& c) {
    // The box unfolded: four sides in a row, the top above and the bottom below.
    for (int i = 0; i < 4; ++i) Rect(c, 3 + i * 4.6, 9.6, 6.9 + i * 4.6, 14.4, i % 2 ? Blue : LightBlue);
    Rect(c, 7.6, 4.2, 11.5, 9, Orange);
    Rect(c, 7.6, 15, 11.5, 19.8, Green);
  });
  layout("quv2.bmp", [](Canvas& c) {
    // Three views: front, side and top in their own blocks.
    Rect(c, 3.5, 3.5, 13, 13, Blue);
    Rect(c, 14, 3.5, 20.5, 13, LightBlue);
    Rect(c, 3.5, 14, 13, 20.5, Orange);
  });
  layout("cuv0.bmp", [](Canvas& c) {
    Disc(c, 12, 5.8, 3.2, Orange);
    Rect(c, 3.5, 9.6, 20.5, 14.4, Blue);
    Disc(c, 12, 18.2, 3.2, Green);
  });
  layout("cuv1.bmp", [](Canvas& c) {
    Disc(c, 7, 7, 3.6, Orange);
    Disc(c, 15.5, 7, 3.6, Green);
    Rect(c, 3.5, 12.5, 20.5, 20, Blue);
  });
  layout("cuv2.bmp", [](Canvas& c) {
    Rect(c, 3.5, 4, 20.5, 20, Blue);
    for (double x : {7.75, 12.0, 16.25}) Line(c, x, 4, x, 20, LightBlue, 0.8);
  });
  layout("suv0.bmp", [](Canvas& c) {
    // Longitude and latitude as a plain grid.
    Rect(c, 3.5, 6, 20.5, 18, Blue);
    for (double x : {7.75, 12.0, 16.25}) Line(c, x, 6, x, 18, LightBlue, 0.8);
    for (double y : {9.0, 12.0, 15.0}) Line(c, 3.5, y, 20.5, y, LightBlue, 0.8);
  });
  layout("suv1.bmp", [](Canvas& c) {
    // The rows narrow toward the poles.
    auto half = [](double y) { return 8.5 * std::cos((y - 12) / 6.2 * 3.14159 / 2); };
    c.Paint([&](double x, double y) { return y >= 6 && y <= 18 && std::abs(x - 12) <= half(y); }, Blue);
    for (double k : {-0.5, 0.0, 0.5}) {
      std::vector<Point> m;
      for (int s = 0; s <= 12; ++s) {
        const double y = 6 + s;
        m.push_back({12 + k * half(y), y});
      }
      Lines(c, m, LightBlue, 0.8);
    }
    for (double y : {9.0, 12.0, 15.0}) Line(c, 12 - half(y), y, 12 + half(y), y, LightBlue, 0.8);
  });

  // ---- Landscape tool ----
  // Undo and redo of the height field (18 x 16).
  add(Button("UNDO1816.BMP", 18, 16, [](Canvas& c) { Arc(c, 13.5, 15, 8, 20, 160, Blue, 2.6, true); }));
  add(Button("REDO1816.BMP", 18, 16, [](Canvas& c) { Arc(c, 13.5, 15, 8, 160, 20, Blue, 2.6, true); }));
  // The noise kinds (25 x 16): rolling hills and sharp ridges.
  add(Button("fbas.bmp", 25, 16, [](Canvas& c) {
    c.Paint([](double x, double y) {
      return y >= 21 - 6 * (1 + std::sin(x * 0.42 - 1.2)) * (0.7 + 0.3 * std::sin(x * 0.17));
    }, Green);
    Rect(c, 1, 20, 36.5, 22, DarkGreen);
  }));
  add(Button("fridg.bmp", 25, 16, [](Canvas& c) {
    // Ridged noise folds the waves: sharp crests between round valleys.
    auto top = [](double x) { return 20 - 3 - 13 * (1 - std::abs(std::sin(x * 0.16 - 0.3))) * (0.75 + 0.25 * std::sin(x * 0.1)); };
    c.Paint([top](double x, double y) { return y >= top(x); }, Brown);
    c.Paint([top](double x, double y) { return y >= top(x) && y <= top(x) + 2.2 && top(x) < 9; }, White);
    Rect(c, 1, 20, 36.5, 22, DarkGreen);
  }));
  // The brush profiles (25 x 16): the raise across the brush, centre high.
  auto profile = [&](const char* name, std::function<double(double)> f) {
    add(Button(name, 25, 16, [f](Canvas& c) {
      c.Paint([f](double x, double y) {
        const double d = std::abs(x - 18.75) / 15;
        return d < 1 && y >= 20 - 16 * f(1 - d);
      }, Orange);
      Rect(c, 2, 20, 35.5, 22, Ink);
    }));
  };
  profile("FRACFS.BMP", [](double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); });
  profile("FRACFSIN.BMP", [](double t) { return std::sin(t * 3.14159265 / 2); });
  profile("FRACFL.BMP", [](double t) { return t; });
  profile("FRACFK.BMP", [](double t) { return t > 0 ? 0.75 : 0.0; });
  // The brush shapes (16 x 16).
  add(Button("FRACBCIRC.BMP", 16, 16, [](Canvas& c) { Disc(c, 12, 12, 9, Orange); Disc(c, 12, 12, 2, Ink); }));
  add(Button("FRACBREC.BMP", 16, 16, [](Canvas& c) { Rect(c, 3.5, 3.5, 20.5, 20.5, Orange); Disc(c, 12, 12, 2, Ink); }));

  // ---- Deform mode (24 x 24) ----
  add(Button("SelOb.bmp", 24, 24, [](Canvas& c) {
    Cube(c, 5, 6, 11, Blue);
    for (const Point& k : {Point{2, 3}, Point{22, 3}, Point{2, 22}, Point{22, 22}}) {
      const double sx = k[0] < 12 ? 1 : -1, sy = k[1] < 12 ? 1 : -1;
      Line(c, k[0], k[1], k[0] + 4 * sx, k[1], Red, 1.4);
      Line(c, k[0], k[1], k[0], k[1] + 4 * sy, Red, 1.4);
    }
  }));
  // A bar along the deform axis bent, twisted or tapered: `offset` moves the
  // axis sideways at height t (0 top, 1 bottom), `half` gives its width.
  auto deformed = [&](const std::string& name, std::function<double(double)> offset,
                      std::function<double(double)> half) {
    add(Button(name, 24, 24, [offset, half](Canvas& c) {
      c.Paint([=](double x, double y) {
        if (y < 3 || y > 21) return false;
        const double t = (y - 3) / 18;
        return std::abs(x - 12 - offset(t)) <= half(t);
      }, [=](double x, double y) {
        const double t = (y - 3) / 18;
        const double u = (x - 12 - offset(t)) / std::max(0.1, half(t));
        return Lit(Orange, u * 0.9, -0.1, std::sqrt(std::max(0.0, 1 - u * u * 0.8)));
      });
      Line(c, 12, 1.5, 12, 22.5, Ink, 0.6);
    }));
  };
  // A flat ribbon along the axis turned by `angle` (radians) at height t:
  // its front light, its back dark.
  auto twisted = [&](const std::string& name, std::function<double(double)> angle, double arrowY) {
    add(Button(name, 24, 24, [angle, arrowY](Canvas& c) {
      c.Paint([=](double x, double y) {
        if (y < 3 || y > 21) return false;
        return std::abs(x - 12) <= 0.6 + 7.5 * std::abs(std::cos(angle((y - 3) / 18)));
      }, [=](double, double y) {
        return std::cos(angle((y - 3) / 18)) >= 0 ? Orange : Scale(Orange, 0.55);
      });
      Line(c, 12, 1.5, 12, 22.5, Ink, 0.6);
      // The turn: the front half of a flat ring round the axis, arrow at its end.
      std::vector<Point> ring;
      for (int k = 0; k <= 16; ++k) {
        const double a = 3.14159265 * (0.1 + 0.8 * k / 16.0);
        ring.push_back({12 - 10 * std::cos(a), arrowY + 2.6 * std::sin(a)});
      }
      Lines(c, ring, Blue, 1.9);
      const Point e = ring.back();
      Poly(c, {Point{e[0] + 3.2, e[1] - 3.4}, Point{e[0] + 1.6, e[1] + 2.6}, Point{e[0] - 3.0, e[1] - 0.8}}, Blue);
    }));
  };
  const auto straight = [](double) { return 0.0; };
  const auto even = [](double) { return 3.2; };
  // Bend: both halves, the upper end, the lower end.
  deformed("BEND1.BMP", [](double t) { return 7 * (1 - 4 * (t - 0.5) * (t - 0.5)) - 3; }, even);
  deformed("BEND2.BMP", [](double t) { return t < 0.5 ? 7 * (0.5 - t) * (0.5 - t) * 4 : 0; }, even);
  deformed("BEND3.BMP", [](double t) { return t > 0.5 ? 7 * (t - 0.5) * (t - 0.5) * 4 : 0; }, even);
  // Taper: widest in the middle, the upper middle, the lower middle, toward
  // the top, toward the bottom.
  const auto bulge = [](double at) {
    return [at](double t) { return 2 + 6 * std::exp(-(t - at) * (t - at) * 12); };
  };
  deformed("BEND4.BMP", straight, bulge(0.5));
  deformed("BEND5.BMP", straight, bulge(0.25));
  deformed("BEND6.BMP", straight, bulge(0.75));
  deformed("BEND7.BMP", straight, [](double t) { return 8 - 6 * t; });
  deformed("BEND8.BMP", straight, [](double t) { return 2 + 6 * t; });
  // Twist: along the whole axis, the upper end, the lower end.
  constexpr double halfTurn = 3.14159265;
  twisted("BEND9.BMP", [halfTurn](double t) { return t * halfTurn; }, 12);
  twisted("BEND10.BMP", [halfTurn](double t) { return t < 0.5 ? (0.5 - t) * 2 * halfTurn : 0; }, 5);
  twisted("BEND11.BMP", [halfTurn](double t) { return t > 0.5 ? (t - 0.5) * 2 * halfTurn : 0; }, 19);

  // ---- Bone mode ----
  add(Button("bone.bmp", 24, 24, [](Canvas& c) { Bone(c, 5, 19, 19, 5, 4.5); }));
  add(Button("bonepnt.bmp", 24, 24, [](Canvas& c) {
    Bone(c, 4, 20, 16, 8, 3.8);
    for (const Point& q : {Point{15, 20}, Point{20, 15}, Point{21, 21}, Point{5, 6}})
      Rect(c, q[0] - 1.6, q[1] - 1.6, q[0] + 1.6, q[1] + 1.6, Red);
  }));
  add(Button("bonew.bmp", 24, 24, [](Canvas& c) {
    Bone(c, 4, 14, 13, 5, 3.6);
    // A weight gauge: bars rising to the full weight.
    for (int i = 0; i < 4; ++i) Rect(c, 10 + i * 3.4, 21 - (i + 1) * 2.6, 12.4 + i * 3.4, 21, i == 3 ? Red : Blue);
  }));
  // The falloffs (25 x 16): the weight from the inner radius (left, full)
  // to the outer radius (right, none).
  auto falloff = [&](const char* name, std::function<double(double)> w) {
    add(Button(name, 25, 16, [w](Canvas& c) {
      c.Paint([w](double x, double y) {
        if (x < 3 || x > 34.5) return false;
        return y >= 20 - 16 * w(1 - (x - 3) / 31.5);
      }, LightBlue);
      std::vector<Point> edge;
      for (int k = 0; k <= 40; ++k) {
        const double x = 3 + k * 31.5 / 40;
        edge.push_back({x, 20 - 16 * w(1 - (x - 3) / 31.5)});
      }
      Lines(c, edge, Blue, 1.4);
      Rect(c, 2, 20, 35.5, 22, Ink);
    }));
  };
  falloff("bonei1.bmp", [](double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); });
  falloff("bonei3.bmp", [](double t) { return std::cos((1 - t) * 3.14159265 / 2); });
  falloff("bonei2.bmp", [](double t) { return 1 - std::sin((1 - t) * 3.14159265 / 2); });
  falloff("bonei4.bmp", [](double t) { return t; });
  // The 3-D cursor's moves: free, across only, up and down only.
  add(Button("MOVE1.BMP", 24, 24, [](Canvas& c) {
    Spokes(c, 12, 12, {Point{12, 2}, Point{12, 22}, Point{2, 12}, Point{22, 12}}, Blue);
    Disc(c, 12, 12, 2.2, Red);
  }));
  add(Button("MOVE2.BMP", 24, 24, [](Canvas& c) {
    Poly(c, {Point{6, 7}, Point{23, 7}, Point{18, 19}, Point{1, 19}}, C(200, 215, 235));
    Spokes(c, 12, 13, {Point{1.5, 13}, Point{22.5, 13}, Point{15, 4.5}, Point{9, 21.5}}, Blue);
    Disc(c, 12, 13, 2.2, Red);
  }));
  add(Button("MOVE3.BMP", 24, 24, [](Canvas& c) {
    Spokes(c, 12, 12, {Point{12, 1.5}, Point{12, 22.5}}, Blue, 1.8);
    Line(c, 5, 12, 19, 12, Grey, 0.8);
    Disc(c, 12, 12, 2.2, Red);
  }));

  // ---- Edit mode: selection levels, kinematics, children, axes (24 x 24) ----
  // Facets: the cube with its front face picked out.
  add(Button("SelFac.bmp", 24, 24, [](Canvas& c) {
    Cube(c, 4, 6, 13, Blue);
    Poly(c, {Point{4, 10.55}, Point{17, 10.55}, Point{17, 23.55}, Point{4, 23.55}}, Red);
    WireCube(c, 4, 5.5, 13, Ink, 0.8);
  }));
  // Points: the cube's wire frame with its corners picked out.
  add(Button("SelPnt.bmp", 24, 24, [](Canvas& c) {
    WireCube(c, 4, 5, 13, Blue, 1.1);
    const double d = 13 * 0.4;
    for (const Point& q : {Point{4, 5 + d}, Point{17, 5 + d}, Point{17, 18 + d}, Point{4, 18 + d}, Point{4 + d, 5},
                           Point{17 + d, 5}, Point{17 + d, 18}})
      Rect(c, q[0] - 1.7, q[1] - 1.7, q[0] + 1.7, q[1] + 1.7, Red);
  }));
  // Forward kinematics: a two-link chain turned at its root, the rest following.
  add(Button("fk.bmp", 24, 24, [](Canvas& c) {
    Lines(c, {Point{4, 20}, Point{12, 12}, Point{20, 9}}, Blue, 2.2);
    for (const Point& q : {Point{4, 20}, Point{12, 12}, Point{20, 9}}) Disc(c, q[0], q[1], 2.0, Ink);
    Arc(c, 4, 20, 8, 70, 20, Red, 1.4, true);
    Text(c, 13, 15, "f", Ink, 1.2);
  }));
  // Inverse kinematics: the chain's end drawn to a target, the joints giving way.
  add(Button("ik.bmp", 24, 24, [](Canvas& c) {
    Lines(c, {Point{4, 20}, Point{9, 10}, Point{18, 6}}, Blue, 2.2);
    for (const Point& q : {Point{4, 20}, Point{9, 10}, Point{18, 6}}) Disc(c, q[0], q[1], 2.0, Ink);
    Frame(c, 17, 15, 23, 21, Red, 1.2);
    Arrow(c, 18, 7.5, 19.5, 14.5, Red, 1.3);
    Text(c, 3, 1, "i", Ink, 1.2);
  }));
  // A moved parent carries its children, or leaves them where they are.
  auto children = [&](const std::string& name, bool carried) {
    add(Button(name, 24, 24, [carried](Canvas& c) {
      Cube(c, 2, 3, 8, Blue);
      Cube(c, carried ? 13 : 9, 13, 6, Green);
      if (carried) Line(c, 8, 12, 14, 15.5, Ink, 1.0);
      else Line(c, 6, 12, 6, 15, Ink, 1.0);
      Arrow(c, 4, 21.5, 21.5, 21.5, Red, 1.3);
      if (carried) Arrow(c, 13, 10.5, 21.5, 10.5, Red, 1.0);
    }));
  };
  children("parchild.bmp", true);
  children("parnochild.bmp", false);
  // Keys at an animation frame: set where the object now is, or the later
  // keys shifted by the same move.
  add(Button("moveabs.bmp", 24, 24, [](Canvas& c) {
    Line(c, 2, 19, 22, 19, Grey, 0.9);
    for (double x : {5.0, 12.0, 19.0}) KeyDiamond(c, x, 19, 5, x == 12 ? Red : Paper);
    Cube(c, 8, 3, 7, Blue);
    Arrow(c, 12, 12.5, 12, 16, Red, 1.1);
  }));
  add(Button("moverel.bmp", 24, 24, [](Canvas& c) {
    Line(c, 2, 19, 22, 19, Grey, 0.9);
    for (double x : {5.0, 12.0, 19.0}) KeyDiamond(c, x, 19, 5, x >= 12 ? Red : Paper);
    Cube(c, 8, 3, 7, Blue);
    Arrow(c, 11, 14, 22, 14, Red, 1.1);
  }));
  // The position group's box: the corners and the centre that the move
  // pivot can take (51 x 52 pixels; the point buttons sit on its corners).
  add(Picture{"boxkoord.bmp", 51, 52, 51, 52, [](Canvas& c) {
    const Point front[4] = {Point{2.5, 16.5}, Point{33.5, 16.5}, Point{33.5, 48.5}, Point{2.5, 48.5}};
    const Point back[4] = {Point{16.5, 2.5}, Point{47.5, 2.5}, Point{47.5, 34.5}, Point{16.5, 34.5}};
    Poly(c, {front[0], back[0], back[1], back[2], front[2], front[3]}, C(205, 220, 240));
    Lines(c, {back[3], back[0]}, Grey, 1.2);
    Lines(c, {back[3], back[2]}, Grey, 1.2);
    Lines(c, {back[3], front[3]}, Grey, 1.2);
    Lines(c, {front[0], front[1], front[2], front[3]}, Blue, 1.6, true);
    Lines(c, {front[0], back[0], back[1], front[1]}, Blue, 1.6);
    Lines(c, {back[1], back[2], front[2]}, Blue, 1.6);
  }, true, ""});
  add(Picture{"boxkoordbutt.bmp", 9, 9, 9, 9, [](Canvas& c) {
    Rect(c, 0.5, 0.5, 8.5, 8.5, Ink);
    Rect(c, 1.6, 1.6, 7.4, 7.4, Red);
  }, true, ""});

  // ---- Scale and rotate tools: the axis choices ----
  // The axes' colours: X red, Y green, Z blue.
  const std::array<Rgb, 3> axisColour = {Red, Green, Blue};
  const std::array<std::string, 3> axisLetter = {"X", "Y", "Z"};
  // World axes (24 x 24): a square in the view plane and the directions it
  // grows in; the last two keep its proportions.
  auto worldScale = [&](const std::string& name, std::vector<Point> ends, bool cube) {
    add(Button(name, 24, 24, [ends, cube](Canvas& c) {
      if (cube) Cube(c, 7, 7, 8, LightBlue);
      else Rect(c, 8, 8, 16, 16, LightBlue);
      Spokes(c, 12, 12, ends, Blue, 1.5);
    }));
  };
  worldScale("ws1.BMP", {Point{1.5, 12}, Point{22.5, 12}, Point{12, 1.5}, Point{12, 22.5}}, false);
  worldScale("ws2.BMP", {Point{2, 2}, Point{22, 2}, Point{2, 22}, Point{22, 22}}, false);
  worldScale("ws3.BMP", {Point{1.5, 12}, Point{22.5, 12}}, false);
  worldScale("ws4.BMP", {Point{12, 1.5}, Point{12, 22.5}}, false);
  worldScale("ws5.BMP", {Point{2.5, 21.5}, Point{22, 2}, Point{2.5, 2.5}, Point{21.5, 21.5}}, true);
  // Own axes (28 x 17): the letters of the axes that scale, each over a
  // double arrow in its colour; one axis, or a plane of two.
  auto ownScale = [&](const std::string& name, std::vector<int> axes) {
    add(Button(name, 28, 17, [axes, axisColour, axisLetter](Canvas& c) {
      const double span = 39.5 / double(axes.size());
      for (std::size_t k = 0; k < axes.size(); ++k) {
        const double x0 = k * span + 2, x1 = (k + 1) * span - 2, mid = (x0 + x1) / 2;
        const Rgb col = axisColour[std::size_t(axes[k])];
        Text(c, mid - 4.75, 1.5, axisLetter[std::size_t(axes[k])], col, 1.9);
        Arrow(c, mid, 20.5, x0, 20.5, col, 1.3);
        Arrow(c, mid, 20.5, x1, 20.5, col, 1.3);
      }
    }));
  };
  ownScale("as1.BMP", {0});
  ownScale("as2.BMP", {1});
  ownScale("as3.BMP", {2});
  ownScale("as4.BMP", {1, 2});
  ownScale("as5.BMP", {0, 2});
  ownScale("as6.BMP", {0, 1});
  // All three own axes at once: a box and its three axes pointing out.
  add(Button("move4.BMP", 24, 24, [axisColour](Canvas& c) {
    Cube(c, 4, 9, 9, Grey);
    Arrow(c, 8.5, 16.5, 23, 16.5, axisColour[0], 1.5);
    Arrow(c, 8.5, 16.5, 8.5, 1.5, axisColour[1], 1.5);
    Arrow(c, 8.5, 16.5, 17.5, 7.5, axisColour[2], 1.5);
  }));
  // Turning about the view axis: the axis seen end-on, an arrow round it.
  add(Button("ROT2.BMP", 24, 24, [](Canvas& c) {
    Arc(c, 12, 12, 8.5, 120, 420, Blue, 1.8, true);
    Disc(c, 12, 12, 2.6, Red);
    Disc(c, 12, 12, 1.0, White);
  }));
  // Turning about one own axis: the axis in its colour, a ring round it.
  for (std::size_t k = 0; k < 3; ++k)
    add(Button("SCALE" + std::to_string(k + 3) + ".BMP", 24, 24, [k, axisColour, axisLetter](Canvas& c) {
      const Rgb col = axisColour[k];
      Line(c, 12, 3, 12, 22, col, 1.6);
      std::vector<Point> ring;
      for (int i = 0; i <= 18; ++i) {
        const double a = 3.14159265 * (0.05 + 0.9 * i / 18.0);
        ring.push_back({12 - 9 * std::cos(a), 14 + 3 * std::sin(a)});
      }
      Lines(c, ring, Ink, 1.5);
      const Point e = ring.back();
      Poly(c, {Point{e[0] + 2.8, e[1] - 3.2}, Point{e[0] + 1.4, e[1] + 2.4}, Point{e[0] - 2.8, e[1] - 0.6}}, Ink);
      Text(c, 15, 1, axisLetter[k], col, 1.3);
    }));
  // The world's axes: upright, in their colours, from a fixed corner.
  add(Button("waxis.bmp", 24, 24, [axisColour](Canvas& c) {
    Arrow(c, 6, 18, 22.5, 18, axisColour[0], 1.5);
    Arrow(c, 6, 18, 6, 1.5, axisColour[1], 1.5);
    Arrow(c, 6, 18, 14.5, 10, axisColour[2], 1.5);
    Disc(c, 6, 18, 1.6, Ink);
  }));
  // The object's own axis frame, turned against the world.
  add(Button("obaxis.bmp", 24, 24, [axisColour](Canvas& c) {
    Cube(c, 3, 12, 7, Grey);
    Arrow(c, 6.5, 17, 22, 12, axisColour[0], 1.5);
    Arrow(c, 6.5, 17, 10, 1.5, axisColour[1], 1.5);
    Arrow(c, 6.5, 17, 15.5, 23, axisColour[2], 1.5);
    Disc(c, 6.5, 17, 1.6, Ink);
  }));
  // Scale and rotate keys at an animation frame: set at this frame only, or
  // the later keys changed by the same scale or turn.
  auto toolKeys = [&](const std::string& name, bool later, bool turn) {
    add(Button(name, 24, 24, [later, turn](Canvas& c) {
      Line(c, 2, 19, 22, 19, Grey, 0.9);
      for (double x : {5.0, 12.0, 19.0}) KeyDiamond(c, x, 19, 5, x == 12 || (later && x > 12) ? Red : Paper);
      if (turn) {
        Arc(c, 12, 8, 6, 120, 420, Blue, 1.6, true);
      } else {
        Frame(c, 8.5, 6.5, 13.5, 11.5, Grey, 1.0);
        Frame(c, 6.5, 2.5, 17.5, 13.5, Blue, 1.4);
      }
      if (later) Arrow(c, 14, 14.5, 22, 14.5, Red, 1.0);
    }));
  };
  toolKeys("scaleabs.bmp", false, false);
  toolKeys("scalerel.bmp", true, false);
  toolKeys("rotabs.bmp", false, true);
  toolKeys("rotrel.bmp", true, true);
  // The pivot of a scale or a turn: the tool's own pivot (a cross among
  // the objects), each object about its own origin, or the object's origin
  // in its own axes.
  auto pivot = [&](const std::string& name, int form, bool turn) {
    add(Button(name, 24, 24, [form, turn, axisColour](Canvas& c) {
      if (form == 1) {
        Cube(c, 2, 11, 6, Blue);
        Cube(c, 14, 11, 6, Blue);
        Disc(c, 5, 14, 1.4, Red);
        Disc(c, 17, 14, 1.4, Red);
      } else {
        Cube(c, 6, 8, 10, Blue);
        if (form == 0) {
          Line(c, 11.5, 1.5, 11.5, 8, Red, 1.4);
          Line(c, 5, 4.5, 18, 4.5, Red, 1.4);
        } else {
          Arrow(c, 11, 13, 22, 13, axisColour[0], 1.3);
          Arrow(c, 11, 13, 11, 2, axisColour[1], 1.3);
          Disc(c, 11, 13, 1.6, Red);
        }
      }
      if (turn) Arc(c, 12, 12, 10.5, 200, 340, Ink, 1.2, true);
      else Arrow(c, 15, 21.5, 22.5, 21.5, Ink, 1.0);
    }));
  };
  pivot("gsc1.bmp", 0, false);
  pivot("gsc2.bmp", 1, false);
  pivot("gsc3.bmp", 2, false);
  pivot("grot1.bmp", 0, true);
  pivot("grot2.bmp", 1, true);
  pivot("grot3.bmp", 2, true);

  // The fire dialog's picture (27 x 50): a flame over its ground plate.
  add(Picture{"fire.bmp", 27, 50, 27, 50, [](Canvas& c) {
    Flame(c, 13.5, 3, 44, 24);
    ShadedEllipse(c, 13.5, 45.5, 12.5, 3.5, Grey);
  }, true, {}});

  // ---- Light editor ----
  // The fire shapes (21 x 21): the flame's outline as the renderer fills
  // it, its radius at each height (0 at the foot, 1 at the top) scaled to
  // the widest point; shape 8 is a ball.
  const std::array<std::function<double(double)>, 7> fireRadius = {
      [](double h) { return 1 - h; },
      [](double h) { return 3.8 * std::pow(h, 0.5556) * (1 - h) * (1 - h); },
      [](double h) { return 2.4 * std::pow(h, 0.4545) * (1 - h); },
      [](double h) { return 1.5 * std::pow(h, 0.2) * std::sqrt(1 - h); },
      [](double) { return 1.0; },
      [](double h) { return std::pow(h, 0.1429); },
      [](double h) { return 1.3 * std::pow(h, 0.1429) * std::sqrt(1 - 0.7 * h); },
  };
  const auto flameShade = [](double x, double y) {
    const double heat = std::clamp(1 - std::abs(x - 12) / 10 - (21 - y) / 40, 0.0, 1.0);
    return Mix(Red, Yellow, heat);
  };
  for (std::size_t k = 0; k < 8; ++k)
    add(Button("fz" + std::to_string(k + 1) + ".bmp", 21, 21, [k, fireRadius, flameShade](Canvas& c) {
      if (k == 7) {
        c.Paint([](double x, double y) { return (x - 12) * (x - 12) + (y - 12) * (y - 12) <= 81; }, flameShade);
        return;
      }
      double widest = 0;
      for (int i = 0; i <= 100; ++i) widest = std::max(widest, fireRadius[k](i / 100.0));
      c.Paint([&](double x, double y) {
        if (y < 2 || y > 22) return false;
        return std::abs(x - 12) <= 9.5 * fireRadius[k]((22 - y) / 20) / widest;
      }, flameShade);
    }));
  // Colours from red outward to violet, as in a rainbow.
  const std::array<Rgb, 6> bands = {Red, Orange, Yellow, Green, Blue, Purple};
  // The halo's and ring's rainbow colouring (20 x 20).
  add(Button("rainbow.bmp", 20, 20, [bands](Canvas& c) {
    for (std::size_t k = 0; k < bands.size(); ++k) Arc(c, 12, 19, 10.5 - 1.5 * k, 0, 180, bands[k], 1.6, false);
  }));
  // The lens-flare spot kinds (24 x 24): three spots along the flare line,
  // plain, each in rainbow rings, or only the far ones in rings.
  for (int kind = 0; kind < 3; ++kind)
    add(Button("bl" + std::to_string(kind + 1) + ".bmp", 24, 24, [kind, bands](Canvas& c) {
      Line(c, 2, 22, 22, 2, Grey, 0.7);
      const std::array<Point, 3> at = {Point{5.5, 18.5}, Point{12, 12}, Point{18, 6}};
      const std::array<double, 3> size = {3.5, 2.6, 4.5};
      for (std::size_t k = 0; k < 3; ++k) {
        const bool rings = kind == 1 || (kind == 2 && k == 2);
        if (!rings) {
          Disc(c, at[k][0], at[k][1], size[k], C(225, 230, 240));
          continue;
        }
        for (std::size_t b = 0; b < bands.size(); ++b)
          Disc(c, at[k][0], at[k][1], size[k] * (1 - 0.15 * double(b)), bands[b]);
      }
    }));

  // ---- Background editor pages ----
  // A snow crystal: six arms with two side twigs each.
  auto flake = [](Canvas& c, double cx, double cy, double r, Rgb col, double w) {
    for (int k = 0; k < 6; ++k) {
      const double a = k * 3.14159265 / 3, ca = std::cos(a), sa = std::sin(a);
      Line(c, cx, cy, cx + r * ca, cy + r * sa, col, w);
      for (double side : {-1.0, 1.0}) {
        const double b = a + side * 0.75;
        const double bx = cx + 0.55 * r * ca, by = cy + 0.55 * r * sa;
        Line(c, bx, by, bx + 0.35 * r * std::cos(b), by + 0.35 * r * std::sin(b), col, w * 0.8);
      }
    }
  };
  // A grey cloud along the top.
  auto cloud = [](Canvas& c) {
    for (const auto& [x, y, r] : {std::array<double, 3>{7, 7, 4.5}, std::array<double, 3>{12.5, 5.5, 5.5}, std::array<double, 3>{18, 7.5, 4.2}})
      Disc(c, x, y, r, C(170, 178, 192));
    Rect(c, 7, 7.5, 18, 11.5, C(170, 178, 192));
  };
  const Rgb drop = C(60, 120, 215), snowInk = C(70, 130, 200);
  // The three rain and snow presets (25 x 25): steady rain from a cloud,
  // thick falling snow, a few large flakes hanging still.
  add(Button("srain.bmp", 25, 25, [cloud, drop](Canvas& c) {
    cloud(c);
    for (const auto& [x, y] : {Point{6, 14}, Point{11, 16}, Point{16, 14}, Point{21, 16}, Point{8.5, 20}, Point{18.5, 20}})
      Line(c, x, y, x - 1.6, y + 4, drop, 1.3);
  }));
  add(Button("sflake.bmp", 25, 25, [cloud, flake, snowInk](Canvas& c) {
    cloud(c);
    for (const auto& [x, y] : {Point{6, 15.5}, Point{13, 18.5}, Point{20, 15}, Point{8, 21.5}, Point{18.5, 21.5}})
      flake(c, x, y, 2.3, snowInk, 0.8);
  }));
  add(Button("sflake2.bmp", 25, 25, [flake, snowInk](Canvas& c) {
    flake(c, 8, 8, 6, snowInk, 1.3);
    flake(c, 17, 17, 5.5, snowInk, 1.3);
  }));
  // Rain or snow (20 x 20): falling drops, one crystal.
  add(Button("rain.bmp", 20, 20, [drop](Canvas& c) {
    for (const auto& [x, y] : {Point{6, 3}, Point{14, 5}, Point{20, 2}, Point{9, 13}, Point{17, 14}})
      Line(c, x, y, x - 2, y + 6, drop, 1.6);
  }));
  add(Button("snow.bmp", 20, 20, [flake, snowInk](Canvas& c) { flake(c, 12, 12, 9.5, snowInk, 1.5); }));
  // The four kinds of star (20 x 20) on the night sky: from many faint
  // points to a few bright stars with rays.
  for (int k = 0; k < 4; ++k)
    add(Button("startyp" + std::to_string(k + 1) + ".bmp", 20, 20, [k](Canvas& c) {
      Rect(c, 0, 0, 24, 24, C(20, 30, 70));
      const Rgb star = Mix(C(150, 160, 190), White, k / 3.0);
      const int n = 12 - 3 * k;
      for (int i = 0; i < n; ++i) {
        // Scattered by a fixed hash, the same on every run.
        auto scatter = [](double v) { return 3 + 18 * (v - std::floor(v)); };
        const double x = scatter(std::sin(i * 12.9898 + k * 4.1) * 43758.5453);
        const double y = scatter(std::sin(i * 78.233 + k * 1.7) * 24634.6345);
        Disc(c, x, y, 0.8 + 0.45 * k, star);
        if (k == 3) {
          Line(c, x - 3.2, y, x + 3.2, y, star, 0.7);
          Line(c, x, y - 3.2, x, y + 3.2, star, 0.7);
        }
      }
    }));
  // Fog down to the scene (16 x 16): fog bands above the ground, the arrow
  // bringing their lower limit down onto it.
  add(Button("fogh.bmp", 16, 16, [](Canvas& c) {
    for (double y : {4.0, 8.5}) Line(c, 2, y, 15, y, Grey, 2.2);
    Rect(c, 1, 20, 23, 23, Brown);
    Arrow(c, 19, 2, 19, 19, Blue, 1.8);
  }));

  // ---- Material editor: the sides a bitmap is projected onto ----
  // A facet kind (front faces, back faces, both) as a small tile: solid,
  // outlined with a hatch, or half of each.
  auto faceTile = [](Canvas& c, double x, double y, double s, int kind) {
    if (kind != 1) Poly(c, {Point{x, y}, Point{x + s, y}, Point{kind == 2 ? x : x + s, y + s}, Point{x, y + s}}, Orange);
    if (kind != 0) {
      Frame(c, x, y, x + s, y + s, Brown, 1.1);
      for (double d = 2.5; d < 2 * s; d += 3)
        c.Paint([=](double px, double py) {
          return px >= x && px <= x + s && py >= y && py <= y + s && std::abs((px - x) + (py - y) - d) < 0.5 &&
                 (kind == 1 || (px - x) + (py - y) > s);
        }, Brown);
    }
  };
  // The flat projection (29 x 21): the image seen edge-on in the middle,
  // the side it reaches (row: the near side, the far side, both) and the
  // facets it lands on (column).
  for (int p = 0; p < 9; ++p)
    add(Button("bpro" + std::to_string(p) + ".bmp", 29, 21, [p, faceTile](Canvas& c) {
      const int column = p / 3, row = p % 3;
      Rect(c, 15.5, 3, 17.6, 21, Ink);
      for (int k = 0; k < 4; ++k) Rect(c, 15.5, 3 + k * 4.5, 17.6, 5.2 + k * 4.5, White);
      if (row != 1) { Arrow(c, 14.5, 12, 8, 12, Blue, 1.4); faceTile(c, 1, 8, 7, column); }
      if (row != 0) { Arrow(c, 18.6, 12, 25, 12, Blue, 1.4); faceTile(c, 25, 8, 7, column); }
    }));
  // The cylindrical projection (29 x 21): seen from above, the image wrapped
  // round the axis, reaching outward, inward or both, onto the facet kind.
  for (int k = 0; k < 9; ++k)
    add(Button("bzpro" + std::to_string(k) + ".bmp", 29, 21, [k, faceTile](Canvas& c) {
      const int row = k / 3, column = k % 3;
      Arc(c, 12, 12, 8, 0, 360, Grey, 1.6, false);
      if (row != 1) Arrow(c, 17.7, 6.3, 22, 2, Blue, 1.3);
      if (row != 0) Arrow(c, 6.3, 6.3, 11, 11, Blue, 1.3);
      faceTile(c, 23, 12, 8, column);
    }));
  // The other projections (29 x 21): the facet kind alone.
  for (int k = 0; k < 3; ++k)
    add(Button("bz1pro" + std::to_string(k) + ".bmp", 29, 21, [k, faceTile](Canvas& c) { faceTile(c, 10.5, 6, 12, k); }));
  // The mark beside each row of the flat sides (17 x 21): the image sheet.
  Picture sheet = Button("bpro.bmp", 17, 21, [](Canvas& c) {
    Checker(c, 3, 4, 17, 20, 3.5);
    Frame(c, 3, 4, 17, 20, Ink, 0.9);
  });
  sheet.maskName = "Dbpro.bmp";
  add(sheet);

  // ---- Preview quality (20 x 18) and preview size (17 x 17) ----
  // A ball on the ground, drawn better at each step: an outline sketch,
  // plain shading, a hard shadow, a soft shadow, soft shadow and smooth
  // edges.
  for (int q = 0; q < 5; ++q)
    add(Button("pmq" + std::to_string(q + 1) + ".bmp", 20, 18, [q](Canvas& c) {
      Rect(c, 1, 19, 25.7, 21.5, Grey);
      if (q >= 2) {
        const double soft = q >= 3 ? 1.0 : 0.0;
        c.Paint([](double x, double y) {
          const double u = (x - 17) / 8, v = (y - 18.5) / 2.6;
          return u * u + v * v <= 1;
        }, [soft](double x, double y) {
          const double u = (x - 17) / 8, v = (y - 18.5) / 2.6;
          return Mix(C(60, 60, 70), Grey, soft * std::sqrt(u * u + v * v));
        });
      }
      if (q == 0) {
        Arc(c, 12, 11, 7, 0, 360, Ink, 1.3, false);
      } else if (q == 1) {
        Disc(c, 12, 11, 7.5, Red);
      } else {
        Sphere(c, 12, 11, 7.5, Red);
      }
      if (q == 4) Star(c, 22.5, 4.5, 3.8, Yellow);
    }));
  auto magnifier = [&](const char* name, bool plus) {
    add(Button(name, 17, 17, [plus](Canvas& c) {
      Line(c, 14, 14, 21, 21, Brown, 3.4);
      Disc(c, 10, 10, 7.5, Ink);
      Disc(c, 10, 10, 6, C(225, 240, 250));
      Line(c, 6.5, 10, 13.5, 10, Ink, 1.8);
      if (plus) Line(c, 10, 6.5, 10, 13.5, Ink, 1.8);
    }));
  };
  magnifier("lupep.bmp", true);
  magnifier("lupen.bmp", false);

  // ---- Key editor: cut, copy and paste of frames and keys (18 x 18), the
  //      animation length (22 x 18) ----
  add(Button("cut.bmp", 18, 18, [](Canvas& c) {
    FilmStrip(c, 1, 1, 23, 9);
    Scissors(c, 12, 8, 15, Red);
  }));
  add(Button("copdel.bmp", 18, 18, [](Canvas& c) {
    KeyDiamond(c, 12, 6, 5, Yellow);
    Scissors(c, 12, 8, 15, Red);
  }));
  add(Button("copy.bmp", 18, 18, [](Canvas& c) {
    // The copied key stays where it was; its copy lies beside it.
    KeyDiamond(c, 8.5, 8.5, 6, Yellow);
    Lines(c, {Point{15.5, 9.5}, Point{21.5, 15.5}, Point{15.5, 21.5}, Point{9.5, 15.5}}, Ink, 1.2, true);
    KeyDiamond(c, 15.5, 15.5, 5, Mix(Yellow, White, 0.5));
  }));
  add(Button("pastedel.bmp", 18, 18, [](Canvas& c) {
    Clipboard(c, 3, 1, 21, 23);
    KeyDiamond(c, 12, 11, 5, Yellow);
    Rect(c, 5.5, 18, 18.5, 20.5, Red);
  }));
  add(Button("paste.bmp", 18, 18, [](Canvas& c) {
    Clipboard(c, 3, 1, 21, 23);
    KeyDiamond(c, 12, 11, 5, Yellow);
    Triangle(c, 12, 18.5, 5, 3, Green);
  }));
  add(Button("anmtime.bmp", 22, 18, [](Canvas& c) {
    // A stopwatch.
    Rect(c, 12.2, 1, 17.2, 3.5, Ink);
    Disc(c, 14.7, 14, 9.5, Ink);
    Disc(c, 14.7, 14, 7.8, White);
    Line(c, 14.7, 14, 14.7, 8, Red, 1.4);
    Line(c, 14.7, 14, 18.5, 16, Ink, 1.2);
    Line(c, 21.5, 5.5, 23.5, 3.5, Ink, 1.6);
  }));

  // ---- Other buttons ----
  add(Button("b11.bmp", 18, 18, [](Canvas& c) {
    Line(c, 2, 16, 22, 16, Ink, 1.4);
    for (double x : {5.0, 12.0, 19.0}) KeyDiamond(c, x, 10, 3.6, Yellow);
    for (double x : {5.0, 12.0, 19.0}) Line(c, x, 14, x, 18, Ink, 1.0);
  }));
  // The pictures of the primitive and NURBS dialogs, 50 x 50.
  auto primitive = [&](const char* name, Drawer d) { add(Button(name, 50, 50, std::move(d))); };
  primitive("ASPHERE.BMP", [](Canvas& c) { Sphere(c, 12, 12, 10, Blue); });
  primitive("ADISC.BMP", [](Canvas& c) { ShadedEllipse(c, 12, 12, 10.5, 4.5, Orange); });
  primitive("ACYLCLOSE.BMP", [](Canvas& c) { Revolved(c, 12, 5, 20, [](double) { return 7.0; }, Blue, true); });
  primitive("ACYLOPEN.BMP", [](Canvas& c) {
    Revolved(c, 12, 5, 20, [](double) { return 7.5; }, Green, false);
    Ellipse(c, 12, 5, 7.5, 2.6, Scale(Green, 0.45));
  });
  primitive("BOX.BMP", [](Canvas& c) { WireCube(c, 4, 5, 13, Blue, 1.4); });
  primitive("AELLIPSOID.BMP", [](Canvas& c) { ShadedEllipse(c, 12, 12, 10.5, 7, Purple); });
  primitive("ACONE.BMP", [](Canvas& c) { Revolved(c, 12, 3, 20, [](double t) { return 0.2 + 8 * t; }, Orange, false); });
  primitive("ATCONE.BMP", [](Canvas& c) { Revolved(c, 12, 5, 20, [](double t) { return 3.5 + 5 * t; }, Orange, true); });
  primitive("ATORUS.BMP", [](Canvas& c) {
    ShadedEllipse(c, 12, 12, 10.5, 6, Red);
    Ellipse(c, 12, 11.5, 4.2, 1.8, Paper);
  });
  primitive("AHYPERBO.BMP", [](Canvas& c) {
    Revolved(c, 12, 4, 20, [](double t) { return 4 + 4.5 * std::abs(2 * t - 1); }, Sky, true);
  });
  primitive("ANURBS.BMP", [](Canvas& c) { Patch(c, 2, 3, 22, 21, Blue, 1.4); });
  primitive("BILLB.BMP", [](Canvas& c) {
    Rect(c, 10.5, 14, 13.5, 21, Brown);
    Sphere(c, 12, 9, 7, Green);
  });
  add(Button("modell.bmp", 24, 24, [](Canvas& c) { WireCube(c, 3, 4, 12, Blue, 1.3); }));
  add(Button("anim.bmp", 24, 24, [](Canvas& c) {
    FilmStrip(c, 1, 4, 23, 20);
    Triangle(c, 12.5, 12, 8, 0, Red);
  }));
  add(Button("snap.bmp", 17, 17, [](Canvas& c) {
    Arc(c, 12, 10, 6.5, 180, 360, Red, 4.0, false);
    Rect(c, 3.5, 6, 8, 10, Red);
    Rect(c, 16, 6, 20.5, 10, Red);
    Rect(c, 3.5, 2, 8, 6, Grey);
    Rect(c, 16, 2, 20.5, 6, Grey);
    Disc(c, 12, 21, 1.8, Ink);
  }));
  // The profile editor's point kinds: straight lines and a spline curve.
  add(Button("ex_linear.bmp", 28, 28, [](Canvas& c) {
    Lines(c, {Point{3, 20}, Point{9, 6}, Point{15, 18}, Point{21, 5}}, Blue, 1.8);
    for (const Point& q : {Point{3, 20}, Point{9, 6}, Point{15, 18}, Point{21, 5}}) Rect(c, q[0] - 1.5, q[1] - 1.5, q[0] + 1.5, q[1] + 1.5, Ink);
  }));
  add(Button("ex_spline.bmp", 28, 28, [](Canvas& c) {
    std::vector<Point> p;
    for (int k = 0; k <= 24; ++k) p.push_back({3 + k * 0.75, 12.5 - 7.5 * std::sin(k / 24.0 * 2 * 3.14159)});
    Lines(c, p, Blue, 1.8);
    for (const Point& q : {Point{3, 12.5}, Point{12, 12.5}, Point{21, 12.5}}) Rect(c, q[0] - 1.5, q[1] - 1.5, q[0] + 1.5, q[1] + 1.5, Ink);
  }));
  add(Button("rast.bmp", 17, 17, [](Canvas& c) { Grid(c, 3, 3, 21, 21, 3, Blue, 1.4); }));
  // The render window's frame player: play, pause, stop (19 x 19).
  add(Button("avipl.bmp", 19, 19, [](Canvas& c) { Triangle(c, 13, 12, 13, 0, DarkGreen); }));
  add(Button("avipa.bmp", 19, 19, [](Canvas& c) {
    Rect(c, 6, 5, 10, 19, Blue);
    Rect(c, 14, 5, 18, 19, Blue);
  }));
  add(Button("avist.bmp", 19, 19, [](Canvas& c) { Rect(c, 6, 6, 18, 18, Red); }));
  add(Button("WSize.bmp", 12, 12, [](Canvas& c) {
    Frame(c, 8, 3, 21, 15, Ink, 2.0);
    Rect(c, 3, 9, 16, 21, White);
    Frame(c, 3, 9, 16, 21, Ink, 2.0);
    Rect(c, 3, 9, 16, 12, Ink);
  }));
  add(Button("WSizeMax.bmp", 12, 12, [](Canvas& c) {
    Rect(c, 3, 3, 21, 21, White);
    Frame(c, 3, 3, 21, 21, Ink, 2.0);
    Rect(c, 3, 3, 21, 7, Ink);
  }));

  // ---- Scene tree (16 x 16; the material pair 14 x 14) ----
  auto tree = [&](const std::string& name, int size, Drawer d) { add(Button(name, size, size, std::move(d))); };
  tree("obsel_ob.bmp", 16, [](Canvas& c) { Sphere(c, 12, 12, 9.5, Green); });
  tree("obsel_cam.bmp", 16, [](Canvas& c) { Camera(c, 1, 3, 22); });
  tree("obsel_bkg.bmp", 16, [](Canvas& c) {
    c.Paint([](double x, double y) { return x >= 1 && x <= 23 && y >= 2 && y <= 22; },
            [](double, double y) { return Mix(C(40, 90, 200), C(190, 225, 250), (y - 2) / 20); });
    Ellipse(c, 10, 12, 6, 3, White);
  });
  tree("obsel_lgt.bmp", 16, [](Canvas& c) { Bulb(c, 12, 9, 7); });
  tree("obsel_pla.bmp", 16, [](Canvas& c) { PlaneGrid(c, 1, 6, 23, 20, DarkGreen, 1.5); });
  tree("obsel_f.bmp", 16, [](Canvas& c) { MeshTriangles(c, 2, 2, 22, 22, LightBlue, Ink, false); });
  tree("obsel_cyl.bmp", 16, [](Canvas& c) { Revolved(c, 12, 5, 20, [](double) { return 8.0; }, Blue, true); });
  tree("obsel_cle.bmp", 16, [](Canvas& c) { ShadedEllipse(c, 12, 13, 10.5, 5.5, Orange); });
  tree("obsel_nurb.bmp", 16, [](Canvas& c) { Patch(c, 1, 2, 23, 22, Blue, 1.6); });
  tree("obsel_fire.bmp", 16, [](Canvas& c) { Flame(c, 12, 2, 22, 16); });
  tree("obsel_bone.bmp", 16, [](Canvas& c) { Bone(c, 5, 19, 19, 5, 4.5); });
  tree("obselarealgt.bmp", 16, [](Canvas& c) {
    Rect(c, 3, 3, 21, 9, Yellow);
    Frame(c, 3, 3, 21, 9, Orange, 1.2);
    for (double x : {6.0, 12.0, 18.0}) Line(c, x, 11, x - 2, 21, Orange, 1.6);
  });
  tree("obselhand.bmp", 16, [](Canvas& c) {
    Line(c, 12, 2, 12, 22, Red, 2.0);
    Line(c, 2, 12, 22, 12, Green, 2.0);
    Line(c, 5, 19, 19, 5, Blue, 2.0);
  });
  tree("obselsel.bmp", 16, [](Canvas& c) {
    for (const auto& p : {Point{5, 6}, Point{17, 4}, Point{11, 12}, Point{4, 19}, Point{19, 18}})
      Rect(c, p[0] - 2.5, p[1] - 2.5, p[0] + 2.5, p[1] + 2.5, Red);
  });
  tree("obselself.bmp", 16, [](Canvas& c) {
    Poly(c, {Point{2, 20}, Point{12, 3}, Point{22, 20}}, Red);
    Lines(c, {Point{2, 20}, Point{12, 3}, Point{22, 20}}, Ink, 1.4, true);
    Line(c, 12, 3, 12, 20, Ink, 1.4);
  });
  tree("maticon.bmp", 14, [](Canvas& c) { Sphere(c, 12, 12, 11, Purple); });
  tree("matref.bmp", 14, [](Canvas& c) {
    Sphere(c, 9, 14, 8, Purple);
    Arrow(c, 12, 13, 22, 3, Ink, 2.4);
  });
  tree("obsel_fuv.bmp", 16, [](Canvas& c) {
    MeshTriangles(c, 2, 2, 22, 22, LightBlue, Ink, false);
    Checker(c, 12, 12, 22, 22, 3.4);
  });
  tree("obselselfuv.bmp", 16, [](Canvas& c) {
    Poly(c, {Point{2, 20}, Point{12, 3}, Point{22, 20}}, Red);
    Checker(c, 12, 12, 22, 22, 3.4);
  });
  tree("obselsd.bmp", 16, [](Canvas& c) {
    c.Paint([](double x, double y) {
      const double u = (x - 12) / 10, v = (y - 12) / 9;
      return std::pow(std::abs(u), 2.6) + std::pow(std::abs(v), 2.6) <= 1;
    }, [](double x, double y) { return Lit(LightBlue, (x - 12) / 11, (y - 12) / 11, 0.6); });
  });
  tree("obselsduv.bmp", 16, [](Canvas& c) {
    c.Paint([](double x, double y) {
      const double u = (x - 12) / 10, v = (y - 12) / 9;
      return std::pow(std::abs(u), 2.6) + std::pow(std::abs(v), 2.6) <= 1;
    }, [](double x, double y) { return Lit(LightBlue, (x - 12) / 11, (y - 12) / 11, 0.6); });
    Checker(c, 12, 12, 22, 22, 3.4);
  });
  tree("hv.bmp", 16, [](Canvas& c) { Eye(c, 12, 12, 10); Cross(c, 2, 2, 22, 22); });
  tree("hr.bmp", 16, [](Canvas& c) { Rect(c, 2, 4, 22, 20, Ink); Sphere(c, 12, 12, 6, Orange); Cross(c, 2, 2, 22, 22); });

  // ---- Menu pictures (on the menu colour) ----
  auto menu = [&](const std::string& name, int w, int h, Drawer d) {
    Picture p{name, w, h, double(w), double(h), std::move(d), false, {}};
    add(std::move(p));
  };
  menu("Primitives.bmp", 40, 40, [](Canvas& c) { Cube(c, 3, 14, 16, Blue); Sphere(c, 28, 14, 9, Red); });
  menu("Mbox.bmp", 40, 40, [](Canvas& c) { Cube(c, 7, 6, 21, Blue); });
  menu("MaSphere.bmp", 40, 40, [](Canvas& c) { Sphere(c, 20, 20, 15, Red); });
  menu("MaEllipsoid.bmp", 40, 40, [](Canvas& c) { ShadedEllipse(c, 20, 20, 17, 10, Green); });
  menu("MaCylClose.bmp", 40, 40, [](Canvas& c) {
    Revolved(c, 20, 9, 32, [](double) { return 12.0; }, Orange, true);
  });
  menu("MaCylOpen.bmp", 40, 40, [](Canvas& c) {
    // The open end shows the tube's dark inside within a light rim.
    Revolved(c, 20, 9, 32, [](double) { return 12.0; }, Orange, false);
    Ellipse(c, 20, 9, 12, 4.2, Mix(Orange, White, 0.4));
    Ellipse(c, 20, 9.2, 10.6, 3.4, Scale(Orange, 0.25));
  });
  menu("MaHyperbo.bmp", 40, 40, [](Canvas& c) {
    Revolved(c, 20, 7, 33, [](double t) { return 6 + 22 * (t - 0.5) * (t - 0.5) * 2; }, Purple, true);
  });
  menu("MaCone.bmp", 40, 40, [](Canvas& c) {
    Revolved(c, 20, 5, 33, [](double t) { return 0.2 + 13.5 * t; }, Blue, false);
  });
  menu("MaTCone.bmp", 40, 40, [](Canvas& c) {
    Revolved(c, 20, 9, 33, [](double t) { return 5.5 + 8.5 * t; }, Blue, true);
  });
  menu("MaTorus.bmp", 40, 40, [](Canvas& c) {
    c.Paint([](double x, double y) {
      const double u = (x - 20) / 17, v = (y - 20) / 9;
      const double d = std::sqrt(u * u + v * v);
      return d <= 1 && d >= 0.42;
    }, [](double x, double y) {
      const double u = (x - 20) / 17, v = (y - 20) / 9;
      const double d = std::sqrt(u * u + v * v);
      const double s = (d - 0.71) / 0.29;  // -1 inner edge .. 1 outer edge
      const double nz = std::sqrt(std::max(0.0, 1 - s * s));
      return Lit(Red, s * u / std::max(d, 1e-6), s * v / std::max(d, 1e-6), nz);
    });
  });
  menu("MaDisc.bmp", 40, 40, [](Canvas& c) {
    ShadedEllipse(c, 20, 21, 16, 7, Green);
    Ellipse(c, 20, 20, 16, 6.5, Mix(Green, White, 0.3));
  });
  const std::array<const char*, 4> sides = {"N_AddRowL.bmp", "N_AddRowR.bmp", "N_AddRowU.bmp", "N_AddRowD.bmp"};
  for (int side = 0; side < 4; ++side)
    menu(sides[side], 24, 24, [side](Canvas& c) {
      // The patch's control grid with the new row or column on one side.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Rect(c, 8 + i * 4 - 1, 8 + j * 4 - 1, 8 + i * 4 + 1, 8 + j * 4 + 1, Blue);
      for (int k = 0; k < 3; ++k) {
        double x = 0, y = 0;
        switch (side) {
          case 0: x = 3; y = 8 + k * 4; break;
          case 1: x = 21; y = 8 + k * 4; break;
          case 2: x = 8 + k * 4; y = 3; break;
          default: x = 8 + k * 4; y = 21; break;
        }
        Rect(c, x - 1.3, y - 1.3, x + 1.3, y + 1.3, Red);
      }
    });

  // ---- The eleven layouts: each cell outlined, the camera view filled ----
  struct Cell {
    double x0, y0, x1, y1;
    int kind;
  };
  const std::vector<std::vector<Cell>> layouts = {
      {{0, 0, 1, .5, 2}, {0, .5, 1, 1, 0}},
      {{0, 0, .5, 1, 0}, {.5, 0, 1, 1, 2}},
      {{0, 0, .5, 1, 1}, {.5, 0, 1, .5, 2}, {.5, .5, 1, 1, 0}},
      {{0, 0, .5, .5, 1}, {0, .5, .5, 1, 0}, {.5, 0, 1, 1, 2}},
      {{0, 0, 1, .5, 1}, {0, .5, .5, 1, 0}, {.5, .5, 1, 1, 2}},
      {{0, 0, .5, .5, 1}, {.5, 0, 1, .5, 2}, {0, .5, 1, 1, 0}},
      {{0, 0, .5, 1, 1}, {.5, 0, 1, 1. / 3, 2}, {.5, 1. / 3, 1, 2. / 3, 3}, {.5, 2. / 3, 1, 1, 0}},
      {{0, 0, .5, 1. / 3, 1}, {0, 1. / 3, .5, 2. / 3, 3}, {0, 2. / 3, .5, 1, 0}, {.5, 0, 1, 1, 2}},
      {{0, 0, 1, .5, 2}, {0, .5, 1. / 3, 1, 0}, {1. / 3, .5, 2. / 3, 1, 1}, {2. / 3, .5, 1, 1, 3}},
      {{0, 0, 1. / 3, .5, 0}, {1. / 3, 0, 2. / 3, .5, 1}, {2. / 3, 0, 1, .5, 2}, {0, .5, 1, 1, 2}},
      {{0, 0, .5, .5, 1}, {.5, 0, 1, .5, 2}, {0, .5, .5, 1, 0}, {.5, .5, 1, 1, 3}},
  };
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const std::vector<Cell> cells = layouts[i];
    menu("views" + std::to_string(i + 1) + ".bmp", 48, 36, [cells](Canvas& c) {
      const double x0 = 2, y0 = 2, w = 44, h = 32;
      for (const Cell& cell : cells) {
        const double a = x0 + cell.x0 * w + 1, b = y0 + cell.y0 * h + 1;
        const double e = x0 + cell.x1 * w - 1, f = y0 + cell.y1 * h - 1;
        Rect(c, a, b, e, f, cell.kind == 0 ? C(120, 160, 220) : C(90, 95, 105));
        Rect(c, a, b, e, b + 2.5, C(60, 100, 160));
        if (cell.kind == 0) Sphere(c, (a + e) / 2, (b + f) / 2 + 1, std::min(e - a, f - b) * 0.22, Orange);
        else Grid(c, a + 2, b + 4, e - 2, f - 2, 3, C(150, 155, 165), 0.6);
      }
    });
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: icon_maker <folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  int written = 0;
  for (const Picture& p : AllPictures()) {
    Canvas canvas(p.width, p.height, p.designWidth, p.designHeight);
    p.draw(canvas);
    bool ok;
    if (p.masked) {
      // "B36.BMP" gets "DB36.BMP", the lower-case names a lower-case "d".
      const bool upper = std::none_of(p.name.begin(), p.name.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
      ok = WriteMaskedPair(canvas, folder, p.name, p.maskName.empty() ? (upper ? "D" : "d") + p.name : p.maskName);
    } else {
      ok = WriteOnBackground(canvas, folder, p.name, MenuBack);
    }
    if (!ok) {
      std::fprintf(stderr, "icon_maker: cannot write %s%s\n", folder.c_str(), p.name.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("icon_maker: %d pictures in %s\n", written, folder.c_str());
  return 0;
}
