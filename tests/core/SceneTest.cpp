/*
 * Checks how scene and template JSON becomes live objects and is written back, covering immediate,
 * end-of-frame and async loads, references between objects, and error texts. Most tests write
 * small files, register scene names with SetBuildList, whose order gives the build index, then
 * load and look objects up by name. A LogCapture is created just before the calls whose errors are
 * checked, so earlier messages don't count. The last test uses no fixture and loads the shipped
 * assets with an engine of its own.
 */
#include <nlohmann/json.hpp>

#include "platform/data/SceneLoader.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/TestName.h"

namespace {
// Car's buddy is written as a path, "car/Wheel": the id of the root object, then the name of its
// child. The id and the name of Car differ in case, so they are not interchangeable in a
// reference. Keeper comes first and Car second, and the dump test relies on that order.
const char* kSceneA = R"({"objects": [
  {"name": "Keeper", "id": "keeper", "components": [{"type": "TestRecorder", "label": "kept"}]},
  {"name": "Car", "id": "car", "tag": "Player", "layer": "IgnoreCollision", "position": [1, 2, 3],
   "components": [{"type": "TestRecorder", "counter": 5, "buddy": "car/Wheel"}],
   "children": [{"name": "Wheel", "active": false}]}
]})";
const char* kSceneB = R"({"objects": [{"name": "Other", "components": [{"type": "TestRecorder"}]}]})";

class SceneFixture : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Write("scenes/A.json", kSceneA);
        Write("scenes/B.json", kSceneB);
        // A gets build index 0 and B index 1. Tests load by index or by name, and both go through
        // this list.
        engine().SetBuildList({"A", "B"});
    }
};
}  // namespace

TEST_F(SceneFixture, PlainLoadBuildsObjectsWithFieldsAndReferences) {
    ASSERT_TRUE(engine().LoadSceneNow(0));
    EXPECT_EQ(engine().activeScene().name, "A");
    EXPECT_EQ(engine().activeScene().buildIndex, 0);
    GameObject* car = GameObject::Find("Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->tag, "Player");
    EXPECT_EQ(car->layer(), Layers::IgnoreCollision);
    EXPECT_EQ(car->transform()->position(), (Vec3{1, 2, 3}));
    auto* r = car->GetComponent<Recorder>();
    EXPECT_EQ(r->counter, 5);
    ASSERT_TRUE(r->buddy);
    EXPECT_EQ(r->buddy->name, "Wheel");
    // Wheel is inactive from the start, and the reference to it still resolves.
    EXPECT_FALSE(r->buddy->activeSelf());
}

TEST_F(SceneFixture, LoadingAnotherSceneDestroysTheOldButKeepsPersistentObjects) {
    ASSERT_TRUE(engine().LoadSceneNow(0));
    GameObject* keeper = GameObject::Find("Keeper");
    DontDestroyOnLoad(keeper);
    // A Ref turns false once its object is destroyed, so it can be tested after the load, where a
    // raw pointer would dangle.
    Ref<GameObject> car = GameObject::Find("Car");
    // Drops what was recorded while A was loading, so the OnDestroy entries looked up below can
    // only come from the switch to B.
    Journal().clear();
    ASSERT_TRUE(engine().LoadScene("B"));
    Frames(1);  // the load happens at the end of the frame
    EXPECT_EQ(engine().activeScene().name, "B");
    EXPECT_FALSE(car);
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);
    EXPECT_NE(GameObject::Find("Other"), nullptr);
    auto j = Journal();
    EXPECT_NE(std::find(j.begin(), j.end(), "Car.OnDestroy"), j.end());
    EXPECT_EQ(std::find(j.begin(), j.end(), "Keeper.OnDestroy"), j.end());
}

TEST_F(SceneFixture, AsyncLoadReportsProgressThenSwitches) {
    ASSERT_TRUE(engine().LoadSceneNow(0));
    auto op = engine().LoadSceneAsync("B");
    EXPECT_FALSE(op->isDone);
    // With activation held back, progress stops at 0.9 and A stays the active scene. The three
    // extra frames further down show that the operation waits for the flag and not for more time;
    // once the flag is set, a single frame completes the switch.
    op->allowSceneActivation = false;
    Frames(1);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_EQ(engine().activeScene().name, "A");
    EXPECT_EQ(GameObject::Find("Other"), nullptr);  // staged objects are invisible
    Frames(3);
    EXPECT_FALSE(op->isDone);
    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(engine().activeScene().name, "B");
}

