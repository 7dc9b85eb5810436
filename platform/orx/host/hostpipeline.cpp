/*
 * Builds feature-processing factories from definition texts and drives features through them in
 * the order they were added. A feature enters as a private copy, and feed hands each factory's
 * output to the next until it reaches the ready queue. Sorting holds its features back, so asking
 * for output or finishing first flushes the chain from front to back. Finishing also closes the
 * recorders' files. A failure travels as a message number: zero means success, and fail logs the
 * number before it is returned.
 */
#include "orx/host/hostpipeline.h"

#include "orx/host/featurejson.h"
#include "orx/host/filesbeingread.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hoststring.h"
#include "orx/host/livecount.h"
#include "orx/host/hosttext.h"

#include "com/fault.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace orxhost {

using Features = std::vector<std::unique_ptr<HostFeature>>;

namespace {

LiveCount gLivePipelines("host pipelines");

bool typeMatches(const std::string& pattern, const char* type)
{
    // The comparison is exact apart from the lone "*", so "Road*" takes just a type spelled that
    // way, not "Roadway".
    return pattern == "*" || pattern == type;
}

struct Supply {
    std::string attribute;
    std::string value;  // "@FeatureType()" or a literal
};

// "@SupplyAttributes(a,v,b,w)" into pairs; false when malformed.
bool parseSupply(const std::string& word, std::vector<Supply>& out)
{
    // Pairs are appended to out as they are checked, so a failure can leave earlier ones behind;
    // parseDefinition drops the whole factory in that case. For "@SupplyAttributes(a,v)" the
    // prefix is 18 of the 22 characters, which leaves "a,v" as the inner text.
    static const std::string kPrefix = "@SupplyAttributes(";
    if (word.rfind(kPrefix, 0) != 0 || word.back() != ')')
        return false;
    const std::string inner = word.substr(kPrefix.size(), word.size() - kPrefix.size() - 1);
    std::vector<std::string> args;
    std::size_t start = 0;
    int depth = 0;
    // Runs one step past the end so that the last piece is stored without a closing comma. Commas
    // inside parentheses do not split: "a,f(x,y),b,w" gives a, f(x,y), b and w.
    for (std::size_t i = 0; i <= inner.size(); ++i) {
        if (i == inner.size() || (inner[i] == ',' && depth == 0)) {
            args.push_back(inner.substr(start, i - start));
            start = i + 1;
        } else if (inner[i] == '(') {
            ++depth;
        } else if (inner[i] == ')') {
            --depth;
        }
    }
    // Empty parentheses yield one empty piece, an odd count, and are refused here.
    if (args.size() % 2 != 0 || args.empty())
        return false;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        // A value starting with '@' has to be the one function process can evaluate; other
        // function calls are refused now rather than stored as literal text.
        if (args[i].empty() || (args[i + 1].front() == '@' && args[i + 1] != "@FeatureType()"))
            return false;
        out.push_back({args[i], args[i + 1]});
    }
    return true;
}

}  // namespace

// One factory of a pipeline.
class PipelineFactory {
public:
    virtual ~PipelineFactory() = default;
    // Takes a feature the factory accepts; what leaves it goes to `out`.
    virtual uint32_t take(std::unique_ptr<HostFeature> feature, Features& out) = 0;
    // Gives out what it still holds.
    virtual uint32_t flush(Features& out) = 0;
    virtual uint32_t finish() { return 0; }
    // What a failure message names (the recorder's file).
    virtual std::string detail() const { return {}; }

    uint32_t process(std::unique_ptr<HostFeature> feature, Features& out)
    {
        // A feature of another type goes straight to the output, without supplied attributes and
        // without reaching take.
        if (!typeMatches(inputType, feature->getFeatureType())) {
            out.push_back(std::move(feature));
            return 0;
        }
        // Attributes are set before take, so a sort can use a supplied attribute as its key and a
        // recorder writes it to its file.
        for (const Supply& s : supply)
            feature->setAttribute(s.attribute.c_str(),
                                  s.value == "@FeatureType()" ? feature->getFeatureType() : s.value.c_str());
        return take(std::move(feature), out);
    }

