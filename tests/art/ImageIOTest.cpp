#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "tools/artpack/Image.h"

namespace artpack {
namespace {

namespace fs = std::filesystem;

// What a sheet is written as reads back pixel for pixel, colour kept under zero alpha too (the
// renderer's filtering and the extruded edges see it), for widths that are not a multiple of any
// row alignment.
TEST(SavePng, WhatIsWrittenReadsBackPixelForPixel) {
    const fs::path dir = fs::temp_directory_path() / ("flapstrike-imageio-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255);
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{1, 1}, Case{3, 2}, Case{257, 5}, Case{64, 300}}) {
        Image image(c.w, c.h);
        for (auto& b : image.rgba) b = static_cast<std::uint8_t>(byte(rng));
        // A run of fully transparent pixels with colour, as the packer's padding has.
        for (int x = 0; x < c.w; ++x) image.Pixel(x, 0)[3] = 0;
        const std::string file = (dir / (std::to_string(c.w) + "x" + std::to_string(c.h) + ".png")).string();
        std::string error;
        ASSERT_TRUE(SavePng(file, image, error)) << error;
        Image back;
        ASSERT_TRUE(LoadPng(file, back, error)) << error;
        EXPECT_EQ(back.width, c.w);
        EXPECT_EQ(back.height, c.h);
        EXPECT_TRUE(back.rgba == image.rgba) << c.w << "x" << c.h;
    }
    fs::remove_all(dir);
}

TEST(SavePng, RefusesAnEmptyImageAndSaysWhichFileCannotBeWritten) {
    std::string error;
    EXPECT_FALSE(SavePng((fs::temp_directory_path() / "flapstrike-empty.png").string(), Image(), error));
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
    const std::string nowhere = (fs::temp_directory_path() / "flapstrike-no-such-dir" / "x" / "sheet.png").string();
    error.clear();
    EXPECT_FALSE(SavePng(nowhere, Image(2, 2), error));
    EXPECT_NE(error.find(nowhere), std::string::npos) << error;
}

}  // namespace
}  // namespace artpack
