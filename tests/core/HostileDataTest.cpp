// Data files written by a careless modder or an attacker: every one loads or fails with one error that
// names the file (and the object and field where there is one), builds nothing, and never crashes,
// throws or recurses without bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/DemoDirector.h"
#include "platform/core/Log.h"
#include "platform/data/JsonFile.h"
#include "platform/data/SceneLoader.h"
#include "tests/core/CoreFixture.h"

namespace {

// Wraps `inner` in `levels` pairs of brackets, so Nested("[", "", "]", 2) gives "[[]]". `close`
// must undo `open` from the inside out: an `open` that ends in an object and then an array needs
// "]}". The text grows in loops, not by recursion, so the 300000 levels asked for below cost the
// test no stack.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += inner;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

// An object whose children nest `levels` deep.
std::string NestedChildren(int levels) {
    // The leaf counts as a level of its own: 80 gives a hierarchy 81 objects deep, 62 gives 63. A
    // child costs two levels of JSON, its object and its array, so 80 comes to 163 JSON levels.
    // That stays under the 256 the parser takes and leaves the refusal to the hierarchy's limit of
    // 64.
    return R"({"objects": [)" + Nested(R"({"name": "Deep", "children": [)", R"({"name": "Leaf"})", "]}", levels) + "]}";
}

// `fields` is raw JSON, one or more "key": value pairs, and follows a comma, so an empty string
// here would make the text invalid. The object's name, Race, and its place as
// objects[0].components[0] are what the expected errors quote.
std::string WithManager(const std::string& fields) {
    return R"({"objects": [{"name": "Race", "components": [{"type": "RaceManager", )" + fields + "}]}]}";
}

// Fixture for data that has to be refused or to load without leaving objects behind. Tests write
// their files with Write and then go through Load or call the loader themselves.
class HostileData : public CoreTest {
protected:
    // Loads the scene text; returns the error ("" when it loaded) and checks that a failure built nothing.
    std::string Load(const std::string& text) {
        // The same file is overwritten on each call, so expected errors can name Bad.json whatever
        // the case.
        Write("scenes/Bad.json", text);
        // Counted before the build, so the comparison below sees objects that a failed load left
        // in the engine.
        const size_t before = engine().objectCount();
        std::vector<GameObject*> roots;
        std::string error;
        if (SceneLoader::BuildScene("Bad", roots, error)) {
            // A scene that loads is staged, not wanted. Discarding its roots keeps one case's
            // objects from adding up with the next one's.
            engine().DiscardStaged(roots);
            return "";
        }
        EXPECT_EQ(engine().objectCount(), before) << "a failed load must discard what it built";
        return error;
    }
};

// One scene that must be refused. The mentions are looked up as separate substrings, so their
// order and the words between them are free to change.
struct BadScene {
    const char* what;
    std::string text;
    std::vector<std::string> mentions;  // the error names each of these
};

// Two stages can refuse a value, and their errors locate it differently. What the JSON parser
// rejects is named by its path, such as objects[0].position[1]; what parses but does not fit its
// field is named by the object and the field.
TEST_F(HostileData, EveryBadSceneFailsWithAnErrorNamingTheFileAndTheField) {
    const std::string file = (root_ / "scenes/Bad.json").string();
    // The numbers are picked by the type they overflow. 1e400 is past a double (about 1.8e308),
    // while 1e39 fits a double but not a float (about 3.4e38). 4294967296 is 2^32, which would
    // become 0 if it were cut to 32 bits, a valid layer or enumeration index. The case that is not
    // UTF-8 uses an ordinary string literal because a raw one would keep \xff as four characters.
    const BadScene cases[] = {
        {"a number no double holds", WithManager(R"("countdownDelay": 1e400)"),
         {file, "line 1", "objects[0].components[0].countdownDelay", "number overflow"}},
        {"a negative one", R"({"objects": [{"name": "A", "position": [0, -1e999, 0]}]})",
         {file, "objects[0].position[1]", "number overflow"}},
        {"a float field past 32 bits", WithManager(R"("countdownDelay": 1e39)"),
         {file, "object \"Race\"", "countdownDelay", "out of range of a 32-bit float"}},
        {"a vector component past 32 bits", R"({"objects": [{"name": "A", "scale": [1, 3.5e38, 1]}]})",
         {file, "object \"A\"", "scale", "32-bit float"}},
        {"an integer past int32", WithManager(R"("totalLaps": 4294967296)"),
         {file, "object \"Race\"", "totalLaps", "out of range"}},
        {"an integer past int64", WithManager(R"("totalLaps": 18446744073709551615)"),
         {file, "totalLaps", "out of range"}},
        {"an enumeration index past its names", WithManager(R"("_raceType": 7)"),
         {file, "_raceType", "out of range 0 to 6"}},
        {"a negative enumeration index", WithManager(R"("_raceType": -1)"), {file, "_raceType", "out of range"}},
        {"an enumeration index past int", WithManager(R"("_raceType": 4294967296)"), {file, "_raceType", "out of range"}},
        {"a layer index that wraps to 0", R"({"objects": [{"name": "A", "layer": 4294967296}]})",
         {file, "object \"A\"", "layer", "out of range"}},
        {"a layer mask past 32 bits",
         R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "cullingMask": 8589934592}]}]})",
         {file, "cullingMask", "out of range"}},
        {"a colour with signs in its digits",
         R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "backgroundColor": "#+1+2+3"}]}]})",
         {file, "backgroundColor", "colour"}},
        {"children nested past the limit", NestedChildren(80), {file, "object \"Deep\"", "children", "nested deeper than 64"}},
        {"values nested far past the limit", WithManager(R"("opponentNamesList": )" + Nested("[", "", "]", 100000)),
         {file, "objects[0].components[0].opponentNamesList[0][0]", "nested deeper than 256"}},
        {"objects nested far past the limit", Nested(R"({"a":)", "1", "}", 300000), {file, "nested deeper than 256"}},
        {"text cut short", R"({"objects": [{"name": "A", "position": [0, 1)", {file, "not valid JSON"}},
        {"bytes that are not UTF-8", "{\"objects\": [{\"name\": \"\xff\xfe\"}]}", {file, "not valid JSON"}},
    };
    for (const BadScene& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const std::string error = Load(c.text);
        // An assertion, so a scene that loads ends the test here; an empty error has no text to
        // search.
        ASSERT_FALSE(error.empty()) << "loaded";
        // Expectations, so one run reports every fragment that is missing from this error.
        for (const std::string& m : c.mentions) {
            EXPECT_NE(error.find(m), std::string::npos) << "missing \"" << m << "\" in: " << error;
        }
    }
}