    std::string inputType = "*";
    std::vector<Supply> supply;
};

namespace {

// Collects features in arrival order and emits nothing until flush. Flushing empties it, so
// features arriving later form a new, separately sorted batch.
class SortFactory final : public PipelineFactory {
public:
    struct Key {
        std::string attribute;
        bool numeric;
    };
    // Compared in order; a later key matters just where the earlier ones tie. parseDefinition
    // refuses a sort without keys.
    std::vector<Key> keys;

    uint32_t take(std::unique_ptr<HostFeature> feature, Features&) override
    {
        held_.push_back(std::move(feature));
        return 0;
    }

    uint32_t flush(Features& out) override
    {
        // Stability is what keeps features with equal keys in arrival order, since less returns
        // false both ways for them.
        std::stable_sort(held_.begin(), held_.end(),
                         [this](const auto& a, const auto& b) { return less(*a, *b); });
        for (auto& f : held_)
            out.push_back(std::move(f));
        held_.clear();
        return 0;
    }

private:
    static std::string textOf(const HostFeature& f, const std::string& attribute)
    {
        HostString s;
        f.getAttribute(attribute.c_str(), s);
        return s.str();
    }

    // A strict ordering, as std::stable_sort requires: equal features yield false. With values 10
    // and 9, a NUMERIC key puts 9 first, while an ALPHA key puts "10" first because '1' sorts
    // before '9'.
    bool less(const HostFeature& a, const HostFeature& b) const
    {
        for (const Key& k : keys) {
            if (k.numeric) {
                // Features without a number sort after those with one.
                double x = 0, y = 0;
                const bool hx = a.getAttributeReal(k.attribute.c_str(), x);
                const bool hy = b.getAttributeReal(k.attribute.c_str(), y);
                if (hx != hy)
                    return hx;
                if (hx && x != y)
                    return x < y;
                // Both numbers are equal or both are missing, so the next key decides.
                continue;
            }
            const int c = textOf(a, k.attribute).compare(textOf(b, k.attribute));
            if (c != 0)
                return c < 0;
        }
        return false;
    }

    Features held_;
};

// Writes each feature as it is taken and holds none back, so flush has nothing to give out. The
// file is opened at the first accepted feature; a recorder that takes none creates no file.
class RecorderFactory final : public PipelineFactory {
public:
    std::string path;
    // Set by an OUTPUT clause. Without one, a recorded feature is destroyed when take returns and
    // later factories do not see it.
    bool passOn = false;

    uint32_t take(std::unique_ptr<HostFeature> feature, Features& out) override
    {
        if (!file_.is_open()) {
            // Checked before the open, because truncation would empty an existing file at this
            // path.
            if (isFileBeingRead(path))
                return kMsgPipelineRecordFailed;
            file_.open(path, std::ios::binary | std::ios::trunc);
            if (!file_)
                return kMsgPipelineRecordFailed;
        }
        file_ << featureToJsonLine(*feature) << '\n';
        if (!file_)
            return kMsgPipelineRecordFailed;
        if (passOn)
            out.push_back(std::move(feature));
        return 0;
    }

    uint32_t flush(Features&) override { return 0; }
    std::string detail() const override { return path; }

