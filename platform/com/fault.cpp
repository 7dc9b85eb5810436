/*
 * Makes named call points fail on demand and logs the calls that reach them. Armed faults live in
 * one shared table and logged names in a separate journal, each behind its own mutex;
 * FaultInjector and Journal objects hold no data themselves. Both switch a bit in
 * gFaultPointsWatched, which the inline checks read first, so those checks call in here only while
 * one of the two is active. A point that records is then journaled, and take decides whether its
 * fault fires, sets the thread's error info and returns the armed HRESULT.
 */
#include "com/fault.h"

#include "com/errorinfo.h"
#include "com/object.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace com {

namespace detail {

std::atomic<unsigned> gFaultPointsWatched{0};

}  // namespace detail

namespace {

constexpr unsigned kJournalWatching = 1;
constexpr unsigned kFaultsWatching = 2;

// The atomic operations change one bit and leave the other as it is, so the journal and the fault
// table can switch independently without a shared lock.
void setWatching(unsigned bit, bool on)
{
    if (on)
        detail::gFaultPointsWatched.fetch_or(bit);
    else
        detail::gFaultPointsWatched.fetch_and(~bit);
}

struct Fault {
    HRESULT hr = S_OK;
    std::u16string text;
    std::vector<std::u16string> records;
    bool withRecords = false;
    // Shots left: a positive value counts down, 0 is spent, and kAlways (-1) is never decremented.
    int remaining = 0;
    int passing = 0;  // calls that go through before the first shot
    int fired = 0;
};

struct FaultTable {
    std::mutex mutex;
    std::map<std::string, Fault, std::less<>> faults;
    // Lets faultCheck skip the lock while nothing is armed.
    std::atomic<std::size_t> armedCount{0};
    // Lets QueryInterface skip naming its fault point.
    std::atomic<std::size_t> queryCount{0};
};

constexpr std::string_view kQueryPrefix = "IUnknown::QueryInterface";

// Called with the table locked.
void recount(FaultTable& table)
{
    table.armedCount = table.faults.size();
    std::size_t queries = 0;
    for (const auto& entry : table.faults)
        if (entry.first.starts_with(kQueryPrefix))
            ++queries;
    table.queryCount = queries;
    setWatching(kFaultsWatching, !table.faults.empty());
}

FaultTable& faultTable()
{
    // Allocated once and never deleted, so call points reached during static destruction still
    // find a live table.
    static FaultTable* table = new FaultTable;
    return *table;
}

// The journal records only when asked (tests turn it on): a whole
// translation would otherwise keep every call it made.
struct JournalData {
    std::atomic<bool> enabled{false};
    mutable std::mutex mutex;
    std::vector<std::string> calls;
};

JournalData& journalData()
{
    static JournalData* data = new JournalData;
    return *data;
}

void storeArmed(const std::string& name, Fault fault)
{
    auto& table = faultTable();
    std::lock_guard lock(table.mutex);
    // Zero shots means removal, which is how disarm works: it passes a default Fault whose
    // remaining is 0. Otherwise the whole entry is replaced, so fired starts again at 0.
    if (fault.remaining == 0)
        table.faults.erase(name);
    else
        table.faults[name] = std::move(fault);
    // Done under the same lock as the change, so the counters and the watching bit match the map
    // when the lock is released.
    recount(table);
}

// Set while a fired fault builds its error info, so that the allocations
// this makes do not fire faults themselves.
thread_local bool tPublishing = false;

// The error info a fired fault leaves on the thread.
void publishError(const Fault& fault)
{
    tPublishing = true;
    // The destructor clears the flag even if building the error info throws; otherwise this thread
    // would fire no further faults.
    struct Done {
        ~Done() { tPublishing = false; }
    } done;
    if (fault.withRecords)
        setErrorRecords(fault.hr, fault.text, fault.records);
    else if (fault.text.empty())
        SetErrorInfo(0, nullptr);
    else
        setErrorText(fault.hr, fault.text);
}

}  // namespace

void FaultInjector::arm(const std::string& name, HRESULT hr, std::u16string text, int times)
{
    Fault fault;
    fault.hr = hr;
    fault.text = std::move(text);
    fault.remaining = times < 0 ? kAlways : times;
    storeArmed(name, std::move(fault));
}

void FaultInjector::armAfter(const std::string& name, int passing, HRESULT hr, std::u16string text, int times)
{
    Fault fault;
    fault.hr = hr;
    fault.text = std::move(text);
    fault.remaining = times < 0 ? kAlways : times;
    fault.passing = std::max(passing, 0);
    storeArmed(name, std::move(fault));
}

