/* Text helpers that the library and the simulated platform share: case-insensitive comparison, bounded
 * copies and range-checked number parsing. Header-only; nothing here calls a platform service. */
#ifndef PLATFORM_TEXT_KIT_H
#define PLATFORM_TEXT_KIT_H

#ifdef __cplusplus
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace textkit {

constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/* Equal ignoring the case of ASCII letters. */
constexpr bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

/* Null-safe form for C texts: two nulls are equal, a null and a text are not. */
inline bool equalNoCase(const char *a, const char *b) {
    if (a == nullptr || b == nullptr) return a == b;
    // One pass, ending at the first difference (no lengths measured first).
    for (;; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
        if (*a == '\0') return true;
    }
}

/* Orders two texts ignoring the case of ASCII letters over at most n bytes (as strncasecmp): <0, 0 or >0. */
constexpr int compareNoCase(std::string_view a, std::string_view b, size_t n = std::string_view::npos) {
    const size_t la = a.size() < n ? a.size() : n, lb = b.size() < n ? b.size() : n;
    for (size_t i = 0; i < la && i < lb; ++i) {
        const unsigned char ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

constexpr bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

inline std::string toLower(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = lowerAscii(c);
    return out;
}

inline std::string toUpper(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = upperAscii(c);
    return out;
}

/* Copies at most cap - 1 bytes of text and ends them with a zero byte; nothing when cap is 0. */
inline void copyBounded(char *out, size_t cap, std::string_view text) {
    if (out == nullptr || cap == 0) return;
    const size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
    if (n > 0) std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

/* Calls item(key, value) for every "key=value" item of a property list (items joined by ","), in list order; an
 * item without "=" is skipped. */
template <typename Item>
void forEachListItem(std::string_view list, Item item) {
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view one = list.substr(pos, end - pos);
        if (const size_t eq = one.find('='); eq != std::string_view::npos) item(one.substr(0, eq), one.substr(eq + 1));
        pos = end + 1;
    }
}

/* The buffer of a platform read that answers a text of at most size - 1 characters. It is not filled in advance:
 * the answer touches only the bytes it writes (a list of a few kilobytes in a buffer of 64), and until it writes
 * the buffer reads as empty. text() is the answer, cut at the last byte. */
class ReadBuffer {
public:
    explicit ReadBuffer(size_t size) : size_(size == 0 ? 1 : size), data_(new char[size_]) { data_[0] = '\0'; }
    char *data() { return data_.get(); }
    uint32_t size() const { return static_cast<uint32_t>(size_); }
    const char *text() {
        data_[size_ - 1] = '\0';
        return data_.get();
    }

private:
    size_t size_;
    std::unique_ptr<char[]> data_;
};

/* A whole decimal number (digits only, an optional leading '-' for signed types) within [lo, hi]. */
template <typename T>
bool parseDecimal(std::string_view text, T lo, T hi, T &out) {
    static_assert(std::is_integral_v<T>);
    if (text.empty()) return false;
    T value{};
    const char *first = text.data(), *last = text.data() + text.size();
    if constexpr (std::is_unsigned_v<T>) {
        if (*first == '-' || *first == '+') return false;
    } else {
        if (*first == '+') return false;
    }
    auto [end, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || end != last || value < lo || value > hi) return false;
    out = value;
    return true;
}

/* Every byte a decimal digit, at least one. */
constexpr bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

/* Decodes the UTF-8 sequence that begins at text[at]: its code point in c and its length in n. False when the
 * bytes there are no UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate, a code point
 * beyond U+10FFFF, a sequence cut short by the end of the text). */
constexpr bool nextUtf8(std::string_view text, size_t at, uint32_t &c, size_t &n) {
    if (at >= text.size()) return false;
    const auto b = static_cast<unsigned char>(text[at]);
    n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > text.size() - at) return false;
    c = n == 1 ? b : b & (0x7Fu >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(text[at + k]);
        if ((t & 0xC0) != 0x80) return false;
        c = (c << 6) | (t & 0x3Fu);
    }
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    return c >= kLeast[n] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

/* True when the whole text is UTF-8. */
constexpr bool validUtf8(std::string_view text) {
    uint32_t c = 0;
    size_t n = 0;
    for (size_t at = 0; at < text.size(); at += n)
        if (!nextUtf8(text, at, c, n)) return false;
    return true;
}

/* True when the text holds a control character (below 0x20, or DEL). */
constexpr bool hasControl(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

/* The hexadecimal digit of a value 0 to 15, in lower or upper case. */
constexpr char hexDigit(unsigned nibble, bool upper = false) {
    return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[nibble & 0xF];
}
/* The two hexadecimal digits of a byte, appended to out. */
inline void appendHex(std::string &out, unsigned char byte, bool upper = false) {
    out += hexDigit(byte >> 4, upper);
    out += hexDigit(byte & 0xF, upper);
}
/* Bytes as hexadecimal text, two digits a byte. */
inline std::string hex(const void *data, size_t n, bool upper = false) {
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) appendHex(out, static_cast<const unsigned char *>(data)[i], upper);
    return out;
}
inline std::string hex(std::string_view bytes, bool upper = false) { return hex(bytes.data(), bytes.size(), upper); }

/* Text for an XML attribute value or element: "&", "<", ">" and the double quote as references. */
inline std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

/* Outside text as data for one line of a log, a trace or a display: every control character is written as
 * \xNN, so that the text can never end its line or begin another. */
inline std::string asData(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out += c;
            continue;
        }
        out += "\\x";
        appendHex(out, u, true);
    }
    return out;
}

/* A log or trace line whose text may hold outside text: its own line end (one trailing "\n") is kept, every
 * other control character becomes data. */
inline std::string asDataLine(std::string_view line) {
    const bool end = !line.empty() && line.back() == '\n';
    if (end) line.remove_suffix(1);
    std::string out = asData(line);
    if (end) out += '\n';
    return out;
}

/* True when a component of a slash-separated path is "..". */
constexpr bool hasParentComponent(std::string_view path) {
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(pos, end - pos) == "..") return true;
        pos = end + 1;
    }
    return false;
}

} // namespace textkit
#endif

#endif
