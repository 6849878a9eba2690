// Writes the 101 frames of the About box's animated logo (and the splash
// picture, frame 1) as 24-bit BMP files: a shaded sphere lit by a light
// that circles it, the program's name, and a bee flying round the sphere.
//
// Usage: make_about_frames <output folder>; the files are bee01.bmp ..
// bee09.bmp, bee10.bmp .. bee101.bmp.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Each frame is painted back to front into a fresh array of floating-point colours, then rounded
// to bytes and written out before the next begins. The shapes reach the image through one clipped
// blend, so later ones cover earlier ones and may hang over the border; only the background
// gradient and the writer address pixels directly. No state passes between frames: a single angle
// derived from the frame number moves both the light and the bee.
constexpr int Width = 318;
constexpr int Height = 109;
constexpr int FrameCount = 101;

struct Rgb {
  double r, g, b;
};

struct Image {
  std::vector<Rgb> pixels = std::vector<Rgb>(Width * Height);
  // Rows run from the top down and nothing is checked here, so callers must keep x and y inside
  // the picture.
  Rgb& at(int x, int y) { return pixels[y * Width + x]; }
  // Moves the pixel towards c by the fraction alpha: 0 leaves it alone, 1 replaces it. Pixels
  // outside the picture are dropped, which lets the shapes loop over their whole bounding box
  // without clipping.
  void blend(int x, int y, Rgb c, double alpha) {
    if (x < 0 || y < 0 || x >= Width || y >= Height || alpha <= 0) return;
    alpha = std::min(alpha, 1.0);
    Rgb& p = at(x, y);
    p = {p.r + (c.r - p.r) * alpha, p.g + (c.g - p.g) * alpha, p.b + (c.b - p.b) * alpha};
  }
};

// Fills an ellipse with soft edges (a pixel's cover is its distance from
// the rim in pixels).
void FillEllipse(Image& image, double cx, double cy, double rx, double ry, Rgb colour, double alpha = 1) {
  for (int y = int(cy - ry - 2); y <= int(cy + ry + 2); ++y)
    for (int x = int(cx - rx - 2); x <= int(cx + rx + 2); ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const double d = std::sqrt(dx * dx + dy * dy);
      // The distance is scaled by the smaller radius, so it is exact for circles and approximate
      // for long ellipses. A pixel centre on the rim gets half cover, and one half a pixel inside
      // gets full cover.
      const double edge = (1 - d) * std::min(rx, ry);
      image.blend(x, y, colour, alpha * std::clamp(edge + 0.5, 0.0, 1.0));
    }
}

void Background(Image& image) {
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const double t = double(y) / (Height - 1);
      image.at(x, y) = {24 + 40 * t, 30 + 44 * t, 52 + 18 * t};
    }
  // A few fixed stars.
  unsigned seed = 12345;
  for (int i = 0; i < 40; ++i) {
    // The seed starts the same for every frame and the unsigned product wraps, so the stars stay
    // still through the animation.
    seed = seed * 1103515245u + 12345u;
    const int x = int((seed >> 8) % Width);
    seed = seed * 1103515245u + 12345u;
    const int y = int((seed >> 8) % (Height / 2));
    image.blend(x, y, {220, 225, 255}, 0.35 + 0.4 * ((seed >> 4) % 100) / 100.0);
  }
}

// The sphere, lit by a light that circles it with the frame.
void Sphere(Image& image, double cx, double cy, double radius, double phase) {
  // y grows downwards, so the negative ly puts the light above the sphere. Being constant and
  // non-zero, it also keeps both vector lengths, ll and hl, above zero for the divisions.
  const double lx = std::cos(phase) * 0.8, ly = -0.45, lz = std::sin(phase) * 0.8 + 0.6;
  const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
    for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x) {
      const double nx = (x + 0.5 - cx) / radius, ny = (y + 0.5 - cy) / radius;
      const double r2 = nx * nx + ny * ny;
      // Outside the disc 1 - r2 would be negative and have no real square root for nz.
      if (r2 > 1.0) continue;
      const double nz = std::sqrt(1 - r2);
      const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
      // Blinn highlight towards the viewer (0, 0, 1).
      double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
      const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
      hx /= hl, hy /= hl, hz /= hl;
      const double spec = std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), 40);
      const double a = 0.12 + 0.88 * diffuse;
      Rgb c{60 + 150 * a + 255 * spec, 110 + 110 * a + 255 * spec, 170 + 70 * a + 255 * spec};
      // The highlight is added on top of the body colour and can pass 255: red may reach 60 + 150
      // + 255 = 465.
      c = {std::min(c.r, 255.0), std::min(c.g, 255.0), std::min(c.b, 255.0)};
      const double edge = (1 - std::sqrt(r2)) * radius;
      image.blend(x, y, c, std::clamp(edge + 0.5, 0.0, 1.0));
    }
}

// A bee seen from the side, wings up or down.
void Bee(Image& image, double x, double y, double scale, bool wingsUp, bool facingRight) {
  const double dir = facingRight ? 1 : -1;
  // The wing goes first so that the body covers its root; at 0.7 alpha the background shows
  // through it.
  FillEllipse(image, x - 2 * dir * scale, y - (wingsUp ? 6 : 1) * scale, 5 * scale, 3.5 * scale,
              {235, 240, 255}, 0.7);
  FillEllipse(image, x, y, 7 * scale, 4.5 * scale, {240, 190, 40});
  for (int s = -1; s <= 1; s += 2)
    FillEllipse(image, x + s * 2.2 * scale, y, 1.1 * scale, 4.3 * scale, {40, 30, 20});
  FillEllipse(image, x + dir * 7 * scale, y - 0.5 * scale, 2.6 * scale, 2.6 * scale, {40, 30, 20});
}

