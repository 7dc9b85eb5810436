/*
 * Runs one command: it builds the host objects, loads the plug-in, then moves features one at a
 * time between a dataset and lines of text, or straight from one dataset to another. prepare()
 * must succeed first, because the readers, writers, scratch features and numbered messages all use
 * what it creates. The main work on a reader or writer runs inside guarded(), which turns an
 * exception into status 1, so that abort and destroy still follow. A status of 0 means success,
 * and a failed step leads to abort() instead of a normal end.
 */
#include "translation.h"

#include "featuredefinitions.h"
#include "progress.h"
#include "schemalines.h"

#include "orx/host/coordsys.h"
#include "orx/host/featurefile.h"
#include "orx/host/featurejson.h"
#include "orx/host/filesbeingread.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hostsession.h"
#include "orx/host/hoststring.h"
#include "orx/iorxfeature.h"
#include "orx/iorxreader.h"
#include "orx/iorxsession.h"
#include "orx/iorxstring.h"
#include "orx/iorxwriter.h"
#include "orx/orxpluginutil.h"
#include "win/filesystem.h"
#include "wyn/ustring.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace orxtranslate {

namespace fs = std::filesystem;

namespace {

// 1 << 20 is 1,048,576 bytes, the stream buffer that readToFile gives its output file.
constexpr std::size_t kFeatureFileBuffer = std::size_t{1} << 20;

// Scratch objects of the session, given back on every path.
class ScratchFeature {
public:
    // The session is held by reference and must outlive this object, since the destructor hands
    // the feature back to it.
    explicit ScratchFeature(IORXSession& session) : session_(session), feature_(session.createFeature()) {}
    ~ScratchFeature() { session_.destroyFeature(feature_); }
    IORXFeature& operator*() const { return *feature_; }
    explicit operator bool() const { return feature_ != nullptr; }

private:
    IORXSession& session_;
    IORXFeature* feature_;
};

// The first feature of a type the mapping file does not define gives the
// writer its definition line, as a host makes one from the source's schema.
// The line is the caller's, kept from feature to feature.
uint32_t writeDefined(IORXWriter& writer, FeatureDefinitions& definitions, IORXFeature& feature,
                      IORXStringArray& line)
{
    // The definition line goes in ahead of the feature, so that the writer knows the type by the
    // time it has to store one.
    if (definitions.definitionFor(feature, line))
        writer.addDefinitionLine(line);
    return writer.write(feature);
}

// A schema line of the feature file defines its type before the features.
void defineFrom(IORXWriter& writer, FeatureDefinitions& definitions, const IORXFeature& schema)
{
    // A line of its own is enough here, with one call per schema feature; writeDefined borrows its
    // caller's to spare a construction for every feature.
    orxhost::HostStringArray line;
    if (definitions.definitionFromSchema(schema, line))
        writer.addDefinitionLine(line);
}

// Same ownership as ScratchFeature, for the parameter array that a reader's open() takes.
class ScratchStringArray {
public:
    explicit ScratchStringArray(IORXSession& session) : session_(session), array_(session.createStringArray())
    {
    }
    ~ScratchStringArray() { session_.destroyStringArray(array_); }
    IORXStringArray& operator*() const { return *array_; }
    explicit operator bool() const { return array_ != nullptr; }

private:
    IORXSession& session_;
    IORXStringArray* array_;
};

}  // namespace

// Both arguments are kept by reference and must outlive the object. Nothing is loaded or created
// until run() calls prepare().
Translation::Translation(const Options& options, std::ostream& messages)
    : options_(options), messages_(messages)
{
}

// This also runs after a prepare() that stopped early, hence the tests for a plug-in that was
// never created or did not load.
Translation::~Translation()
{
    // The plug-in must not keep the log file past its life.
    if (plugin_ && plugin_->loaded())
        plugin_->entry().setMemoryErrorHandler(nullptr, "geodb2");
    // The statics were given raw pointers to the log, the mapping file and the session's geometry
    // tools. The reset comes while those still exist: members are destroyed after this body, in
    // reverse order of declaration, plugin_ first and log_ last.
    ORXPluginStatics::reset();
}

