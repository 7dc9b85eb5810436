/*
 * Supplies the slot counts, hash functions and equality functions that ORXTValHashDictionary works
 * with. The dictionary sizes its slot vector with nextHashPrime, mixes the hash further and takes
 * it modulo the slot count to find where a probe starts, then lets the equality function decide on
 * the used slots it meets. A change to the table or to a hash value therefore moves entries to
 * other slots and alters the order in which forEach visits them.
 */
#include "core/orxtvalhashdictionary.h"

#include "core/smallstrings.h"

#include <algorithm>
#include <array>

namespace {

// Slot counts; two entries (400037 and 800009) are not prime and are used as
// they stand, since slot order depends on them.
constexpr std::array<uint32_t, 159> kHashPrimes = {
    5u,        7u,         11u,        13u,        17u,         19u,         23u,         29u,
    31u,       37u,        41u,        43u,        47u,         53u,         59u,         61u,
    67u,       71u,        73u,        79u,        83u,         89u,         97u,         101u,
    103u,      107u,       109u,       113u,       127u,        137u,        149u,        157u,
    167u,      179u,       191u,       197u,       211u,        227u,        239u,        251u,
    263u,      271u,       281u,       293u,       311u,        317u,        337u,        349u,
    359u,      373u,       383u,       397u,       409u,        421u,        433u,        443u,
    457u,      463u,       479u,       491u,       503u,        521u,        541u,        577u,
    607u,      641u,       661u,       701u,       739u,        769u,        811u,        839u,
    877u,      911u,       947u,       983u,       1019u,       1087u,       1153u,       1181u,
    1297u,     1381u,      1453u,      1523u,      1597u,       1663u,       1741u,       1823u,
    1901u,     1993u,      2063u,      2131u,      2221u,       2293u,       2371u,       2437u,
    2539u,     2621u,      2689u,      2749u,      2833u,       2909u,       3001u,       3083u,
    3187u,     3259u,      3343u,      3433u,      3517u,       3581u,       3659u,       3733u,
    3823u,     3911u,      4729u,      6067u,      8039u,       10009u,      12037u,      14083u,
    16073u,    18917u,     20089u,     25111u,     30071u,      35089u,      40093u,      45083u,
    50077u,    55001u,     60037u,     65071u,     70051u,      75679u,      80071u,      85037u,
    90053u,    95027u,     100129u,    150011u,    200063u,     250253u,     302723u,     354073u,
    400037u,   800009u,    1210897u,   2421817u,   4843637u,    9687281u,    19374587u,   38749211u,
    77498429u, 154996859u, 309993727u, 619987483u, 1239974993u, 2479950001u, 4294967291u,
};

}  // namespace

uint32_t nextHashPrime(uint64_t n)
{
    // The binary search relies on the table being in ascending order. Doubling 5 slots asks for 10
    // and gets 11. With n in 64 bits, twice 2479950001 does not wrap and ends at the last entry.
    const auto it = std::lower_bound(kHashPrimes.begin(), kHashPrimes.end(), n,
                                     [](uint32_t p, uint64_t v) { return p < v; });
    return it == kHashPrimes.end() ? kHashPrimes.back() : *it;
}

uint64_t fnv1a64(std::string_view bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    // Reading the bytes as unsigned keeps 0xE9 at 233 instead of sign-extending it into the upper
    // bits. The exclusive-or comes before the multiplication, which wraps modulo 2^64; swapping
    // the two gives other hashes. An empty key returns the starting value.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Works on the raw bytes, so "A" and "a" have different hashes.
uint64_t orxHashString(const std::string& key)
{
    return fnv1a64(key);
}

uint64_t orxHashUInt32(const uint32_t& key)
{
    // Widens the key as a signed number: 5 stays 5, but 0xFFFFFFFF becomes 0xFFFFFFFFFFFFFFFF.
    // Plain unsigned widening would give keys from 0x80000000 up another hash.
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(key)));
}

bool orxEqualString(const std::string& a, const std::string& b)
{
    return a == b;
}
bool orxEqualStringIgnoreCase(const std::string& a, const std::string& b)
{
    return equalsIgnoreCaseKey(a, b);
}
bool orxEqualUInt32(const uint32_t& a, const uint32_t& b)
{
    return a == b;
}
