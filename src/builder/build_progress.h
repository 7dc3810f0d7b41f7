// The progress line of `halvorn build` on a terminal: files read, bytes compressed and the time
// left, rewritten in place and cleared before the summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace halvorn::builder {

enum class ProgressLine { Hidden, Shown };

class BuildProgress {
public:
    BuildProgress(std::ostream& out, ProgressLine shown) : out_(out), shown_(shown == ProgressLine::Shown) {}
    ~BuildProgress() { clear(); }
    BuildProgress(const BuildProgress&) = delete;
    BuildProgress& operator=(const BuildProgress&) = delete;

    void fileRead(size_t read, size_t total);
    // Called from the compressing threads, one at a time.
    void compressed(int64_t done, int64_t total);
    // Removes the line (before the summary or an error is written).
    void clear();

    // The line's text (without the carriage return), for tests: `left` is the estimated time left
    // in seconds, negative while unknown.
    static std::string text(size_t filesRead, size_t files, int64_t done, int64_t total, double left);

private:
    void show(const std::string& line, bool force);

    std::ostream& out_;
    bool shown_;
    size_t filesRead_ = 0;
    size_t files_ = 0;
    size_t width_ = 0;  // of the line on screen
    std::chrono::steady_clock::time_point compressStart_{};
    std::chrono::steady_clock::time_point lastShown_{};
};

}  // namespace halvorn::builder