TEST_F(SceneFixture, UnknownSceneIsAnErrorNotACrash) {
    LogCapture log;
    EXPECT_FALSE(engine().LoadScene("Nowhere"));
    // The build list has two entries, so index 7 is past its end.
    EXPECT_FALSE(engine().LoadScene(7));
    auto op = engine().LoadSceneAsync("Nowhere");
    // A failed async load still returns an operation, already done and marked as failed, so code
    // that waits on isDone does not wait forever.
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(op->failed);
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

struct BadCase {
    const char* what;
    const char* json;
    const char* expect;  // text the error must contain (besides the file name)
};
// What a failing case prints for its parameter.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class MalformedScene : public CoreTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(MalformedScene, ErrorNamesFileObjectAndFieldAndLoadsNothing) {
    Write("scenes/Bad.json", GetParam().json);
    Write("scenes/Good.json", kSceneB);
    engine().SetBuildList({"Good", "Bad"});
    // A working scene is loaded first, so the test can show that a failed load leaves it
    // untouched.
    ASSERT_TRUE(engine().LoadSceneNow(0));
    size_t before = engine().objectCount();
    LogCapture log;
    EXPECT_FALSE(engine().LoadSceneNow(1));
    // A bad file must give exactly one error. Stopping here also keeps lines()[0] from being read
    // when nothing was logged.
    ASSERT_EQ(log.Count(LogLevel::Error), 1) << GetParam().what;
    const std::string& line = log.lines()[0].text;
    EXPECT_NE(line.find("Bad.json"), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().expect), std::string::npos) << line;
    // The old scene is still there and nothing half-built is left behind.
    EXPECT_EQ(engine().activeScene().name, "Good");
    // An unchanged count means that no object of the failed scene remains, even if some were built
    // before the error was found.
    EXPECT_EQ(engine().objectCount(), before);
    EXPECT_NE(GameObject::Find("Other"), nullptr);
}

// The misspelt keys are the point of their cases: with "countr" or "postion" corrected, the file
// would no longer fail for the tested reason. Where the fault sits in a child, the error must name
// the child X and not its parent Y. The template instance with "overide" also names a template
// that does not exist, yet the one error allowed is about the key, so keys are checked before the
// template's absence is reported. gtest takes only letters, digits and underscores in case names,
// so the descriptions, which contain spaces, go through TestName.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScene,
    ::testing::Values(
        BadCase{"syntax", R"({"objects": [ {"name": "X", } ]})", "not valid JSON"},
        BadCase{"unknown component", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})",
                "unknown component type \"Nope\""},
        BadCase{"unknown field", R"({"objects": [{"name": "X", "components": [{"type": "TestRecorder", "countr": 1}]}]})",
                "object \"X\", field \"components[0](TestRecorder).countr\": unknown field"},
        BadCase{"wrong type", R"({"objects": [{"name": "X", "components": [{"type": "TestRecorder", "counter": "five"}]}]})",
                "field \"components[0](TestRecorder).counter\": expected an integer, found a string"},
        BadCase{"dangling reference", R"({"objects": [{"name": "X", "components": [{"type": "TestRecorder", "buddy": "ghost"}]}]})",
                "field \"components[0](TestRecorder).buddy\": no object \"ghost\""},
        BadCase{"bad vector", R"({"objects": [{"name": "Y", "children": [{"name": "X", "position": [1, 2]}]}]})",
                "object \"X\", field \"position\""},
        BadCase{"unknown key", R"({"objects": [{"name": "X", "postion": [1, 2, 3]}]})",
                "object \"X\", field \"postion\": unknown object key"},
        BadCase{"unknown key of a child", R"({"objects": [{"name": "Y", "children": [{"name": "X", "component": []}]}]})",
                "object \"X\", field \"component\": unknown object key"},
        BadCase{"unknown key of a template instance", R"({"objects": [{"name": "X", "template": "Cars/None", "overide": {}}]})",
                "object \"X\", field \"overide\": unknown object key"},
        BadCase{"unknown layer", R"({"objects": [{"name": "X", "layer": "Lava"}]})", "unknown layer \"Lava\""},
        BadCase{"missing template", R"({"objects": [{"name": "X", "template": "Cars/None"}]})", "cannot load template"},
        BadCase{"not a scene", R"([1, 2, 3])", "must be an object"}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(CoreTest, TemplateInstancesCopyTheirStateAndErrorsNameTheTemplateFile) {
    // Here buddy is just "Seat", a child of the template's own root, with no id in front.
    Write("templates/Cars/Blue.json", R"({"name": "Blue", "components": [{"type": "TestRecorder", "counter": 3, "buddy": "Seat"}],
        "children": [{"name": "Seat"}]})");
    const Template* t = Resources::LoadTemplate("Cars/Blue");
    ASSERT_NE(t, nullptr);
    GameObject* a = engine().Instantiate(*t, {5, 0, 0}, Quat::identity());
    GameObject* b = engine().Instantiate(*t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Blue(Clone)");
    EXPECT_EQ(a->transform()->position().x, 5.0f);
    auto* ra = a->GetComponent<Recorder>();
    EXPECT_EQ(ra->counter, 3);
    EXPECT_EQ(ra->buddy.get(), a->transform()->Find("Seat")->gameObject());
    // Each instance must point at its own Seat. A reference resolved once and shared by the copies
    // would tie both to the same object.
    EXPECT_NE(ra->buddy.get(), b->GetComponent<Recorder>()->buddy.get());

    // A scene object built from a template, with an override of a root component's field.
    Write("scenes/S.json", R"({"objects": [{"name": "Mine", "template": "Cars/Blue", "position": [0, 1, 0],
        "overrides": {"TestRecorder": {"counter": 9}}}]})");
    // label takes a string, so the number 4 is a type error. It surfaces when scene T is loaded,
    // and the message must name the template's file, where the mistake is, along with the field.
    Write("templates/Cars/Broken.json", R"({"name": "Broken", "components": [{"type": "TestRecorder", "label": 4}]})");
    Write("scenes/T.json", R"({"objects": [{"name": "Uses", "template": "Cars/Broken"}]})");
    engine().SetBuildList({"S", "T"});
    ASSERT_TRUE(engine().LoadSceneNow(0));
    // The override replaces the template's 3 for this object.
    EXPECT_EQ(GameObject::Find("Mine")->GetComponent<Recorder>()->counter, 9);
    LogCapture log;
    EXPECT_FALSE(engine().LoadSceneNow(1));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("Broken.json"), std::string::npos) << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find("label"), std::string::npos);
}

