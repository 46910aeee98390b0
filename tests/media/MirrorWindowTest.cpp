// Mirrors in a real window: the scenes with reflective surfaces drawn under a virtual X server with the
// GL backend's feedback check on (RAMPLINE_GL_CHECKS=1), which logs every draw that samples a texture
// attached to the framebuffer it draws into. The desktop's GL draws such a frame without complaint;
// WebGL refuses the draw, so a loop here is a browser build without its mirrors.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
bool OnPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}
}  // namespace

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