// Answers 1 so that a caller can report and return in one statement. It writes straight to
// messages_, so it also works before the log exists.
int Translation::fail(const std::string& message)
{
    messages_ << "orx-translate: " << message << '\n' << std::flush;
    return 1;
}

// Needs log_, so it may be called only once prepare() has created it.
int Translation::failNumbered(uint32_t number, std::vector<std::string> params)
{
    log_->logNumbered(number, kORXError, std::move(params));
    return 1;
}

// Creates the objects in order of dependence: the log comes first because the others report to it,
// and the session comes before the services built on it. On false the reason has already been
// written.
bool Translation::prepare()
{
    log_ = std::make_unique<orxhost::HostLogFile>(&messages_);
    mapping_ = std::make_unique<orxhost::HostMappingFile>(log_.get());
    // An empty name means that no mapping file was given; the mapping then holds just the
    // directives added below.
    if (!options_.mappingFile.empty() && !mapping_->load(options_.mappingFile)) {
        fail("cannot read the mapping file " + options_.mappingFile + ": " + mapping_->lastError());
        return false;
    }
    for (const auto& [name, value] : options_.directives)
        mapping_->addDirective(name.c_str(), value.c_str());

    coordinateSystems_ = std::make_unique<orxhost::HostCoordSysManager>(log_.get());
    session_ = std::make_unique<orxhost::HostSession>(log_.get());
    services_ = std::make_unique<orxhost::HostPluginServices>(*session_);
    // The host fills the plug-in utility library's statics before it loads
    // a plug-in: the plug-in-wide log, mapping file and geometry tools.
    ORXPluginStatics::setLogFile(log_.get());
    ORXPluginStatics::setMappingFile(mapping_.get());
    ORXPluginStatics::setGeometryTools(session_->getGeometryTools());

    const std::string path = options_.plugin.empty() ? PluginLibrary::defaultPath() : options_.plugin;
    plugin_ = std::make_unique<PluginLibrary>(path);
    if (!plugin_->loaded()) {
        fail("cannot load the plug-in " + path + ": " + plugin_->error());
        return false;
    }
    const EntryPoints& entry = plugin_->entry();
    // Set before initialize(), so that the log is already in place while the plug-in starts up.
    // The destructor clears it under the same name.
    entry.setMemoryErrorHandler(log_.get(), "geodb2");
    if (entry.initialize(services_.get()) != 0) {
        fail("the plug-in did not initialise");
        return false;
    }
    // The session is handed over only after initialize() has answered 0.
    entry.acceptSession(session_.get());
    return true;
}

// A keyword from the options serves both ends of a copy. Without one, each end uses its own format
// name, so an endpoint of format "F" gets the keyword "F".
std::string Translation::keywordFor(const Endpoint& endpoint) const
{
    return options_.keyword.empty() ? endpoint.format : options_.keyword;
}

// The caller owns the result and must give it back through the plug-in's destroyReader. Null means
// that the refusal has already been reported.
IORXReader* Translation::createReader(const Endpoint& source)
{
    IORXReader* reader = nullptr;
    const std::string keyword = keywordFor(source);
    if (plugin_->entry().createReader(log_.get(), mapping_.get(), coordinateSystems_.get(), &reader,
                                      source.format.c_str(), keyword.c_str()) != 0) {
        fail("the plug-in refused to read " + source.format);
        return nullptr;
    }
    return reader;
}

// The counterpart of createReader: the result goes back through destroyWriter, and null has
// already been reported.
IORXWriter* Translation::createWriter(const Endpoint& target)
{
    IORXWriter* writer = nullptr;
    const std::string keyword = keywordFor(target);
    if (plugin_->entry().createWriter(log_.get(), mapping_.get(), coordinateSystems_.get(), &writer,
                                      target.format.c_str(), keyword.c_str()) != 0) {
        fail("the plug-in refused to write " + target.format);
        return nullptr;
    }
    return writer;
}

