#include "TextMatch.h"

#include <atomic>
#include <iterator>

namespace TextMatch {

namespace {
// Capitals and their small letters, beyond A-Z.
constexpr char16_t serbianCapitals[] = {u'Č', u'Ć', u'Š', u'Ž', u'Đ'};
constexpr char16_t serbianSmall[] = {u'č', u'ć', u'š', u'ž', u'đ'};

QString freshName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tm%1").arg(++counter);
}
} // namespace

QString fold(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            c = QChar(char16_t(u + 32));
            continue;
        }
        for (size_t i = 0; i < std::size(serbianCapitals); ++i)
            if (u == serbianCapitals[i])
                c = QChar(serbianSmall[i]);
    }
    return out;
}

QString foldSql(const QString &expression, Engine engine, QVariantMap &params)
{
    // Neither engine's LOWER will do: SQLite's folds A-Z only, PostgreSQL's
    // follows the server's locale. Both are told exactly which letters fold.
    if (engine == Engine::PostgreSQL) {
        QString from = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), to = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        for (size_t i = 0; i < std::size(serbianCapitals); ++i) {
            from += QChar(serbianCapitals[i]);
            to += QChar(serbianSmall[i]);
        }
        const QString f = freshName(), t = freshName();
        params.insert(f, from);
        params.insert(t, to);
        return QStringLiteral("TRANSLATE(CAST(%1 AS VARCHAR), CAST(:%2 AS VARCHAR), CAST(:%3 AS VARCHAR))").arg(expression, f, t);
    }
    // SQLite's LOWER folds exactly A-Z; the five capitals are replaced one by one.
    QString sql = QStringLiteral("LOWER(%1)").arg(expression);
    for (size_t i = 0; i < std::size(serbianCapitals); ++i)
        sql = QStringLiteral("REPLACE(%1, char(%2), char(%3))").arg(sql).arg(int(serbianCapitals[i])).arg(int(serbianSmall[i]));
    return sql;
}

SqlCondition equals(const QString &column, const QString &value, Engine engine)
{
    QVariantMap params;
    const QString folded = foldSql(SqlText::checkedIdentifier(column), engine, params);
    const QString p = freshName();
    params.insert(p, fold(value));
    return SqlCondition(folded + QStringLiteral(" = :") + p, params);
}

} // namespace TextMatch