TEST_F(CoreTest, ResourceNamesStayInsideAssets) {
    Write("text/RacerNames.txt", "Ann\nBo\n");
    // The bare name becomes text/RacerNames.txt: the folder and the extension are added by
    // LoadText.
    EXPECT_EQ(Resources::LoadText("RacerNames").value_or(""), "Ann\nBo\n");
    LogCapture log;
    // Names that climb out with ".." and absolute paths both yield an empty result or null.
    EXPECT_FALSE(Resources::LoadText("../../etc/passwd"));
    EXPECT_FALSE(Resources::ReadFile("/etc/passwd"));
    EXPECT_EQ(Resources::LoadTemplate("../scenes/A"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "refused"));
}

TEST_F(SceneFixture, DumpWritesTheSceneBackInTheFileFormat) {
    ASSERT_TRUE(engine().LoadSceneNow(0));
    nlohmann::json dump = SceneLoader::Dump(engine().RootObjects());
    ASSERT_EQ(dump["objects"].size(), 2u);
    // Root objects are dumped in file order, so index 1 is Car.
    auto& car = dump["objects"][1];
    EXPECT_EQ(car["layer"], "IgnoreCollision");
    EXPECT_EQ(car["components"][0]["type"], "TestRecorder");
    // The pointer is written back as the same id path that kSceneA uses, which is what lets a
    // reload resolve it.
    EXPECT_EQ(car["components"][0]["buddy"], "car/Wheel");
    // Reloading the dump gives the same state.
    Write("scenes/Again.json", dump.dump());
    // Scenes are loaded by their place in the build list, so the dumped file has to be added
    // before it can be loaded as index 2.
    engine().SetBuildList({"A", "B", "Again"});
    ASSERT_TRUE(engine().LoadSceneNow(2));
    EXPECT_EQ(GameObject::Find("Car")->GetComponent<Recorder>()->counter, 5);
}

// The loader refuses what it does not know (unknown object keys, fields, components): everything the game
// ships must still load with it, every scene of the build list and every template.
TEST(ShippedAssets, EverySceneAndTemplateLoadsWithoutAnError) {
    namespace fs = std::filesystem;
    // Must come before ReadBuildList, which is given no path of its own.
    Resources::SetRoot(RAMPLINE_ASSETS);
    Engine engine;
    std::string error;
    std::vector<std::string> scenes = SceneLoader::ReadBuildList(error);
    ASSERT_EQ(error, "");
    ASSERT_GE(scenes.size(), 4u);
    engine.SetBuildList(scenes);
    for (int i = 0; i < static_cast<int>(scenes.size()); ++i) {
        // A fresh capture for each scene ties an error to the scene that caused it.
        LogCapture log;
        EXPECT_TRUE(engine.LoadSceneNow(i)) << scenes[i];
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << scenes[i] << ": " << (log.lines().empty() ? "" : log.lines()[0].text);
    }
    const fs::path templates = fs::path(RAMPLINE_ASSETS) / "templates";
    int count = 0;
    for (const auto& f : fs::recursive_directory_iterator(templates)) {
        if (f.path().extension() != ".json") continue;
        // Turns a file path into the name LoadTemplate expects: templates/Cars/Blue.json becomes
        // "Cars/Blue", with forward slashes on every platform.
        std::string path = fs::relative(f.path(), templates).replace_extension().generic_string();
        LogCapture log;
        EXPECT_NE(Resources::LoadTemplate(path), nullptr) << path;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << path;
        ++count;
    }
    // Without this, a folder with no templates would pass with nothing checked.
    EXPECT_GT(count, 0);
}
