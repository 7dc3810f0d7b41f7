// Numbers as English words: "Two Thousand Twenty-Six" and the ordinal "Twenty-Second".
#include "core/number_words.h"

namespace halvorn {
namespace {

const char* const kOnes[] = {"Zero",     "One",     "Two",     "Three",     "Four",     "Five",    "Six",
                             "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
                             "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// The first two entries are fillers that keep the index equal to the tens digit; numbers below 20
// take their word from kOnes.
const char* const kTens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                             "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

void appendWord(String& out, const char* word) {
    if (!out.empty()) out.appendChar(' ');
    out.append(word);
}

// Expects 1 to 999, since 0 would add "Zero". 342 gives "Three Hundred", leaves 42 and ends with
// "Forty-Two".
void spellBelowThousand(String& out, uint32_t n) {
    if (n >= 100) {
        appendWord(out, kOnes[n / 100]);
        out.append(" Hundred");
        n %= 100;
        // A round hundred is finished; going on would add "Zero".
        if (n == 0) return;
    }
    if (n < 20) {
        appendWord(out, kOnes[n]);
        return;
    }
    appendWord(out, kTens[n / 10]);
    if (n % 10) out.appendChar('-').append(kOnes[n % 10]);
}

// The ordinal of the last word of a spelled number: "Two" -> "Second", "Twenty" -> "Twentieth".
void makeOrdinal(String& words) {
    static const struct {
        const char* cardinal;
        const char* ordinal;
    } kIrregular[] = {{"One", "First"},    {"Two", "Second"}, {"Three", "Third"},   {"Five", "Fifth"},
                      {"Eight", "Eighth"}, {"Nine", "Ninth"}, {"Twelve", "Twelfth"}};
    int32_t start = words.length();
    while (start > 0 && words[start - 1] != ' ' && words[start - 1] != '-') --start;
    // Only the word after the last space or hyphen changes. Comparing it whole keeps "Eighteen"
    // from matching "Eight", so it falls through to "Eighteenth".
    const String last = words.substr(start);
    for (const auto& entry : kIrregular) {
        if (last == entry.cardinal) {
            words.truncateAt(start).append(entry.ordinal);
            return;
        }
    }
    if (last.endsWith("y")) {
        words.removeLast(1).append("ieth");
        return;
    }
    words.append("th");
}

}  // namespace

String spellNumber(int64_t value) {
    if (value == 0) return String("Zero");
    String out;
    // Negating as unsigned also works for the smallest int64_t, whose magnitude has no signed
    // counterpart.
    uint64_t n = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0) out.append("Minus");
    static const char* const kScales[] = {"Quintillion", "Quadrillion", "Trillion",
                                          "Billion",     "Million",     "Thousand"};
    uint64_t scale = 1000000000000000000ull;
    for (const char* name : kScales) {
        if (n >= scale) {
            // The quotient stays below 1000: the top scale yields at most 9, and after each step n
            // is below the scale just handled. 2026 gives 2 at "Thousand" and leaves 26.
            spellBelowThousand(out, static_cast<uint32_t>(n / scale));
            appendWord(out, name);
            n %= scale;
        }
        scale /= 1000;
    }
    // Nothing is left for round values, so 2000 ends at "Two Thousand".
    if (n > 0) spellBelowThousand(out, static_cast<uint32_t>(n));
    return out;
}

String spellOrdinal(int64_t value) {
    String words = spellNumber(value);
    makeOrdinal(words);
    return words;
}

}  // namespace halvorn
