/*
 * Logs a property failure with the HRESULT turned into text and returns the message number, so
 * that a caller can pass the answer straight on as its own failing status.
 */
#include "annotation/geodbannotationproperty.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/numberedmessages.h"

uint32_t reportAnnotationProperty(IORXLogFile* log, const char* verb, const char* property,
                                  const char* interfaceName, const char* classKind,
                                  const std::string& tableName, HRESULT hr, const std::string& errorText)
{
    return logNumberedMessage(log, kORXError, kAnnotationPropertyNotSet, verb, property, interfaceName,
                              classKind, tableName, hresultText(hr), errorText);
}
