#pragma once
// SuperString: one text carried between the plug-in's four string worlds,
// the COM BSTR, the narrow string of the system encoding, the host's string
// object and the toolkit's Unicode string.  It holds up to four forms at
// once, remembers which are current, and converts into a form only when
// that form is asked for; every conversion except narrow <-> host string
// goes through the BSTR.  Conversions into the narrow forms are lossy and
// never fail; BSTR allocation failures throw CAtlException.

#include "core/orxobsoletestringimp.h"

#include "com/types.h"
#include "wyn/ustring.h"

#include <string>

class IORXString;

class SuperString {
public:
    SuperString() = default;
    // Copies the whole BSTR, embedded NULs included; null stays null.
    SuperString(BSTR text);
    SuperString(const ORXObsoleteStringImp& text);
    // Copies length() bytes of the host string into the narrow form.
    SuperString(const IORXString& text);
    SuperString(const std::string& text);
    SuperString(const char* text);
    SuperString(wyn::ex::UString text);
    // A host string whose bytes are UTF-16LE: byte length / 2 code units
    // (an odd last byte is dropped); 0 or 1 bytes give the null BSTR.
    static SuperString fromUtf16OrxString(const IORXString& text);

    SuperString(const SuperString& other);
    SuperString(SuperString&& other) noexcept;
    SuperString& operator=(const SuperString& other);
    SuperString& operator=(SuperString&& other) noexcept;
    SuperString& operator=(BSTR text);
    SuperString& operator=(const ORXObsoleteStringImp& text);
    SuperString& operator=(const std::string& text);
    SuperString& operator=(const char* text);
    SuperString& operator=(wyn::ex::UString text);
    virtual ~SuperString();

    // Read accessors make their form current and keep the others.
    BSTR bstr() const;
    const std::string& stdString() const;
    const wyn::ex::UString& ustring() const;
    // Write accessors make their form current and the only valid one, for
    // the caller is about to change it.  bstrRef gives the held BSTR for
    // work in place; it is not freed first, so as the slot of a COM [out]
    // BSTR it serves only on a value whose BSTR is empty (a fresh
    // SuperString).  bstrOut is the slot for an [out] BSTR on any value: it
    // frees the held BSTR first, so whatever the callee writes is owned
    // here and nothing leaks.
    BSTR* bstrRef();
    BSTR* bstrOut();
    std::string& stdStringRef();
    wyn::ex::UString& ustringRef();
    ORXObsoleteStringImp& orxStringRef();

    // Which forms are current.
    bool hasBstr() const noexcept { return bstrValid_; }
    bool hasStdString() const noexcept { return narrowValid_; }
    bool hasOrxString() const noexcept { return orxValid_; }
    bool hasUString() const noexcept { return ustringValid_; }

private:
    void ensureBstr() const;
    void ensureStdString() const;
    void ensureUString() const;
    void setOnly(bool bstr, bool narrow, bool orx, bool ustring) const noexcept;

    mutable BSTR bstr_ = nullptr;
    mutable std::string narrow_;
    mutable ORXObsoleteStringImp orx_;
    mutable wyn::ex::UString ustring_;
    mutable bool bstrValid_ = false;
    mutable bool narrowValid_ = false;
    mutable bool orxValid_ = false;
    mutable bool ustringValid_ = false;
};
