// g++ 12 destroys a lambda written inside a co_await expression twice, so whatever it captured by value is
// released twice. Conditions are named before they are awaited (docs/ARCHITECTURE.md); this keeps the
// pattern out of the sources. The check reads the code as tokens, not lines: a lambda that starts on the
// line after the co_await, a capture list split over lines, and text in comments and strings all count
// for what they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Token {
    std::string text;
    int line;
    bool literal = false;  // a string, character or number literal
};

bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// C++ source as identifiers, literals and one-character punctuation, without comments. Preprocessor lines
// are tokenised like code (nothing in them looks like a co_await).
std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    auto skipQuoted = [&](char quote) {  // i at the opening quote; leaves i past the closing one
        for (++i; i < s.size() && s[i] != quote; ++i) {
            if (s[i] == '\\' && i + 1 < s.size()) ++i;
            if (s[i] == '\n') ++line;  // an unterminated literal; keep the line count right
        }
        ++i;
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (s.substr(i, 2) == "//") {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.substr(i, 2) == "/*") {
            size_t end = s.find("*/", i + 2);
            end = end == std::string_view::npos ? s.size() : end + 2;
            for (; i < end; ++i) line += s[i] == '\n';
        } else if (IdentStart(c)) {
            size_t start = i;
            while (i < s.size() && IdentChar(s[i])) ++i;
            std::string_view word = s.substr(start, i - start);
            bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            bool rawPrefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (i < s.size() && s[i] == '"' && rawPrefix) {
                // R"delim( ... )delim"
                size_t open = s.find('(', i);
                std::string close = ")" + std::string(s.substr(i + 1, open - i - 1)) + "\"";
                size_t end = open == std::string_view::npos ? s.size() : s.find(close, open);
                end = end == std::string_view::npos ? s.size() : end + close.size();
                int at = line;
                for (; i < end; ++i) line += s[i] == '\n';
                out.push_back({"\"", at, true});
            } else if (i < s.size() && (s[i] == '"' || s[i] == '\'') && prefix) {
                out.push_back({std::string(1, s[i]), line, true});
                skipQuoted(s[i]);
            } else {
                out.push_back({std::string(word), line});
            }
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // A pp-number: digits, letters, '.', digit separators ('), and a sign after an exponent.
            size_t start = i;
            for (++i; i < s.size(); ++i) {
                char d = s[i];
                if (IdentChar(d) || d == '.' || (d == '\'' && i + 1 < s.size() && IdentChar(s[i + 1]))) continue;
                if ((d == '+' || d == '-') && std::string_view("eEpP").find(s[i - 1]) != std::string_view::npos) continue;
                break;
            }
            out.push_back({std::string(s.substr(start, i - start)), line, true});
        } else if (c == '"' || c == '\'') {
            out.push_back({std::string(1, c), line, true});
            skipQuoted(c);
        } else {
            out.push_back({std::string(1, c), line});
            ++i;
        }
    }
    return out;
}

bool IsWord(const Token& t) { return !t.literal && IdentStart(t.text[0]); }

// The token after the bracket that closes the one at `open` (any of ( [ {), or the end.
size_t PastClose(const std::vector<Token>& t, size_t open) {
    int depth = 0;
    for (size_t j = open; j < t.size(); ++j) {
        if (t[j].literal) continue;
        const std::string& x = t[j].text;
        if (x == "(" || x == "[" || x == "{") ++depth;
        else if ((x == ")" || x == "]" || x == "}") && --depth == 0) return j + 1;
    }
    return t.size();
}

