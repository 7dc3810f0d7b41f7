// Finders of earlier occurrences for the encoder. Both keep positions as 32-bit numbers (a block
// holds less than 2 GB) and reach back over a window as large as the input up to a fixed limit;
// candidates are never longer than their distance, since a match may not overlap its own output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace halvorn::block {

struct MatchCandidate {
    uint32_t length;
    uint32_t distance;
};

// Where a finder keeps what it knows about a position: the position itself while the input fits
// the window (a power of two), else the position modulo the window. A slot is always written when
// its position is entered, before anything can lead to it, so the table starts uninitialised.
class PositionSlots {
public:
    PositionSlots(size_t size, size_t window, size_t perPosition);
    // Positions at this distance or farther back are no longer kept.
    uint32_t reach() const { return reach_; }
    uint32_t* at(size_t pos) { return table_.get() + perPosition_ * (pos & mask_); }
    const uint32_t* at(size_t pos) const { return table_.get() + perPosition_ * (pos & mask_); }

private:
    uint32_t reach_;
    size_t mask_;
    size_t perPosition_;
    std::unique_ptr<uint32_t[]> table_;
};

// Hash chains over 4-byte prefixes: the fast level asks for the one most profitable match.
class HashChainFinder {
public:
    // `window` is a power of two; the hash table has at most 2^hashBits buckets.
    HashChainFinder(const uint8_t* data, size_t size, size_t window, unsigned depth, unsigned hashBits);

    // The match at `pos` that saves the most bits over literals (length 0 when none), at most
    // `limit` bytes long. Does not insert `pos`.
    MatchCandidate best(size_t pos, size_t limit) const;
    // Makes `pos` findable from later positions; positions must be inserted in increasing order.
    void insert(size_t pos);

private:
    const uint8_t* data_;
    size_t size_;
    unsigned depth_;
    unsigned hashBits_;
    std::vector<uint32_t> head_;
    PositionSlots prev_;
};

// A binary tree of earlier suffixes per 4-byte hash: the best level asks at every position for
// every length worth having. Each call inserts the position; the caller visits every position
// once, in order, through find or skip.
class BinaryTreeFinder {
public:
    BinaryTreeFinder(const uint8_t* data, size_t size, size_t window, unsigned depth, uint32_t niceLength,
                     unsigned hashBits);

    // Candidates at `pos` with strictly increasing length and distance: for every length up to the
    // longest found, the first candidate that reaches it is the closest one the tree knows. The
    // longest is extended past the nice length as far as the data and its distance allow.
    // Returns the number written to `out` (room for niceLength + 32 entries is enough).
    size_t find(size_t pos, MatchCandidate* out);
    void skip(size_t pos);

private:
    size_t walk(size_t pos, MatchCandidate* out);
    size_t periodic(size_t pos, size_t period, MatchCandidate* out, size_t found, size_t bestReach) const;

    const uint8_t* data_;
    size_t size_;
    unsigned depth_;
    uint32_t nice_;
    unsigned hashBits_;
    std::vector<uint32_t> head_;
    PositionSlots children_;
};

}  // namespace halvorn::block
