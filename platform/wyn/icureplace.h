#pragma once
// Lossy ICU conversion callbacks, shared by the toolkit's transcoding and the
// Win32 code page conversions: every invalid or unmappable sequence becomes
// one replacement, U+FFFD towards Unicode and the caller's bytes the other
// way.

#include <unicode/ucnv.h>

#include <string_view>

namespace wyn::ex {

// The context of replaceFromUnicode: the bytes written for each character
// the target cannot hold, and whether any was written.
struct ByteReplacement {
    std::string_view bytes;
    bool used = false;
};

// A UConverterToUCallback; takes no context.
void replaceToUnicode(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits,
                      int32_t length, UConverterCallbackReason reason, UErrorCode* err);

// A UConverterFromUCallback; its context is a ByteReplacement.
void replaceFromUnicode(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits,
                        int32_t length, UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err);

}  // namespace wyn::ex