// The counterpart of the refusals: values just inside the limits. Race type 6 is the last of 0 to
// 6, and the same field also takes a name. The masks -1 and 4294967295 are the same 32 set bits
// written signed and unsigned. 62 nested children and their leaf make 63 levels of the 64, and 200
// brackets inside three outer levels make 203 of the 256.
TEST_F(HostileData, ValuesAtTheLimitsStillLoad) {
    const std::string cases[] = {
        WithManager(R"("countdownDelay": 3.4028234e38, "totalLaps": 2147483647, "_raceType": 6)"),
        WithManager(R"("countdownDelay": -3.4028234e38, "totalLaps": -2147483648, "_raceType": "Drift")"),
        R"({"objects": [{"name": "Cam", "layer": 31, "components": [{"type": "Camera", "cullingMask": -1}]}]})",
        R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "cullingMask": 4294967295}]}]})",
        NestedChildren(62),
        R"({"objects": [{"name": "A", "comment": )" + Nested("[", "", "]", 200) + "}]}",
    };
    for (const std::string& text : cases) {
        // Cut to 120 characters because the nested texts would swamp the failure message.
        SCOPED_TRACE(text.substr(0, 120));
        const std::string error = Load(text);
        EXPECT_EQ(error, "");
    }
}

// Files that are small and valid one by one but expand into too much. The limits therefore have to
// count what the templates build together, not what a single file holds.
TEST_F(HostileData, TemplatesThatMultiplyOrNestAreRefused) {
    // Each level holds ten copies of the next: 10^8 objects if nothing stopped it.
    for (int level = 0; level < 8; ++level) {
        std::string children;
        // The comma goes before every copy but the first, since JSON allows no trailing comma.
        for (int k = 0; k < 10; ++k)
            children += std::string(k ? "," : "") + R"({"template": "Bomb/L)" + std::to_string(level + 1) + "\"}";
        Write("templates/Bomb/L" + std::to_string(level) + ".json",
              R"({"name": "L)" + std::to_string(level) + R"(", "children": [)" + children + "]}");
    }
    // Ends the chain that L7 refers to, so that size is the sole reason left to refuse it. Down to
    // L5 the tree has 111 111 objects, still under 200 000; with L6 it would have 1 111 111. At
    // nine levels it is far too shallow for the nesting limit.
    Write("templates/Bomb/L8.json", R"({"name": "L8"})");
    const std::string many = Load(R"({"objects": [{"template": "Bomb/L0"}]})");
    EXPECT_NE(many.find("more than 200000 objects"), std::string::npos) << many;

    // A template whose children hold itself, and a chain of templates whose roots nest deeper than the
    // hierarchy may.
    Write("templates/Self.json", R"({"name": "Self", "children": [{"template": "Self"}]})");
    const std::string self = Load(R"({"objects": [{"template": "Self"}]})");
    EXPECT_NE(self.find("Self.json"), std::string::npos) << self;
    // Either wording will do: what matters is that the endless expansion is stopped by a depth
    // check and reported against the template's file.
    EXPECT_TRUE(self.find("nested") != std::string::npos || self.find("deep") != std::string::npos) << self;

    // The root and 40 nested children make this template 41 levels deep, which is allowed on its
    // own.
    Write("templates/Tall.json", "{\"name\": \"Tall\", \"children\": [" + Nested(R"({"name": "T", "children": [)", "", "]}", 40) + "]}");
    // A and 30 Bs take levels 1 to 31, so the template's root lands on level 32 and its deepest
    // child on 72. Neither file passes 64 alone; the depth has to carry on from the scene into the
    // template.
    const std::string tall = Load(R"({"objects": [{"name": "A", "children": [)" + Nested(R"({"name": "B", "children": [)", R"({"template": "Tall"})", "]}", 30) + "]}]}");
    EXPECT_NE(tall.find("nested deeper than 64"), std::string::npos) << tall;
}