    uint32_t finish() override
    {
        if (!file_.is_open())
            return 0;
        // Closing writes out what the stream still buffers, so a write error may first show here;
        // that is why the state is tested after the close.
        file_.close();
        return file_.fail() ? uint32_t(kMsgPipelineRecordFailed) : 0u;
    }

private:
    std::ofstream file_;
};

// Parses one definition; an error text on failure.
std::unique_ptr<PipelineFactory> parseDefinition(const std::vector<std::string>& w, std::string& error)
{
    if (w.size() < 3 || w[0] != "FACTORY_DEF") {
        error = "it must begin with FACTORY_DEF, a group and a factory class";
        return nullptr;
    }
    std::unique_ptr<PipelineFactory> factory;
    // These two point at the object that factory owns, and at most one is set. They also tell
    // which class-specific clauses are allowed: SORT_BY on a recorder ends as an unexpected word.
    SortFactory* sort = nullptr;
    RecorderFactory* recorder = nullptr;
    if (w[2] == "SortFactory")
        factory.reset(sort = new SortFactory);
    else if (w[2] == "RecorderFactory")
        factory.reset(recorder = new RecorderFactory);
    else {
        error = "unknown factory class `" + w[2] + "'";
        return nullptr;
    }
    // Words 0 to 2 are the keyword, the group and the class; the group is not checked. The clauses
    // after them may come in any order.
    std::size_t i = 3;
    auto need = [&](std::size_t n, const char* what) {
        // True when n words follow the clause word at i. For INPUT as the last of four words, i is
        // 3 and n is 2, and 5 < 4 fails.
        if (i + n < w.size())
            return true;
        error = std::string(what) + " is incomplete";
        return false;
    };
    while (i < w.size()) {
        const std::string& k = w[i];
        if (k == "FACTORY_NAME") {
            if (!need(1, "FACTORY_NAME"))
                return nullptr;
            // The name is skipped and not kept.
            i += 2;
        } else if (k == "INPUT") {
            if (!need(2, "INPUT") || w[i + 1] != "FEATURE_TYPE") {
                // An error already set by need is kept, as it says more precisely that words are
                // lacking.
                error = error.empty() ? "INPUT must name FEATURE_TYPE" : error;
                return nullptr;
            }
            factory->inputType = w[i + 2];
            i += 3;
            while (i < w.size() && !w[i].empty() && w[i][0] == '@') {
                if (!parseSupply(w[i], factory->supply)) {
                    error = "`" + w[i] + "' is not a supported function";
                    return nullptr;
                }
                ++i;
            }
        } else if (k == "SORT_BY" && sort) {
            ++i;
            // Takes pairs as long as the second word is a sort kind. In
            // SORT_BY|name|ALPHA|OUTPUT|t the loop stops at OUTPUT, because t is no sort kind, and
            // the outer loop goes on from there.
            while (i + 1 < w.size() && (w[i + 1] == "ALPHA" || w[i + 1] == "NUMERIC")) {
                sort->keys.push_back({w[i], w[i + 1] == "NUMERIC"});
                i += 2;
            }
            if (sort->keys.empty()) {
                error = "SORT_BY needs an attribute and ALPHA or NUMERIC";
                return nullptr;
            }
        } else if (k == "OUTPUT") {
            if (!need(1, "OUTPUT"))
                return nullptr;
            i += 2;
            // The type after OUTPUT is optional, and its value is skipped without a check.
            if (i + 1 < w.size() && w[i] == "FEATURE_TYPE")
                i += 2;
            if (recorder)
                recorder->passOn = true;
        } else if (k == "MODE" && recorder) {
            if (!need(1, "MODE") || w[i + 1] != "RECORD") {
                error = "the recorder's MODE must be RECORD";
                return nullptr;
            }
            i += 2;
        } else if (k == "FEATURE_FILE" && recorder) {
            if (!need(1, "FEATURE_FILE"))
                return nullptr;
            recorder->path = w[i + 1];
            i += 2;
        } else {
            error = "unexpected word `" + k + "'";
            return nullptr;
        }
    }
    // Catches a definition with no SORT_BY clause at all, which the check inside the loop cannot
    // see.
    if (sort && sort->keys.empty()) {
        error = "a SortFactory needs SORT_BY";
        return nullptr;
    }
    if (recorder && recorder->path.empty()) {
        error = "a RecorderFactory needs a FEATURE_FILE";
        return nullptr;
    }
    return factory;
}

}  // namespace

HostPipeline::HostPipeline(std::string name, IORXLogFile* log) : name_(std::move(name)), log_(log)
{
    ++gLivePipelines;
}

HostPipeline::~HostPipeline()
{
    --gLivePipelines;
}

long HostPipeline::liveCount()
{
    return gLivePipelines.value();
}

// Parameters reach the log just when it is the host's own; another log gets the bare number, and a
// null log gets nothing. The number is returned so that callers can log and return in one
// statement.
uint32_t HostPipeline::fail(uint32_t number, std::vector<std::string> params)
{
    if (auto* host = dynamic_cast<HostLogFile*>(log_))
        host->logNumbered(number, kORXError, std::move(params));
    else if (log_)
        log_->logMessageNum(number, kORXError);
    return number;
}