namespace {

// Whether one path is the same file as the other or as one of its parents.
bool liesIn(const fs::path& path, const fs::path& other)
{
    std::error_code ec;
    // Nothing can lie in a file or folder that does not exist, and equivalent() needs existing
    // paths to compare.
    if (!fs::exists(other, ec))
        return false;
    // Climbs from the path itself towards the root, passing over parts that do not exist yet. For
    // /d/a.gdb/x/new.json against /d/a.gdb, with x missing, the first two steps find nothing and
    // the third matches. Comparing by identity also catches links and other spellings.
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        if (fs::exists(at, ec) && fs::equivalent(at, other, ec))
            return true;
        // The parent of a root is the root itself, so without this test the loop would not end
        // there.
        if (at == at.parent_path())
            break;
    }
    return false;
}

// Whether path names the dataset, a file inside it (a hard link to one of
// its files included) or a folder holding it, by file identity.
bool isPartOf(const std::string& path, const std::string& dataset)
{
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet, as with a feature file still
    // to be created.
    const fs::path file = fs::weakly_canonical(path, ec);
    if (ec || file.empty())
        return false;
    const fs::path data = fs::weakly_canonical(dataset, ec);
    if (ec || data.empty())
        return false;
    // The plain comparison also covers equal paths where neither exists, for which liesIn answers
    // false. The two liesIn calls then look in both directions: the file within the dataset, and
    // the dataset within the path named.
    if (file == data || liesIn(file, data) || liesIn(data, file))
        return true;
    // What remains is a hard link elsewhere to one of the dataset's files, which no climb through
    // parent folders can find. It takes an existing file and a dataset that is a folder.
    if (!fs::is_regular_file(file, ec) || !fs::is_directory(data, ec))
        return false;
    // A geodatabase folder is flat: its own entries are its files.
    for (fs::directory_iterator entry(data, ec), end; !ec && entry != end; entry.increment(ec))
        if (fs::equivalent(entry->path(), file, ec))
            return true;
    return false;
}

}  // namespace

// A dataset named in the POSIX form by a name holding a '\\' that does not
// exist: the plug-in's Windows paths would split that name and reach, or
// make, or overwrite, another dataset than the one named.
int Translation::refuseSplitName(const std::string& dataset)
{
    // Answers 0 when the name may be used, or 1 once the refusal has been logged, so run() can
    // test the result as a condition.
    const wyn::ex::UString wide = wyn::ex::UString::lossyFrom(dataset, wyn::ex::Encoding::Default);
    if (!win::holdsNewBackslashName(wide.utf16()))
        return 0;
    // The message takes the whole name and its last part: "/data/a\b.gdb" gives "a\b.gdb" as the
    // second. A name without a slash is passed twice.
    const size_t slash = dataset.find_last_of('/');
    return failNumbered(orxhost::kMsgDatasetNameSplit,
                        {dataset, slash == std::string::npos ? dataset : dataset.substr(slash + 1)});
}

