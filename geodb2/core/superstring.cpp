/*
 * Holds one text in up to four forms, each with a flag that says whether it is current.
 * Constructors and assignments store one form; the const getters derive a missing form on demand
 * through the ensure methods and keep it beside the others. The methods that hand out a writable
 * form mark the rest as stale, because the caller may change it. The BSTR is the hub of the
 * conversions and is owned by the object, which frees it on replacement and destruction. With no
 * flag set the text reads as empty.
 */
#include "core/superstring.h"

#include "com/bstr.h"
#include "com/comerror.h"
#include "orx/iorxstring.h"
#include "wyn/encoding.h"

#include <utility>

using wyn::ex::Encoding;
using wyn::ex::UString;

namespace {

BSTR allocate(std::u16string_view text)
{
    // Tested before the cast to UINT below, which could cut a larger size short. An empty text
    // allocates nothing, as a null BSTR counts as empty.
    if (text.size() > com::kMaxBstrLength)
        throw CAtlException(E_INVALIDARG);
    if (text.empty())
        return nullptr;
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        throw CAtlException(E_OUTOFMEMORY);
    return copy;
}

// A full copy by byte length; null stays null, an allocated empty BSTR
// stays an allocated empty BSTR.
BSTR copyBstr(BSTR text)
{
    if (!text)
        return nullptr;
    BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
    if (!copy)
        throw CAtlException(E_OUTOFMEMORY);
    return copy;
}

std::u16string_view viewOf(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

}  // namespace

SuperString::SuperString(BSTR text) : bstr_(copyBstr(text)), bstrValid_(true) {}

SuperString::SuperString(const ORXObsoleteStringImp& text) : orx_(text), orxValid_(true) {}

SuperString::SuperString(const IORXString& text) : narrow_(text.data(), text.length()), narrowValid_(true) {}

SuperString::SuperString(const std::string& text) : narrow_(text), narrowValid_(true) {}

SuperString::SuperString(const char* text) : narrow_(text ? text : ""), narrowValid_(true) {}

SuperString::SuperString(UString text) : ustring_(std::move(text)), ustringValid_(true) {}

SuperString SuperString::fromUtf16OrxString(const IORXString& text)
{
    SuperString result;
    // Two bytes make one unit, low byte first, so 0x41 0x00 gives 'A'. An odd last byte is
    // dropped: 5 bytes give 2 units. Reading single bytes makes the result independent of
    // alignment and of the machine's byte order.
    const uint32_t units = text.length() / 2;
    std::u16string utf16(units, u'\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (uint32_t i = 0; i < units; ++i)
        utf16[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    result.bstr_ = allocate(utf16);
    result.bstrValid_ = true;
    return result;
}

SuperString::SuperString(const SuperString& other)
    : bstr_(copyBstr(other.bstr_)), narrow_(other.narrow_), orx_(other.orx_), ustring_(other.ustring_),
      bstrValid_(other.bstrValid_), narrowValid_(other.narrowValid_), orxValid_(other.orxValid_),
      ustringValid_(other.ustringValid_)
{
}

SuperString::SuperString(SuperString&& other) noexcept
    : bstr_(std::exchange(other.bstr_, nullptr)), narrow_(std::move(other.narrow_)),
      orx_(std::move(other.orx_)), ustring_(std::move(other.ustring_)), bstrValid_(other.bstrValid_),
      narrowValid_(other.narrowValid_), orxValid_(other.orxValid_), ustringValid_(other.ustringValid_)
{
    // The moved-from strings may hold anything, so their flags must go; other then reads as an
    // empty text and can be assigned again.
    other.setOnly(false, false, false, false);
}

SuperString& SuperString::operator=(const SuperString& other)
{
    // Equal pointers mean self-assignment or two nulls, and neither needs a copy. Otherwise the
    // copy comes before the free, so a failed allocation leaves the old BSTR in place.
    if (bstr_ != other.bstr_) {
        BSTR copy = copyBstr(other.bstr_);
        SysFreeString(bstr_);
        bstr_ = copy;
    }
    if (this != &other) {
        narrow_ = other.narrow_;
        orx_ = other.orx_;
        ustring_ = other.ustring_;
    }
    setOnly(other.bstrValid_, other.narrowValid_, other.orxValid_, other.ustringValid_);
    return *this;
}

SuperString& SuperString::operator=(SuperString&& other) noexcept
{
    if (this == &other)
        return *this;
    SysFreeString(bstr_);
    bstr_ = std::exchange(other.bstr_, nullptr);
    narrow_ = std::move(other.narrow_);
    orx_ = std::move(other.orx_);
    ustring_ = std::move(other.ustring_);
    setOnly(other.bstrValid_, other.narrowValid_, other.orxValid_, other.ustringValid_);
    other.setOnly(false, false, false, false);
    return *this;
}

SuperString& SuperString::operator=(BSTR text)
{
    // Assigning the object's own BSTR must not free it, so only the flags change then.
    if (text != bstr_) {
        BSTR copy = copyBstr(text);
        SysFreeString(bstr_);
        bstr_ = copy;
    }
    setOnly(true, false, false, false);
    return *this;
}

SuperString& SuperString::operator=(const ORXObsoleteStringImp& text)
{
    if (&text != &orx_)
        orx_ = text;
    setOnly(false, false, true, false);
    return *this;
}

SuperString& SuperString::operator=(const std::string& text)
{
    if (&text != &narrow_)
        narrow_ = text;
    setOnly(false, true, false, false);
    return *this;
}

SuperString& SuperString::operator=(const char* text)
{
    // assign copes with a text that lies inside the narrow form itself.
    narrow_.assign(text ? text : "");
    setOnly(false, true, false, false);
    return *this;
}

SuperString& SuperString::operator=(UString text)
{
    ustring_ = std::move(text);
    setOnly(false, false, false, true);
    return *this;
}

SuperString::~SuperString()
{
    SysFreeString(bstr_);
}

BSTR SuperString::bstr() const
{
    // The object keeps ownership: callers must not free the result, which can be null for an empty
    // text.
    ensureBstr();
    return bstr_;
}

const std::string& SuperString::stdString() const
{
    ensureStdString();
    return narrow_;
}

const UString& SuperString::ustring() const
{
    ensureUString();
    return ustring_;
}

BSTR* SuperString::bstrRef()
{
    // The current text is made ready first, for callers that read it before replacing it. Write
    // through the pointer before asking for another form: a form derived in between counts as
    // current and would miss the later write. The same holds for the other Ref methods.
    ensureBstr();
    setOnly(true, false, false, false);
    return &bstr_;
}

BSTR* SuperString::bstrOut()
{
    // An out parameter is overwritten without being freed, so the old BSTR has to go first. What
    // the callee stores there belongs to this object.
    SysFreeString(bstr_);
    bstr_ = nullptr;
    setOnly(true, false, false, false);
    return &bstr_;
}

std::string& SuperString::stdStringRef()
{
    ensureStdString();
    setOnly(false, true, false, false);
    return narrow_;
}

UString& SuperString::ustringRef()
{
    ensureUString();
    setOnly(false, false, false, true);
    return ustring_;
}

ORXObsoleteStringImp& SuperString::orxStringRef()
{
    if (!orxValid_) {
        ensureStdString();
        orx_.str() = narrow_;
    }
    setOnly(false, false, true, false);
    return orx_;
}

void SuperString::ensureBstr() const
{
    if (bstrValid_)
        return;
    std::u16string decoded;
    std::u16string_view text;
    // The toolkit string comes first because it already holds UTF-16; the narrow forms must be
    // decoded from the system encoding. If no form is current, text stays empty and the BSTR
    // becomes null.
    if (ustringValid_) {
        text = ustring_.utf16();
    } else if (narrowValid_) {
        // Copied into decoded because text is only a view, and the temporary UString is gone after
        // this statement.
        decoded = std::u16string(UString(narrow_, Encoding::System).utf16());
        text = decoded;
    } else if (orxValid_) {
        decoded =
            std::u16string(UString(std::string_view(orx_.data(), orx_.length()), Encoding::System).utf16());
        text = decoded;
    }
    BSTR fresh = allocate(text);
    // The pointers are equal only when both are null. The flag is set last, so an exception on the
    // way leaves the form marked as missing.
    if (fresh != bstr_) {
        SysFreeString(bstr_);
        bstr_ = fresh;
    }
    bstrValid_ = true;
}

void SuperString::ensureStdString() const
{
    if (narrowValid_)
        return;
    // The ORX string's bytes are taken over unconverted. The other forms go through the BSTR,
    // which stays current as a by-product, and characters the system encoding lacks are replaced.
    if (orxValid_) {
        narrow_.assign(orx_.data(), orx_.length());
    } else {
        ensureBstr();
        narrow_ = UString(viewOf(bstr_)).getLossyConversion(Encoding::System);
    }
    narrowValid_ = true;
}

void SuperString::ensureUString() const
{
    if (ustringValid_)
        return;
    // Narrow forms also take the way through the BSTR, so their decoding is done in one place.
    ensureBstr();
    ustring_ = bstr_ ? UString(viewOf(bstr_)) : UString();
    ustringValid_ = true;
}

void SuperString::setOnly(bool bstr, bool narrow, bool orx, bool ustring) const noexcept
{
    // Only flags change: a stale form keeps its memory until it is overwritten or the object ends.
    bstrValid_ = bstr;
    narrowValid_ = narrow;
    orxValid_ = orx;
    ustringValid_ = ustring;
}
