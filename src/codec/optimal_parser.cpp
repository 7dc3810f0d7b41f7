// The best level: the cheapest token sequence for the exact bit costs of the format, found as a
// shortest path over the positions of one segment at a time.
//
// Two costs are kept per position: A, reaching it with a match or a repeat (or being the start of
// the segment), and B, reaching it with a literal run. Runs only ever start from an A position: two
// neighbouring runs always cost more than one run over both, so an optimal sequence never has them.
// A run's price depends on its count field, which is constant over classes of lengths (1-4, 5-16,
// 17-64, ...); for each class the cheapest start is a sliding-window minimum of A[j] - 8j, so every
// run length is priced exactly at a constant cost per position.
#include <algorithm>
#include <limits>
#include <vector>

#include "codec/block_parsers.h"
#include "codec/match_finder.h"

namespace halvorn::block {

namespace {

constexpr size_t kWindow = size_t{1} << 26;
constexpr unsigned kHashBits = 22;
// Deeper trees find little more in executables and text (under 1% at 128) and cost time.
constexpr unsigned kTreeDepth = 16;
// Matches and repeats at least this long are taken at once, closing the segment before them.
constexpr uint32_t kNiceLength = 64;
// Of the positions a long token covers, only the first few are entered in the tree: the data
// they start was entered where it occurred first.
constexpr size_t kEnteredInsideLongTokens = 16;
constexpr uint32_t kSegment = uint32_t{1} << 16;
constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();

// Literal-count classes that fit in a segment: lengths 1-4, then 4^c + 1 to 4^(c+1).
constexpr unsigned kRunClasses = 8;
static_assert(uint64_t{1} << (2 * kRunClasses) >= kSegment, "run classes must cover a segment");

struct RunClass {
    uint32_t shortest;
    uint32_t longest;
    uint32_t fixedBits;  // the tag and the count field; each byte adds 8
};

constexpr RunClass runClass(unsigned c) {
    uint32_t shortest = c == 0 ? 1 : (uint32_t{1} << (2 * c)) + 1;
    uint32_t longest = uint32_t{1} << (2 * c + 2);
    return {shortest, longest, kLiteralTagBits + kLiteralCountBits(shortest - kLiteralCount.added)};
}

// Indices into the A costs of the segment, kept in increasing order of A[j] - 8j.
class MinWindow {
public:
    void reset(size_t capacity) {
        items_.resize(capacity);
        first_ = end_ = 0;
    }
    template <typename Key>
    void push(uint32_t j, Key key) {
        while (end_ > first_ && key(items_[end_ - 1]) >= key(j)) --end_;
        items_[end_++] = j;
    }
    void dropBefore(int64_t j) {
        while (first_ < end_ && static_cast<int64_t>(items_[first_]) < j) ++first_;
    }
    bool empty() const { return first_ == end_; }
    uint32_t front() const { return items_[first_]; }

private:
    std::vector<uint32_t> items_;
    size_t first_ = 0, end_ = 0;
};

struct Token {
    uint32_t length;
    uint32_t distance;  // 0: repeat; for literal runs unused
    bool literal;
};

class OptimalParser {
public:
    OptimalParser(const uint8_t* data, size_t size, TokenWriter& writer)
        : data_(data),
          size_(size),
          writer_(writer),
          finder_(data, size, kWindow, kTreeDepth, kNiceLength, kHashBits),
          candidates_(kNiceLength + 32) {
        size_t slots = std::min<size_t>(size, kSegment) + 1;
        viaToken_.resize(slots);
        viaRun_.resize(slots);
        tokenLength_.resize(slots);
        tokenDistance_.resize(slots);
        runStart_.resize(slots);
    }