int Translation::run()
{
    if (!prepare())
        return 1;
    // A copy counts as both reading and writing, so both of its dataset names are checked before
    // either is opened.
    const bool reads = options_.command == Command::Read || options_.command == Command::Copy;
    const bool writes = options_.command == Command::Write || options_.command == Command::Copy;
    if ((reads && refuseSplitName(options_.source.dataset)) ||
        (writes && refuseSplitName(options_.target.dataset)))
        return 1;
    switch (options_.command) {
    case Command::Read:
        if (options_.featureFile.empty())
            return read([]() -> std::ostream* { return &std::cout; });
        return readToFile(options_.featureFile);
    case Command::Write: {
        // Checked before anything is opened, because writing the dataset could change the very
        // file the features come from. An empty name stands for standard input and has nothing to
        // compare.
        if (!options_.featureFile.empty() && isPartOf(options_.featureFile, options_.target.dataset))
            return failNumbered(
                orxhost::kMsgFeatureFileUnreadable,
                {options_.featureFile,
                 "it is part of the dataset " + options_.target.dataset + ", which is being written"});
        // A named object, so that it lasts until write() has returned; a temporary would be gone
        // before the file was opened.
        const orxhost::FileBeingRead held(options_.featureFile);
        orxhost::FeatureFileReader features(log_.get());
        const uint32_t opened = options_.featureFile.empty() ? features.open(std::cin, "standard input")
                                                             : features.open(options_.featureFile);
        if (opened != 0)
            return fail("cannot read the feature file " + options_.featureFile);
        return write(features);
    }
    case Command::Copy: return copy();
    case Command::Help: break;
    }
    return 0;
}

// The feature file is opened, and so emptied, only once the reader has
// opened: a dataset that cannot be read never costs the file its contents.
int Translation::readToFile(const std::string& file)
{
    // This has to come before the read, since opening the output empties the file and would
    // destroy part of the source.
    if (isPartOf(file, options_.source.dataset))
        return failNumbered(
            orxhost::kMsgFeatureFileUnwritable,
            {file, "it is part of the dataset " + options_.source.dataset + ", which is being read"});
    // Written in large pieces: a million features are half a gigabyte.
    std::vector<char> buffer(kFeatureFileBuffer);
    // Declared after the buffer and therefore destroyed before it, as the stream may use that
    // memory until it closes.
    std::ofstream out;
    // Handed over before the file is opened, since a stream may ignore a buffer it gets later.
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const int status = read([&]() -> std::ostream* {
        out.open(file, std::ios::binary | std::ios::trunc);
        // A null pointer makes read() report that the feature file cannot be written.
        return out ? &out : nullptr;
    });
    // Either the read failed before it asked for the output, or the open itself failed. Both are
    // already reported, and there is nothing to close.
    if (!out.is_open())
        return status;
    out.close();
    // Closing can bring a late write error to light. It is reported only if the read succeeded, so
    // an earlier failure keeps its own message.
    return status == 0 && out.fail() ? fail("could not finish the feature file " + file) : status;
}

template <class Use>
int Translation::readEach(IORXReader& reader, IORXFeature& feature, Progress& progress, Use&& use)
{
    for (;;) {
        // One feature object serves the whole loop, so the values of the previous feature are
        // cleared before the next read.
        feature.reset();
        uint32_t end = 0;
        // The count covers features fully dealt with: if the third read fails, the message says 2.
        if (reader.read(feature, end) != 0)
            return fail("reading " + options_.source.dataset + " failed after " +
                        std::to_string(progress.count()) + " features");
        if (end)
            return 0;
        // A failure in use() leaves before the tick, so the failing feature is not counted.
        if (const int status = use(); status != 0)
            return status;
        progress.tick();
    }
}

