// The writer's calls from the host.  Each runs its work through the host
// boundary's guard: an exception that escapes the writing code ends the
// call with message kHostCallStopped and the call's failure value, and the
// host then aborts or closes the writer as after any failure.
#include "plugin/geodbwriter.h"

#include "plugin/geodbentrypoints.h"
#include "plugin/hostboundary.h"

namespace {

constexpr const char* kWriterObject = "the writer";

}  // namespace

uint32_t GeodbWriter::open(const char* datasetName)
{
    return guardHostCall(writerLog(), "GeodbWriter::open", kWriterObject, kHostFailure,
                         [&] { return openUnguarded(datasetName); });
}

uint32_t GeodbWriter::abort()
{
    return guardHostCall(writerLog(), "GeodbWriter::abort", kWriterObject, kHostFailure,
                         [&] { return abortUnguarded(); });
}

uint32_t GeodbWriter::close()
{
    return guardHostCall(writerLog(), "GeodbWriter::close", kWriterObject, kHostFailure,
                         [&] { return closeUnguarded(); });
}

uint32_t GeodbWriter::write(IORXFeature& feature)
{
    return guardHostCall(writerLog(), "GeodbWriter::write", kWriterObject, kHostFailure,
                         [&] { return writeUnguarded(feature); });
}

uint32_t GeodbWriter::startTransaction()
{
    return guardHostCall(writerLog(), "GeodbWriter::startTransaction", kWriterObject, kHostFailure,
                         [&] { return startTransactionUnguarded(); });
}

uint32_t GeodbWriter::commitTransaction()
{
    return guardHostCall(writerLog(), "GeodbWriter::commitTransaction", kWriterObject, kHostFailure,
                         [&] { return commitTransactionUnguarded(); });
}

uint32_t GeodbWriter::rollbackTransaction()
{
    return guardHostCall(writerLog(), "GeodbWriter::rollbackTransaction", kWriterObject, kHostFailure,
                         [&] { return rollbackTransactionUnguarded(); });
}

uint32_t GeodbWriter::addDefinitionLine(IORXStringArray& line)
{
    return guardHostCall(writerLog(), "GeodbWriter::addDefinitionLine", kWriterObject, kHostFailure,
                         [&] { return addDefinitionLineUnguarded(line); });
}
