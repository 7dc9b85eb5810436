/*
 * Tests a hash table with open addressing, along with the prime sizes and hash functions it rests
 * on. A key's hash is mixed and reduced modulo the slot count to give a start slot, and a taken
 * slot sends the key on to the next one. The helpers repeat that calculation outside the table, so
 * that tests can predict positions and pick keys that collide. Erased slots stay marked until a
 * rebuild, which insertion sets off once used and deleted slots together reach the threshold.
 */
#include "core/orxtvalhashdictionary.h"
#include "core/smallstrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using StringDict = ORXTValHashDictionary<std::string, std::string>;
using IntDict = ORXTValHashDictionary<uint32_t, uint32_t>;

// The requested size is rounded up to a prime from the table, so the default of 16 gives 17 slots.
StringDict makeStringDict(uint32_t size = 16)
{
    return StringDict(orxHashString, size, orxEqualString);
}

uint32_t startSlot(const std::string& key, uint32_t slots)
{
    // Must follow the dictionary's own calculation step by step; otherwise the positions expected
    // in the probe tests would be wrong.
    return static_cast<uint32_t>(StringDict::mixHash(fnv1a64(key)) % slots);
}

// Keys whose probe starts at the same slot of a 17-slot table.
std::vector<std::string> collidingKeys(std::size_t count)
{
    std::vector<std::string> keys;
    // k0 defines the target slot and so is always the first key collected; the loop goes on until
    // enough others land there too.
    const uint32_t target = startSlot("k0", 17);
    for (int i = 0; keys.size() < count; ++i) {
        std::string k = "k" + std::to_string(i);
        if (startSlot(k, 17) == target)
            keys.push_back(k);
    }
    return keys;
}

TEST(NextHashPrime, TableLookup)
{
    // The answer is the first table entry not below n, which need not be the nearest prime: 3912
    // gives 4729 although 3917 is prime. Above the last entry, 4294967291, the result stays at
    // that entry, so it always fits 32 bits.
    const std::pair<uint64_t, uint32_t> cases[] = {
        {0, 5},
        {5, 5},
        {6, 7},
        {16, 17},
        {34, 37},
        {114, 127},
        {3912, 4729},
        {400000, 400037},
        {400038, 800009},
        {4294967291ull, 4294967291u},
        {4294967292ull, 4294967291u},
    };
    for (auto [n, expected] : cases)
        EXPECT_EQ(nextHashPrime(n), expected) << n;
}

TEST(Fnv1a, KnownValues)
{
    // With no bytes to fold in, the result is the FNV offset basis itself.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
}

TEST(ORXTValHashDictionary, ProbeStartMixesTheHash)
{
    // Steps of the mix worked by hand for h = 0: ~0 * 32769 = -32769 (mod 2^64).
    uint64_t x = ~uint64_t{0} * 32769u;
    x = (x ^ (x >> 11)) * 9u;
    x = (x ^ (x >> 5)) * 1025u;
    x ^= x >> 16;
    EXPECT_EQ(StringDict::mixHash(0), x);

    // An integer key hashes to itself, sign-extended.
    EXPECT_EQ(orxHashUInt32(0xFFFFFFFFu), ~uint64_t{0});
    EXPECT_EQ(orxHashUInt32(7u), 7u);

    IntDict d(orxHashUInt32, 16, orxEqualUInt32);
    d.insert(42u, 1u);
    // find returns the slot first. The table holds nothing else, so the key sits exactly at its
    // start slot, taken modulo 17.
    EXPECT_EQ(d.find(42u).first, static_cast<uint32_t>(IntDict::mixHash(42u) % 17));
}

TEST(ORXTValHashDictionary, GrowsFrom17To37AtTheTwelfthKey)
{
    StringDict d = makeStringDict(16);
    EXPECT_EQ(d.slotCount(), 17u);
    EXPECT_EQ(d.threshold(), 11u);
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(d.insert("key" + std::to_string(i), "v").second);
    EXPECT_EQ(d.slotCount(), 17u);
    // Eleven keys have reached the threshold of 11, so this insert makes the table grow; 37 is
    // what nextHashPrime gives for 34, twice the old size.
    d.insert("key11", "v");
    EXPECT_EQ(d.slotCount(), 37u);
    EXPECT_EQ(d.threshold(), 25u);
    EXPECT_EQ(d.size(), 12u);
    // Growing changes the modulus and so the place of the keys; all twelve must still be found.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(d.contains("key" + std::to_string(i))) << i;
}

