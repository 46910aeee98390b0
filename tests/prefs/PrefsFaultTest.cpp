// The store meeting real faults: another process holding the write lock, a file cut short, a write past
// the file-size limit (what `ulimit -f` sets, the nearest thing to a full disk a test can make). The game
// goes on, the changes wait in memory and are written when they can be, and whatever was saved stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "tests/prefs/PrefsFixture.h"
#include "tests/support/Rampline.h"

namespace fs = std::filesystem;

namespace {

// A second process that holds the store's write lock (BEGIN IMMEDIATE) from the moment Lock() returns
// until Release(), as the prefs command or a second copy of the game would.
class Locker {
public:
    explicit Locker(const std::string& path) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            sqlite3* db = nullptr;
            char byte = 0;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                byte = 'x';
            else
                byte = 'L';
            if (write(up[1], &byte, 1) != 1) _exit(2);
            (void)!read(down[0], &byte, 1);  // until the parent says so, or dies
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        char byte = 0;
        locked_ = read(up[0], &byte, 1) == 1 && byte == 'L';
        close(up[0]);
        release_ = down[1];
    }
    ~Locker() { Release(); }
    bool locked() const { return locked_; }
    void Release() {
        if (pid_ <= 0) return;
        (void)!write(release_, "r", 1);
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrefsFaultTest : public PrefsFixture {};

TEST_F(PrefsFaultTest, ALockedStoreKeepsWritesInMemoryAndWritesThemWhenFree) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetInt("Currency", 100);
    Prefs::Flush();
    Locker locker(path_);
    ASSERT_TRUE(locker.locked());

    LogCapture log;
    // A purchase while the lock is held: every commit gives up after its short wait, and a frame goes on.
    Prefs::SetInt("Currency", 40);
    Prefs::SetString("PlayerVehicle", "RaceCar");
    for (int frame = 0; frame < 5; ++frame) Prefs::Flush();
    EXPECT_TRUE(Prefs::HasPendingWrites());
    EXPECT_EQ(Prefs::GetInt("Currency"), 40);  // the game reads its own writes
    int locked = 0;
    for (const LogLine& l : log.lines()) locked += l.text.find("is locked by another process; 2 changes") != std::string::npos;
    EXPECT_EQ(locked, 1) << "one line for the whole stretch";
    // DeleteAll too waits in memory, and the writes after it are kept in order.
    Prefs::DeleteAll();
    Prefs::SetInt("Currency", 7);
    Prefs::Flush();
    EXPECT_TRUE(Prefs::HasPendingWrites());

    locker.Release();
    Prefs::Flush();
    EXPECT_FALSE(Prefs::HasPendingWrites());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "the changes kept in memory are written"));
    Reopen();
    EXPECT_EQ(Prefs::GetInt("Currency"), 7);
    EXPECT_FALSE(Prefs::HasKey("PlayerVehicle"));
}

TEST_F(PrefsFaultTest, ClosingWhileLockedReportsWhatCouldNotBeWrittenAndKeepsTheSavedState) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetInt("Currency", 100);
    Prefs::Flush();
    {
        Locker locker(path_);
        ASSERT_TRUE(locker.locked());
        Prefs::SetInt("Currency", 40);
        Prefs::SetInt("CARSUNLOCKED_COUNT", 1);
        LogCapture log;
        Prefs::Close();
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        const std::string& line = log.lines().back().text;
        EXPECT_NE(line.find("2 changes could not be written before closing"), std::string::npos) << line;
        EXPECT_NE(line.find("\"CARSUNLOCKED_COUNT\", \"Currency\""), std::string::npos) << line;
    }
    Reopen();
    EXPECT_EQ(Prefs::GetInt("Currency"), 100);
    EXPECT_FALSE(Prefs::HasKey("CARSUNLOCKED_COUNT"));
}

// The game binary itself: a prefs edit against a locked store says so and exits 1, instead of hanging.
TEST_F(PrefsFaultTest, TheCommandReportsALockedStore) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetInt("Currency", 100);
    Prefs::Close();
    Locker locker(path_);
    ASSERT_TRUE(locker.locked());
    RamplineRun run = Rampline("prefs set Currency 5 --int --data-dir " + dir_);
    EXPECT_EQ(run.code, 1);
    locker.Release();
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetInt("Currency"), 100);
}

