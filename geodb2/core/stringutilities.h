#pragma once
// Small text operations shared across the plug-in: the host's escaped text
// form, narrow texts of an encoding, splitting and joining lists held in one text, quoting, replacing,
// trimming, a buffer fill and the growth step of the name fixer's
// dictionary.  Nothing here logs; nothing throws.

#include "wyn/ustring.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Decodes text in the host's escaped text form into bytes of the target
// toolkit encoding (27 the system encoding, 0 the default, 30 the escaped
// form itself, which copies).  Characters the target cannot hold come out
// as the toolkit's lossy replacements.  out may be the same string as text.
std::string& wwjdDecode(std::string& out, const std::string& text, int32_t targetEncoding);
// Encodes bytes of the given toolkit encoding into the escaped form; bytes
// that are not valid in it are replaced first.  out may be text.
std::string& wwjdEncode(std::string& out, const std::string& text, int32_t encoding);

// The text as bytes of an encoding (System for the host's narrow texts,
// FileNames for paths, Default for UTF-8), each character the encoding
// cannot hold as its replacement; widen reads such bytes back the same way.
std::string narrow(const wyn::ex::UString& text, wyn::ex::Encoding encoding);
std::string narrow(std::u16string_view text, wyn::ex::Encoding encoding);
wyn::ex::UString widen(std::string_view bytes, wyn::ex::Encoding encoding);

// Plain split: every separator ends a piece, so empty pieces stay; the
// empty text gives no piece; a separator of 0 stands for the character 1.
void splitString(const std::string& text, std::vector<std::string>& out, char separator);
void splitStringView(std::string_view text, std::vector<std::string_view>& out, char separator);
// Token split: runs of the delimiter characters separate tokens; empty
// tokens are never produced.
void splitTokens(std::string_view text, std::string_view delimiters, std::vector<std::string_view>& out);

// Quoted split: fields may be written between double quotes, with a
// doubled double quote standing for one.
void splitQuotedString(const std::string& text, std::vector<std::string>& out, char separator);
// One field of a quoted split starting at `position`, which moves past it;
// false only once the position is past the end of the text.  A field whose
// closing quote is missing runs to the end of the text and ends the split.
bool nextQuotedToken(const std::string& text, uint32_t& position, std::string& token, char separator);

void joinStrings(const std::vector<std::string>& items, std::string& out, const char* separator,
                 bool skipEmpty);
void joinQuoted(const std::vector<std::string>& items, std::string& out, char separator, const char* quote);
// The item unchanged, or between `quote` texts with its double quotes
// doubled when it holds a double quote, a blank or the separator, or when
// quoting is forced.
std::string& quoteField(std::string& out, const std::string& item, char separator, bool force,
                        const char* quote);

// Every occurrence of search replaced, left to right, never overlapping.
std::string& replaceAll(std::string& out, const std::string& source, const std::string& search,
                        const std::string& replacement);

// Mode 1 trims leading, 2 trailing, 3 both ends of the characters listed
// (each byte one code unit); other modes change nothing.
wyn::ex::UString& trimCharacters(wyn::ex::UString& out, const wyn::ex::UString& text,
                                 const std::string& characters, int32_t mode);

// Fills destination with count copies of an element of elementSize bytes.
void fillRepeated(void* destination, const void* element, std::size_t elementSize, std::size_t count);

// The name fixer's open-addressing dictionary of toolkit strings.
struct TextDictionarySlot {
    enum State : uint8_t { Empty = 0, Live = 1, Deleted = 2 };
    wyn::ex::UString key;
    wyn::ex::UString value;
    uint8_t state = Empty;
};

struct TextDictionary {
    std::vector<TextDictionarySlot> slots;
    uint32_t live = 0;
    uint32_t deleted = 0;
    float maxLoad = 0.7f;
    uint32_t threshold = 0;
};

// 64-bit FNV-1a of the key's raw bytes: the dictionary's hash.
uint64_t textDictionaryHash(const wyn::ex::UString& key);

// Moves every live entry into a fresh vector of slotCount slots.  A count
// that could not hold every live entry and one empty slot is refused and
// leaves the dictionary as it was (probing needs an empty slot to end).
void rehashTextDictionary(TextDictionary& dictionary, uint32_t slotCount);
