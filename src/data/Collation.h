#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>

// Serbian Latin order without case: a b c č ć d đ e … s š t … z ž; other letters by
// code point after the Latin ones. Works on UTF-8 so large grids sort without
// converting every cell.
namespace Collation {
int compare(std::string_view a, std::string_view b);        // <0, 0, >0; ties broken by bytes
// Words that, compared as unsigned numbers one after another, order values as
// compare does or tie; only a tie needs compare.
void sortKey(std::string_view s, uint64_t *words, int count);
bool startsWith(std::string_view value, std::string_view prefixFolded); // prefix already folded
bool contains(std::string_view value, std::string_view needleFolded);
std::string fold(std::string_view s);                      // lower case, for the two above
std::string fold(const QString &s);
// Lists the user picks from (business lines, databases), in this order on both engines.
void sort(QStringList &list);
} // namespace Collation