void FaultInjector::armWithRecords(const std::string& name, HRESULT hr, std::u16string text,
                                   std::vector<std::u16string> recordTexts, int times)
{
    Fault fault;
    fault.hr = hr;
    fault.text = std::move(text);
    fault.records = std::move(recordTexts);
    fault.withRecords = true;
    fault.remaining = times < 0 ? kAlways : times;
    storeArmed(name, std::move(fault));
}

void FaultInjector::disarm(const std::string& name)
{
    storeArmed(name, Fault{});
}

void FaultInjector::reset()
{
    auto& table = faultTable();
    std::lock_guard lock(table.mutex);
    table.faults.clear();
    recount(table);
}

bool FaultInjector::armed(std::string_view name) const
{
    auto& table = faultTable();
    std::lock_guard lock(table.mutex);
    auto it = table.faults.find(name);
    return it != table.faults.end() && it->second.remaining != 0;
}

int FaultInjector::fired(std::string_view name) const
{
    auto& table = faultTable();
    std::lock_guard lock(table.mutex);
    auto it = table.faults.find(name);
    return it == table.faults.end() ? 0 : it->second.fired;
}

HRESULT FaultInjector::take(std::string_view name)
{
    auto& table = faultTable();
    if (table.armedCount.load() == 0 || tPublishing)
        return S_OK;
    std::optional<Fault> shot;
    {
        std::lock_guard lock(table.mutex);
        auto it = table.faults.find(name);
        if (it == table.faults.end() || it->second.remaining == 0)
            return S_OK;
        Fault& fault = it->second;
        // With passing 2 and one shot, calls 1 and 2 lower passing to 0 and return S_OK, call 3
        // fires and lowers remaining to 0, and call 4 returns S_OK at the check above.
        if (fault.passing > 0) {
            --fault.passing;
            return S_OK;
        }
        ++fault.fired;
        if (fault.remaining > 0)
            --fault.remaining;
        // Copied so that the text and records can be used after the lock is released, when another
        // thread may replace or erase the entry.
        shot = fault;
        // A spent fault stays in the table so that fired() still answers.
    }
    // Error info is set outside the lock: it creates COM objects and BSTRs,
    // whose allocation consults this table.
    publishError(*shot);
    return shot->hr;
}

void Journal::enable(bool on)
{
    journalData().enabled = on;
    setWatching(kJournalWatching, on);
}

bool Journal::enabled() const
{
    return journalData().enabled.load();
}

void Journal::record(std::string_view name)
{
    auto& data = journalData();
    // Checked here as well because a fault point also arrives when only the fault bit is set.
    if (!data.enabled.load())
        return;
    std::lock_guard lock(data.mutex);
    data.calls.emplace_back(name);
}

void Journal::clear()
{
    auto& data = journalData();
    std::lock_guard lock(data.mutex);
    data.calls.clear();
}

std::vector<std::string> Journal::calls() const
{
    auto& data = journalData();
    std::lock_guard lock(data.mutex);
    return data.calls;
}

std::size_t Journal::count(std::string_view name) const
{
    auto& data = journalData();
    std::lock_guard lock(data.mutex);
    return static_cast<std::size_t>(std::count(data.calls.begin(), data.calls.end(), name));
}

bool Journal::contains(std::string_view name) const
{
    return count(name) != 0;
}

FaultInjector& faults()
{
    static FaultInjector injector;
    return injector;
}

Journal& journal()
{
    static Journal instance;
    return instance;
}

namespace detail {

HRESULT faultPointHitWatched(std::string_view name)
{
    // Recorded before the fault is taken, so a call that is made to fail appears in the journal
    // too.
    journal().record(name);
    return faults().take(name);
}

HRESULT faultCheckWatched(std::string_view name)
{
    return faults().take(name);
}

}  // namespace detail

// The braced GUID directly follows the prefix. recount finds query faults by that same prefix, so
// both must keep using kQueryPrefix.
std::string queryFaultName(REFIID riid)
{
    return std::string(kQueryPrefix) + formatGuid(riid);
}

namespace detail {

bool anyQueryFaultArmed() noexcept
{
    return faultTable().queryCount.load() != 0;
}

HRESULT queryFaultCheck(REFIID riid)
{
    // Building the name formats a GUID into a string, so it is done only while a query fault is in
    // the table.
    return anyQueryFaultArmed() ? faultCheck(queryFaultName(riid)) : S_OK;
}

}  // namespace detail

}  // namespace com