uint32_t HostPipeline::addFactoryDefinition(const char* definition, const char* separator)
{
    const std::string text = definition ? definition : "";
    if (com::faultPointHit("IORXPipeline::addFactoryDefinition") != S_OK)
        return fail(kMsgPipelineFailed, {name_, "adding a factory"});
    HostStringArray words;
    // A null or empty separator means "|".
    words.appendSplit(text.c_str(), separator && *separator ? separator : "|");
    std::string error;
    auto factory = parseDefinition(words.toVector(), error);
    if (!factory)
        return fail(kMsgPipelineBadDefinition, {name_, systemToUtf8(text), error});
    // Reached after a successful parse, so a bad definition leaves the chain as it was.
    factories_.push_back(std::move(factory));
    return 0;
}

uint32_t HostPipeline::feed(std::size_t from, Features features)
{
    for (std::size_t i = from; i < factories_.size() && !features.empty(); ++i) {
        Features out;
        // Each factory sees the whole batch before the next one starts. On a failure the features
        // still in this batch are destroyed with the local vectors, while those already held by a
        // factory or in ready_ stay.
        for (auto& f : features)
            if (const uint32_t status = factories_[i]->process(std::move(f), out))
                return fail(status, {name_, factories_[i]->detail()});
        features = std::move(out);
    }
    for (auto& f : features)
        ready_.push_back(std::move(f));
    return 0;
}

uint32_t HostPipeline::processFeature(IORXFeature* feature)
{
    if (!feature)
        return 0;
    if (com::faultPointHit("IORXPipeline::processFeature") != S_OK)
        return fail(kMsgPipelineFailed, {name_, "processing a feature"});
    // The factories change and own what they process, so they work on a clone; the caller keeps
    // its feature.
    auto copy = std::make_unique<HostFeature>();
    feature->cloneInto(*copy);
    Features one;
    one.push_back(std::move(copy));
    return feed(0, std::move(one));
}

uint32_t HostPipeline::flushFactories()
{
    // Front to back matters: what factory i releases passes through the later ones before they are
    // flushed themselves. With two sorts, the second receives the first one's features and then
    // orders them in its own flush.
    for (std::size_t i = 0; i < factories_.size(); ++i) {
        Features out;
        if (const uint32_t status = factories_[i]->flush(out))
            return fail(status, {name_, factories_[i]->detail()});
        if (const uint32_t status = feed(i + 1, std::move(out)))
            return status;
    }
    return 0;
}

uint32_t HostPipeline::outputFeatures(ORXFeatureCallback callback, void* context)
{
    if (com::faultPointHit("IORXPipeline::outputFeatures") != S_OK)
        return fail(kMsgPipelineFailed, {name_, "giving out features"});
    if (const uint32_t status = flushFactories())
        return status;
    while (!ready_.empty()) {
        // The feature leaves the queue before the callback runs, and release hands over ownership,
        // so it cannot be freed twice.
        std::unique_ptr<HostFeature> f = std::move(ready_.front());
        ready_.pop_front();
        if (!callback)
            continue;  // nobody takes them: they end here
        if (const uint32_t answer = callback(f.release(), context)) {
            // The callback owns what it was given; the rest ends here.
            ready_.clear();
            return answer;
        }
    }
    return 0;
}

uint32_t HostPipeline::finish()
{
    if (com::faultPointHit("IORXPipeline::finish") != S_OK)
        return fail(kMsgPipelineFailed, {name_, "finishing"});
    if (finished_)
        return 0;
    // Set before the work, so a repeated call returns 0 even if this one fails.
    finished_ = true;
    uint32_t status = flushFactories();
    // Every factory is finished even after an error, so that each open recorder file gets closed.
    // The first failure is the one returned; later ones are not logged.
    for (auto& factory : factories_)
        if (const uint32_t s = factory->finish(); s && !status)
            status = fail(s, {name_, factory->detail()});
    return status;
}

}  // namespace orxhost
