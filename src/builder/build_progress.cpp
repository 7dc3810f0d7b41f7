// The build's progress line.
#include "builder/build_progress.h"

#include <cstdio>

namespace halvorn::builder {
namespace {

// How often the line is redrawn at most: often enough to look alive, rarely enough to cost nothing.
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

std::string megabytes(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

std::string BuildProgress::text(size_t filesRead, size_t files, int64_t done, int64_t total, double left) {
    std::string line =
        "halvorn: " + std::to_string(filesRead) + " of " + std::to_string(files) + " files read";
    if (total > 0) line += ", " + megabytes(done) + " of " + megabytes(total) + " MB compressed";
    if (left >= 0) line += ", about " + std::to_string(static_cast<int64_t>(left + 0.5)) + " s left";
    return line;
}

void BuildProgress::fileRead(size_t read, size_t total) {
    filesRead_ = read;
    files_ = total;
    if (read == total) compressStart_ = std::chrono::steady_clock::now();
    show(text(read, total, 0, 0, -1), read == total);
}

void BuildProgress::compressed(int64_t done, int64_t total) {
    const auto now = std::chrono::steady_clock::now();
    double left = -1;
    const double spent = std::chrono::duration<double>(now - compressStart_).count();
    // The first chunks finish together when several threads start at once; their rate says little.
    if (done > 0 && spent > 0.5) left = spent * static_cast<double>(total - done) / static_cast<double>(done);
    show(text(filesRead_, files_, done, total, left), false);
}

void BuildProgress::show(const std::string& line, bool force) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastShown_ < kRedrawEvery) return;
    lastShown_ = now;
    // Spaces cover what a longer line before left on screen.
    out_ << '\r' << line << std::string(width_ > line.size() ? width_ - line.size() : 0, ' ') << std::flush;
    width_ = line.size();
}

void BuildProgress::clear() {
    if (!shown_ || width_ == 0) return;
    out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    width_ = 0;
}

}  // namespace halvorn::builder
