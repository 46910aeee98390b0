// Store files a player's machine may hold that we did not expect: files we may not read, things that are
// not files, texts that are not UTF-8. Nothing readable-but-unreadable is moved aside or emptied, and no
// text that is not UTF-8 gets past the store.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsCommand.h"
#include "tests/prefs/PrefsFixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct ChildRun {
    int code;
    std::string out, err;
};

// Runs `rampline ARGS` as a user who is not the owner of the scratch files: as root (whom permissions do
// not stop) the child drops to the unprivileged "nobody" ids first.
ChildRun RunUnprivileged(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {-1, "", "pipe"};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        std::vector<char*> argv{const_cast<char*>(RAMPLINE_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(RAMPLINE_BINARY, argv.data());
        _exit(98);
    }
    close(out[1]);
    close(err[1]);
    auto drain = [](int fd) {
        std::string s;
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
        close(fd);
        return s;
    };
    ChildRun r{};
    r.out = drain(out[0]);
    r.err = drain(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class PrefsHostileTest : public PrefsFixture {
protected:
    // The bytes of a closed store of ours holding `entries`, made at the test's path.
    std::string MakeStore(const std::function<void()>& entries) {
        EXPECT_TRUE(Prefs::Open(path_));
        entries();
        Prefs::Close();
        return ReadFile(path_);
    }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PrefsHostileTest, AStoreWeMayNotReadIsReportedAndLeftWhereItIs) {
    const std::string original = MakeStore([] {
        Prefs::SetInt("Currency", 5000);
        Prefs::SetString("PlayerName", "Ada");
    });
    // The folder is open to everyone, the file to its owner only; and then the folder closed too.
    struct Case {
        const char* what;
        mode_t dirMode, fileMode;
    } cases[] = {{"a file only its owner may read", 0755, 0600}, {"a folder nobody else may enter", 0700, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(dir_.c_str(), c.dirMode), 0);
        ASSERT_EQ(chmod(path_.c_str(), geteuid() == 0 ? c.fileMode : 0), 0);
        if (geteuid() != 0 && c.dirMode == 0700) {
            ASSERT_EQ(chmod(dir_.c_str(), 0), 0);
        }

        const ChildRun list = RunUnprivileged({"prefs", "list", "--data-dir", dir_});
        EXPECT_EQ(list.code, 1) << list.err;
        EXPECT_EQ(list.out, "") << "an empty listing would claim the store is empty";
        EXPECT_NE(list.err.find(path_), std::string::npos) << list.err;
        EXPECT_NE(list.err.find("Permission denied"), std::string::npos) << list.err;
        EXPECT_EQ(list.err.find("moved it"), std::string::npos) << list.err;

        // A game run with such a store keeps going on memory and leaves the file alone.
        const ChildRun game = RunUnprivileged({"--headless", "--scene", "Demo", "--frames", "2", "--data-dir", dir_});
        EXPECT_EQ(game.code, 0) << game.err;
        EXPECT_NE(game.err.find("left as it is"), std::string::npos) << game.err;

        ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
        EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.db"});
        EXPECT_TRUE(ReadFile(path_) == original) << "the file must keep every byte";
        ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    }
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetInt("Currency"), 5000);
}

TEST_F(PrefsHostileTest, AStoreWeMayOnlyReadIsListedOrReportedNeverMoved) {
    const std::string original = MakeStore([] { Prefs::SetInt("Laps", 4); });
    // In a folder the reader may write, SQLite can keep its side files there and the keys are read; in one
    // it may not, a store in WAL mode cannot be read at all, which is said, and the file stays.
    ASSERT_EQ(chmod(path_.c_str(), geteuid() == 0 ? 0644 : 0444), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    ChildRun list = RunUnprivileged({"prefs", "list", "--data-dir", dir_});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "Laps\tint\t4\n");
    EXPECT_NE(list.err.find("read-only"), std::string::npos) << list.err;
    for (const char* side : {"-wal", "-shm"}) fs::remove(path_ + side);

    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    }
    list = RunUnprivileged({"prefs", "list", "--data-dir", dir_});
    EXPECT_EQ(list.code, 1) << list.err;
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find(path_ + " cannot be read ("), std::string::npos) << list.err;
    ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
    EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.db"});
    EXPECT_TRUE(ReadFile(path_) == original);
}

TEST_F(PrefsHostileTest, SomethingThatIsNotAFileIsReportedAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "not a regular file"},
        // Reading a FIFO would wait for a writer forever.
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to a folder", [](const std::string& p) { fs::create_directory_symlink("/", p); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(path_);
        LogCapture log;
        EXPECT_FALSE(Prefs::Open(path_));
        EXPECT_TRUE(log.Contains(LogLevel::Error, path_ + " cannot be read (" + c.reason + ")"))
            << (log.lines().empty() ? "" : log.lines()[0].text);
        EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.db"}) << "nothing moved, nothing created";

        std::ostringstream out, err;
        EXPECT_EQ(RunPrefsCommand({"list"}, out, err), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("could not be opened"), std::string::npos) << err.str();
        EXPECT_EQ(RunPrefsCommand({"get", "Laps"}, out, err), 1);
        // The game still runs on memory.
        Prefs::SetInt("Laps", 2);
        EXPECT_EQ(Prefs::GetInt("Laps"), 2);
        Prefs::Close();
    }
}

