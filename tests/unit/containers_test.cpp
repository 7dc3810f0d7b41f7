/*
 * Checks the program's own array, linked list and hash table through their public calls, with
 * plain numbers and strings as elements. Two promises run through the tests: array and list
 * elements keep their address while others come and go, and hash tables enumerate the newest entry
 * first, even after a rehash or a copy. Bad array indexes end the process, so they are checked
 * with death tests, which run the statement in a child process. Each test builds its own
 * containers and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/array.h"
#include "core/hash_table.h"
#include "core/list.h"
#include "core/string.h"

namespace halvorn {
namespace {

// Copies the elements out in order, so that one comparison covers contents, order and count.
template <class T>
std::vector<T> values(const Array<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

TEST(Array, ElementsKeepTheirAddressesThroughEdits) {
    Array<int> a;
    int& first = a.add(1);
    int& second = a.add(2);
    for (int i = 0; i < 1000; ++i) a.insert(0, -i);  // forces the slot block to grow many times
    // Leaves 0, 1, 2: the range takes the 999 values from -999 to -1.
    a.removeRange(0, 999);
    a.insert(1, 99);
    EXPECT_EQ(&a[2], &first);
    EXPECT_EQ(&a[3], &second);
    EXPECT_EQ(values(a), (std::vector<int>{0, 99, 1, 2}));
    // Searches by address, not by value.
    EXPECT_EQ(a.indexOfElement(&second), 3);
    a.sort();
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 99}));
    // Sorting reorders the slots and leaves the elements where they are, so references outlive it.
    EXPECT_EQ(&a[1], &first);
}

TEST(Array, InsertClampsAndRemoveLimitsTheRange) {
    Array<String> a{"b", "c"};
    // An index below 0 counts as 0 and one past the end as the end, which gives a, b, c, d. The
    // removal below asks for 100 elements from index 2 and takes the two that exist.
    a.insert(-5, "a");
    a.insert(99, "d");
    EXPECT_EQ(a.count(), 4);
    EXPECT_EQ(a.first(), "a");
    EXPECT_EQ(a.last(), "d");
    a.removeRange(2, 100);
    EXPECT_EQ(a.count(), 2);
    a.remove(0);
    EXPECT_EQ(a[0], "b");
    EXPECT_EQ(a.indexOf("b"), 0);
    EXPECT_FALSE(a.contains("a"));

    Array<String> copy = a;  // deep: the copy's elements are its own
    copy[0] = "changed";
    EXPECT_EQ(a[0], "b");
    a.clear();
    EXPECT_TRUE(a.empty());
}

TEST(ArrayDeathTest, BadIndexIsFatalWithTypeNameIndexAndMaxIndex) {
    Array<int> a{1, 2, 3, 4, 5};
    EXPECT_EXIT((void)a[5], testing::ExitedWithCode(1), "Vector<int>\\[5\\]\r\nmax_index = 4");
    EXPECT_EXIT((void)a[-1], testing::ExitedWithCode(1), "max_index = 4");
    Array<String> empty;
    // An empty array has a highest index of -1, and first() fails just like index 0.
    EXPECT_EXIT((void)empty.first(), testing::ExitedWithCode(1),
                "Vector<halvorn::String>\\[0\\]\r\nmax_index = -1");
}

TEST(List, HeadTailAndStableElements) {
    List<String> list;
    String& b = list.addTail("b");
    list.addHead("a");
    list.addTail("c");
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.head(), "a");
    EXPECT_EQ(list.tail(), "c");
    list.removeHead();
    EXPECT_EQ(&list.head(), &b);
    // Elements are removed by address; one that is no longer in the list gives false, not an
    // error.
    EXPECT_TRUE(list.removeElement(&b));
    EXPECT_FALSE(list.removeElement(&b));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.findIf([](const String& s) { return s == "c"; }), &list.head());
}

TEST(HashTable, BucketCountFollowsTheExpectedSize) {
    struct Case {
        int32_t expected;
        int32_t buckets;
    };
    // The counts fit (expected + 1) * 1.25, rounded down: 10 gives 13.75, so 13.
    const Case cases[] = {{0, 1}, {1, 2}, {3, 5}, {10, 13}, {100, 126}};
    for (const Case& c : cases)
        EXPECT_EQ((HashTable<int, int>(c.expected).bucketCount()), c.buckets) << c.expected;

    HashTable<int, int> none;
    // Unlike an expected size of 0, which gives one bucket, the default constructor makes none.
    EXPECT_EQ(none.bucketCount(), 0);
    EXPECT_EQ(none.find(1), nullptr);  // a table without buckets finds nothing
    EXPECT_FALSE(none.remove(1));
}

TEST(HashTable, SetReportsInsertionAndEnumerationIsNewestFirst) {
    HashTable<String, int> table(4);
    EXPECT_TRUE(table.set("one", 1));
    EXPECT_TRUE(table.set("two", 2));
    // The explicit length keeps the bytes after the zero; without it the key would be just "t".
    EXPECT_TRUE(table.set(String("t\0o", 3), 20));
    EXPECT_TRUE(table.set("three", 3));
    EXPECT_FALSE(table.set("two", 22));  // replaced, not inserted, and keeps its place
    EXPECT_EQ(table.count(), 4);
    ASSERT_NE(table.find("two"), nullptr);
    EXPECT_EQ(*table.find("two"), 22);
    EXPECT_EQ(*table.find(String("t\0o", 3)), 20);  // keys compare as whole byte strings
    EXPECT_EQ(table.find("t"), nullptr);

    std::vector<std::string> order;
    for (const auto& entry : table) order.push_back(entry.key.std());
    EXPECT_EQ(order, (std::vector<std::string>{"three", std::string("t\0o", 3), "two", "one"}));

    EXPECT_TRUE(table.remove("two"));
    EXPECT_FALSE(table.remove("two"));
    EXPECT_EQ(table.count(), 3);
}

TEST(HashTable, RehashKeepsOrderAndFollowsTheGrowthRule) {
    HashTable<int, int> table(3);  // 5 buckets
    for (int i = 0; i < 19; ++i) table.set(i, i * 10);
    table.rehash();  // 19 < 4 * 5: stays
    EXPECT_EQ(table.bucketCount(), 5);
    table.set(19, 190);
    table.rehash();  // 20 entries on 5 buckets: max(16, 20 * 1.6) = 32
    EXPECT_EQ(table.bucketCount(), 32);
    // Seven buckets for 20 entries is denser than the automatic rule would choose, yet it is
    // accepted.
    table.rehash(7);  // a given count always applies
    EXPECT_EQ(table.bucketCount(), 7);
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(table.find(i), nullptr) << i;
        EXPECT_EQ(*table.find(i), i * 10);
    }
    // The newest entry still comes first after two rehashes.
    EXPECT_EQ(table.begin()->key, 19);

    // Sparse large tables shrink: 500 buckets, 10 entries.
    HashTable<int, int> sparse(399);
    EXPECT_EQ(sparse.bucketCount(), 500);
    for (int i = 0; i < 10; ++i) sparse.set(i, i);
    // 500 buckets are more than 16 for each of the 10 entries, so the table shrinks to max(16, 10
    // * 1.6) = 16.
    sparse.rehash();
    EXPECT_EQ(sparse.bucketCount(), 16);
    HashTable<int, int> busy(399);
    for (int i = 0; i < 40; ++i) busy.set(i, i);  // 500 < 16 * 40: stays
    busy.rehash();
    EXPECT_EQ(busy.bucketCount(), 500);
}

TEST(HashTable, KeysHashAsTheirValueOrTheirChecksum) {
    EXPECT_EQ(hashKey(7), 7u);
    EXPECT_EQ(hashKey(-1), 0xFFFFFFFFu);
    EXPECT_EQ(hashKey(String("abc")), 0x79E2BDC6u);
    int x = 0;
    // Only the low 32 bits of an address enter the hash, so on 64-bit targets different pointers
    // can share one; the key comparison must tell them apart.
    EXPECT_EQ(hashKey(&x), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&x)));

    HashTable<const void*, String> byPointer(8);
    byPointer.set(&x, "x");
    EXPECT_EQ(*byPointer.find(&x), "x");
    HashTable<int, int> copy(3);
    copy.set(1, 1);
    copy.set(2, 2);
    HashTable<int, int> other = copy;
    other.set(3, 3);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(other.begin()->key, 3);
    // The copy kept the order of its source: 2 was the newest there and now follows 3.
    EXPECT_EQ((++other.begin())->key, 2);
}

}  // namespace
}  // namespace halvorn
