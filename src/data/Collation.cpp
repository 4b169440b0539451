/*
 * Compares, sort-keys, lower-cases and searches UTF-8 text in a case-free Serbian Latin order by
 * giving each decoded code point a weight. Latin letters weigh 200 + 4 × their index, with č, ć,
 * đ, š and ž placed just after their base letter, ASCII non-letters keep their own code, and every
 * other code point weighs 400 or more. compare, sortKey and sort all rank by these weights, and
 * fold prepares patterns for startsWith and contains, which lower-case only the value side.
 */
#include "Collation.h"

#include <QChar>
#include <algorithm>
#include <vector>

namespace Collation {

namespace {
// Decodes one code point; malformed bytes come back as themselves.
inline char32_t next(std::string_view s, size_t &i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte gives the sequence length; a continuation byte (0x80..0xBF) gives 1 and is
    // returned as itself, as is a sequence that would run past the end.
    int len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
    if (i + size_t(len) > s.size() || len == 1) {
        ++i;
        return c;
    }
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = c & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    i += size_t(len);
    return cp;
}

inline char32_t lower(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    // A QChar holds one UTF-16 unit, so code points above the BMP are returned unchanged.
    if (cp > 0xFFFF)
        return cp;
    return QChar(char16_t(cp)).toLower().unicode();
}

// Weights fit 16 bits: ASCII non-letters 0..127, Latin letters 200..304, others above.
inline uint32_t weight(char32_t cp)
{
    cp = lower(cp);
    // The four-wide steps leave room after a letter: c weighs 208, č 209, ć 210, d 212.
    if (cp >= 'a' && cp <= 'z')
        return 200 + (cp - 'a') * 4;
    switch (cp) {
    case 0x010D: return 200 + ('c' - 'a') * 4 + 1; // č
    case 0x0107: return 200 + ('c' - 'a') * 4 + 2; // ć
    case 0x0111: return 200 + ('d' - 'a') * 4 + 1; // đ
    case 0x0161: return 200 + ('s' - 'a') * 4 + 1; // š
    case 0x017E: return 200 + ('z' - 'a') * 4 + 1; // ž
    default: break;
    }
    if (cp < 0x80)
        return cp;
    // The clamp keeps every weight at or below 65400, within 16 bits.
    return 400 + std::min<uint32_t>(cp, 65000);
}

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}
} // namespace

int compare(std::string_view a, std::string_view b)
{
    // Values in a sorted column often share a long head ("Petrović Trgovina …"):
    // whole code points within the identical bytes weigh the same, so skip them
    // without decoding and folding each one.
    const size_t same = size_t(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin());
    size_t i = 0;
    while (i < same) {
        const unsigned char c = static_cast<unsigned char>(a[i]);
        // A sequence that straddles the end of the shared bytes is left for the loop below. For
        // "ač" against "ać" the bytes differ at offset 2, inside the two-byte sequence starting at
        // 1, so scanning stops at 1 and both letters are decoded in full.
        const size_t len = c < 0xC0 ? 1 : (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : 2;
        if (i + len > same)
            break;
        i += len;
    }
    size_t j = i;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca < 0x80 && cb < 0x80) {
            if (ca == cb) {
                ++i;
                ++j;
                continue;
            }
            // Different ASCII bytes can still weigh the same ('A' and 'a' both weigh 200), so only
            // a weight difference decides.
            const uint32_t wa = weight(ca), wb = weight(cb);
            ++i;
            ++j;
            if (wa != wb)
                return wa < wb ? -1 : 1;
            continue;
        }
        const uint32_t wa = weight(next(a, i)), wb = weight(next(b, j));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // When one string runs out first with all weights equal, the longer one sorts later.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    // Equal weights are broken by raw bytes, so "A" sorts before "a" and only identical strings
    // compare as 0.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void sortKey(std::string_view s, uint64_t *words, int count)
{
    // One byte a letter, in the order of the weights above: ASCII non-letters
    // 1..128, Latin letters 129..233, 0 once the value has ended. Any other letter
    // is 255 and ends the key, since one byte cannot tell such letters apart.
    std::fill(words, words + count, uint64_t(0));
    const size_t bytes = size_t(count) * 8;
    size_t i = 0;
    for (size_t k = 0; k < bytes && i < s.size(); ++k) {
        const uint32_t w = weight(next(s, i));
        // Weights below 128 become 1..128 and letters 200..304 become 129..233 (ž: 301 → 230). The
        // first letter lands in the word's top byte, so comparing words as unsigned numbers
        // follows letter order.
        const uint64_t code = w < 128 ? w + 1 : (w >= 200 && w < 305) ? w - 71 : 255;
        words[k / 8] |= code << (56 - 8 * (k % 8));
        if (code == 255)
            break;
    }
}

std::string fold(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    // A byte that next returns as itself is written back as the UTF-8 encoding of that value.
    while (i < s.size())
        appendUtf8(out, lower(next(s, i)));
    return out;
}

std::string fold(const QString &s)
{
    const QByteArray u = s.toUtf8();
    return fold(std::string_view(u.constData(), size_t(u.size())));
}

void sort(QStringList &list)
{
    // Each string is converted to UTF-8 once here rather than on every comparison.
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(size_t(list.size()));
    for (const QString &s : list)
        keyed.emplace_back(s.toUtf8(), s);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return compare(std::string_view(a.first.constData(), size_t(a.first.size())),
                       std::string_view(b.first.constData(), size_t(b.first.size()))) < 0;
    });
    list.clear();
    for (const auto &k : keyed)
        list << k.second;
}

bool startsWith(std::string_view value, std::string_view p)
{
    size_t i = 0, j = 0;
    while (j < p.size()) {
        if (i >= value.size())
            return false;
        const unsigned char cv = static_cast<unsigned char>(value[i]);
        if (cv < 0x80) {
            // Only A–Z are lower-cased on the ASCII path, so the pattern must already be folded.
            const char lc = char((cv >= 'A' && cv <= 'Z') ? cv + 32 : cv);
            if (lc != p[j])
                return false;
            ++i;
            ++j;
            continue;
        }
        const char32_t a = lower(next(value, i));
        const char32_t b = next(p, j);
        if (a != b)
            return false;
    }
    return true;
}

bool contains(std::string_view value, std::string_view needle)
{
    if (needle.empty())
        return true;
    // Tries every start position in turn, so the cost grows with the value's length times the
    // pattern's length.
    for (size_t start = 0; start < value.size(); ++start) {
        // Only start at code-point boundaries.
        if ((static_cast<unsigned char>(value[start]) & 0xC0) == 0x80)
            continue;
        if (startsWith(value.substr(start), needle))
            return true;
    }
    return false;
}

} // namespace Collation
