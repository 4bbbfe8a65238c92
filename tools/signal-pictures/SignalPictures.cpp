// Writes the signal strength pictures the information panel shows:
// Signal_0.bmp .. Signal_5.bmp, five bars of which the first N are lit,
// as uncompressed 24-bit bitmaps of 100 x 73 pixels.
//
//   signal-pictures <folder>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 73;
constexpr int kLevels = 6;  // 0 .. 5 lit bars
constexpr int kBars = 5;
constexpr int kBarWidth = 14;
constexpr int kBarGap = 5;
constexpr int kBarStep = 13;  // each bar is this much taller than the one before
constexpr int kMargin = 5;    // keeps the corner pixels background: the panel draws it transparent

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kBackground{255, 255, 255};
constexpr Rgb kUnlitFill{208, 208, 208};
constexpr Rgb kUnlitEdge{150, 150, 150};
constexpr Rgb kLitEdge{40, 40, 40};
// Weak signals in warm colours, good ones in green.
constexpr std::array<Rgb, kLevels> kLitFill = {{{0, 0, 0},
                                                 {200, 40, 40},
                                                 {230, 140, 20},
                                                 {170, 190, 30},
                                                 {60, 170, 60},
                                                 {30, 150, 50}}};

class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(kWidth * kHeight), kBackground) {}

  // y counts from the bottom row, as the bitmap stores it.
  void fill(int left, int bottom, int width, int height, Rgb colour) {
    for (int y = bottom; y < bottom + height; ++y) {
      for (int x = left; x < left + width; ++x) at(x, y) = colour;
    }
  }
  void frame(int left, int bottom, int width, int height, Rgb colour) {
    for (int x = left; x < left + width; ++x) at(x, bottom) = at(x, bottom + height - 1) = colour;
    for (int y = bottom; y < bottom + height; ++y) at(left, y) = at(left + width - 1, y) = colour;
  }

  bool writeBmp(const std::filesystem::path& file) const {
    constexpr std::uint32_t rowBytes = (kWidth * 3 + 3) & ~3u;
    constexpr std::uint32_t imageBytes = rowBytes * kHeight;
    constexpr std::uint32_t headerBytes = 14 + 40;
    std::vector<std::uint8_t> bytes;
    const auto u16 = [&](std::uint16_t v) {
      bytes.push_back(static_cast<std::uint8_t>(v));
      bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto u32 = [&](std::uint32_t v) {
      u16(static_cast<std::uint16_t>(v));
      u16(static_cast<std::uint16_t>(v >> 16));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    u32(headerBytes + imageBytes);
    u32(0);  // reserved
    u32(headerBytes);
    u32(40);  // information header size
    u32(kWidth);
    u32(kHeight);  // positive: bottom row first
    u16(1);        // planes
    u16(24);       // bits per pixel
    u32(0);        // no compression
    u32(imageBytes);
    u32(2835);  // 72 dpi
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb p = pixels_[static_cast<std::size_t>(y * kWidth + x)];
        bytes.insert(bytes.end(), {p.b, p.g, p.r});
      }
      bytes.resize(bytes.size() + (rowBytes - kWidth * 3), 0);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  }

 private:
  Rgb& at(int x, int y) { return pixels_[static_cast<std::size_t>(y * kWidth + x)]; }

  std::vector<Rgb> pixels_;
};

Canvas drawLevel(int level) {
  Canvas canvas;
  for (int bar = 0; bar < kBars; ++bar) {
    const int left = kMargin + bar * (kBarWidth + kBarGap);
    const int height = kBarStep * (bar + 1);
    const bool lit = bar < level;
    canvas.fill(left, kMargin, kBarWidth, height, lit ? kLitFill[static_cast<std::size_t>(level)] : kUnlitFill);
    canvas.frame(left, kMargin, kBarWidth, height, lit ? kLitEdge : kUnlitEdge);
  }
  return canvas;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: signal-pictures <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "signal-pictures: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  for (int level = 0; level < kLevels; ++level) {
    const std::filesystem::path file = folder / ("Signal_" + std::to_string(level) + ".bmp");
    if (!drawLevel(level).writeBmp(file)) {
      std::fprintf(stderr, "signal-pictures: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
