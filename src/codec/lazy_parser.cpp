// The fast level: at each position the most profitable of a repeat and the best hash-chain match,
// taken unless the next position offers more (one step of lazy evaluation).
#include <cstring>

#include "codec/block_parsers.h"
#include "codec/match_finder.h"

namespace halvorn::block {

namespace {

constexpr size_t kWindow = size_t{1} << 18;
constexpr unsigned kHashBits = 16;
constexpr unsigned kChainDepth = 4;
// A token at least this long is taken without looking one position further.
constexpr uint32_t kLazyLimit = 64;

struct Choice {
    uint32_t length = 0;
    uint32_t distance = 0;  // 0 for a repeat
    int64_t saving = 0;     // bits saved against sending the bytes as literals
};

}  // namespace

size_t runLength(const uint8_t* data, size_t pos, size_t limit) {
    const uint8_t byte = data[pos];
    size_t n = 1;
    uint64_t pattern = byte * 0x0101010101010101ull;
    while (n + 8 <= limit) {
        uint64_t word;
        std::memcpy(&word, data + pos + n, 8);
        if (word != pattern) return n + static_cast<size_t>(std::countr_zero(word ^ pattern) / 8);
        n += 8;
    }
    while (n < limit && data[pos + n] == byte) ++n;
    return n;
}

void parseLazy(const uint8_t* data, size_t size, TokenWriter& writer) {
    HashChainFinder finder(data, size, kWindow, kChainDepth, kHashBits);
    size_t inserted = 0;
    auto evaluate = [&](size_t pos) {
        while (inserted < pos) finder.insert(inserted++);
        Choice choice;
        size_t run = runLength(data, pos, size - pos);
        if (run >= kMinRepeat) {
            choice = {static_cast<uint32_t>(run), 0,
                      int64_t{8} * static_cast<int64_t>(run) - repeatBits(static_cast<uint32_t>(run))};
        }
        MatchCandidate match = finder.best(pos, size - pos);
        if (match.length != 0) {
            int64_t saving = int64_t{8} * match.length - matchBits(match.length, match.distance);
            if (saving > choice.saving) choice = {match.length, match.distance, saving};
        }
        return choice;
    };

    size_t literalStart = 0;
    size_t pos = 0;
    while (pos < size) {
        Choice choice = evaluate(pos);
        if (choice.saving <= 0) {
            ++pos;
            continue;
        }
        while (choice.length < kLazyLimit && pos + 1 < size) {
            Choice next = evaluate(pos + 1);
            if (next.saving <= choice.saving) break;
            choice = next;
            ++pos;
        }
        writer.literals(data + literalStart, pos - literalStart);
        if (choice.distance == 0)
            writer.repeat(data[pos], choice.length);
        else
            writer.match(choice.length, choice.distance);
        pos += choice.length;
        literalStart = pos;
    }
    writer.literals(data + literalStart, size - literalStart);
}

}  // namespace halvorn::block