// Templates report through the log and a null result instead of an error string, so this test
// captures the log rather than using Load.
TEST_F(HostileData, ABadTemplateFileIsReportedWithItsPathAndNotCached) {
    Write("templates/Huge.json", R"({"name": "H", "components": [{"type": "RaceManager", "countdownDelay": 1e400}]})");
    LogCapture log;
    EXPECT_EQ(Resources::LoadTemplate("Huge"), nullptr);
    // The streamed message guards against an empty log, where lines()[0] would not exist.
    EXPECT_TRUE(log.Contains(LogLevel::Error, (root_ / "templates/Huge.json").string())) << (log.lines().empty() ? "" : log.lines()[0].text);
    // The path starts at components[0], without objects[0], because a template file's top level is
    // the object itself.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "components[0].countdownDelay"));
    // Same path, now valid. Had the failure been remembered under the template's name, the second
    // load would return null again.
    Write("templates/Huge.json", R"({"name": "H"})");
    EXPECT_NE(Resources::LoadTemplate("Huge"), nullptr) << "a failed parse must not be cached";
}

// The build list has its own reader, which must refuse the whole list on one bad entry: "A" is
// valid, yet the result is empty and not a list of one.
TEST_F(HostileData, TheBuildListIsParsedTheSameWay) {
    Write("scenes/build.json", R"({"scenes": ["A", 1e400]})");
    std::string error;
    EXPECT_TRUE(SceneLoader::ReadBuildList(error).empty());
    EXPECT_NE(error.find("number overflow"), std::string::npos) << error;
    Write("scenes/build.json", R"({"other": []})");
    // Emptied so that the text checked below can only come from the second call.
    error.clear();
    EXPECT_TRUE(SceneLoader::ReadBuildList(error).empty());
    EXPECT_NE(error.find("\"scenes\" must be an array"), std::string::npos) << error;
}

}  // namespace