// Whether the '[' at `at` opens a lambda (rather than a subscript or an attribute) whose captures hold
// something by value: [this], [&], [&x] and [] hold nothing with a destructor.
bool LambdaCapturesByValue(const std::vector<Token>& t, size_t at) {
    if (at + 1 < t.size() && t[at + 1].text == "[" && !t[at + 1].literal) return false;  // [[attribute]]
    if (at > 0) {
        const Token& prev = t[at - 1];
        static const std::set<std::string, std::less<>> kExpressionStart = {"return", "co_await", "co_yield",
                                                                             "co_return", "throw", "case"};
        bool operand = prev.literal || (IsWord(prev) && !kExpressionStart.count(prev.text)) ||
                       (!prev.literal && (prev.text == ")" || prev.text == "]"));
        if (operand) return false;  // a[i], f()[i], "x"[0]
    }
    size_t close = PastClose(t, at);  // one past the ']'
    if (close >= t.size()) return false;
    static const std::set<std::string, std::less<>> kAfterCaptures = {"(", "{", "<", "mutable", "constexpr",
                                                                      "consteval", "noexcept", "-"};
    if (t[close].literal || !kAfterCaptures.count(t[close].text)) return false;
    // Captures, split at the commas between them.
    std::vector<std::vector<const Token*>> captures(1);
    int depth = 0;
    for (size_t j = at + 1; j + 1 < close; ++j) {
        const std::string& x = t[j].text;
        if (!t[j].literal && (x == "(" || x == "[" || x == "{")) ++depth;
        if (!t[j].literal && (x == ")" || x == "]" || x == "}")) --depth;
        if (depth == 0 && !t[j].literal && x == ",") captures.emplace_back();
        else captures.back().push_back(&t[j]);
    }
    for (const auto& c : captures) {
        if (c.empty()) continue;                      // []
        if (c.size() == 1 && c[0]->text == "this") continue;
        if (!c[0]->literal && c[0]->text == "&") continue;  // [&], [&x], [&x = y]
        return true;                                  // [=], [x], [x = y], [*this], [xs...]
    }
    return false;
}

struct Finding {
    int line;          // of the co_await
    int lambdaLine;    // of the lambda's '['
};

// Every co_await whose expression (up to the ';' or ',' that ends it, or the bracket that encloses it)
// holds a lambda with a by-value capture.
std::vector<Finding> CapturingLambdasInCoAwait(std::string_view source) {
    std::vector<Token> t = Tokenize(source);
    std::vector<Finding> found;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].literal || t[i].text != "co_await") continue;
        if (i > 0 && t[i - 1].text == "operator") continue;  // the declaration of an awaitable's operator
        int depth = 0;
        for (size_t j = i + 1; j < t.size(); ++j) {
            if (t[j].literal) continue;
            const std::string& x = t[j].text;
            if (x == "(" || x == "[" || x == "{") {
                if (x == "[" && LambdaCapturesByValue(t, j)) {
                    found.push_back({t[i].line, t[j].line});
                    break;
                }
                ++depth;
            } else if (x == ")" || x == "]" || x == "}") {
                if (depth-- == 0) break;
            } else if (depth == 0 && (x == ";" || x == ",")) {
                break;
            }
        }
    }
    return found;
}

std::vector<int> Lines(std::string_view source) {
    std::vector<int> out;
    for (const Finding& f : CapturingLambdasInCoAwait(source)) out.push_back(f.line);
    return out;
}

}  // namespace

