/*
 * Parses line-based text into named lines held in memory and answers lookups on them. load reads a
 * file and hands its bytes to loadText, which joins continued lines, splits the values into words
 * and adds the result to lines_ only once the whole source has proved well-formed. Directive and
 * keyword lookups search lines_ from the end and leave cursor_ alone, while nextLine and
 * nextLineWithKeyword walk it from the front and share cursor_, so startLineIteration must come
 * before each new pass. Load failures are kept in error_ and logged; values that do not parse are
 * only logged, as warnings.
 */
#include "orx/host/hostmappingfile.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttext.h"

#include "wyn/exceptions.h"
#include "wyn/ustring.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orxhost {

namespace {

bool isNameChar(char c)
{
    // The cast matters: std::isalnum is undefined for negative values, which bytes above 127
    // become where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '{' || c == '}' || c == '.' ||
           c == '-' || c == '*';
}

bool isBlank(char c)
{
    // The carriage return counts as blank so that files with CRLF line ends parse like others:
    // loadText cuts at the line feed only, and trim then takes the carriage return off.
    return c == ' ' || c == '\t' || c == '\r';
}

// The result is a view into the argument's characters, so it must not outlive them.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

void assignTo(IORXString& out, const std::string& s)
{
    out.assignN(s.data(), static_cast<int32_t>(s.size()));
}

// Takes the whole text or nothing: `4.5' passes, `4.5m' fails because p stops at the `m'. out may
// already be written when the answer is false, so callers parse into a local first.
bool parseDouble(std::string_view s, double& out)
{
    s = trim(s);
    // std::from_chars accepts a minus sign but no plus sign.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// The toolkit's code of the system encoding.
constexpr int kSystemEncodingCode = 27;

// A name as the host hands it, in the system encoding, from the UTF-8 the
// file was typed in; bytes that are not UTF-8 are taken as they stand.
std::string typedNameInSystemEncoding(const std::string& typed)
{
    if (isAscii(typed))
        return typed;
    try {
        return wyn::ex::UString(typed, wyn::ex::Encoding::Default)
            .getLossyConversion(wyn::ex::Encoding::System);
    } catch (const wyn::ex::BadEncodingException&) {
        return typed;
    }
}

std::string str(const char* s)
{
    // Building a std::string from a null pointer is undefined, so null names and suffixes become
    // empty ones here.
    return s ? s : "";
}

}  // namespace

// A quote opens a quoted word only where a word begins; inside an unquoted word it is an ordinary
// character. `"ROADS" > 4' gives ROADS, > and 4, while `a"b c"' gives `a"b' and `c"'. The words
// found before an unclosed quote stay in `words' when the answer is false.
bool splitMappingWords(std::string_view value, std::vector<std::string>& words, std::string& error)
{
    words.clear();
    std::size_t i = 0;
    while (i < value.size()) {
        if (isBlank(value[i])) {
            ++i;
            continue;
        }
        std::string word;
        if (value[i] == '"') {
            ++i;
            bool closed = false;
            while (i < value.size()) {
                if (value[i] == '"') {
                    // The doubled quote must be tested before the closing one, or `"a""b"' would
                    // end at `a' instead of giving the single word `a"b'.
                    if (i + 1 < value.size() && value[i + 1] == '"') {
                        word += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                word += value[i++];
            }
            if (!closed) {
                error = "a double quote is not closed";
                return false;
            }
        } else {
            while (i < value.size() && !isBlank(value[i]))
                word += value[i++];
        }
        // Empty words are kept: `""' yields one, so the positions of the words after it do not
        // shift.
        words.push_back(std::move(word));
    }
    return true;
}

// Answers false in every case, so that callers can report and return in one statement. The host's
// own log gets the number and separate parameters; another log gets the finished sentence,
// converted by utf8ToSystem.
bool HostMappingFile::fail(const std::string& source, int lineNumber, const std::string& what)
{
    error_ = "Mapping file `" + source + "', line " + std::to_string(lineNumber) + ": " + what;
    if (auto* host = dynamic_cast<HostLogFile*>(log_))
        host->logNumbered(kMsgMappingFileBadLine, kORXError, {source, std::to_string(lineNumber), what});
    else if (log_)
        log_->logMessageString(utf8ToSystem(error_).c_str(), kORXError);
    return false;
}

bool HostMappingFile::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // On some platforms opening a folder as a stream succeeds, hence the separate test. The
    // error_code overload keeps a failing file system query from throwing.
    if (!in || std::filesystem::is_directory(path, ec))
        return unreadable(path,
                          std::filesystem::is_directory(path, ec) ? "it is a folder" : "it cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return unreadable(path, "reading it failed");
    return loadText(text.str(), path);
}

bool HostMappingFile::unreadable(const std::string& path, const std::string& reason)
{
    error_ = "Mapping file `" + path + "' could not be read: " + reason;
    if (auto* host = dynamic_cast<HostLogFile*>(log_))
        host->logNumbered(kMsgMappingFileUnreadable, kORXError, {path, reason});
    return false;
}

// Collects logical lines in `parsed' and appends them to lines_ at the very end, so a bad line
// leaves earlier loads untouched. Lines of a later load come after the older ones and therefore
// win in findLine. error_ is not cleared on success; only the return value tells whether this load
// worked.
bool HostMappingFile::loadText(std::string_view text, const std::string& sourceName)
{
    std::vector<Line> parsed;
    std::string pending;
    int pendingStart = 0;
    int lineNumber = 0;
    std::size_t pos = 0;
    // `<=' gives one more, empty line after a final line feed. That turn completes a line whose
    // trailing backslash was the last thing in the text.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (raw.find('\0') != std::string_view::npos)
            return fail(sourceName, lineNumber, "the line holds a NUL character");
        std::string_view body = trim(raw);
        // Comments and blank lines are skipped only between logical lines. After a backslash, a
        // line beginning with `#' is joined to the value like any other text, and a blank one ends
        // the continuation.
        if (pending.empty() && (body.empty() || body.front() == '#'))
            continue;
        if (pending.empty())
            pendingStart = lineNumber;
        const bool continues = !body.empty() && body.back() == '\\';
        if (continues)
            body.remove_suffix(1);
        if (!pending.empty())
            pending += ' ';
        pending += trim(body);
        // At the end of the text there is nothing left to join, so the line is completed even
        // though it ends in a backslash.
        if (continues && pos <= text.size())
            continue;
        // One logical line.
        Line line;
        line.lineNumber = pendingStart;
        std::size_t n = 0;
        while (n < pending.size() && isNameChar(pending[n]))
            ++n;
        if (n == 0)
            return fail(sourceName, pendingStart,
                        "a line must begin with a keyword, not `" + pending.substr(0, 1) + "'");
        if (n < pending.size() && !isBlank(pending[n]))
            return fail(sourceName, pendingStart,
                        "the keyword `" + pending.substr(0, n) + "' is followed by `" + pending.substr(n, 1) +
                            "'");
        line.name = pending.substr(0, n);
        line.value = std::string(trim(std::string_view(pending).substr(n)));
        std::string error;
        if (!splitMappingWords(line.value, line.words, error))
            return fail(sourceName, pendingStart, error);
        parsed.push_back(std::move(line));
        pending.clear();
    }
    lines_.insert(lines_.end(), parsed.begin(), parsed.end());
    return true;
}

HostMappingFile HostMappingFile::fromLines(std::initializer_list<std::string_view> lines, IORXLogFile* log)
{
    HostMappingFile file(log);
    std::string text;
    for (std::string_view l : lines) {
        text += l;
        text += '\n';
    }
    if (!file.loadText(text, "(lines)"))
        throw std::invalid_argument(file.lastError());
    return file;
}

const HostMappingFile::Line* HostMappingFile::findLine(const std::string& name) const
{
    // Searching backwards makes the last line of a name win. The pointer leads into lines_, so a
    // later loadText or addDirective can invalidate it.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

// Tries keyword plus suffix first and the type name plus suffix only when that is not found,
// whatever their order in the file. With GEODB_IN, GEODB and _WHERE, a GEODB_IN_WHERE line beats a
// later GEODB_WHERE line.
const HostMappingFile::Line* HostMappingFile::directive(const char* keyword, const char* typeName,
                                                        const char* suffix) const
{
    if (keyword && *keyword)
        if (const Line* l = findLine(str(keyword) + str(suffix)))
            return l;
    if (typeName && *typeName)
        return findLine(str(typeName) + str(suffix));
    return nullptr;
}

void HostMappingFile::badValue(const Line& line, const char* expected) const
{
    if (auto* host = dynamic_cast<HostLogFile*>(log_))
        host->logNumbered(kMsgMappingFileBadValue, kORXWarning, {line.name, line.value, expected});
}

int32_t HostMappingFile::fetchDirective(const char* keyword, const char* typeName, const char* suffix,
                                        IORXString& value) const
{
    const Line* l = directive(keyword, typeName, suffix);
    if (!l)
        return 0;
    // A line with a name and no value still counts as found: the answer is 1 and the value empty.
    assignTo(value, l->value);
    return 1;
}

int32_t HostMappingFile::fetchDirectiveList(const char* keyword, const char* typeName, const char* suffix,
                                            IORXStringArray& words) const
{
    const Line* l = directive(keyword, typeName, suffix);
    if (!l)
        return 0;
    // Words are added to what the caller's array already holds; it is not cleared.
    for (const std::string& w : l->words)
        words.append(w.c_str());
    return 1;
}

// A missing directive and any other value both answer 0. The whole value is compared, quotes
// included, so `"YES"' in quotes is not a yes.
int32_t HostMappingFile::fetchYesNo(const char* keyword, const char* typeName, const char* suffix) const
{
    const Line* l = directive(keyword, typeName, suffix);
    if (!l)
        return 0;
    for (const char* yes : {"YES", "Yes", "yes", "Y", "y"})
        if (l->value == yes)
            return 1;
    return 0;
}

int32_t HostMappingFile::fetchInteger(const char* keyword, const char* typeName, const char* suffix,
                                      int32_t& value) const
{
    const Line* l = directive(keyword, typeName, suffix);
    if (!l)
        return 0;
    std::string_view s = trim(l->value);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Rejects `12.5' because p stops at the point, and 2147483648 because it is out of range. The
    // caller's value is left as it was.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) {
        badValue(*l, "a 32-bit integer");
        return 0;
    }
    value = v;
    return 1;
}

int32_t HostMappingFile::fetchNumberDirective(const char* keyword, const char* typeName, const char* suffix,
                                              double& value) const
{
    const Line* l = directive(keyword, typeName, suffix);
    if (!l)
        return 0;
    double v;
    if (!parseDouble(l->value, v)) {
        badValue(*l, "a number");
        return 0;
    }
    value = v;
    return 1;
}

int32_t HostMappingFile::fetchEnvelopeDirective(const char* keyword, const char* typeName,
                                                double envelope[4]) const
{
    const Line* l = directive(keyword, typeName, "_SEARCH_ENVELOPE");
    if (!l)
        return 0;
    // Parsed into a local array, so that a bad third number cannot leave the caller's envelope
    // half changed.
    double v[4];
    if (l->words.size() != 4 || !parseDouble(l->words[0], v[0]) || !parseDouble(l->words[1], v[1]) ||
        !parseDouble(l->words[2], v[2]) || !parseDouble(l->words[3], v[3])) {
        badValue(*l, "four numbers (minimum x, minimum y, maximum x, maximum y)");
        return 0;
    }
    for (int i = 0; i < 4; ++i)
        envelope[i] = v[i];
    return 1;
}

int32_t HostMappingFile::fetchKeywordValue(const char* keyword, IORXString& value) const
{
    const Line* l = findLine(str(keyword));
    if (!l)
        return 0;
    assignTo(value, l->value);
    return 1;
}

// For `GEODB_IN_DEF roads geodb_type geodb_polyline lanes integer' the array gets the keyword and
// then the five words, of which roads, geodb_type and lanes are converted. Lines of other names
// are passed over for good, so looking for a second keyword needs startLineIteration first.
int32_t HostMappingFile::nextLineWithKeyword(const char* keyword, IORXStringArray& line)
{
    const std::string name = str(keyword);
    for (; cursor_ < lines_.size(); ++cursor_) {
        if (lines_[cursor_].name != name)
            continue;
        const Line& l = lines_[cursor_++];
        line.clear();
        line.append(l.name.c_str());
        // Words 0, 1, 3 ... of the value are the feature type and the names
        // of its attributes and settings.
        for (std::size_t i = 0; i < l.words.size(); ++i)
            line.append(i == 0 || i % 2 == 1 ? typedNameInSystemEncoding(l.words[i]).c_str()
                                             : l.words[i].c_str());
        return 1;
    }
    return 0;
}

// Unlike nextLineWithKeyword it converts no names.
int32_t HostMappingFile::nextLine(IORXStringArray& line)
{
    if (cursor_ >= lines_.size())
        return 0;
    const Line& l = lines_[cursor_++];
    line.clear();
    line.append(l.name.c_str());
    for (const std::string& w : l.words)
        line.append(w.c_str());
    return 1;
}

int32_t HostMappingFile::fetchKeywordList(const char* keyword, IORXStringArray& words) const
{
    const Line* l = findLine(str(keyword));
    if (!l)
        return 0;
    for (const std::string& w : l->words)
        words.append(w.c_str());
    return 1;
}

void HostMappingFile::addDirective(const char* name, const char* value)
{
    // lineNumber stays 0, and being last, the line overrides earlier ones of the same name.
    Line l;
    l.name = str(name);
    l.value = std::string(trim(str(value)));
    std::string error;
    if (!splitMappingWords(l.value, l.words, error))
        l.words = {l.value};  // an unbalanced quote: the value is one word
    lines_.push_back(std::move(l));
}

// Answers 0 when the mode is handled and 1 when it is not, the reverse of the lookups above. Ids
// come first, then definition lines in file order: ids `roads rivers' with definitions of roads
// and lakes give roads, rivers, lakes.
int32_t HostMappingFile::fetchFeatureTypes(const char* keyword, const char* typeName,
                                           const IORXStringArray& readerParams, const char* mode,
                                           IORXStringArray& featureTypes)
{
    const std::string m = str(mode);
    if (m != "FETCH_IDS_ONLY" && m != "FETCH_IDS_AND_DEFS")
        return 1;
    std::vector<std::string> ids;
    bool fromParams = false;
    // readerParams holds names and values in turn. Writing i + 1 < count() keeps an empty array
    // from wrapping around, as count() - 1 would.
    for (uint32_t i = 0; i + 1 < readerParams.count(); i += 2)
        if (std::string_view(readerParams.getElementText(i)) == "IDS") {
            std::string error;
            splitMappingWords(readerParams.getElementText(i + 1), ids, error);
            // Set even when the value has no words, so an IDS parameter always replaces the _IDS
            // directive.
            fromParams = true;
        }
    // The directive's words are in the escaped form; the reader's own
    // parameters hold narrow texts already.
    if (!fromParams)
        if (const Line* l = directive(keyword, typeName, "_IDS"))
            for (const std::string& word : l->words)
                ids.push_back(unescapeText(word, kSystemEncodingCode));
    auto add = [&](const std::string& type) {
        if (!type.empty() && !featureTypes.find(type.c_str()))
            featureTypes.append(type.c_str());
    };
    for (const std::string& id : ids)
        add(id);
    if (m == "FETCH_IDS_AND_DEFS") {
        const std::string def = str(keyword) + "_DEF";
        for (const Line& l : lines_)
            if (l.name == def && !l.words.empty())
                add(typedNameInSystemEncoding(l.words.front()));
    }
    return 0;
}

}  // namespace orxhost
