#include "codec/match_finder.h"

#include <algorithm>
#include <cstring>

#include "codec/block_writer.h"

namespace halvorn::block {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr unsigned kMinHashBits = 12;

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// About one hash bucket per position, within the finder's bound.
unsigned hashBitsFor(size_t size, unsigned maxBits) {
    unsigned bits = kMinHashBits;
    while (bits < maxBits && (size_t{1} << bits) < size) ++bits;
    return bits;
}

uint32_t hash4(const uint8_t* p, unsigned bits) {
    return (load32(p) * 2654435761u) >> (32 - bits);
}

// Length of the common prefix of a and b, at most `limit`.
size_t commonLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

PositionSlots::PositionSlots(size_t size, size_t window, size_t perPosition)
    : reach_(static_cast<uint32_t>(std::min(size, window))),
      mask_(size <= window ? ~size_t{0} : window - 1),
      perPosition_(perPosition),
      table_(new uint32_t[perPosition * std::max<size_t>(1, std::min(size, window))]) {}

HashChainFinder::HashChainFinder(const uint8_t* data, size_t size, size_t window, unsigned depth,
                                 unsigned hashBits)
    : data_(data),
      size_(size),
      depth_(depth),
      hashBits_(hashBitsFor(size, hashBits)),
      head_(size_t{1} << hashBits_, kNone),
      prev_(size, window, 1) {}

void HashChainFinder::insert(size_t pos) {
    if (pos + 4 > size_) return;
    uint32_t& head = head_[hash4(data_ + pos, hashBits_)];
    *prev_.at(pos) = head;
    head = static_cast<uint32_t>(pos);
}

MatchCandidate HashChainFinder::best(size_t pos, size_t limit) const {
    MatchCandidate best{0, 0};
    if (pos + 4 > size_ || limit < kMinMatch) return best;
    int64_t bestSaving = 0;
    const uint8_t* cur = data_ + pos;
    uint32_t candidate = head_[hash4(cur, hashBits_)];
    for (unsigned tries = depth_; tries > 0 && candidate != kNone; --tries) {
        size_t distance = pos - candidate;
        if (distance >= prev_.reach()) break;
        size_t reach = std::min(limit, distance);
        // Only a candidate that beats the best length can beat its saving at a larger distance.
        if (reach > best.length && cur[best.length] == data_[candidate + best.length]) {
            size_t length = commonLength(cur, data_ + candidate, reach);
            if (length >= kMinMatch) {
                int64_t saving = int64_t{8} * static_cast<int64_t>(length) -
                                 matchBits(static_cast<uint32_t>(length), static_cast<uint32_t>(distance));
                if (saving > bestSaving) {
                    bestSaving = saving;
                    best = {static_cast<uint32_t>(length), static_cast<uint32_t>(distance)};
                    if (length == limit) break;
                }
            }
        }
        candidate = *prev_.at(candidate);
    }
    return best;
}

BinaryTreeFinder::BinaryTreeFinder(const uint8_t* data, size_t size, size_t window, unsigned depth,
                                   uint32_t niceLength, unsigned hashBits)
    : data_(data),
      size_(size),
      depth_(depth),
      nice_(niceLength),
      hashBits_(hashBitsFor(size, hashBits)),
      head_(size_t{1} << hashBits_, kNone),
      children_(size, window, 2) {}

size_t BinaryTreeFinder::find(size_t pos, MatchCandidate* out) {
    return walk(pos, out);
}

void BinaryTreeFinder::skip(size_t pos) {
    walk(pos, nullptr);
}

// Inserts `pos` as the root of its bucket's tree, splitting the old tree around it (suffixes
// smaller to the left, larger to the right) and reporting matches met on the way.
size_t BinaryTreeFinder::walk(size_t pos, MatchCandidate* out) {
    if (pos + 4 > size_) return 0;
    const uint8_t* cur = data_ + pos;
    const size_t limit = std::min<size_t>(nice_, size_ - pos);
    uint32_t& head = head_[hash4(cur, hashBits_)];
    uint32_t candidate = head;
    head = static_cast<uint32_t>(pos);

    uint32_t* left = children_.at(pos);  // receives smaller suffixes
    uint32_t* right = left + 1;          // receives larger suffixes
    size_t leftLength = 0, rightLength = 0;
    size_t found = 0;
    size_t bestReach = kMinMatch - 1;
    size_t period = 0;
    for (unsigned tries = depth_;; --tries) {
        if (candidate == kNone || tries == 0 || pos - candidate >= children_.reach()) {
            *left = *right = kNone;
            break;
        }
        const size_t distance = pos - candidate;
        uint32_t* pair = children_.at(candidate);
        const uint8_t* other = data_ + candidate;
        size_t length = std::min(leftLength, rightLength);
        length += commonLength(cur + length, other + length, limit - length);
        if (out != nullptr && std::min(length, distance) > bestReach) {
            size_t reach = std::min(length, distance);
            if (length == limit && reach == limit && limit == nice_) {
                // Worth the whole way: follow the match beyond the nice length.
                reach += commonLength(cur + limit, other + limit, std::min(size_ - pos, distance) - limit);
            }
            bestReach = reach;
            out[found++] = {static_cast<uint32_t>(reach), static_cast<uint32_t>(distance)};
        }
        // A match longer than its distance shows a period; the nearest such is the period.
        if (length > distance && period == 0) period = distance;
        if (length == limit) {
            // The old node is equal as far as the tree looks: the new one replaces it.
            *left = pair[0];
            *right = pair[1];
            break;
        }
        if (other[length] < cur[length]) {
            *left = candidate;
            left = &pair[1];
            candidate = *left;
            leftLength = length;
        } else {
            *right = candidate;
            right = &pair[0];
            candidate = *right;
            rightLength = length;
        }
    }
    if (out != nullptr && period != 0) found = periodic(pos, period, out, found, bestReach);
    return found;
}

// The data at `pos` repeats with period `period`. Matches at multiples of the period copy more
// than one period at once without overlapping themselves, but the tree rarely offers them: of
// suffixes equal as far as it looks it keeps only the latest. They are tried here directly.
size_t BinaryTreeFinder::periodic(size_t pos, size_t period, MatchCandidate* out, size_t found,
                                  size_t bestReach) const {
    for (size_t distance = 2 * period; distance <= pos && distance < children_.reach(); distance *= 2) {
        size_t length = commonLength(data_ + pos, data_ + pos - distance, std::min(size_ - pos, distance));
        if (length > bestReach) {
            bestReach = length;
            out[found++] = {static_cast<uint32_t>(length), static_cast<uint32_t>(distance)};
        }
        if (length < distance) break;  // the period ends within reach
    }
    return found;
}

}  // namespace halvorn::block