TEST(RoutineSources, TheScanFindsCapturingLambdasInsideCoAwaitAcrossLines) {
    struct Case {
        const char* name;
        const char* code;
        std::vector<int> lines;  // of the co_await that holds a capturing lambda
    } cases[] = {
        {"one line", "co_await WaitUntil([op] { return op->isDone; });", {1}},
        {"lambda body over lines", "co_await WaitUntil([op] {\n    return op->isDone;\n});", {1}},
        {"lambda on the next line", "x();\nco_await WaitUntil(\n    [op]\n    { return op->isDone; });", {2}},
        {"co_await alone on its line", "co_await\n  WaitWhile([p]() { return p->busy; });", {1}},
        {"captures over lines", "co_await WaitUntil([\n  a,\n  b\n](){ return a && b; });", {1}},
        {"copy of everything", "co_await WaitUntil([=] { return done; });", {1}},
        {"copy of the object", "co_await WaitUntil([*this] { return done; });", {1}},
        {"init capture", "co_await WaitUntil([p = std::move(q)] { return p->done; });", {1}},
        {"by value after by reference", "co_await WaitUntil([&a, b] { return a && b; });", {1}},
        {"mutable", "co_await WaitUntil([n] mutable { return --n == 0; });", {1}},
        {"template lambda", "co_await Run([p]<class T>(T) {});", {1}},
        {"deep inside the expression", "co_await Sequence(Step(1), Check([p] { return p->ok; }));", {1}},
        {"in a condition", "if (co_await Ask([p] { return p->ok; })) go();", {1}},
        {"two in one file", "co_await A([p]{});\nco_await NextFrame();\nco_await B([q]{});", {1, 3}},
        {"named before awaiting", "auto loaded = [op] { return op->isDone; };\nco_await WaitUntil(loaded);", {}},
        {"lambda after the statement", "co_await NextFrame();\nauto f = [p] { return p; };", {}},
        {"lambda after a comma", "co_await NextFrame(), f([p] {});", {}},
        {"this only", "co_await WaitUntil([this] { return done_; });", {}},
        {"by reference", "co_await WaitUntil([&] { return done; });\nco_await WaitUntil([&op] { return op; });", {}},
        {"no captures", "co_await WaitUntil([] { return Ready(); });", {}},
        {"subscript then call", "co_await steps[i](x);\nco_await table[k]{};", {}},
        {"attribute", "co_await Wait([[maybe_unused]] int x);", {}},
        {"line comment", "// co_await WaitUntil([op] { return op->isDone; });\nco_await NextFrame();", {}},
        {"block comment", "/* co_await WaitUntil(\n [op] { return 1; }); */ co_await NextFrame();", {}},
        {"string", "Log(\"co_await WaitUntil([op] { })\");\nco_await NextFrame();", {}},
        {"raw string", "auto s = R\"x(co_await W([op] { }) )\" )x\";\nco_await NextFrame();", {}},
        {"character and number literals", "co_await Wait(c == '[' ? 1'000 : 2);\nauto f = [p] {};", {}},
        {"an awaitable's operator", "auto operator co_await() { return Awaiter{h}; }\nvoid f() { auto g = [p] {}; }", {}},
        {"comment inside the expression", "co_await WaitUntil( // [p] {\n  ready);\nauto f = [q] {};", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.code), c.lines) << c.name << ":\n" << c.code;
}

TEST(RoutineSources, NoCapturingLambdaInsideACoAwait) {
    namespace fs = std::filesystem;
    const fs::path root = RAMPLINE_SOURCE_DIR;
    // Every folder that holds C++ code. Folders of the game that do not exist yet are skipped; a folder with
    // code that is not listed fails below, so that nothing is skipped silently.
    const std::set<std::string> kFolders = {"platform", "ads",   "vehicles", "race",  "replay",
                                            "presentation", "game", "tests", "bench", "fuzz"};
    auto isSource = [](const fs::path& p) {
        return p.extension() == ".cpp" || p.extension() == ".h" || p.extension() == ".hpp";
    };
    std::vector<std::string> scanned, unlisted, found;
    int files = 0, awaits = 0;
    for (const auto& top : fs::directory_iterator(root)) {
        if (!top.is_directory()) continue;
        std::string name = top.path().filename().string();
        if (name.starts_with(".") || fs::exists(top.path() / "CMakeCache.txt")) continue;  // a build folder
        bool listed = kFolders.count(name) > 0;
        for (const auto& f : fs::recursive_directory_iterator(top.path())) {
            if (!f.is_regular_file() || !isSource(f.path())) continue;
            if (!listed) {
                unlisted.push_back(name);
                break;
            }
            std::ifstream in(f.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::string source = text.str();
            ++files;
            for (const Token& t : Tokenize(source)) awaits += !t.literal && t.text == "co_await";
            for (const Finding& x : CapturingLambdasInCoAwait(source))
                found.push_back(fs::relative(f.path(), root).string() + ":" + std::to_string(x.line) +
                                " (lambda at line " + std::to_string(x.lambdaLine) + ")");
        }
        if (listed) scanned.push_back(name);
    }
    ASSERT_FALSE(scanned.empty()) << "no source folder found under " << root;
    EXPECT_TRUE(unlisted.empty()) << "folders with code the scan does not cover: " << ::testing::PrintToString(unlisted);
    EXPECT_GT(files, 0);
    EXPECT_GT(awaits, 0) << "the sources hold routines; a scan that sees no co_await read nothing";
    EXPECT_TRUE(found.empty()) << "name the lambda before awaiting it: " << ::testing::PrintToString(found);
    std::sort(scanned.begin(), scanned.end());
    RecordProperty("folders", ::testing::PrintToString(scanned));
    RecordProperty("files", files);
}