namespace {

// `n` copies of `item`, separated by commas.
std::string Repeat(const std::string& item, int n) {
    std::string s;
    // Separators go between items, so Repeat("x", 3) gives "x,x,x" and a count of 0 gives an empty
    // string. The result can be placed straight between the brackets of a JSON array.
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + item;
    return s;
}

// Unlike BadScene, this holds loads and refusals in one table, and a single fragment is enough to
// tell which limit answered.
struct ComponentCase {
    const char* what;
    std::string text;
    const char* mentions;  // "" = it loads
};

// Covers the limit per object and the limit per load, each also reached through templates, where
// no single list in a file is too long.
TEST_F(HostileData, ComponentsPastTheirLimitsAreRefusedAndReferencesByNameResolve) {
    const std::string blinker = R"({"type": "Blinker"})";
    // A template root with 200 components: an instance that adds 57 more goes past one object's limit.
    Write("templates/Crowd/Wide.json", R"({"name": "Wide", "components": [)" + Repeat(blinker, 200) + "]}");
    // 1 000 objects of 3 components per template, 140 of them: 420 000 components in 140 000 objects.
    Write("templates/Crowd/Block.json",
          R"({"name": "Block", "children": [)" + Repeat(R"({"name": "C", "components": [)" + Repeat(blinker, 3) + "]}", 1000) + "]}");
    // 256 and 257 sit on either side of the limit for one object. The 140 blocks come to 140 140
    // objects with their roots, under the 200 000 a load may build, so it is the component count
    // that refuses them. A name shared by two objects is reported as not found rather than
    // resolved to one of them.
    const ComponentCase cases[] = {
        {"256 components on one object", R"({"objects": [{"name": "A", "components": [)" + Repeat(blinker, 256) + "]}]}", ""},
        {"257 components on one object", R"({"objects": [{"name": "A", "components": [)" + Repeat(blinker, 257) + "]}]}",
         "257 components on one object, more than the 256"},
        {"a template instance that adds past the limit",
         R"({"objects": [{"template": "Crowd/Wide", "components": [)" + Repeat(blinker, 57) + "]}]}", "257 components on one object"},
        {"more components in one load than a load may build",
         R"({"objects": [)" + Repeat(R"({"template": "Crowd/Block"})", 140) + "]}", "more than 400000 components in one load"},
        // The name index: a unique name among many objects resolves; a name two objects share does not.
        {"a reference by a unique name",
         R"({"objects": [{"name": "Lamp"}, )" + Repeat(R"({"name": "X", "components": [{"type": "Blinker", "light": "Lamp"}]})", 2000) + "]}",
         ""},
        {"a reference by a shared name",
         R"({"objects": [{"name": "Lamp"}, {"name": "Lamp"}, {"name": "X", "components": [{"type": "Blinker", "light": "Lamp"}]}]})",
         "no object \"Lamp\""},
    };
    for (const ComponentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = Load(c.text);
        // True for an empty string, the mark of a case that must load.
        if (!*c.mentions) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
            // The file's own name is left open here, unlike in the next test, because these cases
            // also build from template files.
            EXPECT_NE(error.find(".json, object "), std::string::npos) << "the file and the object: " << error;
        }
    }
}

// Numbers that size memory or work are held to their limits when the file loads, before anything is
// allocated; the error names the field, the value and the limit. Values at the limits load.
TEST_F(HostileData, NumbersThatSizeMemoryAreHeldToTheirLimits) {
    // `component` may hold several components separated by commas, as the last case does. The
    // object is named A because the check at the end looks for that name.
    auto with = [](const std::string& component) {
        return R"({"objects": [{"name": "A", "components": [)" + component + "]}]}";
    };
    // Each dimension has to be held to its own limit before sizes are multiplied: 4096 * 4096 *
    // 2147483647 is about 3.6e16, far past 32 bits, and the error names the layers as the culprit.
    // For resolutions, 4098 is the first value refused. Extents are limited by magnitude, so -1e6
    // loads just as 1e6 does. The line break inside the last raw string is plain whitespace to
    // JSON.
    const ComponentCase cases[] = {
        {"a terrain resolution whose square overflows int", with(R"({"type": "TerrainCollider", "terrainData": {"heightmapResolution": 2147483647}})"),
         "terrainData.heightmapResolution\": 2147483647 is past the limit of a terrain's heightmap resolution (0 to 4097)"},
        {"a terrain resolution past the limit", with(R"({"type": "TerrainCollider", "terrainData": {"heightmapResolution": 4098}})"),
         "4098 is past the limit"},
        {"a negative alphamap side", with(R"({"type": "TerrainCollider", "terrainData": {"alphamapWidth": -1}})"),
         "alphamapWidth\": -1 is past the limit of a terrain's alphamap side"},
        {"alphamap dimensions whose product wraps", with(R"({"type": "TerrainCollider", "terrainData": {"alphamapWidth": 4096, "alphamapHeight": 4096, "alphamapLayers": 2147483647}})"),
         "alphamapLayers"},
        {"a box as wide as a continent", with(R"({"type": "BoxCollider", "size": [1, 1e7, 1]})"), "[1, 10000000, 1] is past the limit of a collider extent"},
        {"a sphere's centre far away", with(R"({"type": "SphereCollider", "center": [-1e30, 0, 0]})"), "past the limit of a collider extent"},
        {"a capsule's height", with(R"({"type": "CapsuleCollider", "height": 3e38})"), "past the limit of a collider extent"},
        {"a terrain's size", with(R"({"type": "TerrainCollider", "terrainData": {"size": [1e9, 1, 1]}})"), "terrainData.size"},
        {"a billion particles", with(R"({"type": "ParticleSystem", "maxParticles": 1000000000})"), "past the limit of particles of one system"},
        {"every limit at its edge",
         with(R"({"type": "BoxCollider", "size": [1e6, -1e6, 0], "center": [1e6, 0, 0]}, {"type": "ParticleSystem", "maxParticles": 100000},
                 {"type": "TerrainCollider", "terrainData": {"heightmapResolution": 2, "heights": [0, 0, 0, 0], "alphamapWidth": 0, "alphamapLayers": 32}})"),
         ""},
    };
    for (const ComponentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = Load(c.text);
        if (!*c.mentions) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
            EXPECT_NE(error.find("Bad.json, object \"A\""), std::string::npos) << error;
        }
    }
}