int Translation::read(const std::function<std::ostream*()>& openOutput)
{
    IORXReader* reader = createReader(options_.source);
    if (!reader)
        return 1;
    const EntryPoints& entry = plugin_->entry();
    ScratchStringArray parameters(*session_);
    ScratchFeature feature(*session_);
    // The step reports its own failures and returns a status, which decides below whether the
    // reader must be aborted.
    int status = guarded("reading " + options_.source.dataset, [&] {
        if (reader->open(options_.source.dataset.c_str(), *parameters) != 0)
            return fail("could not open " + options_.source.dataset + " for reading");
        std::ostream* output = openOutput();
        if (!output)
            return fail("cannot write the feature file " + options_.featureFile);
        std::ostream& features = *output;
        orxhost::FeatureLineWriter lines;
        // The schema lines go out before the first feature. eachSchema opens a second reader on
        // the source while this one stays open at its start.
        if (options_.schema && eachSchema([&](IORXFeature& schema) {
                                   features << schemaLine(lines.line(schema)) << '\n';
                                   return features ? 0 : fail("the schema could not be written");
                               }) != 0)
            return fail("could not read the schema of " + options_.source.dataset);
        Progress progress(messages_, "features read");
        int read = readEach(*reader, *feature, progress, [&] {
            const std::string& line = lines.line(*feature);
            // Trouble in forming the line shows in error(), so it is tested before the text goes
            // to the output.
            if (!lines.error().empty())
                return fail("a feature of " + std::string((*feature).getFeatureType()) +
                            " could not be read: " + lines.error());
            features << line << '\n';
            return features ? 0 : fail("the features could not be written");
        });
        progress.finish();
        // Lines may still sit in the stream's buffer, so a full disk might not show until this
        // flush. It comes while a failure can still change the status.
        if (read == 0 && !features.flush())
            read = fail("the features could not be written");
        // Closed only after success; after a failure, a failed close included, the reader is
        // aborted below.
        if (read == 0 && reader->close() != 0)
            read = fail("could not close " + options_.source.dataset);
        return read;
    });
    // Guarded as well, so that an exception from abort() cannot skip destroyReader. Its result is
    // dropped because the status already says failure.
    if (status != 0)
        (void)guarded("aborting the reader",
                      [&] { return reader->abort() ? 1 : 0; });  // the failure is reported
    entry.destroyReader(reader);
    return status;
}

// Runs one step of a translation; an exception that escapes the plug-in
// fails the translation with its text, so that the reader or writer is
// still aborted and destroyed.
int Translation::guarded(const std::string& doing, const std::function<int()>& step)
{
    // The step's own status passes through unchanged. With doing "writing out.gdb" and the
    // exception text "disk full", the message reads "writing out.gdb stopped: disk full".
    try {
        return step();
    } catch (const std::exception& error) {
        return fail(doing + " stopped: " + error.what());
    } catch (...) {
        return fail(doing + " stopped by an unknown error");
    }
}

int Translation::write(orxhost::FeatureFileReader& features)
{
    IORXWriter* writer = createWriter(options_.target);
    if (!writer)
        return 1;
    const EntryPoints& entry = plugin_->entry();
    ScratchFeature feature(*session_);
    int status = guarded("writing " + options_.target.dataset, [&] {
        if (writer->open(options_.target.dataset.c_str()) != 0)
            return fail("could not open " + options_.target.dataset + " for writing");
        // One object serves the whole run, since it decides for each feature whether its type
        // still needs a definition line.
        FeatureDefinitions definitions(*mapping_, keywordFor(options_.target));
        orxhost::HostStringArray line;
        Progress progress(messages_, "features written");
        int written = 0;
        // Each pass handles one entry of the file. A failure ends the loop through written and the
        // end of the input through break. A schema entry only defines its type and is not counted,
        // so two schema lines and three features count as 3.
        for (uint32_t end = 0; written == 0;) {
            // The reader logs what is wrong with a line, naming the file.
            if (features.read(*feature, end) != 0)
                written =
                    fail("writing stopped at feature file line " + std::to_string(features.lineNumber()));
            else if (end)
                break;
            else if (features.readSchema())
                defineFrom(*writer, definitions, *feature);
            else if (writeDefined(*writer, definitions, *feature, line) != 0)
                written =
                    fail("writing the feature of line " + std::to_string(features.lineNumber()) + " failed");
            else
                progress.tick();
        }
        progress.finish();
        // As in read(), only a run without failures closes normally; otherwise the writer is
        // aborted.
        if (written == 0 && writer->close() != 0)
            written = fail("could not close " + options_.target.dataset);
        return written;
    });
    if (status != 0)
        (void)guarded("aborting the writer",
                      [&] { return writer->abort() ? 1 : 0; });  // the failure is reported
    entry.destroyWriter(writer);
    return status;
}