struct Cut {
    const char* name;
    std::function<uintmax_t(uintmax_t size)> keep;  // bytes kept of the file
};

TEST_F(PrefsFaultTest, AFileCutShortIsMovedAsideIntactAndAFreshStoreStarts) {
    const Cut cuts[] = {
        {"by one byte", [](uintmax_t n) { return n - 1; }},
        {"by a page", [](uintmax_t n) { return n - 4096; }},
        {"to half", [](uintmax_t n) { return n / 2; }},
        {"inside the header", [](uintmax_t) { return 60; }},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(Prefs::Open(path_));
        for (int i = 0; i < 40; ++i) Prefs::SetString("BestTime" + std::to_string(i), std::string(400, 'a' + i % 26));
        Prefs::Close();
        ASSERT_FALSE(fs::exists(path_ + "-wal"));
        const uintmax_t size = fs::file_size(path_);
        ASSERT_GT(size, 8192u);
        fs::resize_file(path_, c.keep(size));
        const std::string cut = ReadFile(path_);

        LogCapture log;
        EXPECT_TRUE(Prefs::Open(path_));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "is cut short")) << (log.lines().empty() ? "" : log.lines()[0].text);
        EXPECT_TRUE(Prefs::All().empty());
        EXPECT_EQ(ReadFile(path_ + ".corrupt-1"), cut);
        // The fresh store works.
        Prefs::SetInt("Currency", 5);
        Reopen();
        EXPECT_EQ(Prefs::GetInt("Currency"), 5);
        Prefs::Close();
    }
}

// Runs `body` in a child process whose file-size limit is `bytes`, and returns how it ended: its exit
// code, or -signal.
int UnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        Log::SetQuiet(true);
        rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST_F(PrefsFaultTest, AWritePastTheFileSizeLimitIsAnErrorAndTheSavedStateStays) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetInt("Currency", 100);
    Prefs::SetString("PlayerName", "Ada");
    Prefs::Close();
    const uintmax_t size = fs::file_size(path_);

    // Room for the store's shared-memory index (32 KiB) and a small commit, not for a megabyte.
    const int ended = UnderFileSizeLimit(std::max<uintmax_t>(size, 32768) + 65536, [&] {
        LogCapture log;
        if (!Prefs::Open(path_)) return 10;
        // A purchase: a small write commits; a huge one cannot.
        Prefs::SetInt("Currency", 60);
        Prefs::Flush();
        if (Prefs::HasPendingWrites()) return 11;
        Prefs::SetString("Garage", std::string(1 << 20, 'g'));
        Prefs::SetInt("Currency", 10);
        Prefs::Flush();
        if (!Prefs::HasPendingWrites()) return 12;
        if (!log.Contains(LogLevel::Error, "File too large")) return 13;
        Prefs::Flush();
        if (log.Count(LogLevel::Error) != 1) return 14;  // one line for the stretch
        // The player sells the garage again: what is left fits, and the store recovers.
        Prefs::DeleteKey("Garage");
        Prefs::Flush();
        if (Prefs::HasPendingWrites()) return 15;
        Prefs::SetString("Garage2", std::string(1 << 20, 'h'));
        Prefs::Close();
        if (!log.Contains(LogLevel::Error, "1 change could not be written before closing")) return 16;
        return 0;
    });
    EXPECT_EQ(ended, 0) << "a negative value is the signal that ended the child";

    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(Prefs::GetInt("Currency"), 10);
    EXPECT_EQ(Prefs::GetString("PlayerName"), "Ada");
    EXPECT_FALSE(Prefs::HasKey("Garage"));
    EXPECT_FALSE(Prefs::HasKey("Garage2"));
}

// The game binary under `ulimit -f`: the edit fails with a message and exit 1, never SIGXFSZ.
TEST_F(PrefsFaultTest, TheCommandUnderUlimitReportsTheWriteAndExitsOne) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetInt("Currency", 100);
    Prefs::Close();
    const std::string big(100000, 'g');
    const std::string cmd = "bash -c 'ulimit -f 32; exec " + std::string(RAMPLINE_BINARY) + " prefs set Garage " + big +
                            " --string --data-dir " + dir_ + "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetInt("Currency"), 100);
    EXPECT_FALSE(Prefs::HasKey("Garage"));
}

}  // namespace
