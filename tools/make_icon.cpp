// make_icon: draws the application icon at the sizes desktops look for, at build time, so no
// binary picture is kept in the sources.
//
//   make_icon OUTPUT_DIR
//
// Writes OUTPUT_DIR/hicolor/NxN/apps/kinetto.png for N = 16, 22, 24, 32, 48, 64, 128, 256, the
// icon of ui/app_icon.h: each size is drawn from the same shapes, so edges are smooth at every
// size without scaling a bitmap.
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ui/app_icon.h"

namespace fs = std::filesystem;

namespace {

constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT_DIR\n");
        return 2;
    }
    for (int size : iconSizes) {
        const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
        const fs::path folder = fs::path(argv[1]) / "hicolor" / sizeName / "apps";
        std::error_code error;
        fs::create_directories(folder, error);
        const std::string path = (folder / "kinetto.png").string();
        std::vector<unsigned char> rgba = drawAppIcon(size);
        if (error || !stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