    void run() {
        size_t pos = 0;
        while (pos < size_) pos = segment(pos);
    }

private:
    // Parses from `start` to the end of the segment, or up to a long token, which it also writes.
    // Returns where the next segment starts.
    size_t segment(size_t start) {
        const uint32_t span = static_cast<uint32_t>(std::min<size_t>(kSegment, size_ - start));
        viaToken_[0] = 0;
        filled_ = 0;
        for (MinWindow& w : windows_) w.reset(span + 1);
        auto key = [this](uint32_t j) { return int64_t{viaToken_[j]} - int64_t{8} * j; };

        size_t run = 0;  // the repeat length at the previous position
        for (uint32_t k = 0;; ++k) {
            reach(k);
            viaRun_[k] = kUnreached;
            // The cheapest literal run ending here, over every class of run length.
            for (unsigned c = 0; c < kRunClasses; ++c) {
                const RunClass rc = runClass(c);
                if (k >= rc.shortest && viaToken_[k - rc.shortest] != kUnreached)
                    windows_[c].push(k - rc.shortest, key);
                windows_[c].dropBefore(int64_t{k} - rc.longest);
                if (windows_[c].empty()) continue;
                uint32_t j = windows_[c].front();
                uint64_t cost = uint64_t{viaToken_[j]} + rc.fixedBits + uint64_t{8} * (k - j);
                if (cost < viaRun_[k]) {
                    viaRun_[k] = static_cast<uint32_t>(cost);
                    runStart_[k] = j;
                }
            }
            if (k == span) return finish(start, k);

            const size_t pos = start + k;
            const uint32_t here = std::min(viaToken_[k], viaRun_[k]);
            run = (run > 1 && data_[pos] == data_[pos - 1]) ? run - 1 : runLength(data_, pos, size_ - pos);
            const size_t found = finder_.find(pos, candidates_.data());
            const size_t longestMatch = found == 0 ? 0 : candidates_[found - 1].length;

            if (std::max(run, longestMatch) >= kNiceLength) {
                size_t next = finish(start, k);
                if (run >= longestMatch) {
                    writer_.repeat(data_[pos], run);
                    next += run;
                } else {
                    writer_.match(longestMatch, candidates_[found - 1].distance);
                    next += longestMatch;
                }
                for (size_t p = pos + 1; p < next && p < pos + kEnteredInsideLongTokens; ++p) finder_.skip(p);
                return next;
            }

            const uint32_t room = span - k;
            reach(k + std::min<uint32_t>(room, static_cast<uint32_t>(std::max(run, longestMatch))));
            if (run >= kMinRepeat) {
                const uint32_t longest = static_cast<uint32_t>(std::min<size_t>(run, room));
                for (uint32_t r = kMinRepeat; r <= longest; ++r) relax(k + r, here + repeatBits(r), r, 0);
            }
            uint32_t shorter = kMinMatch - 1;
            for (size_t i = 0; i < found && shorter < room; ++i) {
                const MatchCandidate m = candidates_[i];
                const uint32_t longest = std::min(m.length, room);
                for (uint32_t l = shorter + 1; l <= longest; ++l)
                    relax(k + l, here + matchBits(l, m.distance), l, m.distance);
                shorter = longest;
            }
        }
    }

    // Marks the positions up to `to` as not reached yet; the arrays are only cleared as far as
    // the parse looks, since long tokens often end a segment early.
    void reach(uint32_t to) {
        while (filled_ < to) viaToken_[++filled_] = kUnreached;
    }

    void relax(uint32_t to, uint32_t cost, uint32_t length, uint32_t distance) {
        if (cost < viaToken_[to]) {
            viaToken_[to] = cost;
            tokenLength_[to] = length;
            tokenDistance_[to] = distance;
        }
    }

    // Writes the cheapest way from the segment's start to offset `end`; returns its position.
    size_t finish(size_t start, uint32_t end) {
        path_.clear();
        uint32_t k = end;
        bool byRun = viaRun_[k] < viaToken_[k];
        while (k > 0) {
            if (byRun) {
                path_.push_back({k - runStart_[k], 0, true});
                k = runStart_[k];
                byRun = false;  // a run always starts where a token (or the segment) ends
            } else {
                path_.push_back({tokenLength_[k], tokenDistance_[k], false});
                k -= tokenLength_[k];
                byRun = viaRun_[k] < viaToken_[k];
            }
        }
        size_t pos = start;
        for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
            if (it->literal)
                writer_.literals(data_ + pos, it->length);
            else if (it->distance == 0)
                writer_.repeat(data_[pos], it->length);
            else
                writer_.match(it->length, it->distance);
            pos += it->length;
        }
        return pos;
    }

    const uint8_t* data_;
    size_t size_;
    TokenWriter& writer_;
    BinaryTreeFinder finder_;
    std::vector<MatchCandidate> candidates_;
    std::vector<uint32_t> viaToken_, viaRun_, tokenLength_, tokenDistance_, runStart_;
    MinWindow windows_[kRunClasses];
    std::vector<Token> path_;
    uint32_t filled_ = 0;
};

}  // namespace

void parseOptimal(const uint8_t* data, size_t size, TokenWriter& writer) {
    OptimalParser(data, size, writer).run();
}

}  // namespace halvorn::block
