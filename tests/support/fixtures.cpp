#include "tests/support/fixtures.h"

#include <stb_image_write.h>

TestImage patternImage(int width, int height, uint8_t alpha) {
    TestImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.at(x, y);
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 5 + 3);
            p[2] = static_cast<uint8_t>((x ^ y) * 3);
            p[3] = alpha;
        }
    return image;
}

TestImage solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    TestImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = r;
        image.rgba[i + 1] = g;
        image.rgba[i + 2] = b;
        image.rgba[i + 3] = a;
    }
    return image;
}

bool writePng(const std::string& path, const TestImage& image, int channels) {
    std::vector<uint8_t> packed;
    packed.reserve(static_cast<size_t>(image.width) * image.height * channels);
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        for (int c = 0; c < channels; ++c) packed.push_back(image.rgba[i + c]);
    return stbi_write_png(path.c_str(), image.width, image.height, channels, packed.data(),
                          image.width * channels) != 0;
}