// Texts with bytes that are not UTF-8, put into a real store file by patching a marker of the same length
// (the record format does not change, so the file stays a sound database).
TEST_F(PrefsHostileTest, TextsThatAreNotUtf8ReadWithReplacementCharacters) {
    struct Case {
        const char* bytes;  // four bytes each
        const char* reads;
    } cases[] = {
        {"A\xff\xfe" "B", "A\xEF\xBF\xBD\xEF\xBF\xBD" "B"},              // bytes that never occur
        {"\xc0\xaf" "AB", "\xEF\xBF\xBD\xEF\xBF\xBD" "AB"},              // an overlong '/'
        {"\xed\xa0\x80" "A", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "A"},  // a surrogate
        {"AB\xe2\x82", "AB\xEF\xBF\xBD"},                                // a sequence cut short
        {"\xf4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
        {"\xc3\xa9\xe2\x82", "\xc3\xa9\xEF\xBF\xBD"},                    // valid, then cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reads);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string bytes = MakeStore([] {
            Prefs::SetString("PlayerName", "Ann #MARK# the quick");
            Prefs::SetInt("Laps", 3);
        });
        const size_t at = bytes.find("#MARK#");
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at + 1, 4, c.bytes);
        WriteFile(path_, bytes);

        LogCapture log;
        ASSERT_TRUE(Prefs::Open(path_));
        EXPECT_EQ(Prefs::GetString("PlayerName"), std::string("Ann #") + c.reads + "# the quick");
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"PlayerName\" is not valid UTF-8"));
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << "the file is sound; nothing is moved aside";
        EXPECT_EQ(Prefs::GetInt("Laps"), 3);
        std::ostringstream out, err;
        EXPECT_EQ(RunPrefsCommand({"get", "PlayerName"}, out, err), 0);
        EXPECT_EQ(out.str(), std::string("Ann #") + c.reads + "# the quick\n");
        Prefs::Close();
        EXPECT_TRUE(ReadFile(path_) == bytes) << "reading does not rewrite the file";
    }
}

TEST_F(PrefsHostileTest, WritingATextThatIsNotUtf8StoresReplacementCharacters) {
    ASSERT_TRUE(Prefs::Open(path_));
    LogCapture log;
    Prefs::SetString("PlayerName", "Bo\xff");
    EXPECT_EQ(Prefs::GetString("PlayerName"), "Bo\xEF\xBF\xBD");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not valid UTF-8"));
    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand({"set", "PlayerName", "Cy\xc0", "--string"}, out, err), 2);
    EXPECT_NE(err.str().find("not valid UTF-8"), std::string::npos);
    EXPECT_EQ(RunPrefsCommand({"set", "Name\xfe", "Cy", "--string"}, out, err), 2);
    EXPECT_EQ(Prefs::GetString("PlayerName"), "Bo\xEF\xBF\xBD");
    Reopen();
    EXPECT_EQ(Prefs::GetString("PlayerName"), "Bo\xEF\xBF\xBD");
}

}  // namespace

namespace {

std::string BigEndian(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (56 - 8 * i));
    return out;
}

// A float value edited by hand into a double no float holds (the record keeps its 8-byte form, so the
// file stays sound): the key reads as absent with a warning, the others as stored.
TEST_F(PrefsHostileTest, AStoredFloatPastTheFloatRangeReadsAsAbsent) {
    for (double edited : {1e300, -3.5e38}) {
        SCOPED_TRACE(edited);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string bytes = MakeStore([] {
            Prefs::SetFloat("MasterVolume", 1.2345679f);
            Prefs::SetFloat("BestTimeFloatSunsetOval", 41.5f);
        });
        const std::string stored = BigEndian(static_cast<double>(1.2345679f));
        const size_t at = bytes.find(stored);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 8, BigEndian(edited));
        WriteFile(path_, bytes);
        LogCapture log;
        ASSERT_TRUE(Prefs::Open(path_));
        EXPECT_FALSE(Prefs::HasKey("MasterVolume"));
        EXPECT_EQ(Prefs::GetFloat("MasterVolume", 1.0f), 1.0f);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"MasterVolume\", its value does not match its kind"));
        EXPECT_EQ(Prefs::GetFloat("BestTimeFloatSunsetOval"), 41.5f);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        Prefs::Close();
    }
}

}  // namespace
