// What the store does with files it did not write or that a crash interrupted: foreign and damaged files
// are moved aside intact and a fresh store starts; a process killed at any moment loses nothing it flushed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "tests/prefs/PrefsFixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n, '\0');
    for (char& c : b) c = static_cast<char>(rng());
    return b;
}

class PrefsRecoveryTest : public PrefsFixture {
  public:
    // The bytes of a closed store of ours holding a few keys, made in a side folder.
    Bytes OwnStoreBytes() {
        const std::string path = dir_ + "/made/prefs.db";
        EXPECT_TRUE(Prefs::Open(path));
        for (int i = 0; i < 40; ++i)
            Prefs::SetString("Key" + std::to_string(i), std::string(200, 'a' + i % 26));
        Prefs::Close();
        EXPECT_FALSE(fs::exists(path + "-wal"));  // closing folded the journal into the file
        return ReadFile(path);
    }

  protected:};

// Header fields of the database file format.
constexpr size_t kPageSizeOffset = 16;
constexpr size_t kApplicationIdOffset = 68;

void PutBigEndian32(Bytes& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<char>(v >> (24 - 8 * i));
}

size_t PageSize(const Bytes& b) {
    const size_t v = (static_cast<unsigned char>(b[kPageSizeOffset]) << 8) |
                     static_cast<unsigned char>(b[kPageSizeOffset + 1]);
    return v == 1 ? 65536 : v;
}

// Renames the table in the schema text of page 1 (same length, so the file stays well formed).
void RenameTable(Bytes& b, const std::string& from, const std::string& to) {
    const size_t page1 = PageSize(b);
    for (size_t at = b.find(from); at != Bytes::npos && at < page1; at = b.find(from, at + 1)) {
        b.replace(at, from.size(), to);
    }
}

struct BadFile {
    const char* what;
    std::function<Bytes(PrefsRecoveryTest&)> make;
};

TEST_F(PrefsRecoveryTest, ForeignOrDamagedFilesAreMovedAsideIntactAndAFreshStoreStarts) {
    const BadFile files[] = {
        {"random bytes", [](PrefsRecoveryTest&) { return RandomBytes(8192, 7); }},
        {"a text file", [](PrefsRecoveryTest&) { return Bytes("player=ann\ncurrency=100\n"); }},
        {"a database header over garbage",
         [](PrefsRecoveryTest&) { return Bytes("SQLite format 3") + '\0' + RandomBytes(8176, 11); }},
        {"a database of another application",
         [](PrefsRecoveryTest& t) {
             Bytes b = t.OwnStoreBytes();
             PutBigEndian32(b, kApplicationIdOffset, 0x12345678);
             return b;
         }},
        {"a database without our id and with another table",
         [](PrefsRecoveryTest& t) {
             Bytes b = t.OwnStoreBytes();
             PutBigEndian32(b, kApplicationIdOffset, 0);
             RenameTable(b, "prefs", "games");
             return b;
         }},
        {"our id over another table",
         [](PrefsRecoveryTest& t) {
             Bytes b = t.OwnStoreBytes();
             RenameTable(b, "prefs", "games");
             return b;
         }},
        {"our store with a damaged page",
         [](PrefsRecoveryTest& t) {
             Bytes b = t.OwnStoreBytes();
             const size_t page = PageSize(b);
             EXPECT_GE(b.size(), 3 * page);
             b.replace(page, page, RandomBytes(page, 3));  // page 2: the root of the table
             return b;
         }},
    };
    for (const BadFile& f : files) {
        SCOPED_TRACE(f.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const Bytes original = f.make(*this);
        WriteFile(path_, original);

        LogCapture log;
        ASSERT_TRUE(Prefs::Open(path_));
        const std::string aside = path_ + ".corrupt-1";
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Error, path_ + " "))
            << (log.lines().empty() ? "" : log.lines()[0].text);
        EXPECT_TRUE(log.Contains(LogLevel::Error, aside));
        EXPECT_TRUE(ReadFile(aside) == original) << "the moved file must keep every byte";

        EXPECT_TRUE(Prefs::All().empty());
        Prefs::SetInt("Currency", 250);
        Prefs::Close();
        log.Clear();
        ASSERT_TRUE(Prefs::Open(path_));
        EXPECT_EQ(Prefs::GetInt("Currency"), 250);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_FALSE(fs::exists(path_ + ".corrupt-2"));
        Prefs::Close();
    }
}

