/*
 * Lets ICU conversions carry on past bad input by writing a replacement where the converter would
 * otherwise stop.
 */
#include "wyn/icureplace.h"

#include <unicode/ucnv_cb.h>

namespace wyn::ex {

void replaceToUnicode(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* err)
{
    // Resets, closes and clones pass through untouched.
    if (reason > UCNV_IRREGULAR)
        return;
    *err = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

void replaceFromUnicode(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                        UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    *err = U_ZERO_ERROR;
    // ICU hands the context back as const, yet the flag below must be written, so the
    // ByteReplacement has to be a non-const object that outlives the conversion.
    auto* replacement = static_cast<ByteReplacement*>(const_cast<void*>(context));
    replacement->used = true;
    ucnv_cbFromUWriteBytes(args, replacement->bytes.data(), static_cast<int32_t>(replacement->bytes.size()),
                           0, err);
}

}  // namespace wyn::ex
