// A hash table with a fixed number of bucket lists. Besides the buckets, all entries are chained
// newest first, and enumeration follows that chain.
#pragma once

#include <cstdint>
#include <list>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/checksum.h"
#include "core/string.h"

namespace halvorn {

// One key/value pair of a HashTable.
template <class K, class V>
struct Bucket {
    K key;
    V value;
};

// Strings hash by the checksum of their bytes; integers, enumerations and pointers by their own
// value taken as an unsigned 32-bit number.
inline uint32_t hashKey(const String& key) {
    return BlockChecksum(key.data(), key.length());
}

template <class K>
requires std::is_integral_v<K> || std::is_enum_v<K> || std::is_pointer_v<K> uint32_t hashKey(const K& key) {
    if constexpr (std::is_pointer_v<K>)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
    else
        return static_cast<uint32_t>(key);
}

template <class K, class V>
class HashTable {
    using Entry = Bucket<K, V>;
    using Chain = std::list<Entry>;

public:
    using iterator = typename Chain::iterator;
    using const_iterator = typename Chain::const_iterator;

    // A table without buckets; the first set makes them.
    HashTable() = default;
    // The bucket count for an expected number of entries n is the integer part of (n + 1) * 1.25.
    explicit HashTable(int32_t expectedSize) {
        buckets_.resize(
            static_cast<size_t>((static_cast<double>(expectedSize < 0 ? 0 : expectedSize) + 1) * 1.25));
    }
    // Copies would leave the bucket lists pointing into the source's chain.
    HashTable(const HashTable& other) : buckets_(other.buckets_.size()) {
        for (auto it = other.chain_.rbegin(); it != other.chain_.rend(); ++it) set(it->key, it->value);
    }
    HashTable& operator=(const HashTable& other) {
        if (this != &other) {
            HashTable copy(other);
            swap(copy);
        }
        return *this;
    }
    HashTable(HashTable&&) noexcept = default;
    HashTable& operator=(HashTable&&) noexcept = default;

    int32_t count() const { return static_cast<int32_t>(chain_.size()); }
    bool empty() const { return chain_.empty(); }
    int32_t bucketCount() const { return static_cast<int32_t>(buckets_.size()); }

    // Sets the value of a key; true when the key was new, false when an existing value was replaced.
    bool set(const K& key, V value) {
        if (Entry* entry = findEntry(key)) {
            entry->value = std::move(value);
            return false;
        }
        if (buckets_.empty()) rehash(defaultBucketCount());
        chain_.push_front(Entry{key, std::move(value)});
        auto& bucket = buckets_[indexOf(key)];
        bucket.insert(bucket.begin(), chain_.begin());
        return true;
    }

    V* find(const K& key) {
        Entry* entry = findEntry(key);
        return entry ? &entry->value : nullptr;
    }
    const V* find(const K& key) const {
        const Entry* entry = const_cast<HashTable*>(this)->findEntry(key);
        return entry ? &entry->value : nullptr;
    }
    bool contains(const K& key) const { return find(key) != nullptr; }
    Entry* findEntry(const K& key) {
        if (buckets_.empty()) return nullptr;
        for (iterator it : buckets_[indexOf(key)])
            if (it->key == key) return &*it;
        return nullptr;
    }

    bool remove(const K& key) {
        if (buckets_.empty()) return false;
        auto& bucket = buckets_[indexOf(key)];
        for (auto slot = bucket.begin(); slot != bucket.end(); ++slot) {
            if ((*slot)->key == key) {
                chain_.erase(*slot);
                bucket.erase(slot);
                return true;
            }
        }
        return false;
    }

    void clear() {
        chain_.clear();
        for (auto& bucket : buckets_) bucket.clear();
    }

    // Without a bucket count, the table stays as it is while it is neither crowded (4 entries per
    // bucket) nor, once past 400 buckets, sparse (under 1 entry per 16 buckets); otherwise it gets
    // max(16, count * 1.6) buckets. A given bucket count is always applied.
    void rehash(int32_t newBucketCount = 0) {
        const int64_t buckets = bucketCount();
        if (newBucketCount <= 0) {
            if (count() < 4 * buckets && (buckets < 400 || buckets < 16 * int64_t{count()})) return;
            newBucketCount = defaultBucketCount();
        }
        std::vector<std::vector<iterator>> fresh(static_cast<size_t>(newBucketCount));
        buckets_.swap(fresh);
        // Walking the chain from its oldest entry keeps each bucket newest first.
        for (auto it = chain_.end(); it != chain_.begin();) {
            --it;
            auto& bucket = buckets_[indexOf(it->key)];
            bucket.insert(bucket.begin(), it);
        }
    }

    void swap(HashTable& other) noexcept {
        chain_.swap(other.chain_);
        buckets_.swap(other.buckets_);
    }

    // Newest first.
    iterator begin() { return chain_.begin(); }
    iterator end() { return chain_.end(); }
    const_iterator begin() const { return chain_.begin(); }
    const_iterator end() const { return chain_.end(); }

private:
    size_t indexOf(const K& key) const { return hashKey(key) % static_cast<uint32_t>(buckets_.size()); }
    int32_t defaultBucketCount() const {
        const auto grown = static_cast<int32_t>(count() * 1.6);
        return grown > 16 ? grown : 16;
    }

    Chain chain_;
    std::vector<std::vector<iterator>> buckets_;
};

}  // namespace halvorn