TEST_F(PrefsRecoveryTest, MovedFilesTakeTheFirstFreeNumberAndBringTheirSideFiles) {
    WriteFile(path_ + ".corrupt-1", "an earlier one");
    WriteFile(path_ + ".corrupt-2-wal", "the journal of another earlier one");
    const Bytes main = RandomBytes(4096, 1);
    const Bytes wal = RandomBytes(1000, 2);
    const Bytes journal = RandomBytes(600, 3);
    WriteFile(path_, main);
    WriteFile(path_ + "-wal", wal);
    WriteFile(path_ + "-journal", journal);

    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    const std::string aside = path_ + ".corrupt-3";
    EXPECT_TRUE(log.Contains(LogLevel::Error, aside));
    EXPECT_TRUE(ReadFile(aside) == main);
    EXPECT_TRUE(ReadFile(aside + "-wal") == wal);
    EXPECT_TRUE(ReadFile(aside + "-journal") == journal);
    EXPECT_EQ(ReadFile(path_ + ".corrupt-1"), "an earlier one");
    EXPECT_EQ(ReadFile(path_ + ".corrupt-2-wal"), "the journal of another earlier one");
    EXPECT_FALSE(fs::exists(path_ + "-journal"));

    Prefs::SetInt("Laps", 3);
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetInt("Laps"), 3);
}

TEST_F(PrefsRecoveryTest, AnEmptyFileIsAFreshStore) {
    WriteFile(path_, "");
    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
    Prefs::SetString("_mode", "mode_2");
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetString("_mode"), "mode_2");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// A child process that writes to the store at `path` and reports through a pipe; killed with SIGKILL.
class Child {
  public:
    explicit Child(std::function<void(int reportFd)> body) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            Log::SetQuiet(true);
            body(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) Kill();
        if (fd_ >= 0) close(fd_);
    }
    // The next reported value, or false once the child is gone.
    bool Read(int32_t& value) { return read(fd_, &value, sizeof value) == sizeof value; }
    // Kills the child and returns whether SIGKILL is what ended it.
    bool Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    bool Started() const { return pid_ > 0 && fd_ >= 0; }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

void Report(int fd, int32_t value) {
    if (write(fd, &value, sizeof value) != sizeof value) _exit(4);
}

TEST_F(PrefsRecoveryTest, AKillLosesOnlyWhatWasNotFlushed) {
    Child child([&](int fd) {
        if (!Prefs::Open(path_)) _exit(3);
        Prefs::SetInt("Currency", 100);
        Prefs::Flush();
        Prefs::SetInt("Currency", 350);
        Prefs::SetString("PlayerName", "unflushed");
        Report(fd, Prefs::HasPendingWrites() ? 1 : 0);
        for (;;) pause();
    });
    ASSERT_TRUE(child.Started());
    int32_t pending = -1;
    ASSERT_TRUE(child.Read(pending));
    EXPECT_EQ(pending, 1);
    ASSERT_TRUE(child.Kill());

    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(Prefs::GetInt("Currency"), 100);
    EXPECT_FALSE(Prefs::HasKey("PlayerName"));
}

TEST_F(PrefsRecoveryTest, EveryFlushedCounterSurvivesKillsAtRandomMoments) {
    // The writer commits Counter = i with its text twin in one transaction, reports i, then leaves
    // changes that must never be seen: a negative counter, a deleted twin and an extra key. Each round
    // continues from what the previous kill left.
    auto writer = [&](int fd) {
        if (!Prefs::Open(path_)) _exit(3);
        for (int32_t i = Prefs::GetInt("Counter") + 1;; ++i) {
            Prefs::SetInt("Counter", i);
            Prefs::SetString("CounterText", std::to_string(i));
            Prefs::DeleteKey("Unflushed");
            Prefs::Flush();
            Report(fd, i);
            Prefs::SetInt("Counter", -i);
            Prefs::DeleteKey("CounterText");
            Prefs::SetString("Unflushed", std::string(500, 'u'));
        }
    };
    struct Moment {
        int reportsFirst;  // flushes seen before the kill is sent
        int extraMicros;   // and a further wait
    };
    const Moment moments[] = {{1, 0},   {2, 90},     {10, 0},  {30, 250},
                              {75, 40}, {150, 1000}, {300, 5}, {500, 700}};

    int32_t previous = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(testing::Message()
                     << "kill after " << m.reportsFirst << " flushes + " << m.extraMicros << " us");
        int32_t lastReported = 0;
        {
            Child child(writer);
            ASSERT_TRUE(child.Started());
            int32_t v = 0;
            for (int n = 0; n < m.reportsFirst && child.Read(v); ++n) lastReported = v;
            if (m.extraMicros > 0) usleep(m.extraMicros);
            ASSERT_TRUE(child.Kill()) << "the writer ended before the kill";
            while (child.Read(v)) lastReported = v;  // reports sent before it died
        }
        ASSERT_GT(lastReported, previous);

        LogCapture log;
        ASSERT_TRUE(Prefs::Open(path_));
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
        // The kill may land after a commit and before its report.
        const int32_t counter = Prefs::GetInt("Counter");
        EXPECT_GE(counter, lastReported);
        EXPECT_LE(counter, lastReported + 1);
        EXPECT_EQ(Prefs::GetString("CounterText"), std::to_string(counter));
        EXPECT_FALSE(Prefs::HasKey("Unflushed"));
        EXPECT_EQ(Prefs::All().size(), 2u);
        previous = counter;
        Prefs::Close();
    }
}

}  // namespace
