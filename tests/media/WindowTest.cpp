// The window: a screenshot of the ramp level under a virtual X server, and the headless fallback when
// there is no display. Both run the real executable.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include "tests/support/ExternalTools.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
fs::path Scratch(const char* what) {
    fs::path d = fs::temp_directory_path() / ("rl-window-" + std::string(what) + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}
}  // namespace

TEST(WindowTest, TheRampLevelDrawsUnderAVirtualDisplay) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (tools/setup installs it)";
    fs::path dir = Scratch("shot");
    fs::path shot = dir / "megaramp.png";
    // The X and GL driver libraries keep allocations to the end; a sanitizer build would report them as ours.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout 300 xvfb-run -a -s '-screen 0 1280x720x24' '" +
                      std::string(RAMPLINE_BINARY) +
                      "' --scene MegaRamp --stats --screenshot '" + shot.string() + "' --at 1.5 --data-dir '" + dir.string() +
                      "' >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int rc = std::system(cmd.c_str());
    ASSERT_EQ(rc, 0) << Slurp(dir / "err");
    std::string err = Slurp(dir / "err");
    ASSERT_EQ(err.find("running headless"), std::string::npos) << "the window did not open: " << err;

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no PNG written: " << err;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Not blank: many colours, no single brightness covering nearly everything, sky at the top.
    std::set<int> colours;
    int histogram[16] = {};
    double topBlue = 0, topRed = 0;
    int centreLine = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
            colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            ++histogram[(p[0] + p[1] + p[2]) / 48];
            if (y < h / 10) {
                topBlue += p[2];
                topRed += p[0];
            }
            // The deck's yellow centre line, painted in its texture, runs down the middle below the car.
            if (x >= 560 && x < 720 && y >= 470 && y < 620 && p[0] > 180 && p[1] > 160 && p[2] < 90) ++centreLine;
        }
    stbi_image_free(px);
    EXPECT_GT(centreLine, 2000) << "the deck's texture is not where its coordinates put it (its centre line is missing)";
    EXPECT_GT(colours.size(), 40u);
    for (int b = 0; b < 16; ++b) EXPECT_LT(histogram[b], w * h * 9 / 10) << "brightness band " << b;
    EXPECT_GT(topBlue, topRed) << "the sky is at the top";

    // The frame-time figures: the engine's part of a frame, then the whole frame with the swap, which
    // contains it.
    std::string out = Slurp(dir / "out");
    double cpu = 0, whole = 0;
    size_t at = out.find("frame time (CPU): median ");
    size_t wat = out.find("frame time with the buffer swap: median ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_NE(wat, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "frame time (CPU): median %lf", &cpu), 1) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + wat, "frame time with the buffer swap: median %lf", &whole), 1) << out;
    EXPECT_GT(cpu, 0.0) << out;
    EXPECT_GE(whole, cpu) << out;
    fs::remove_all(dir);
}

TEST(WindowTest, WithoutADisplayTheGameRunsHeadless) {
    fs::path dir = Scratch("nodisplay");
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(RAMPLINE_BINARY) +
                      "' --scene Demo --seconds 0.5 --data-dir '" + dir.string() + "' >'" + (dir / "out").string() +
                      "' 2>'" + (dir / "err").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "err");
    EXPECT_NE(Slurp(dir / "err").find("no display"), std::string::npos);
    std::string out = Slurp(dir / "out");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // Without a newline rfind gives npos and the whole text is taken; "a\nb" gives "b". The
    // newlines at the end must be gone by now, or the last line would be empty.
    std::string last = out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
    // With exceptions switched off, text that is not JSON comes back as a discarded value, which
    // the is_object check then reports together with the line itself.
    auto j = nlohmann::json::parse(last, nullptr, false);
    ASSERT_TRUE(j.is_object()) << "the last line is the run's JSON: " << last;
    EXPECT_EQ(j["scene"], "Demo");
    // 30 frames in 0.5 s is 60 a second.
    EXPECT_EQ(j["frames"], 30);
    fs::remove_all(dir);
}
