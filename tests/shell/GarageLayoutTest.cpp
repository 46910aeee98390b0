// The garage laid out on screens of three shapes (16:9, 4:3 and a phone's 19.5:9): on its vehicle screen
// and its customise screen, no panel, button or title covers another, and every one is on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/shell/MenuManager.h"
#include "platform/render/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/shell/ShippedMenuFixture.h"

namespace {

struct Box {
    std::string name;
    Vec2 lo, hi;  // screen pixels
};

Box ScreenBox(GameObject* go) {
    Vec2 c[4];
    go->GetComponent<RectTransform>()->GetScreenCorners(c);
    return {go->name, {std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y)}, {std::max(c[0].x, c[2].x), std::max(c[0].y, c[2].y)}};
}

// Draws something a player sees: a text with words in it, or an image that is not see-through.
bool Drawn(GameObject* go) {
    if (Text* t = go->GetComponent<Text>()) return t->enabled() && !t->text.empty();
    if (Image* i = go->GetComponent<Image>()) return i->enabled() && i->color.a > 0.05f;
    return false;
}

// The elements on screen under `parent`: its active children that draw something, where a child that
// covers the whole screen (a panel's see-through frame) stands for the elements inside it.
void Collect(GameObject* parent, int width, int height, std::vector<Box>& out) {
    for (Transform* t : parent->transform()->children()) {
        GameObject* go = t->gameObject();
        if (!go->activeInHierarchy() || !go->GetComponent<RectTransform>()) continue;
        const Box b = ScreenBox(go);
        const bool whole = b.lo.x <= 1 && b.lo.y <= 1 && b.hi.x >= width - 1 && b.hi.y >= height - 1;
        if (whole)
            Collect(go, width, height, out);
        else if (Drawn(go))
            out.push_back(b);
    }
}

class GarageLayout : public ShippedMenuFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        OpenStore("rl-garage-layout-");
        Screen::SetSize(GetParam().first, GetParam().second);
    }
    void TearDown() override {
        Screen::SetSize(1280, 720);
        ShippedMenuFixture::TearDown();
    }
    void ExpectNoOverlaps(const char* screen) {
        SCOPED_TRACE(screen);
        Frames(2);  // laid out for the screen
        const int w = GetParam().first, h = GetParam().second;
        GameObject* ui = GameObject::Find("MenuUI");
        ASSERT_NE(ui, nullptr);
        std::vector<Box> boxes;
        Collect(ui, w, h, boxes);
        ASSERT_GE(boxes.size(), 6u);
        for (const Box& b : boxes) {
            EXPECT_GE(b.lo.x, -0.5f) << b.name << " runs off the left edge";
            EXPECT_GE(b.lo.y, -0.5f) << b.name << " runs off the bottom";
            EXPECT_LE(b.hi.x, w + 0.5f) << b.name << " runs off the right edge";
            EXPECT_LE(b.hi.y, h + 0.5f) << b.name << " runs off the top";
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                const bool overlap = a.lo.x < b.hi.x - 0.5f && b.lo.x < a.hi.x - 0.5f && a.lo.y < b.hi.y - 0.5f &&
                                     b.lo.y < a.hi.y - 0.5f;
                EXPECT_FALSE(overlap) << a.name << " and " << b.name << " overlap";
            }
    }
};

TEST_P(GarageLayout, NoPanelCoversAnotherOnTheVehicleAndCustomiseScreens) {
    ASSERT_NE(Open(), nullptr);
    Click("GarageButton");
    ASSERT_EQ(MenuManager::instance->state, MenuManager::State::VehicleSelect);
    ExpectNoOverlaps("vehicle screen");
    Click("CustomizeButton");
    ASSERT_EQ(MenuManager::instance->state, MenuManager::State::Customize);
    ASSERT_TRUE(GameObject::Find("ColorsPanel")->activeInHierarchy());
    ExpectNoOverlaps("customise screen");
}

INSTANTIATE_TEST_SUITE_P(Screens, GarageLayout,
                         ::testing::Values(std::pair{1280, 720}, std::pair{1024, 768}, std::pair{1560, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