int Translation::eachSchema(const std::function<int(IORXFeature&)>& use)
{
    // A reader of its own: reading the schema moves through the datasets
    // that the feature reading goes through afterwards.
    IORXReader* reader = createReader(options_.source);
    if (!reader)
        return 1;
    ScratchStringArray parameters(*session_);
    int status = reader->open(options_.source.dataset.c_str(), *parameters) != 0 ? 1 : 0;
    for (uint32_t end = 0; status == 0;) {
        // A new feature for each pass starts without the previous type's content. It is given back
        // when the pass ends, so use() must not keep a reference to it.
        ScratchFeature schema(*session_);
        if (reader->readSchema(*schema, end) != 0)
            status = 1;
        else if (end)
            break;
        if (status == 0)
            status = use(*schema);
    }
    // The status is settled by now, and neither close() nor abort() changes it.
    if (status == 0)
        reader->close();
    else
        reader->abort();
    plugin_->entry().destroyReader(reader);
    return status;
}

int Translation::defineFromSchema(IORXWriter& writer, FeatureDefinitions& definitions)
{
    // The callback answers 0 for every schema, so a status other than 0 can only mean that the
    // schema could not be read.
    return eachSchema([&](IORXFeature& schema) {
        defineFrom(writer, definitions, schema);
        return 0;
    });
}

int Translation::copy()
{
    IORXReader* reader = createReader(options_.source);
    if (!reader)
        return 1;
    const EntryPoints& entry = plugin_->entry();
    IORXWriter* writer = createWriter(options_.target);
    if (!writer) {
        // The reader is a raw pointer and would be lost on this early return unless given back
        // here.
        entry.destroyReader(reader);
        return 1;
    }
    ScratchStringArray parameters(*session_);
    ScratchFeature feature(*session_);
    int status = guarded("copying " + options_.source.dataset, [&] {
        if (reader->open(options_.source.dataset.c_str(), *parameters) != 0)
            return fail("could not open " + options_.source.dataset + " for reading");
        if (writer->open(options_.target.dataset.c_str()) != 0)
            return fail("could not open " + options_.target.dataset + " for writing");
        FeatureDefinitions definitions(*mapping_, keywordFor(options_.target));
        // Types are defined from the schema before any feature is read, so a type without features
        // can be defined too. writeDefined still asks for each feature, for types not covered by
        // then.
        if (defineFromSchema(*writer, definitions) != 0)
            return fail("could not read the schema of " + options_.source.dataset);
        orxhost::HostStringArray line;
        Progress progress(messages_, "features copied");
        int copied = readEach(*reader, *feature, progress, [&] {
            // The tick follows a successful write, so while the fifth feature is being written the
            // count is 4 and the message names feature 5.
            if (writeDefined(*writer, definitions, *feature, line) != 0)
                return fail("writing feature " + std::to_string(progress.count() + 1) + " failed");
            return 0;
        });
        progress.finish();
        // The writer is closed first. If that fails, the reader is not closed but goes to the
        // abort below with the writer.
        if (copied == 0 && writer->close() != 0)
            copied = fail("could not close " + options_.target.dataset);
        if (copied == 0 && reader->close() != 0)
            copied = fail("could not close " + options_.source.dataset);
        return copied;
    });
    // Each abort has its own guard, so an exception from the writer does not keep the reader from
    // being aborted.
    if (status != 0) {
        (void)guarded("aborting the writer",
                      [&] { return writer->abort() ? 1 : 0; });  // the failure is reported
        (void)guarded("aborting the reader", [&] { return reader->abort() ? 1 : 0; });
    }
    // Reached after success and failure alike, because guarded() lets no exception from the
    // plug-in out of the steps above.
    entry.destroyWriter(writer);
    entry.destroyReader(reader);
    return status;
}

}  // namespace orxtranslate
