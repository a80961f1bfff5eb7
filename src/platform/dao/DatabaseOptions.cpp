#include "platform/dao/DatabaseOptions.h"

#include "platform/dao/DaoError.h"

#include <charconv>
#include <string>

namespace quarnel::dao {

namespace {

bool isNumber(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

void checkLocale(std::string_view locale) {
    bool hasLangId = false;
    while (!locale.empty()) {
        std::size_t semicolon = locale.find(';');
        std::string_view pair = locale.substr(0, semicolon);
        locale = semicolon == std::string_view::npos ? "" : locale.substr(semicolon + 1);
        if (pair.empty()) continue;
        std::size_t equals = pair.find('=');
        std::string_view key = pair.substr(0, equals);
        bool known = key == "LANGID" || key == "CP" || key == "COUNTRY";
        if (!known || equals == std::string_view::npos || !isNumber(pair.substr(equals + 1)))
            throw engineError(err::InvalidArgument, "Gebietsschema " + std::string(pair));
        hasLangId = hasLangId || key == "LANGID";
    }
    if (!hasLangId) throw engineError(err::InvalidArgument, "Gebietsschema ohne LANGID");
}

void checkOptions(int options) {
    if ((options & ~(DatabaseOption::Encrypt | DatabaseOption::Version30)) != 0)
        throw engineError(err::InvalidArgument, "Option " + std::to_string(options));
}

} // namespace

void checkCreateDatabase(std::string_view locale, int options) {
    checkLocale(locale);
    checkOptions(options);
}

} // namespace quarnel::dao
