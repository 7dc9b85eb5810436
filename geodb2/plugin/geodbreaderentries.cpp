// The reader's calls from the host.  Each runs its work through the host
// boundary's guard: an exception that escapes the reading code ends the
// call with message kHostCallStopped and the call's failure value; the host
// then aborts the reader, which closes the geodatabase.
#include "plugin/geodbreader.h"

#include "plugin/hostboundary.h"

#include "core/readersettings.h"

namespace {

constexpr const char* kReaderObject = "the reader";

// The host's end flag is a 32-bit integer, the reading code's a bool; the
// flag reads 0 should the read stop with an exception.
template <class Read>
uint32_t readWithHostEndFlag(uint32_t& endOfData, Read&& read)
{
    endOfData = 0;
    bool ended = false;
    const uint32_t status = read(ended);
    endOfData = ended;
    return status;
}

}  // namespace

std::string GeodbReader::readingWhat() const
{
    const std::string table = settings_ ? settings_->currentTableName.str() : std::string();
    return "Reading " + (table.empty() ? std::string("the geodatabase") : table);
}

uint32_t GeodbReader::open(const char* datasetName, IORXStringArray& params)
{
    return guardHostCall(log(), "GeodbReader::open", kReaderObject, kHostFailure,
                         [&] { return openUnguarded(datasetName, params); });
}

uint32_t GeodbReader::abort()
{
    return guardHostCall(log(), "GeodbReader::abort", kReaderObject, kHostFailure,
                         [&] { return abortUnguarded(); });
}

uint32_t GeodbReader::close()
{
    return guardHostCall(log(), "GeodbReader::close", kReaderObject, kHostFailure,
                         [&] { return closeUnguarded(); });
}

uint32_t GeodbReader::read(IORXFeature& feature, uint32_t& endOfData)
{
    return guardNamedHostCall(
        log(), "GeodbReader::read", kReaderObject, [this] { return readingWhat(); }, kHostFailure,
        [&] { return readWithHostEndFlag(endOfData, [&](bool& ended) { return readOne(feature, ended); }); });
}

uint32_t GeodbReader::readSchema(IORXFeature& feature, uint32_t& endOfData)
{
    return guardNamedHostCall(
        log(), "GeodbReader::readSchema", kReaderObject, [this] { return readingWhat(); }, kHostFailure,
        [&] {
            return readWithHostEndFlag(endOfData,
                                       [&](bool& ended) { return readSchemaUnguarded(feature, ended); });
        });
}

bool GeodbReader::isWorkspaceKindSupported()
{
    return guardHostCall(log(), "GeodbReader::isWorkspaceKindSupported", kReaderObject, false,
                         [&] { return isWorkspaceKindSupportedUnguarded(); });
}

uint32_t GeodbReader::setConstraints(IORXFeature& constraint)
{
    return guardHostCall(log(), "GeodbReader::setConstraints", kReaderObject, kHostFailure,
                         [&] { return setConstraintsUnguarded(constraint); });
}

bool GeodbReader::getProperties(const char* category, IORXStringArray& properties)
{
    return guardHostCall(log(), "GeodbReader::getProperties", kReaderObject, false,
                         [&] { return getPropertiesUnguarded(category, properties); });
}

int32_t GeodbReader::queryOption(int32_t option)
{
    // An option that cannot be answered is off.
    return guardHostCall(log(), "GeodbReader::queryOption", kReaderObject, int32_t{0},
                         [&] { return queryOptionUnguarded(option); });
}
