// The writer's calls from the host.  Each runs its work through the host
// boundary's guard: an exception that escapes the writing code ends the
// call with message kHostCallStopped and the call's failure value, and the
// host then aborts or closes the writer as after any failure.
#include "plugin/geodbwriter.h"

#include "plugin/geodbentrypoints.h"
#include "plugin/hostboundary.h"

namespace {

constexpr const char* kWriterObject = "the writer";
constexpr uint32_t kFailed = 1;

}  // namespace

uint32_t GeodbWriter::open(const char* datasetName)
{
    return guardHostCall(writerLog(), "GeodbWriter::open", kWriterObject, kFailed,
                         [&] { return openUnguarded(datasetName); });
}

uint32_t GeodbWriter::abort()
{
    return guardHostCall(writerLog(), "GeodbWriter::abort", kWriterObject, kFailed,
                         [&] { return abortUnguarded(); });
}

uint32_t GeodbWriter::close()
{
    return guardHostCall(writerLog(), "GeodbWriter::close", kWriterObject, kFailed,
                         [&] { return closeUnguarded(); });
}

uint32_t GeodbWriter::write(IORXFeature& feature)
{
    return guardHostCall(writerLog(), "GeodbWriter::write", kWriterObject, kFailed,
                         [&] { return writeUnguarded(feature); });
}

uint32_t GeodbWriter::startTransaction()
{
    return guardHostCall(writerLog(), "GeodbWriter::startTransaction", kWriterObject, kFailed,
                         [&] { return startTransactionUnguarded(); });
}

uint32_t GeodbWriter::commitTransaction()
{
    return guardHostCall(writerLog(), "GeodbWriter::commitTransaction", kWriterObject, kFailed,
                         [&] { return commitTransactionUnguarded(); });
}

uint32_t GeodbWriter::rollbackTransaction()
{
    return guardHostCall(writerLog(), "GeodbWriter::rollbackTransaction", kWriterObject, kFailed,
                         [&] { return rollbackTransactionUnguarded(); });
}

uint32_t GeodbWriter::addDefinitionLine(IORXStringArray& line)
{
    return guardHostCall(writerLog(), "GeodbWriter::addDefinitionLine", kWriterObject, kFailed,
                         [&] { return addDefinitionLineUnguarded(line); });
}
