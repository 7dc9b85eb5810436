// The text forms of OLE dates that VariantChangeType reads and writes.
#include "com/oledate.h"

#include <cstdio>
#include <optional>

namespace com {

namespace {

std::u16string widen(const char* text)
{
    std::u16string result;
    while (*text)
        result.push_back(static_cast<char16_t>(*text++));
    return result;
}

// A cursor over the text being read.
class Reader {
public:
    explicit Reader(std::u16string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    char16_t peek() const { return atEnd() ? u'\0' : text_[pos_]; }
    void skipBlanks()
    {
        while (!atEnd() && (peek() == u' ' || peek() == u'\t'))
            ++pos_;
    }
    // Moves on only when the next character is c. Callers pass real characters, since peek()
    // answers NUL at the end.
    bool accept(char16_t c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }
    // Reads 1..maxDigits decimal digits; digits counts them.
    std::optional<int> number(int maxDigits, int* digits = nullptr)
    {
        int value = 0, n = 0;
        // Reaching maxDigits is no failure: the remaining digits stay for the caller. With a limit
        // of 4, "12345" gives 1234 and the next peek() sees '5', which a separator check then
        // refuses.
        while (!atEnd() && peek() >= u'0' && peek() <= u'9' && n < maxDigits) {
            value = value * 10 + (peek() - u'0');
            ++pos_;
            ++n;
        }
        if (digits)
            *digits = n;
        if (n == 0)
            return std::nullopt;
        return value;
    }
    // Case-insensitive "AM" or "PM": 0, 12, or -1 when neither.
    int meridiem()
    {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        // Both letters are checked before the cursor moves, so an answer of -1 has consumed
        // nothing.
        if (pos_ + 1 < text_.size() && lower(text_[pos_ + 1]) == u'm') {
            char16_t c = lower(text_[pos_]);
            if (c == u'a' || c == u'p') {
                pos_ += 2;
                return c == u'a' ? 0 : 12;
            }
        }
        return -1;
    }
    std::size_t position() const { return pos_; }
    void rewind(std::size_t pos) { pos_ = pos; }

private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
};

// The number of digits typed decides, not the value: "05" becomes 2005 while "0005" stays year 5.
// Two-digit years split at 30, so 29 is 2029 and 30 is 1930.
int fullYear(int year, int digits)
{
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// "M/D/Y", "Y-M-D" or "Y/M/D" (a year of more than two digits first).
bool readDate(Reader& in, SYSTEMTIME& t)
{
    int d1 = 0, d2 = 0, d3 = 0;
    auto a = in.number(4, &d1);
    if (!a)
        return false;
    char16_t sep = in.peek();
    if (sep != u'/' && sep != u'-')
        return false;
    in.accept(sep);
    auto b = in.number(2, &d2);
    if (!b || !in.accept(sep))
        return false;
    auto c = in.number(4, &d3);
    if (!c)
        return false;
    // Three or more leading digits mean the year comes first, as in "2024-3-5". The parts get no
    // range check here; t is written only once the whole date has been read, so a failed attempt
    // leaves it unchanged.
    if (d1 > 2) {
        t.wYear = static_cast<WORD>(*a);
        t.wMonth = static_cast<WORD>(*b);
        t.wDay = static_cast<WORD>(*c);
    } else {
        // Month first is accepted only with slashes: "3/5/2024" passes, "3-5-2024" does not.
        if (sep != u'/')
            return false;
        t.wMonth = static_cast<WORD>(*a);
        t.wDay = static_cast<WORD>(*b);
        t.wYear = static_cast<WORD>(fullYear(*c, d3));
    }
    return true;
}

// "h:mm[:ss[.fff]]" with an optional AM/PM.
bool readTime(Reader& in, SYSTEMTIME& t)
{
    auto h = in.number(2);
    if (!h || !in.accept(u':'))
        return false;
    auto m = in.number(2);
    if (!m)
        return false;
    int s = 0, ms = 0;
    if (in.accept(u':')) {
        auto sec = in.number(2);
        if (!sec)
            return false;
        s = *sec;
        if (in.accept(u'.')) {
            int digits = 0;
            auto frac = in.number(3, &digits);
            if (!frac)
                return false;
            // Scales by the digits read, so ".5" is 500 ms, ".05" is 50 ms and ".123" is 123 ms.
            ms = *frac * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
            // Finer digits are cut.
            while (in.number(1))
                ;
        }
    }
    in.skipBlanks();
    int hour = *h;
    int offset = in.meridiem();
    if (offset >= 0) {
        // With AM or PM the hour must be 1 to 12. The remainder turns 12 into 0 before the offset
        // is added: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + offset;
    }
    if (hour > 23 || *m > 59 || s > 59)
        return false;
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(*m);
    t.wSecond = static_cast<WORD>(s);
    t.wMilliseconds = static_cast<WORD>(ms);
    return true;
}

}  // namespace

bool formatDate(DATE date, std::u16string& text)
{
    SYSTEMTIME t;
    if (!VariantTimeToSystemTime(date, &t))
        return false;
    // 30 December 1899 is day zero of OLE dates, so a value on that day is shown as a time alone:
    // 0.5 gives "12:00:00 PM", and 0 gives "12:00:00 AM" because the midnight shortcut below
    // applies only when a date is written.
    bool timeAlone = t.wYear == 1899 && t.wMonth == 12 && t.wDay == 30;
    // Milliseconds are left out of this test, as they are never printed.
    bool midnight = t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0;
    char buf[64];
    std::string out;
    if (!timeAlone) {
        std::snprintf(buf, sizeof buf, "%u/%u/%u", unsigned(t.wMonth), unsigned(t.wDay), unsigned(t.wYear));
        out = buf;
        if (midnight) {
            text = widen(out.c_str());
            return true;
        }
        out += ' ';
    }
    unsigned hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u %s", hour12, unsigned(t.wMinute), unsigned(t.wSecond),
                  t.wHour < 12 ? "AM" : "PM");
    out += buf;
    text = widen(out.c_str());
    return true;
}

bool parseDate(std::u16string_view text, DATE& date)
{
    SYSTEMTIME t;
    // Day zero stands in for the date when the text holds only a time, which makes the result a
    // pure day fraction.
    t.wYear = 1899;
    t.wMonth = 12;
    t.wDay = 30;
    Reader in(text);
    in.skipBlanks();
    std::size_t start = in.position();
    bool haveDate = readDate(in, t);
    if (!haveDate) {
        // readDate() may have eaten digits before giving up: for "10:30" it reads 10 and stops at
        // the colon. The time must be read again from the start.
        in.rewind(start);
        if (!readTime(in, t))
            return false;
    } else {
        std::size_t afterDate = in.position();
        bool iso = in.accept(u'T');
        in.skipBlanks();
        if (!in.atEnd()) {
            // A time after the date needs a 'T' or a blank before it. In "1/2/20241:30" the year
            // takes four digits, the cursor has not moved since, and the text is refused.
            if (!iso && in.position() == afterDate)
                return false;
            if (!readTime(in, t))
                return false;
        } else if (iso) {
            // A 'T' promises a time, so "2024-03-05T" with nothing behind it is not a date.
            return false;
        }
    }
    in.skipBlanks();
    if (!in.atEnd())
        return false;
    return SystemTimeToVariantTime(&t, &date) == TRUE;
}

}  // namespace com
