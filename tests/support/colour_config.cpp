/*
 * Writes a small colour configuration, and the two LUT files its film space reads, into one folder
 * and returns the configuration's path. The configuration is constant text, while the LUT values
 * are computed on each call. The text names the LUTs by bare file name and searches ".", so the
 * three files must stay together. The folder has to exist beforehand, as opening a stream does not
 * create it.
 */
#include "tests/support/colour_config.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

const char* const configText = R"(ocio_profile_version: 2

search_path: "."
environment:
  SHOT: ""

roles:
  scene_linear: linear
  default: linear
  color_timing: log

file_rules:
  - !<Rule> {name: LogFiles, pattern: "*_log*", extension: "*", colorspace: log}
  - !<Rule> {name: Missing, pattern: "*_nospace*", extension: "*", colorspace: nospace}
  - !<Rule> {name: Default, colorspace: default}

displays:
  sRGB:
    - !<View> {name: Standard, colorspace: sRGB}
    - !<View> {name: Film, colorspace: film}
    - !<View> {name: Log, colorspace: log}
    - !<View> {name: Raw, colorspace: linear}
    - !<View> {name: Broken, colorspace: broken}
    - !<View> {name: Shot, colorspace: shot}
  Linear:
    - !<View> {name: Raw, colorspace: linear}

active_displays: []
active_views: []

looks:
  - !<Look>
    name: Warm
    process_space: linear
    transform: !<CDLTransform> {slope: [1.1, 1, 0.9], offset: [0.01, 0, -0.01], power: [1, 1.05, 1], sat: 0.9}

colorspaces:
  - !<ColorSpace>
    name: linear
    isdata: false

  - !<ColorSpace>
    name: sRGB
    to_scene_reference: !<ExponentWithLinearTransform> {gamma: 2.4, offset: 0.055}

  - !<ColorSpace>
    name: log
    from_scene_reference: !<AllocationTransform> {allocation: lg2, vars: [-8, 8]}

  - !<ColorSpace>
    name: film
    from_scene_reference: !<GroupTransform>
      children:
        - !<AllocationTransform> {allocation: lg2, vars: [-8, 8]}
        - !<FileTransform> {src: film.spi3d, interpolation: linear}
        - !<FileTransform> {src: film.spi1d, interpolation: linear}

  - !<ColorSpace>
    name: broken
    from_scene_reference: !<FileTransform> {src: not_there.spi3d, interpolation: linear}

  - !<ColorSpace>
    name: shot
    from_scene_reference: !<FileTransform> {src: "$SHOT/shot.spi3d", interpolation: linear}
)";

}  // namespace

std::string writeColourConfig(const std::string& folder) {
    // A film-like curve: a soft S on each channel, a little cross-talk.
    std::ofstream lut(folder + "/film.spi3d");
    // Nine points a side put the grid at steps of 1/8, so index 4 stands for 4 / 8 = 0.5.
    const int size = 9;
    lut << "SPILUT 1.0\n3 3\n" << size << " " << size << " " << size << "\n";
    for (int r = 0; r < size; ++r)
        for (int g = 0; g < size; ++g)
            for (int b = 0; b < size; ++b) {
                const float in[3] = {r / float(size - 1), g / float(size - 1), b / float(size - 1)};
                float out[3];
                for (int c = 0; c < 3; ++c) {
                    // The S keeps 0, 0.5 and 1 in place and pulls 0.25 down to 0.0625 * 2.5 =
                    // 0.156.
                    const float s = in[c] * in[c] * (3 - 2 * in[c]);
                    // Each channel borrows from the next, blue wrapping round to red. Equal inputs
                    // stay equal, so greys stay grey: 0.5 gives 0.425 + 0.05 + 0.02 = 0.495.
                    // Results run from 0.02 to 0.97.
                    out[c] = 0.85f * s + 0.1f * in[(c + 1) % 3] + 0.02f;
                }
                lut << r << " " << g << " " << b << " " << out[0] << " " << out[1] << " " << out[2]
                    << "\n";
            }
    // And a 1D curve after it, a display's gamma.
    std::ofstream curve(folder + "/film.spi1d");
    const int length = 256;
    curve << "Version 1\nFrom 0.0 1.0\nLength " << length << "\nComponents 1\n{\n";
    // The exponent is below 1, so the ends stay put and the middle rises: 0.5 would become about
    // 0.56.
    for (int i = 0; i < length; ++i)
        curve << "  " << std::pow(i / float(length - 1), 1 / 1.2f) << "\n";
    curve << "}\n";
    const std::string path = folder + "/config.ocio";
    // The temporary stream closes at the end of this statement; the two LUT streams close on
    // return, before the caller can open the path.
    std::ofstream(path) << configText;
    return path;
}
