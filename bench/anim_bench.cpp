// Costs of the IK layer: the two-bone solve on its own, one limb posed on transforms, and a whole frame's
// animation work for a field of riders (the pose restored at frame start, the handlers asked for goals,
// four limbs and the head solved).
#include <benchmark/benchmark.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/TwoBoneIK.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

namespace {
struct Quiet {
    Quiet() {
        Log::SetQuiet(true);
        Resources::SetRoot(RAMPLINE_ASSETS);
    }
} quiet;

// Targets on a small circle ahead of the shoulder, some out of reach, so no two solves are alike.
Vec3 TargetAt(int i) {
    float a = static_cast<float>(i % 64) * (2 * kPi / 64);
    float r = 0.2f + 0.45f * static_cast<float>(i % 7) / 6.0f;
    return {0.1f + r * std::cos(a) * 0.5f, -0.2f + r * std::sin(a), 0.35f};
}

void BM_SolveTwoBone(benchmark::State& state) {
    const Vec3 a{0, 0, 0}, b{0, -0.3f, -0.03f}, c{0, -0.58f, 0}, bend{0, 0, -1};
    int i = 0;
    for (auto _ : state) {
        ik::TwoBoneSolution s = ik::SolveTwoBone(a, b, c, TargetAt(i++), bend);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveTwoBone);

// One arm under a turned body: back to its pose, then posed onto a target, as every frame does.
void BM_PoseTwoBone(benchmark::State& state) {
    Engine engine;
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetRotation(Quat::Euler(0, 30, 10));
    GameObject* upper = GameObject::Create("Upper", body->transform());
    upper->transform()->SetLocalPosition({-0.2f, 1.55f, 0});
    GameObject* mid = GameObject::Create("Mid", upper->transform());
    mid->transform()->SetLocalPosition({0, -0.3f, -0.03f});
    GameObject* end = GameObject::Create("End", mid->transform());
    end->transform()->SetLocalPosition({0, -0.28f, 0.03f});
    const Quat restUpper = upper->transform()->localRotation(), restMid = mid->transform()->localRotation();
    int i = 0;
    for (auto _ : state) {
        upper->transform()->SetLocalRotation(restUpper);
        mid->transform()->SetLocalRotation(restMid);
        const Vec3 target = upper->transform()->position() + body->transform()->TransformDirection(TargetAt(i++));
        ik::TwoBoneSolution s = ik::PoseTwoBone(*upper->transform(), *mid->transform(), *end->transform(), target,
                                                body->transform()->TransformDirection({0, 0, -1}));
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoseTwoBone);

// Puts both hands on bars and both feet on pegs that move a little every frame, and looks into the turn.
class BenchRider : public Component, public AnimatorIKHandler {
public:
    int frame = 0;
    void OnAnimatorIK(Animator& a) override {
        const Transform* t = transform();
        const float sway = 0.02f * static_cast<float>(frame++ % 16);
        const std::pair<AvatarIKGoal, Vec3> goals[] = {
            {AvatarIKGoal::LeftHand, {-0.3f + sway, 1.2f, 0.35f}},
            {AvatarIKGoal::RightHand, {0.3f + sway, 1.2f, 0.35f}},
            {AvatarIKGoal::LeftFoot, {-0.16f, 0.35f + sway, -0.05f}},
            {AvatarIKGoal::RightFoot, {0.16f, 0.35f + sway, -0.05f}},
        };
        for (const auto& [goal, local] : goals) {
            a.SetIKPositionWeight(goal, 1);
            a.SetIKRotationWeight(goal, 1);
            a.SetIKPosition(goal, t->TransformPoint(local));
            a.SetIKRotation(goal, t->rotation() * Quat::Euler(-60, 0, 0));
        }
        a.SetLookAtWeight(1);
        a.SetLookAtPosition(t->TransformPoint({sway * 20 - 0.5f, 1.6f, 3}));
    }
};
RL_COMPONENT(BenchRider, "BenchRider");

std::string RiderJson(int i) {
    const std::string n = std::to_string(i);
    return R"({"name": "Rider)" + n + R"(", "id": "r)" + n + R"(", "position": [)" + std::to_string(i * 2) +
           R"(, 0, 0], "rotation": [0, )" + std::to_string(i * 17) + R"(, 8],
      "components": [{"type": "Animator", "spine": "s)" + n + R"(", "head": "h)" + n + R"(",
         "leftUpperArm": "lua)" + n + R"(", "leftForearm": "lfa)" + n + R"(", "leftHand": "lh)" + n + R"(",
         "rightUpperArm": "rua)" + n + R"(", "rightForearm": "rfa)" + n + R"(", "rightHand": "rh)" + n + R"(",
         "leftThigh": "lt)" + n + R"(", "leftShin": "ls)" + n + R"(", "leftFoot": "lf)" + n + R"(",
         "rightThigh": "rt)" + n + R"(", "rightShin": "rs)" + n + R"(", "rightFoot": "rf)" + n + R"("},
        {"type": "BenchRider"}],
      "children": [{"name": "Hips", "position": [0, 1, 0], "children": [
        {"name": "Spine", "id": "s)" + n + R"(", "position": [0, 0.25, 0], "children": [
          {"name": "Head", "id": "h)" + n + R"(", "position": [0, 0.45, 0]},
          {"name": "LUA", "id": "lua)" + n + R"(", "position": [-0.2, 0.3, 0], "children": [
            {"name": "LFA", "id": "lfa)" + n + R"(", "position": [0, -0.3, -0.03], "children": [
              {"name": "LH", "id": "lh)" + n + R"(", "position": [0, -0.28, 0.03]}]}]},
          {"name": "RUA", "id": "rua)" + n + R"(", "position": [0.2, 0.3, 0], "children": [
            {"name": "RFA", "id": "rfa)" + n + R"(", "position": [0, -0.3, -0.03], "children": [
              {"name": "RH", "id": "rh)" + n + R"(", "position": [0, -0.28, 0.03]}]}]}]},
        {"name": "LT", "id": "lt)" + n + R"(", "position": [-0.1, -0.05, 0], "children": [
          {"name": "LS", "id": "ls)" + n + R"(", "position": [0, -0.42, 0.04], "children": [
            {"name": "LF", "id": "lf)" + n + R"(", "position": [0, -0.42, -0.04]}]}]},
        {"name": "RT", "id": "rt)" + n + R"(", "position": [0.1, -0.05, 0], "children": [
          {"name": "RS", "id": "rs)" + n + R"(", "position": [0, -0.42, 0.04], "children": [
            {"name": "RF", "id": "rf)" + n + R"(", "position": [0, -0.42, -0.04]}]}]}]}]})";
}

// The animation part of a frame for N riders: FrameStart (the animated pose back) and the IK pass.
// Items are limbs (four per rider; the look-at comes on top).
void BM_RiderFrame(benchmark::State& state) {
    Engine engine;
    const int riders = static_cast<int>(state.range(0));
    std::string objects = R"({"objects": [)";
    for (int i = 0; i < riders; ++i) objects += (i ? "," : "") + RiderJson(i);
    objects += "]}";
    std::vector<GameObject*> roots;
    std::string error;
    if (!SceneLoader::BuildObjects(nlohmann::json::parse(objects)["objects"], "bench.json", roots, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine.ActivateStaged(roots, engine.activeScene().handle);
    AnimationSystem* anim = AnimationSystem::Get();
    for (auto _ : state) {
        anim->FrameStart();
        anim->AnimationUpdate();
    }
    state.SetItemsProcessed(state.iterations() * riders * 4);
}
BENCHMARK(BM_RiderFrame)->ArgName("riders")->Arg(1)->Arg(12);

}  // namespace

BENCHMARK_MAIN();
