/*
 * Gives the engine tests a fresh engine over a scratch asset folder, and a component whose
 * callbacks append to one shared journal. SetUp empties the journal, builds the folder, points
 * Resources at it and only then creates the engine; TearDown undoes this in reverse. Between the
 * two, a test writes its data files, advances time in fixed frames and compares the journal with
 * the calls it expects.
 */
#pragma once
// Shared fixture of the engine tests: a fresh engine, a scratch assets folder, and components that record
// their callbacks into one journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/data/Resources.h"

// The static sits in an inline function, so all test sources that include this header share one
// vector.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Records every lifecycle call as "<object>.<Hook>".
class Recorder : public Component {
public:
    int counter = 0;
    std::string label;
    Ref<GameObject> buddy;
    template <class V> void Fields(V& v) {
        v("counter", counter);
        v("label", label);
        v("buddy", buddy);
    }
    static void Methods(MethodTable<Recorder>& m) {
        m("Ping", &Recorder::Ping);
        m("Add", &Recorder::Add);
    }
    void Ping() { Note("Ping"); }
    void Add(int n) { counter += n; }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // Reads the object's name at the time of the call, so gameObject() must still be reachable in
    // OnDisable and OnDestroy.
    void Note(const char* what) { Journal().push_back(gameObject()->name + "." + what); }
};

class CoreTest : public ::testing::Test {
protected:
    // The process id and test name in the folder name keep test processes running side by side
    // apart.
    void SetUp() override {
        Journal().clear();
        root_ = std::filesystem::temp_directory_path() /
                ("rl-core-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "templates");
        Resources::SetRoot(root_.string());
        engine_ = std::make_unique<Engine>();
    }
    void TearDown() override {
        // The engine goes first, while its asset root and files still exist.
        engine_.reset();
        Resources::SetRoot(RAMPLINE_ASSETS);
        std::filesystem::remove_all(root_);
    }
    // Creates parent folders as needed, so "templates/Bomb/L0.json" works. The temporary stream
    // closes at the end of its statement, so the text is on disk before the next load.
    void Write(const std::string& rel, const std::string& text) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Frames of 1/60 s.
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    Engine& engine() { return *engine_; }

    std::filesystem::path root_;
    std::unique_ptr<Engine> engine_;
};
