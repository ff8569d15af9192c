#include "ui/app_icon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int maxIconSize = 1024;  // 4 MB of pixels; desktops ask for 256 at most

struct Colour {
    float r, g, b, a;
};

// Signed distance from (x, y) to a rectangle with rounded corners, in icon units (0 ... 1);
// negative inside.
float roundedRectDistance(float x, float y, float cx, float cy, float halfW, float halfH,
                          float radius) {
    float qx = std::fabs(x - cx) - halfW + radius;
    float qy = std::fabs(y - cy) - halfH + radius;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Inside the play mark: a triangle pointing right, centred at (cx, cy).
bool insidePlayMark(float x, float y, float cx, float cy, float size) {
    float left = cx - size * 0.42f, right = cx + size * 0.5f;
    if (x < left || x > right) return false;
    float halfHeight = size * 0.52f * (right - x) / (right - left);
    return std::fabs(y - cy) <= halfHeight;
}

Colour over(Colour top, Colour bottom) {
    float a = top.a + bottom.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// The icon's colour at one sample point, (x, y) in 0 ... 1 from the top-left corner.
Colour iconAt(float x, float y) {
    Colour c{0, 0, 0, 0};
    // The tile: dark, a little lighter at the top.
    if (roundedRectDistance(x, y, 0.5f, 0.5f, 0.46f, 0.46f, 0.1f) <= 0)
        c = {0.17f - 0.05f * y, 0.17f - 0.05f * y, 0.21f - 0.05f * y, 1};
    // Two frames behind, fanned up and to the right.
    const Colour back[] = {{0.30f, 0.42f, 0.70f, 1}, {0.42f, 0.60f, 0.92f, 1}};
    for (int i = 0; i < 2; ++i) {
        float shift = 0.08f * static_cast<float>(2 - i);
        if (roundedRectDistance(x, y, 0.47f + shift, 0.53f - shift, 0.29f, 0.21f, 0.03f) <= 0)
            c = over(back[i], c);
    }
    // The front frame: a warm picture between two rows of perforations.
    const float fx = 0.44f, fy = 0.58f, halfW = 0.3f, halfH = 0.22f;
    if (roundedRectDistance(x, y, fx, fy, halfW, halfH, 0.03f) <= 0) {
        c = {0.08f, 0.08f, 0.09f, 1};  // the film
        if (std::fabs(y - fy) < halfH - 0.07f && std::fabs(x - fx) < halfW - 0.03f) {
            float t = (x - (fx - halfW)) / (2 * halfW);
            c = {0.98f, 0.55f - 0.2f * t, 0.18f + 0.3f * t, 1};  // orange to pink
        } else {
            // Perforations along the top and bottom edges.
            float edge = std::fabs(y - fy) - (halfH - 0.035f);
            float along = std::fmod(x - (fx - halfW) + 10.0f, 0.075f);
            if (std::fabs(edge) < 0.014f && along > 0.02f && along < 0.05f)
                c = {0.85f, 0.85f, 0.88f, 1};
        }
        if (insidePlayMark(x, y, fx, fy, 0.2f)) c = {1, 1, 1, 1};
    }
    return c;
}

}  // namespace

std::vector<unsigned char> drawAppIcon(int size) {
    if (size < 1 || size > maxIconSize) return {};
    constexpr int samples = 4;
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // Premultiplied sums, so the edge samples of a shape blend with what lies under it.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const float n = static_cast<float>(samples), side = static_cast<float>(size);
                    Colour c = iconAt(
                        (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / n) / side,
                        (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / n) / side);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            unsigned char* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
            auto byte = [](float v) {
                return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            out[0] = byte(a > 0 ? r / a : 0);
            out[1] = byte(a > 0 ? g / a : 0);
            out[2] = byte(a > 0 ? b / a : 0);
            out[3] = byte(a / (samples * samples));
        }
    return rgba;
}
