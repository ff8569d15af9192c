#pragma once
// Image fixtures generated in the tests with the libraries themselves: no binary files are kept.

#include <cstdint>
#include <string>
#include <vector>

// width * height RGBA8 pixels, rows top to bottom.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Every pixel a function of its position, so a misplaced row or channel shows.
TestImage patternImage(int width, int height, uint8_t alpha = 255);
TestImage solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// Writes PNG with `channels` of the RGBA components (1 grey, 3 RGB, 4 RGBA); true on success.
bool writePng(const std::string& path, const TestImage& image, int channels = 4);
