// Mirrors in a real window: the scenes with reflective surfaces drawn under a virtual X server with the
// GL backend's feedback check on (RAMPLINE_GL_CHECKS=1), which logs every draw that samples a texture
// attached to the framebuffer it draws into. The desktop's GL draws such a frame without complaint;
// WebGL refuses the draw, so a loop here is a browser build without its mirrors.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include "tests/support/ExternalTools.h"

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The garage (its turntable) and the harbour (the basin and the puddle on the grid) at the High graphics
// level, where every surface renders its image, with cameras drawing into textures too (the minimap).
TEST(MirrorWindowTest, NoDrawSamplesTheTextureItDrawsInto) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (tools/setup installs it)";
    struct Case {
        const char* name;
        const char* args;
    } cases[] = {
        {"garage", "--scene CarMenu"},
        {"harbour", "--scene HarbourCircuit --race Circuit --laps 1 --opponents 5 --autoplay --seed 1"},
    };
    for (const Case& c : cases) {
        fs::path dir = fs::temp_directory_path() / ("rl-mirror-" + std::string(c.name) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string bin = "'" + std::string(RAMPLINE_BINARY) + "'";
        ASSERT_EQ(std::system((bin + " prefs set GraphicLevel 2 --int --data-dir '" + dir.string() + "' >/dev/null").c_str()), 0);
        const fs::path shot = dir / "shot.png";
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 RAMPLINE_GL_CHECKS=1 timeout 300 xvfb-run -a -s '-screen 0 "
                                "640x360x24' " + bin + " " + c.args + " --window 640x360 --screenshot '" + shot.string() +
                                "' --at 2 --data-dir '" + dir.string() + "' >/dev/null 2>'" + (dir / "err").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << c.name << ": " << Slurp(dir / "err");
        const std::string err = Slurp(dir / "err");
        ASSERT_NE(err.find("checking every draw for feedback loops"), std::string::npos)
            << c.name << ": the check did not run: " << err;
        EXPECT_EQ(err.find("feedback loop in a"), std::string::npos) << c.name << ": " << err;
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
        EXPECT_NE(px, nullptr) << c.name << ": no picture: " << err;
        stbi_image_free(px);
        fs::remove_all(dir);
    }
}

// The mirror's merged draws (its small parts put into world space on the CPU, the colour in the
// vertices) make the same picture as drawing each part on its own: the harbour's grid, its cars standing
// over the puddle, with and without merging (RAMPLINE_MERGE_DRAWS=0).
TEST(MirrorWindowTest, MergedDrawsMakeTheSamePicture) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (tools/setup installs it)";
    fs::path dir = fs::temp_directory_path() / ("rl-mirror-merge-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string bin = "'" + std::string(RAMPLINE_BINARY) + "'";
    ASSERT_EQ(std::system((bin + " prefs set GraphicLevel 2 --int --data-dir '" + dir.string() + "' >/dev/null").c_str()), 0);
    std::vector<unsigned char> shots[2];
    int w = 0, h = 0;
    for (int merge = 0; merge < 2; ++merge) {
        const fs::path shot = dir / ("shot" + std::to_string(merge) + ".png");
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 RAMPLINE_MERGE_DRAWS=" + std::to_string(merge) +
                                " timeout 300 xvfb-run -a -s '-screen 0 640x360x24' " + bin +
                                " --scene HarbourCircuit --race Circuit --laps 1 --opponents 11 --autoplay --seed 1"
                                " --window 640x360 --screenshot '" + shot.string() + "' --at 1 --data-dir '" +
                                dir.string() + "' >/dev/null 2>'" + (dir / "err").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "err");
        int n = 0;
        unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr) << Slurp(dir / "err");
        shots[merge].assign(px, px + static_cast<size_t>(w) * h * 3);
        stbi_image_free(px);
    }
    ASSERT_EQ(shots[0].size(), shots[1].size());
    // The grid stands still at one second (the lights are counting down) and the run repeats itself
    // pixel for pixel: the two frames agree but for the rounding of the vertices moved on the CPU (a
    // few dozen pixels, by a step or two), so a pixel off by more than 6 in a channel is a wrong part.
    size_t differ = 0;
    for (size_t p = 0; p + 2 < shots[0].size(); p += 3)
        for (int c = 0; c < 3; ++c)
            if (std::abs(shots[0][p + c] - shots[1][p + c]) > 6) {
                ++differ;
                break;
            }
    EXPECT_LT(differ, static_cast<size_t>(w) * h / 5000) << "pixels that differ: " << differ;
    fs::remove_all(dir);
}
