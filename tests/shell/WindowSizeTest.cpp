// The window's first size follows the desktop: the largest 16:9 window within 85 % of it.
#include <gtest/gtest.h>

#include "platform/app/Window.h"

TEST(WindowSize, TheFirstWindowIsSizedForTheDesktop) {
    struct Case {
        int dw, dh, w, h;
    } cases[] = {
        {1920, 1080, 1632, 918}, {1280, 720, 1088, 612},  {3840, 2160, 3264, 1836},
        {1366, 768, 1159, 651},  {3440, 1440, 2176, 1224},  // ultra-wide: the height decides
        {1080, 1920, 918, 516},                              // portrait: the width decides
        {800, 600, 680, 382},    {600, 400, 600, 337},        // small desktops: at least 640 wide or the desktop
        {320, 200, 320, 180},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        Window::InitialSize(c.dw, c.dh, w, h);
        EXPECT_EQ(w, c.w) << c.dw << "x" << c.dh;
        EXPECT_EQ(h, c.h) << c.dw << "x" << c.dh;
        EXPECT_LE(w, c.dw);
        EXPECT_LE(h, c.dh);
    }
}
