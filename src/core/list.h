// A doubly linked list: each element lives in its own node, so its address never changes while
// it is in the list.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <list>
#include <utility>

namespace halvorn {

template <class T>
class List {
    using Nodes = std::list<T>;

public:
    using iterator = typename Nodes::iterator;
    using const_iterator = typename Nodes::const_iterator;

    List() = default;
    List(std::initializer_list<T> values) : nodes_(values) {}

    int32_t count() const { return static_cast<int32_t>(nodes_.size()); }
    bool empty() const { return nodes_.empty(); }

    // The head and the tail; the list must not be empty.
    T& head() { return nodes_.front(); }
    const T& head() const { return nodes_.front(); }
    T& tail() { return nodes_.back(); }
    const T& tail() const { return nodes_.back(); }

    T& addHead(const T& value) { return nodes_.emplace_front(value); }
    T& addHead(T&& value) { return nodes_.emplace_front(std::move(value)); }
    T& addTail(const T& value) { return nodes_.emplace_back(value); }
    T& addTail(T&& value) { return nodes_.emplace_back(std::move(value)); }
    template <class... Args>
    T& emplaceHead(Args&&... args) {
        return nodes_.emplace_front(std::forward<Args>(args)...);
    }
    template <class... Args>
    T& emplaceTail(Args&&... args) {
        return nodes_.emplace_back(std::forward<Args>(args)...);
    }
    // Inserts before `position`.
    iterator insert(const_iterator position, T value) { return nodes_.insert(position, std::move(value)); }

    void removeHead() { nodes_.pop_front(); }
    void removeTail() { nodes_.pop_back(); }
    iterator erase(const_iterator position) { return nodes_.erase(position); }
    // Removes the element stored at this address; false if it is not in the list.
    bool removeElement(const T* element) {
        for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
            if (&*it == element) {
                nodes_.erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() { nodes_.clear(); }

    template <class Predicate>
    T* findIf(Predicate predicate) {
        for (T& value : nodes_)
            if (predicate(value)) return &value;
        return nullptr;
    }
    template <class Predicate>
    const T* findIf(Predicate predicate) const {
        for (const T& value : nodes_)
            if (predicate(value)) return &value;
        return nullptr;
    }

    // Moves a node to the head without copying its element.
    void moveToHead(const_iterator position) { nodes_.splice(nodes_.begin(), nodes_, position); }

    iterator begin() { return nodes_.begin(); }
    iterator end() { return nodes_.end(); }
    const_iterator begin() const { return nodes_.begin(); }
    const_iterator end() const { return nodes_.end(); }

private:
    Nodes nodes_;
};

}  // namespace halvorn
