// make_demo: writes the demo sequence that `./run` opens when it is given no image, so a new
// user sees the viewer play at once without any image files of their own.
//
//   make_demo OUTPUT_DIR [FRAMES [WIDTH HEIGHT]]    (defaults: 96 frames of 1280 x 720)
//
// Each frame is written twice, as demo_NNNN.exr (half-float, scene-linear, with a highlight
// above 1.0) and as demo_NNNN.png: a gradient, a sweeping bar, a circle on a looping path, a
// scrolling checker strip, and the frame number in large digits. The files go to a scratch
// folder that is renamed to OUTPUT_DIR at the end, so an interrupted run never leaves a
// half-written demo behind. An existing OUTPUT_DIR is left as it is.
#include <OpenEXR/ImfRgbaFile.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double pi = 3.14159265358979323846;

struct Linear {
    float r, g, b;
};

// A frame in scene-linear light, rows top to bottom.
struct LinearImage {
    int width = 0, height = 0;
    std::vector<Linear> pixels;
    Linear& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// 5 x 7 digit glyphs, one row per byte, the glyph's leftmost column in bit 4.
constexpr unsigned char digitGlyphs[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

void fillRect(LinearImage& image, int x0, int y0, int w, int h, Linear colour) {
    for (int y = std::max(y0, 0); y < std::min(y0 + h, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, image.width); ++x)
            image.at(x, y) = colour;
}

void drawNumber(LinearImage& image, const std::string& digits, int x0, int y0, int scale) {
    const int advance = 6 * scale;
    fillRect(image, x0 - scale * 2, y0 - scale * 2,
             advance * static_cast<int>(digits.size()) + scale * 3, 11 * scale, {0.0f, 0.0f, 0.0f});
    for (size_t i = 0; i < digits.size(); ++i) {
        const unsigned char* glyph = digitGlyphs[digits[i] - '0'];
        int gx = x0 + static_cast<int>(i) * advance;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[row] & (0x10 >> col))
                    fillRect(image, gx + col * scale, y0 + row * scale, scale, scale,
                             {1.0f, 1.0f, 1.0f});
    }
}

LinearImage drawDemoFrame(int index, int frameCount, int width, int height) {
    LinearImage image{width, height, std::vector<Linear>(static_cast<size_t>(width) * height)};
    const double t = static_cast<double>(index) / frameCount;  // 0 ... 1, loops seamlessly
    const double circleX = width * (0.5 + 0.32 * std::sin(2 * pi * t));
    const double circleY = height * (0.5 + 0.25 * std::sin(4 * pi * t));
    const double radius = height * 0.11;
    const double barX = width * t;
    const double barHalf = std::max(2.0, width * 0.015);
    const int square = std::max(4, height / 22);
    const int stripTop = height - 2 * square;
    const int scroll = index * square / 4;

    // The wave depends on the column only: one sine per column, not per pixel.
    std::vector<double> wave(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        wave[static_cast<size_t>(x)] =
            0.04 * std::sin(2 * pi * (static_cast<double>(x) / width + t));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            Linear p{static_cast<float>(0.02 + 0.10 * u),
                     static_cast<float>(0.03 + 0.06 * v + wave[static_cast<size_t>(x)]),
                     static_cast<float>(0.10 + 0.12 * (1 - v))};
            double dx = x - circleX, dy = y - circleY;
            if (dx * dx + dy * dy < radius * radius) p = {0.9f, 0.35f, 0.05f};
            // A highlight above 1.0: the OpenEXR frames carry light the PNG ones clip.
            if (std::abs(x - barX) < barHalf) p = {4.0f, 3.6f, 2.8f};
            if (y >= stripTop) {
                bool dark = (((x + scroll) / square) + ((y - stripTop) / square)) % 2 == 0;
                p = dark ? Linear{0.02f, 0.02f, 0.02f} : Linear{0.7f, 0.7f, 0.7f};
            }
            image.at(x, y) = p;
        }
    char number[16];
    std::snprintf(number, sizeof number, "%04d", index + 1);
    drawNumber(image, number, height / 18, height / 18, std::max(1, height / 60));
    return image;
}

bool writeExr(const std::string& path, const LinearImage& image) {
    std::vector<Imf::Rgba> pixels(image.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Imf::Rgba(image.pixels[i].r, image.pixels[i].g, image.pixels[i].b, 1.0f);
    try {
        Imf::RgbaOutputFile file(path.c_str(), image.width, image.height, Imf::WRITE_RGBA, 1.0f,
                                 Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
        file.setFrameBuffer(pixels.data(), 1, static_cast<size_t>(image.width));
        file.writePixels(image.height);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo: %s: %s\n", path.c_str(), e.what());
        return false;
    }
    return true;
}

unsigned char encodeSrgb(double c) {
    double encoded = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<unsigned char>(std::lround(encoded * 255));
}

// The sRGB curve through a table of 2^16 steps of linear light: a power per channel was the
// largest share of the generator's time.
unsigned char toSrgbByte(float linear) {
    constexpr int steps = 65535;
    static const std::vector<unsigned char> table = [] {
        std::vector<unsigned char> bytes(steps + 1);
        for (int i = 0; i <= steps; ++i)
            bytes[static_cast<size_t>(i)] = encodeSrgb(double(i) / steps);
        return bytes;
    }();
    double c = std::clamp(static_cast<double>(linear), 0.0, 1.0);
    return table[static_cast<size_t>(c * steps + 0.5)];
}

bool writePng(const std::string& path, const LinearImage& image) {
    std::vector<unsigned char> bytes(image.pixels.size() * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        bytes[i * 3] = toSrgbByte(image.pixels[i].r);
        bytes[i * 3 + 1] = toSrgbByte(image.pixels[i].g);
        bytes[i * 3 + 2] = toSrgbByte(image.pixels[i].b);
    }
    if (stbi_write_png(path.c_str(), image.width, image.height, 3, bytes.data(), image.width * 3))
        return true;
    std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
    return false;
}

bool parsePositive(const char* text, int& value) {
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || parsed < 1 || parsed > 9999) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 96, width = 1280, height = 720;
    bool sizeOk = argc == 2 || argc == 3 || argc == 5;
    if (argc >= 3) sizeOk = sizeOk && parsePositive(argv[2], frames);
    if (argc == 5)
        sizeOk = sizeOk && parsePositive(argv[3], width) && parsePositive(argv[4], height);
    if (!sizeOk) {
        std::fprintf(stderr, "usage: make_demo OUTPUT_DIR [FRAMES [WIDTH HEIGHT]]\n");
        return 2;
    }
    const fs::path output = argv[1];
    std::error_code error;
    if (fs::exists(output, error)) return 0;

    const fs::path scratch = output.string() + ".partial-" + std::to_string(getpid());
    fs::create_directories(scratch, error);
    if (error) {
        std::fprintf(stderr, "make_demo: cannot create %s: %s\n", scratch.c_str(),
                     error.message().c_str());
        return 1;
    }
    stbi_write_png_compression_level = 3;  // the demo is rewritten rarely but waited for
    std::fprintf(stderr, "make_demo: writing %d frames of %d x %d to %s\n", frames, width, height,
                 output.c_str());
    // Frames are independent: every processor writes its share, which is most of the wait.
    std::atomic<int> nextFrame{0};
    std::atomic<bool> failed{false};
    auto writeFrames = [&] {
        for (int i = nextFrame++; i < frames && !failed; i = nextFrame++) {
            LinearImage image = drawDemoFrame(i, frames, width, height);
            char stem[32];
            std::snprintf(stem, sizeof stem, "demo_%04d", i + 1);
            if (!writeExr((scratch / (std::string(stem) + ".exr")).string(), image) ||
                !writePng((scratch / (std::string(stem) + ".png")).string(), image))
                failed = true;
        }
    };
    std::vector<std::thread> writers;
    const unsigned threadCount = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned k = 1; k < threadCount; ++k) writers.emplace_back(writeFrames);
    writeFrames();
    for (std::thread& writer : writers) writer.join();
    if (failed) {
        fs::remove_all(scratch, error);
        return 1;
    }
    fs::rename(scratch, output, error);
    if (error) {
        fs::remove_all(scratch, error);
        // Another run may have finished first; its demo serves as well.
        return fs::exists(output) ? 0 : 1;
    }
    return 0;
}
