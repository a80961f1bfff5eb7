#include "platform/registry/RegistryText.h"

#include "platform/registry/ValueType.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quarnel::registry {
namespace {

constexpr std::string_view header = "Windows Registry Editor Version 5.00";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// --- writing ---

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

void appendHex(std::string& out, std::uint32_t number, int digits) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%0*x", digits, static_cast<unsigned>(number));
    out += buffer;
}

// Text + exactly one NUL, and nothing that would break the line.
bool isQuotableText(const std::vector<std::uint8_t>& data) {
    if (data.empty() || data.back() != 0) return false;
    return std::none_of(data.begin(), data.end() - 1,
                        [](std::uint8_t b) { return b == 0 || b == '\r' || b == '\n'; });
}

void appendData(std::string& out, const RegistryValue& value) {
    if (value.type == RegSz && isQuotableText(value.data)) {
        appendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size() - 1));
        return;
    }
    if (value.type == RegDword && value.data.size() == 4) {
        std::uint32_t number = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                               static_cast<std::uint32_t>(value.data[3]) << 24;
        out += "dword:";
        appendHex(out, number, 8);
        return;
    }
    if (value.type == RegBinary) {
        out += "hex:";
    } else {
        out += "hex(";
        appendHex(out, value.type, 1);
        out += "):";
    }
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0) out += ',';
        appendHex(out, value.data[i], 2);
    }
}

// --- reading ---

class Lines {
public:
    explicit Lines(std::string_view text) : rest(text) {}

    bool next(std::string_view& line) {
        if (rest.empty()) return false;
        std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

private:
    std::string_view rest;
};

std::string_view trim(std::string_view s) {
    constexpr std::string_view blanks = " \t";
    std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A quoted name or text at the start of s; s is left after the closing quote.
std::optional<std::string> takeQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return text;
        }
        if (c == '\\') {
            if (++i == s.size() || (s[i] != '\\' && s[i] != '"')) return std::nullopt;
            c = s[i];
        }
        text += c;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parseHexNumber(std::string_view digits, std::size_t maxDigits) {
    std::uint32_t number = 0;
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view list) {
    std::vector<std::uint8_t> bytes;
    if (trim(list).empty()) return bytes;
    while (true) {
        std::size_t comma = list.find(',');
        auto byte = parseHexNumber(trim(list.substr(0, comma)), 2);
        if (!byte) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        if (comma == std::string_view::npos) return bytes;
        list.remove_prefix(comma + 1);
    }
}

// The data after "=": its type and bytes. A hex list ending in \ continues on
// the next line.
std::optional<RegistryValue> parseData(std::string_view data, Lines& lines) {
    RegistryValue value;
    if (data.starts_with('"')) {
        auto text = takeQuoted(data);
        if (!text || !trim(data).empty()) return std::nullopt;
        value.type = RegSz;
        value.data.assign(text->begin(), text->end());
        value.data.push_back(0);
        return value;
    }
    if (startsWith(data, "dword:")) {
        auto number = parseHexNumber(trim(data.substr(6)), 8);
        if (!number) return std::nullopt;
        value.type = RegDword;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<std::uint8_t>(*number >> shift));
        return value;
    }
    if (startsWith(data, "hex:")) {
        value.type = RegBinary;
        data.remove_prefix(4);
    } else if (startsWith(data, "hex(")) {
        std::size_t close = data.find("):");
        auto type = close == std::string_view::npos ? std::nullopt
                                                    : parseHexNumber(data.substr(4, close - 4), 8);
        if (!type) return std::nullopt;
        value.type = *type;
        data.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    std::string list(trim(data));
    std::string_view next;
    while (!list.empty() && list.back() == '\\') {
        list.pop_back();
        if (!lines.next(next)) return std::nullopt;
        list += trim(next);
    }
    auto bytes = parseHexBytes(list);
    if (!bytes) return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

// "[ROOT\path]" → the key; nothing for an unknown root, a bad path or a deletion.
RegistryKey* parseKeyLine(std::string_view line, RegistryTree& tree) {
    if (line.size() < 2 || line.back() != ']') return nullptr;
    std::string_view name = line.substr(1, line.size() - 2);
    std::size_t slash = name.find('\\');
    auto root = rootFromName(name.substr(0, slash));
    if (!root) return nullptr;
    std::string_view path =
        slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
    if (slash != std::string_view::npos && (path.empty() || !isValidKeyPath(path))) return nullptr;
    return &addKey(tree, *root, path);
}

bool parseValueLine(std::string_view line, RegistryKey& key, Lines& lines) {
    std::string name;
    if (line.starts_with('@')) {
        line.remove_prefix(1);
    } else {
        auto quoted = takeQuoted(line);
        if (!quoted) return false;
        name = std::move(*quoted);
    }
    line = trim(line);
    if (!line.starts_with('=')) return false;
    auto value = parseData(trim(line.substr(1)), lines);
    if (!value) return false;
    value->name = std::move(name);
    setValue(key, std::move(*value));
    return true;
}

} // namespace

std::string formatRegistryText(const RegistryTree& tree) {
    std::string out;
    out += header;
    out += "\r\n\r\n";
    for (const RegistryKey& key : tree.keys) {
        out += '[';
        out += rootName(key.root);
        if (!key.path.empty()) {
            out += '\\';
            out += key.path;
        }
        out += "]\r\n";
        for (const RegistryValue& value : key.values) {
            if (value.name.empty())
                out += '@';
            else
                appendQuoted(out, value.name);
            out += '=';
            appendData(out, value);
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

std::optional<RegistryTree> parseRegistryText(std::string_view text) {
    if (startsWith(text, byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    Lines lines(text);
    std::string_view line;
    bool seenHeader = false;
    RegistryTree tree;
    RegistryKey* key = nullptr;
    while (lines.next(line)) {
        line = trim(line);
        // Empty lines and comments.
        if (line.empty() || line.starts_with(';')) continue;
        if (!seenHeader) {
            if (line != header) return std::nullopt;
            seenHeader = true;
            continue;
        }
        // A key: its values follow.
        if (line.starts_with('[')) {
            key = parseKeyLine(line, tree);
            if (!key) return std::nullopt;
            continue;
        }
        // A value of the current key.
        if (!key || !parseValueLine(line, *key, lines)) return std::nullopt;
    }
    if (!seenHeader) return std::nullopt;
    return tree;
}

} // namespace quarnel::registry
