#include "workspace/geodbworkspace.h"

#include "orx/iorxstring.h"

#include <string>

void GeodbWorkspace::splitSelectStatement(const IORXStringArray& words, uint32_t selectIndex, IORXString& columns,
                                          IORXString& tables, IORXString& whereClause)
{
    std::string parts[3];
    int part = 0;
    const uint32_t count = words.count();
    for (uint32_t i = selectIndex + 1; i < count; ++i) {
        const std::string word = words.getElementText(i);
        // FROM ends the column list and WHERE the table list, once each;
        // the words after WHERE are the condition as written.
        if ((part == 0 && word == "FROM") || (part == 1 && word == "WHERE")) {
            ++part;
            continue;
        }
        parts[part] += ' ';
        parts[part] += word;
    }
    for (std::string& text : parts) {
        const auto first = text.find_first_not_of(' ');
        const auto last = text.find_last_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    columns.assignN(parts[0].data(), static_cast<int32_t>(parts[0].size()));
    tables.assignN(parts[1].data(), static_cast<int32_t>(parts[1].size()));
    whereClause.assignN(parts[2].data(), static_cast<int32_t>(parts[2].size()));
}
