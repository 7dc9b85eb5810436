// The host SDK's open-addressing hash dictionary.  Its slot order shows in
// the plug-in's output (the rejected-features summary walks the slots), so
// the probe start, the prime slot counts and the growth rule are fixed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The first slot count of the fixed table that is not below n (5 for 0);
// requests above the table give its last entry.
[[nodiscard]] uint32_t nextHashPrime(uint64_t n);

// 64-bit FNV-1a of the bytes.
uint64_t fnv1a64(std::string_view bytes);

// Hash and equality functions of the plug-in's instances.
uint64_t orxHashString(const std::string& key);
uint64_t orxHashUInt32(const uint32_t& key);
bool orxEqualString(const std::string& a, const std::string& b);
bool orxEqualStringIgnoreCase(const std::string& a, const std::string& b);
bool orxEqualUInt32(const uint32_t& a, const uint32_t& b);

template <class Key, class Value>
class ORXTValHashDictionary {
public:
    using HashFunction = uint64_t (*)(const Key&);
    using EqualFunction = bool (*)(const Key&, const Key&);

    enum SlotState : uint8_t { kEmpty = 0, kUsed = 1, kDeleted = 2 };
    struct Slot {
        Key key{};
        Value value{};
        uint8_t state = kEmpty;
    };

    ORXTValHashDictionary(HashFunction hash, uint32_t requestedSize, EqualFunction equal)
        : hash_(hash), equal_(equal), slots_(nextHashPrime(requestedSize))
    {
        threshold_ = thresholdFor(static_cast<uint32_t>(slots_.size()));
    }

    // (slot of the key, true) when present; otherwise (the empty slot where
    // the probe stopped, false), or (slotCount, false) with no slots.
    std::pair<uint32_t, bool> find(const Key& key) const
    {
        const uint32_t n = slotCount();
        if (n == 0)
            return {0, false};
        uint32_t i = probeStart(key);
        for (;;) {
            const Slot& s = slots_[i];
            if (s.state == kEmpty)
                return {i, false};
            if (s.state == kUsed && equal_(s.key, key))
                return {i, true};
            i = (i + 1 == n) ? 0 : i + 1;
        }
    }

    // An existing key keeps its value: (its slot, false).
    std::pair<uint32_t, bool> insert(const Key& key, const Value& value)
    {
        auto [slot, found] = find(key);
        if (found)
            return {slot, false};
        if (used_ + deleted_ >= threshold_) {
            growOrClean();
            slot = find(key).first;
        }
        Slot& s = slots_[slot];
        s.key = key;
        s.value = value;
        s.state = kUsed;
        ++used_;
        return {slot, true};
    }

    // Inserts or overwrites.
    void set(const Key& key, const Value& value)
    {
        auto [slot, inserted] = insert(key, value);
        if (!inserted)
            slots_[slot].value = value;
    }

    // Inserts the key with a value-initialised value when absent.
    Value& operator[](const Key& key) { return slots_[insert(key, Value{}).first].value; }

    bool erase(const Key& key)
    {
        auto [slot, found] = find(key);
        if (!found)
            return false;
        Slot& s = slots_[slot];
        s.key = Key{};
        s.value = Value{};
        s.state = kDeleted;
        --used_;
        ++deleted_;
        return true;
    }

    void rehashTo(uint32_t n)
    {
        // Too few slots would leave no empty one to end a probe.
        if (n <= used_)
            n = nextHashPrime(uint64_t(used_) + 1);
        std::vector<Slot> old(n);
        old.swap(slots_);
        for (Slot& s : old) {
            if (s.state != kUsed)
                continue;
            Slot& target = slots_[find(s.key).first];
            target.key = std::move(s.key);
            target.value = std::move(s.value);
            target.state = kUsed;
        }
        deleted_ = 0;
        threshold_ = thresholdFor(n);
    }

    // Every slot empty again; the slot vector keeps its size.
    void clear()
    {
        for (Slot& s : slots_)
            s = Slot{};
        used_ = 0;
        deleted_ = 0;
    }

    const Value* lookup(const Key& key) const
    {
        auto [slot, found] = find(key);
        return found ? std::addressof(slots_[slot].value) : nullptr;
    }
    Value* lookup(const Key& key)
    {
        auto [slot, found] = find(key);
        return found ? std::addressof(slots_[slot].value) : nullptr;
    }
    bool contains(const Key& key) const { return find(key).second; }

    // Calls f(key, value) for every entry in slot order.
    template <class F>
    void forEach(F&& f) const
    {
        for (const Slot& s : slots_)
            if (s.state == kUsed)
                f(s.key, s.value);
    }
    template <class F>
    void forEach(F&& f)
    {
        for (Slot& s : slots_)
            if (s.state == kUsed)
                f(s.key, s.value);
    }

    [[nodiscard]] uint32_t slotCount() const noexcept { return static_cast<uint32_t>(slots_.size()); }
    const Slot& slot(uint32_t index) const { return slots_[index]; }
    [[nodiscard]] uint32_t size() const noexcept { return used_; }
    bool empty() const noexcept { return used_ == 0; }
    [[nodiscard]] uint32_t usedCount() const noexcept { return used_; }
    [[nodiscard]] uint32_t deletedCount() const noexcept { return deleted_; }
    [[nodiscard]] uint32_t threshold() const noexcept { return threshold_; }
    static constexpr float maximumLoad() noexcept { return 0.7f; }

    // Step 1 to 6 of the probe start, in wrapping 64-bit arithmetic.
    static uint64_t mixHash(uint64_t h) noexcept
    {
        uint64_t x = ~h * 32769u;
        x = (x ^ (x >> 11)) * 9u;
        x = (x ^ (x >> 5)) * 1025u;
        return x ^ (x >> 16);
    }

private:
    // floor(n x 0.7), multiplied in single precision as the host does.
    [[nodiscard]] static uint32_t thresholdFor(uint32_t n) noexcept
    {
        return static_cast<uint32_t>(static_cast<float>(n) * maximumLoad());
    }

    [[nodiscard]] uint32_t probeStart(const Key& key) const
    {
        return static_cast<uint32_t>(mixHash(hash_(key)) % slotCount());
    }

    void growOrClean()
    {
        if (deleted_ > used_)
            rehashTo(slotCount());
        else
            rehashTo(nextHashPrime(2ull * slotCount()));
    }

    HashFunction hash_;
    EqualFunction equal_;
    std::vector<Slot> slots_;
    uint32_t used_ = 0;
    uint32_t deleted_ = 0;
    uint32_t threshold_ = 0;
};
