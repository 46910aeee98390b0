#pragma once
// Runs the real rampline binary for command-line tests: its exit code and its stdout (stderr, the log, is
// dropped), and the JSON object on the last line of a headless run.
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

struct RamplineRun {
    int code;
    std::string out;
};

inline RamplineRun Rampline(const std::string& args) {
    std::string cmd = std::string(RAMPLINE_BINARY) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The last line as JSON; a discarded value when it is not JSON (or there is no output).
inline nlohmann::json LastLine(const std::string& out) {
    auto end = out.find_last_not_of('\n');
    if (end == std::string::npos) return nlohmann::json::value_t::discarded;
    auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end + 1), nullptr, false);
}

// A test that runs the binary with a scratch data folder of its own, named after the test and removed
// afterwards.
class ScratchDirTest : public ::testing::Test {
protected:
    explicit ScratchDirTest(const char* prefix) : prefix_(prefix) {}
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(::getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string DataDir() const { return " --data-dir " + dir_.string(); }
    std::string prefix_;
    std::filesystem::path dir_;
};
