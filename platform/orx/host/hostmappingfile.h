// The host's mapping file, read from a plain text file:
//
//   # a comment                              (also blank lines)
//   GEODB_IN_WHERE  "ROADS" > 4              (directive: keyword + suffix, value)
//   GEODB_IN_DEF roads geodb_type geodb_polyline \   (definition line, continued
//       lanes integer                          on the next line)
//   ARCGIS_COMPATIBILITY ARCMAP              (whole keyword)
//
// A line is a name (letters, digits and _ { } . - *) and, after blanks, its
// value: the rest of the line with surrounding blanks removed.  A line
// ending in a backslash continues on the next one.  The words of a value
// are separated by blanks; a word may be written between double quotes (a
// doubled double quote stands for one) to hold blanks.  When a name comes
// more than once, directive lookups take the last line; definition-line
// iteration sees every line.  Values are handed out as they stand, but for
// the names a host hands in the system encoding: the feature type and the
// attribute and setting names of a definition line, and the feature types
// that fetchFeatureTypes lists (an "_IDS" value decoded from the escaped
// form).
#pragma once

#include "orx/iorxmappingfile.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class IORXLogFile;

namespace orxhost {

class HostMappingFile final : public IORXMappingFile {
public:
    struct Line {
        std::string name;
        std::string value;
        std::vector<std::string> words;  // of the value
        int lineNumber = 0;              // first line in the source; 0 when added
    };

    // Problems (bad lines, values that do not parse) are logged to `log`
    // when given.
    explicit HostMappingFile(IORXLogFile* log = nullptr) : log_(log) {}

    // Reads a file or a text; on a malformed line nothing of the source is
    // kept, the message names the line and the answer is false.
    bool load(const std::string& path);
    bool loadText(std::string_view text, const std::string& sourceName = "(text)");
    // For tests: a mapping file of these lines (which must be well-formed).
    static HostMappingFile fromLines(std::initializer_list<std::string_view> lines,
                                     IORXLogFile* log = nullptr);

    const std::string& lastError() const noexcept { return error_; }
    const std::vector<Line>& allLines() const noexcept { return lines_; }
    // The last line of that name, or null.
    const Line* findLine(const std::string& name) const;

    int32_t fetchDirective(const char* keyword, const char* typeName, const char* suffix,
                           IORXString& value) const override;
    int32_t fetchDirectiveList(const char* keyword, const char* typeName, const char* suffix,
                               IORXStringArray& words) const override;
    int32_t fetchYesNo(const char* keyword, const char* typeName, const char* suffix) const override;
    int32_t fetchInteger(const char* keyword, const char* typeName, const char* suffix,
                         int32_t& value) const override;
    int32_t fetchNumberDirective(const char* keyword, const char* typeName, const char* suffix,
                                 double& value) const override;
    int32_t fetchEnvelopeDirective(const char* keyword, const char* typeName,
                                   double envelope[4]) const override;
    int32_t fetchKeywordValue(const char* keyword, IORXString& value) const override;
    void startLineIteration() override { cursor_ = 0; }
    int32_t nextLineWithKeyword(const char* keyword, IORXStringArray& line) override;
    int32_t nextLine(IORXStringArray& line) override;
    int32_t fetchKeywordList(const char* keyword, IORXStringArray& words) const override;
    void addDirective(const char* name, const char* value) override;
    uint32_t lineCount() const override { return static_cast<uint32_t>(lines_.size()); }
    int32_t fetchFeatureTypes(const char* keyword, const char* typeName, const IORXStringArray& readerParams,
                              const char* mode, IORXStringArray& featureTypes) override;

private:
    const Line* directive(const char* keyword, const char* typeName, const char* suffix) const;
    void badValue(const Line& line, const char* expected) const;
    bool fail(const std::string& source, int lineNumber, const std::string& what);
    bool unreadable(const std::string& path, const std::string& reason);

    IORXLogFile* log_;
    std::vector<Line> lines_;
    std::size_t cursor_ = 0;
    std::string error_;
};

// Splits a value into words as the mapping file does; false (with a
// description) on an unterminated quote.
bool splitMappingWords(std::string_view value, std::vector<std::string>& words, std::string& error);

}  // namespace orxhost