// A reference by name resolves to the object of that name, wherever it is in the file.
TEST_F(HostileData, AReferenceByNameFindsItsObjectAmongMany) {
    // Lamp stands behind 50 other objects and carries a tag of its own, so a reference resolved to
    // the wrong object shows up below.
    Write("scenes/Named.json", R"({"objects": [)" + Repeat(R"({"name": "Filler"})", 50) +
                                   R"(, {"name": "Lamp", "tag": "Found"}, {"name": "X", "components": [{"type": "Blinker", "light": "Lamp"}]}]})");
    std::vector<GameObject*> roots;
    std::string error;
    // Must succeed before going on: roots.back() on an empty vector is undefined.
    ASSERT_TRUE(SceneLoader::BuildScene("Named", roots, error)) << error;
    // Relies on the roots coming in file order, which puts X, the object with the Blinker, last.
    Blinker* b = roots.back()->GetComponent<Blinker>();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->light);
    EXPECT_EQ(b->light->tag, "Found");
    // Comes after the last use of `b`, which belongs to one of these roots.
    engine().DiscardStaged(roots);
}

}  // namespace

namespace {

// `quoted` is the complete expected result, quotation marks and length note included, and is
// compared for equality.
struct QuoteCase {
    const char* what;
    std::string text;
    std::string quoted;
};

// Text is kept whole up to 256 bytes; past that it gets an ellipsis and its full length in bytes.
TEST(HostileLogText, OutsideTextIsCutToABoundWithItsLength) {
    const std::string a256(256, 'a');
    // "é" is two bytes: at byte 255 a cut would fall inside it.
    const std::string accents = std::string(255, 'a') + "\xC3\xA9" + "tail";
    // In the accented case the two-byte character fills bytes 255 and 256, so keeping 256 bytes
    // would split it. The cut moves back to 255, and the note still gives the full 255 + 2 + 4 =
    // 261 bytes.
    const QuoteCase cases[] = {
        {"short", "Brumo", "\"Brumo\""},
        {"exactly at the bound", a256, "\"" + a256 + "\""},
        {"one byte over", a256 + "b", "\"" + a256 + "...\" (257 bytes)"},
        {"a character across the bound", accents, "\"" + std::string(255, 'a') + "...\" (261 bytes)"},
        {"ten megabytes", std::string(10 << 20, 'x'), "\"" + std::string(256, 'x') + "...\" (10485760 bytes)"},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Log::Quote(c.text), c.quoted);
    }
    // Clip cuts at the same bound and adds the same note but no quotation marks.
    EXPECT_EQ(Log::Clip(a256 + "b"), a256 + "... (257 bytes)");
}

// A second bound, on the log line as a whole, for text that reaches the log without being clipped
// first.
TEST(HostileLogText, AWholeLineIsCutAndSaysSo) {
    LogCapture log;
    Log::Error("{}", std::string(Log::kMaxLineBytes + 5, 'z'));
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& line = log.lines()[0].text;
    // The 64 bytes leave room for the note that is added after the cut.
    EXPECT_LT(line.size(), Log::kMaxLineBytes + 64);
    // 16389 is kMaxLineBytes + 5 with a limit of 16384, so this literal has to change along with
    // the constant.
    EXPECT_NE(line.find("(line of 16389 bytes cut)"), std::string::npos);
}

// Ties the clipping to the loader: a value from the file that is quoted in an error must not carry
// its full length along. The length note has the form Log::Quote gives it.
TEST_F(HostileData, ATenMegabyteLayerNameMakesAShortError) {
    const std::string error = Load(R"({"objects": [{"name": "A", "layer": ")" + std::string(10 << 20, 'L') + R"("}]})");
    // The failure message is itself cut to 300 characters, since an unclipped error would print
    // ten megabytes.
    EXPECT_NE(error.find("unknown layer \"LLLL"), std::string::npos) << error.substr(0, 300);
    EXPECT_NE(error.find("(10485760 bytes)"), std::string::npos);
    EXPECT_LT(error.size(), 1000u);
}

}  // namespace
