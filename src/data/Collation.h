#pragma once
#include <QString>
#include <cstdint>
#include <string_view>

// Serbian Latin order without case: a b c č ć d đ e … s š t … z ž; other letters by
// code point after the Latin ones. Works on UTF-8 so large grids sort without
// converting every cell.
namespace Collation {
int compare(std::string_view a, std::string_view b);        // <0, 0, >0; ties broken by bytes
uint64_t prefixKey(std::string_view s);                     // orders like compare on the first four letters
bool startsWith(std::string_view value, std::string_view prefixFolded); // prefix already folded
bool contains(std::string_view value, std::string_view needleFolded);
std::string fold(std::string_view s);                      // lower case, for the two above
std::string fold(const QString &s);
} // namespace Collation
