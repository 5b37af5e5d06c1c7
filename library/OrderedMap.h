#pragma once
// A dictionary that walks its entries in the order they were first stored.
#include <QHash>
#include <QList>
#include <utility>
#include <vector>

// A number that no other change of any map has had.
inline quint64 NextOrderedMapGeneration() {
    static quint64 counter = 0;
    return ++counter;
}

template <typename Key, typename Value>
class TOrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    // The value stored under `key`, or a default value.
    Value value(const Key& key) const {
        const auto it = index_.constFind(key);
        return it == index_.constEnd() ? Value() : entries_[*it].second;
    }
    bool contains(const Key& key) const { return index_.contains(key); }
    // Stores `value` under `key`: in place when the key is there, else at the end.
    void insert(const Key& key, Value value) {
        generation_ = NextGeneration();
        const auto it = index_.constFind(key);
        if (it != index_.constEnd()) {
            entries_[*it].second = std::move(value);
            return;
        }
        index_.insert(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
    }
    // The value under `key`, made with `make()` and stored at the end first
    // when the key is not there.
    template <typename Make>
    Value& valueOrInsert(const Key& key, Make make) {
        const auto it = index_.constFind(key);
        if (it != index_.constEnd()) return entries_[*it].second;
        generation_ = NextGeneration();
        index_.insert(key, entries_.size());
        entries_.emplace_back(key, make());
        return entries_.back().second;
    }
    bool remove(const Key& key) {
        const auto it = index_.constFind(key);
        if (it == index_.constEnd()) return false;
        generation_ = NextGeneration();
        entries_.erase(entries_.begin() + *it);
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].first, i);
        return true;
    }
    void clear() {
        generation_ = NextGeneration();
        entries_.clear();
        index_.clear();
    }
    void reserve(size_t size) {
        entries_.reserve(size);
        index_.reserve(qsizetype(size));
    }
    qsizetype size() const { return qsizetype(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    QList<Key> keys() const {
        QList<Key> result;
        result.reserve(size());
        for (const Entry& entry : entries_) result.append(entry.first);
        return result;
    }
    typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    // Changes with every insert and removal, and differs between maps: lets
    // a look-up index notice that it is out of date.
    quint64 Generation() const { return generation_; }

private:
    static quint64 NextGeneration() { return NextOrderedMapGeneration(); }
    std::vector<Entry> entries_;
    QHash<Key, size_t> index_;
    quint64 generation_ = NextGeneration();
};