TEST(ORXTValHashDictionary, SlotOrderFollowsTheProbe)
{
    StringDict d = makeStringDict(16);
    const std::vector<std::string> keys = {"alpha", "beta", "gamma", "delta", "epsilon"};
    for (const auto& k : keys)
        d.insert(k, k);
    // Recompute where each key must sit: its start slot, pushed on by earlier
    // keys that took it.
    std::vector<bool> taken(17, false);
    std::vector<std::string> expected(17);
    for (const auto& k : keys) {
        uint32_t s = startSlot(k, 17);
        while (taken[s])
            s = (s + 1) % 17;
        taken[s] = true;
        expected[s] = k;
    }
    std::vector<std::string> inOrder, expectedOrder;
    d.forEach([&](const std::string& k, const std::string&) { inOrder.push_back(k); });
    // An empty string marks a slot nobody took, which works because none of the keys is empty.
    for (const auto& k : expected)
        if (!k.empty())
            expectedOrder.push_back(k);
    EXPECT_EQ(inOrder, expectedOrder);
}

TEST(ORXTValHashDictionary, CollidingKeysProbeOnAndSurviveErase)
{
    const auto keys = collidingKeys(3);
    StringDict d = makeStringDict(16);
    for (const auto& k : keys)
        d.insert(k, "v" + k);
    const uint32_t start = startSlot(keys[0], 17);
    EXPECT_EQ(d.find(keys[0]).first, start);
    // The second and third key move on by one slot each; the modulo covers a start near the end of
    // the table, where the probe wraps to slot 0.
    EXPECT_EQ(d.find(keys[1]).first, (start + 1) % 17);
    EXPECT_EQ(d.find(keys[2]).first, (start + 2) % 17);

    // Erasing marks the slot as deleted and doesn't free it, so a second erase finds no key.
    EXPECT_TRUE(d.erase(keys[0]));
    EXPECT_FALSE(d.erase(keys[0]));
    EXPECT_EQ(d.deletedCount(), 1u);
    ASSERT_NE(d.lookup(keys[2]), nullptr);  // deleted slots do not end a probe
    EXPECT_EQ(*d.lookup(keys[2]), "v" + keys[2]);
    EXPECT_FALSE(d.contains(keys[0]));
}

TEST(ORXTValHashDictionary, RebuildsAtOwnSizeWhenMostlyDeleted)
{
    StringDict d = makeStringDict(16);
    // Ten keys stay below the threshold of 11, so the table still has its first 17 slots when the
    // erasing starts.
    for (int i = 0; i < 10; ++i)
        d.insert("k" + std::to_string(i), "v");
    for (int i = 0; i < 8; ++i)
        d.erase("k" + std::to_string(i));
    EXPECT_EQ(d.usedCount(), 2u);
    EXPECT_EQ(d.deletedCount(), 8u);
    d.insert("new", "v");  // used + deleted = 10 < 11: no rebuild
    // The new key took a free slot, leaving 3 used and 8 deleted, together 11.
    EXPECT_EQ(d.deletedCount(), 8u);
    d.insert("newer", "v");  // 11 reached, deleted > used
    EXPECT_EQ(d.slotCount(), 17u);
    EXPECT_EQ(d.deletedCount(), 0u);
    // Only live keys are carried over: the two that were never erased and the two new ones.
    EXPECT_EQ(d.usedCount(), 4u);
    for (const char* k : {"k8", "k9", "new", "newer"})
        EXPECT_TRUE(d.contains(k)) << k;
}

TEST(ORXTValHashDictionary, InsertKeepsSetOverwritesSubscriptDefaults)
{
    StringDict d = makeStringDict();
    EXPECT_TRUE(d.insert("a", "1").second);
    // insert leaves an existing value alone and reports false, whereas set below overwrites it.
    EXPECT_FALSE(d.insert("a", "2").second);
    EXPECT_EQ(*d.lookup("a"), "1");
    d.set("a", "3");
    EXPECT_EQ(*d.lookup("a"), "3");

    IntDict counts(orxHashUInt32, 16, orxEqualUInt32);
    // The subscript adds a missing key with the value 0 before the addition, so two increments
    // give 2 under a single key.
    counts[5] += 1;
    counts[5] += 1;
    EXPECT_EQ(counts[5], 2u);
    EXPECT_EQ(counts.size(), 1u);

    d.clear();
    EXPECT_EQ(d.size(), 0u);
    // clear drops the entries but keeps the table at its size.
    EXPECT_EQ(d.slotCount(), 17u);
    EXPECT_FALSE(d.contains("a"));
}

TEST(ORXTValHashDictionary, LookupParameterLeavesOutAloneWhenAbsent)
{
    StringDict d = makeStringDict();
    d.insert("GEODB_X", "1");
    std::string out = "preset";
    // The result tells whether the key was found; a caller can therefore put a default in out
    // beforehand and ignore the failure.
    EXPECT_FALSE(lookupParameter(d, "GEODB_Y", out));
    EXPECT_EQ(out, "preset");
    EXPECT_TRUE(lookupParameter(d, "GEODB_X", out));
    EXPECT_EQ(out, "1");
}

}  // namespace