// The program's name in a 5 x 7 pixel font, scaled.
void Title(Image& image, int left, int top, int scale) {
  struct Glyph {
    char letter;
    const char* rows[7];
  };
  static const Glyph glyphs[] = {
      {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
      {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
      {'L', {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
      {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
      {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
      {'S', {"01111", "10000", "10000", "01110", "00001", "00001", "11110"}},
      {'T', {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
      {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
  };
  const std::string text = "HALVESTRA";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = nullptr;
    for (const Glyph& g : glyphs)
      if (g.letter == text[i]) glyph = &g;
    if (!glyph) continue;
    // A letter takes six columns, five of glyph and one of gap. At scale 3 the step is 18 pixels,
    // so nine letters from x = 128 end before x = 287, inside the 318 wide picture.
    const int x0 = left + int(i) * 6 * scale;
    for (int row = 0; row < 7; ++row)
      for (int column = 0; column < 5; ++column) {
        if (glyph->rows[row][column] != '1') continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) {
            const int x = x0 + column * scale + dx, y = top + row * scale + dy;
            // The shadow falls one pixel right and down, on a spot this scan has yet to reach.
            // Where that spot belongs to the letter, the opaque blend below later covers it, so
            // the shadow shows only beyond the strokes.
            image.blend(x + 1, y + 1, {10, 10, 20}, 0.6);
            image.blend(x, y, {236, 206, 110 + 20.0 * row}, 1);
          }
      }
  }
}

bool WriteBmp(const std::string& path, Image& image) {
  // BMP rows are padded to a multiple of four bytes: 318 * 3 = 954 becomes 956. The padding stays
  // zero from the vector's fill.
  const int rowBytes = (Width * 3 + 3) & ~3;
  const std::uint32_t dataBytes = std::uint32_t(rowBytes * Height);
  std::vector<std::uint8_t> file(54 + dataBytes, 0);
  // The header's numbers are little-endian, so they are stored byte by byte whatever the host's
  // order. Fields not set below keep their zero, which for the compression field means
  // uncompressed.
  auto put16 = [&](int at, std::uint32_t v) { file[at] = v & 255, file[at + 1] = (v >> 8) & 255; };
  auto put32 = [&](int at, std::uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
  file[0] = 'B', file[1] = 'M';
  put32(2, 54 + dataBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, Width);
  put32(22, Height);
  put16(26, 1);
  put16(28, 24);
  put32(34, dataBytes);
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < Height; ++y) {
    // A positive height in the header means the rows are stored bottom up, so picture row 0 goes
    // last in the file.
    std::uint8_t* row = &file[54 + std::size_t(Height - 1 - y) * rowBytes];
    for (int x = 0; x < Width; ++x) {
      const Rgb& p = image.at(x, y);
      // Pixels are stored blue, green, red.
      row[3 * x] = std::uint8_t(std::clamp(std::lround(p.b), 0L, 255L));
      row[3 * x + 1] = std::uint8_t(std::clamp(std::lround(p.g), 0L, 255L));
      row[3 * x + 2] = std::uint8_t(std::clamp(std::lround(p.r), 0L, 255L));
    }
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The close comes first in the test so that it happens even after a short write; its own result
  // catches errors in flushing buffered data.
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_about_frames <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const double cx = 62, cy = 56, radius = 36;
  for (int frame = 1; frame <= FrameCount; ++frame) {
    // Dividing by the frame count, not one less, stops the last frame one step short of a full
    // turn (about 356.4 degrees), so the loop returns to frame 1 without showing the same position
    // twice.
    const double turn = 2 * std::numbers::pi * (frame - 1) / FrameCount;
    Image image;
    Background(image);
    // The bee circles the sphere on a tilted ellipse: behind it on the far
    // half of the path, in front of it on the near half.
    const double bx = cx + std::cos(turn) * 54, by = cy + std::sin(turn) * 16 - std::cos(turn) * 8;
    // With y downwards, a negative sine is the upper, far half of the path. There bx grows with
    // the turn, so the same sign also means flying right.
    const bool behind = std::sin(turn) < 0;
    const double scale = behind ? 0.8 : 1.1;
    const bool wingsUp = frame % 2 == 0;
    const bool right = std::sin(turn) < 0;  // the way it flies
    if (behind) Bee(image, bx, by, scale, wingsUp, right);
    Sphere(image, cx, cy, radius, turn);
    if (!behind) Bee(image, bx, by, scale, wingsUp, right);
    Title(image, 128, 30, 3);
    char name[32];
    std::snprintf(name, sizeof name, frame < 10 ? "/bee0%d.bmp" : "/bee%d.bmp", frame);
    // The folder must already exist, as opening a file does not create it. The first failure ends
    // the run and leaves the frames already written.
    if (!WriteBmp(folder + name, image)) {
      std::fprintf(stderr, "make_about_frames: cannot write %s%s\n", folder.c_str(), name);
      return 1;
    }
  }
  return 0;
}
