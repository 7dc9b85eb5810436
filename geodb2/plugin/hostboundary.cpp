/*
 * Raises an armed fault as a COM error the guard can catch, and logs what an escaped exception
 * stopped.
 */
#include "plugin/hostboundary.h"

#include "core/geodbmessages.h"

#include "com/fault.h"

void throwArmedHostFault(std::string_view call)
{
    if (const HRESULT hr = com::faultCheck(call); FAILED(hr))
        throw com::ComError(hr);
}

void reportEscapedException(IORXLogFile* log, const std::string& stopped, const std::string& error)
{
    logNumberedMessage(log, kORXError, kHostCallStopped, stopped, error);
}
