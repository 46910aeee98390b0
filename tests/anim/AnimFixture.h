#pragma once
// A fresh engine and a rider rig built from scene data: a humanoid of boxes' joints, standing at the
// origin facing +Z, 1.8 m tall. The left arm hangs with the elbow a little back and the legs with the
// knees a little forward; the right arm hangs dead straight (no bend of its own). Each hand has fingers;
// the right thigh carries a knee pad beside its shin.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

// Joints as JSON; `extra` goes into the Animator's component entry, `components` after it.
inline std::string RiderJson(const std::string& animatorExtra = "", const std::string& components = "") {
    return R"({"objects": [{"name": "Rider", "id": "rider", "components": [
        {"type": "Animator", "hips": "hips", "spine": "spine", "head": "head",
         "leftUpperArm": "lua", "leftForearm": "lfa", "leftHand": "lh",
         "rightUpperArm": "rua", "rightForearm": "rfa", "rightHand": "rh",
         "leftThigh": "lt", "leftShin": "ls", "leftFoot": "lf",
         "rightThigh": "rt", "rightShin": "rs", "rightFoot": "rf")" +
           animatorExtra + "}" + components + R"(],
      "children": [
        {"name": "Hips", "id": "hips", "position": [0, 1.0, 0], "children": [
          {"name": "Spine", "id": "spine", "position": [0, 0.25, 0], "children": [
            {"name": "Head", "id": "head", "position": [0, 0.45, 0]},
            {"name": "LeftUpperArm", "id": "lua", "position": [-0.2, 0.3, 0], "children": [
              {"name": "LeftForearm", "id": "lfa", "position": [0, -0.3, -0.03], "children": [
                {"name": "LeftHand", "id": "lh", "position": [0, -0.28, 0.03], "children": [
                  {"name": "LIndex1", "position": [0, -0.05, 0.02], "children": [{"name": "LIndex2", "position": [0, -0.03, 0]}]},
                  {"name": "LThumb1", "position": [0.02, -0.03, 0.02]}]}]}]},
            {"name": "RightUpperArm", "id": "rua", "position": [0.2, 0.3, 0], "children": [
              {"name": "RightForearm", "id": "rfa", "position": [0, -0.3, 0], "children": [
                {"name": "RightHand", "id": "rh", "position": [0, -0.28, 0], "children": [
                  {"name": "RIndex1", "position": [0, -0.05, 0.02], "children": [{"name": "RIndex2", "position": [0, -0.03, 0]}]},
                  {"name": "RThumb1", "position": [-0.02, -0.03, 0.02]}]}]}]}]},
          {"name": "LeftThigh", "id": "lt", "position": [-0.1, -0.05, 0], "children": [
            {"name": "LeftShin", "id": "ls", "position": [0, -0.42, 0.04], "children": [
              {"name": "LeftFoot", "id": "lf", "position": [0, -0.42, -0.04]}]}]},
          {"name": "RightThigh", "id": "rt", "position": [0.1, -0.05, 0], "children": [
            {"name": "RightShin", "id": "rs", "position": [0, -0.42, 0.04], "children": [
              {"name": "RightFoot", "id": "rf", "position": [0, -0.42, -0.04]}]},
            {"name": "RightKneePad", "id": "rkp", "position": [0, -0.4, 0.08]}]}]}]}]})";
}

inline void ExpectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what = "") {
    EXPECT_LE(Vec3::Distance(a, b), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        engine_ = std::make_unique<Engine>();
    }
    void TearDown() override { engine_.reset(); }
    std::vector<GameObject*> Build(const std::string& sceneJson) {
        std::vector<GameObject*> roots;
        std::string error;
        bool ok = SceneLoader::BuildObjects(nlohmann::json::parse(sceneJson)["objects"], "inline.json", roots, error);
        EXPECT_TRUE(ok) << error;
        engine_->ActivateStaged(roots, engine_->activeScene().handle);
        return roots;
    }
    // The rider; `animator` and the bones are filled in.
    GameObject* BuildRider(const std::string& animatorExtra = "", const std::string& components = "") {
        auto roots = Build(RiderJson(animatorExtra, components));
        if (roots.empty()) return nullptr;
        animator = roots[0]->GetComponent<Animator>();
        return roots[0];
    }
    Transform* Bone(HumanBone b) const { return animator->GetBoneTransform(b); }
    Vec3 At(HumanBone b) const { return Bone(b)->position(); }
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }

    // Every joint's local position, which IK must never change (no bone stretches or moves).
    std::vector<Vec3> LocalPositions(GameObject* root) const {
        std::vector<Transform*> all;
        root->transform()->Descendants(all);
        std::vector<Vec3> out;
        for (Transform* t : all) out.push_back(t->localPosition());
        return out;
    }
    std::vector<Quat> LocalRotations(GameObject* root) const {
        std::vector<Transform*> all;
        root->transform()->Descendants(all);
        std::vector<Quat> out;
        for (Transform* t : all) out.push_back(t->localRotation());
        return out;
    }

    std::unique_ptr<Engine> engine_;
    Animator* animator = nullptr;
};
