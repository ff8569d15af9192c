// The colour configuration read as names: its displays, views and looks, the input colour space
// of each kind of file by file rules and by roles, and a configuration that cannot be read.
#include "tests/support/colour_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "tests/support/temp_dir.h"

TEST(ColourConfig, NamesItsDisplaysViewsAndLooks) {
    TempDir dir;
    const ColourConfigLoad load = loadColourConfig(writeColourConfig(dir.path));
    ASSERT_TRUE(colourConfigInUse(load.config)) << load.error;
    EXPECT_EQ(load.config.displays, (std::vector<std::string>{"sRGB", "Linear"}));
    EXPECT_EQ(load.config.looks, (std::vector<std::string>{"Warm"}));
    EXPECT_EQ(colourViewsOf(load.config, "sRGB"),
              (std::vector<std::string>{"Standard", "Film", "Log", "Raw", "Broken", "Shot"}));
    EXPECT_EQ(colourViewsOf(load.config, "Linear"), (std::vector<std::string>{"Raw"}));
}

// File rules first (a rule other than Default), then scene_linear for files of scene values,
// then a space named like sRGB in any case, then the default role.
TEST(ColourConfig, InputSpaceByFileRulesThenRoles) {
    TempDir dir;
    const ColourConfig config = loadColourConfig(writeColourConfig(dir.path)).config;
    ASSERT_TRUE(colourConfigInUse(config));
    const struct {
        const char* path;
        bool sceneValues;
        const char* space;
    } cases[] = {
        {"/s/shot.0001.exr", true, "linear"},   {"/s/shot.0001.hdr", true, "linear"},
        {"/s/shot.0001.tif", true, "linear"},  // float samples
        {"/s/shot.0001.png", false, "sRGB"},    {"/s/shot.0001.jpg", false, "sRGB"},
        {"/s/shot.0001.tif", false, "sRGB"},    // 8-bit samples
        {"/s/shot_log.0001.exr", true, "log"},  // a rule wins over the role
        {"/s/shot_log.0001.png", false, "log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inputColourSpaceFor(config, c.path, c.sceneValues), c.space) << c.path;

    // Without an sRGB space of any of the three names, the default role; names in any case.
    const std::string plain = dir.file("plain.ocio");
    std::ofstream(plain) << R"(ocio_profile_version: 2
roles: {default: raw, scene_linear: lin}
displays: {d: [!<View> {name: v, colorspace: raw}]}
colorspaces:
  - !<ColorSpace> {name: raw, isdata: true}
  - !<ColorSpace> {name: lin}
  - !<ColorSpace> {name: UTILITY - SRGB - TEXTURE}
)";
    ColourConfig other = loadColourConfig(plain).config;
    ASSERT_TRUE(colourConfigInUse(other));
    EXPECT_EQ(inputColourSpaceFor(other, "/a.png", false), "UTILITY - SRGB - TEXTURE");
    EXPECT_EQ(inputColourSpaceFor(other, "/a.exr", true), "lin");
    std::ofstream(plain) << R"(ocio_profile_version: 2
roles: {default: raw}
displays: {d: [!<View> {name: v, colorspace: raw}]}
colorspaces:
  - !<ColorSpace> {name: raw, isdata: true}
  - !<ColorSpace> {name: srgb texture}
)";
    other = loadColourConfig(plain).config;
    ASSERT_TRUE(colourConfigInUse(other));
    EXPECT_EQ(inputColourSpaceFor(other, "/a.png", false), "raw");
    EXPECT_EQ(inputColourSpaceFor(other, "/a.exr", true), "raw");  // no scene_linear role
}

TEST(ColourConfig, OneThatCannotBeReadIsNotUsedAndSaysWhy) {
    TempDir dir;
    const std::string broken = dir.file("broken.ocio");
    std::ofstream(broken) << "ocio_profile_version: 2\ncolorspaces: [\n";
    for (const std::string& path : {dir.file("none.ocio"), broken}) {
        const ColourConfigLoad load = loadColourConfig(path);
        EXPECT_FALSE(colourConfigInUse(load.config)) << path;
        EXPECT_FALSE(load.error.empty()) << path;
        EXPECT_EQ(load.error.find('\n'), std::string::npos) << load.error;
    }
    // Nothing without a configuration: no space, no shader.
    EXPECT_EQ(inputColourSpaceFor(ColourConfig{}, "/a.exr", true), "");
    EXPECT_FALSE(buildColourShader(ColourConfig{}, ColourChoice{}).shader);
}

// A view of a 3D LUT and a 1D LUT brings their tables for its own texture units, and the shader
// text names each table's sampler.
TEST(ColourConfig, AViewOfLookupFilesBringsItsTables) {
    TempDir dir;
    const ColourConfig config = loadColourConfig(writeColourConfig(dir.path)).config;
    const ColourShaderBuild build = buildColourShader(config, {"linear", "sRGB", "Film", ""});
    ASSERT_TRUE(build.shader);
    EXPECT_TRUE(build.notes.empty());
    int threeD = 0, oneD = 0;
    for (const ColourTable& table : build.shader->tables) {
        (table.dimensions == 3 ? threeD : oneD) += 1;
        const size_t count = static_cast<size_t>(table.width) * table.height * table.depth *
                             static_cast<size_t>(table.channels);
        EXPECT_EQ(table.values.size(), count) << table.sampler;
        EXPECT_NE(build.shader->declarations.find(table.sampler), std::string::npos);
    }
    EXPECT_EQ(threeD, 1);
    EXPECT_GE(oneD, 1);
    // Each build is its own: a serial never given before.
    const ColourShaderBuild again = buildColourShader(config, {"linear", "sRGB", "Film", ""});
    ASSERT_TRUE(again.shader);
    EXPECT_NE(again.shader->serial, build.shader->serial);
}
