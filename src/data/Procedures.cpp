#include "Procedures.h"

#include "DbError.h"
#include "Schema.h"

#include <QDate>
#include <QRegularExpression>
#include <mutex>

namespace {

ColumnInfo col(const QString &name, FieldType t, int size = 0, int scale = 0)
{
    ColumnInfo c;
    c.name = name;
    c.type.type = t;
    c.type.size = size;
    c.type.scale = scale;
    return c;
}

QString param(const QVariantMap &p, const QString &name)
{
    for (auto it = p.begin(); it != p.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return QString();
}

// "'_Partner','_Region1'" (the form the edit dialog builds) to table names.
QStringList tableList(const QString &text)
{
    QStringList out;
    for (QString t : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        t = t.trimmed();
        t.remove(QLatin1Char('\''));
        t = t.trimmed();
        if (!t.isEmpty())
            out << SqlText::checkedIdentifier(t);
    }
    return out;
}

void spNadji(Connection &c, const QVariantMap &p, RowStore &out)
{
    const QString sta = SqlText::checkedExpression(param(p, QStringLiteral("sta")));
    const QString odakle = SqlText::checkedIdentifier(param(p, QStringLiteral("odakle")));
    const QString uslov = param(p, QStringLiteral("uslov")).trimmed();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(sta, odakle);
    if (!uslov.isEmpty())
        sql += QStringLiteral(" WHERE ") + SqlText::checkedExpression(uslov);
    c.exec(sql, p, &out);
    if (out.columnCount() > 0)
        out.info(0).name = sta;
}

void spVratiNotNullDefValue(Connection &c, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("TABLE_NAME"), FieldType::Text, 128), col(QStringLiteral("COLUMN_NAME"), FieldType::Text, 128)});
    const QString column = param(p, QStringLiteral("column_name")).trimmed();
    for (const QString &t : tableList(param(p, QStringLiteral("Tabele")))) {
        for (const SchemaColumn &sc : c.schema().columns(t)) {
            if (!sc.notNull || sc.hasDefault)
                continue;
            if (!column.isEmpty() && sc.name.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            const int r = out.appendRow();
            out.setValue(r, 0, SchemaNames::spelling(t));
            out.setValue(r, 1, sc.name);
        }
    }
}

void spVratiKoloneSaDefValue(Connection &c, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("COLUMN_NAME"), FieldType::Text, 128), col(QStringLiteral("COLUMN_DEF"), FieldType::Text, 4000)});
    for (const QString &t : tableList(param(p, QStringLiteral("Tabele")))) {
        for (const SchemaColumn &sc : c.schema().columns(t)) {
            if (!sc.hasDefault)
                continue;
            const int r = out.appendRow();
            out.setValue(r, 0, sc.name);
            out.setValue(r, 1, sc.defaultText);
        }
    }
}

void spPrimarniKljucevi(Connection &c, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("COLUMN_NAME"), FieldType::Text, 128)});
    const QString t = param(p, QStringLiteral("table_name")).trimmed();
    if (t.isEmpty())
        return;
    for (const QString &k : c.schema().primaryKey(SqlText::checkedIdentifier(t))) {
        const int r = out.appendRow();
        out.setValue(r, 0, k);
    }
}

void spKolone(Connection &c, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("COLUMN_NAME"), FieldType::Text, 128), col(QStringLiteral("NULLABLE"), FieldType::SmallInt),
                    col(QStringLiteral("COLUMN_DEF"), FieldType::Text, 4000), col(QStringLiteral("IS_NULLABLE"), FieldType::FixedText, 254)});
    const QString t = param(p, QStringLiteral("table_name")).trimmed();
    if (t.isEmpty())
        return;
    const QString pattern = param(p, QStringLiteral("column_name")).trimmed();
    QRegularExpression re;
    if (!pattern.isEmpty() && pattern != QLatin1String("%")) {
        // LIKE wildcards; escaping first would have hidden '%' behind a backslash.
        QString rx;
        for (QChar ch : pattern)
            rx += ch == QLatin1Char('%')   ? QStringLiteral(".*")
                  : ch == QLatin1Char('_') ? QStringLiteral(".")
                                           : QRegularExpression::escape(QString(ch));
        re = QRegularExpression(QLatin1Char('^') + rx + QLatin1Char('$'), QRegularExpression::CaseInsensitiveOption);
    }
    for (const SchemaColumn &sc : c.schema().columns(SqlText::checkedIdentifier(t))) {
        if (re.isValid() && !re.pattern().isEmpty() && !re.match(sc.name).hasMatch())
            continue;
        const int r = out.appendRow();
        out.setValue(r, 0, sc.name);
        out.setValue(r, 1, sc.notNull ? 0 : 1);
        if (sc.hasDefault)
            out.setValue(r, 2, sc.defaultText);
        out.setValue(r, 3, sc.notNull ? QStringLiteral("NO") : QStringLiteral("YES"));
    }
}

QString documentYearsSql(Engine e)
{
    return e == Engine::SQLite
               ? QStringLiteral("SELECT CAST(substr(DatFakture, 1, 4) AS INTEGER) AS y FROM _Fakt WHERE DatFakture IS NOT NULL "
                                "UNION SELECT CAST(substr(DatKalkul, 1, 4) AS INTEGER) FROM _Kalkul WHERE DatKalkul IS NOT NULL")
               : QStringLiteral("SELECT CAST(EXTRACT(YEAR FROM DatFakture) AS INTEGER) AS y FROM _Fakt WHERE DatFakture IS NOT NULL "
                                "UNION SELECT CAST(EXTRACT(YEAR FROM DatKalkul) AS INTEGER) FROM _Kalkul WHERE DatKalkul IS NOT NULL");
}

void spVratiMaxGodinu(Connection &c, const QVariantMap &, RowStore &out)
{
    RowStore years;
    c.exec(QStringLiteral("SELECT MAX(y) FROM (") + documentYearsSql(c.engine()) + QStringLiteral(") g"), {}, &years);
    out = RowStore({col(QStringLiteral("MaxGodina"), FieldType::Integer)});
    const int r = out.appendRow();
    // A database without documents works in the current year.
    out.setValue(r, 0, years.rowCount() && !years.isNull(0, 0) ? years.integer(0, 0) : QDate::currentDate().year());
}

void spVratiKatalogGodine(Connection &c, const QVariantMap &, RowStore &out)
{
    RowStore years;
    c.exec(QStringLiteral("SELECT y FROM (") + documentYearsSql(c.engine()) + QStringLiteral(") g ORDER BY y"), {}, &years);
    out = RowStore({col(QStringLiteral("Godina"), FieldType::Integer), col(QStringLiteral("Aktivna"), FieldType::Boolean)});
    const qint64 last = years.rowCount() ? years.integer(years.rowCount() - 1, 0) : QDate::currentDate().year();
    if (years.rowCount() == 0) {
        const int r = out.appendRow();
        out.setValue(r, 0, last);
        out.setValue(r, 1, true);
        return;
    }
    for (int i = 0; i < years.rowCount(); ++i) {
        const int r = out.appendRow();
        out.setValue(r, 0, years.integer(i, 0));
        out.setValue(r, 1, years.integer(i, 0) == last);
    }
}

void spConvertLatinToCyrillic(Connection &, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("Latinica"), FieldType::Text, 200)});
    const int r = out.appendRow();
    out.setValue(r, 0, latinToCyrillic(param(p, QStringLiteral("latin"))));
}

struct Registry {
    QList<Procedure> list;
    Registry()
    {
        auto text = [](const char *n, int size) { return ProcedureParam{QString::fromLatin1(n), FieldType::Text, size}; };
        auto code = [&](const char *name, QList<ProcedureParam> params, auto run) {
            list << Procedure{QString::fromLatin1(name), std::move(params), QString(), run, {}};
        };
        code("sp_Nadji", {text("sta", 100), text("odakle", 100), text("uslov", 100)}, spNadji);
        list << Procedure{QStringLiteral("sp_Tarife"),
                          {{QStringLiteral("tarifa"), FieldType::Integer, 0}, {QStringLiteral("datum"), FieldType::DateTime, 0}},
                          QStringLiteral("SELECT Sifra, VaziOd, Procenat FROM _TarifeDatum "
                                         "WHERE Sifra = CAST(:tarifa AS INTEGER) AND VaziOd <= CAST(:datum AS DATE) "
                                         "ORDER BY VaziOd DESC LIMIT 1"),
                          {},
                          {}};
        code("sp_VratiNotNullDefValue", {text("Tabele", 1000), text("column_name", 384)}, spVratiNotNullDefValue);
        code("sp_VratiKoloneSaDefValue", {text("Tabele", 1000)}, spVratiKoloneSaDefValue);
        code("sp_PrimarniKljucevi", {text("table_name", 128), text("table_owner", 128), text("table_qualifier", 128)},
             spPrimarniKljucevi);
        code("sp_Kolone",
             {text("table_name", 384), text("table_owner", 384), text("table_qualifier", 128), text("column_name", 384),
              {QStringLiteral("ODBCVer"), FieldType::Integer, 0}},
             spKolone);
        code("sp_VratiMaxGodinu", {}, spVratiMaxGodinu);
        code("sp_VratiKatalogGodine", {}, spVratiKatalogGodine);
        code("sp_ConvertLatinToCyrillic", {text("latin", 200)}, spConvertLatinToCyrillic);
    }
};

Registry &registry()
{
    static Registry r;
    return r;
}

QString plainName(const QString &name)
{
    QString n = name.trimmed();
    const int semi = int(n.indexOf(QLatin1Char(';')));
    if (semi >= 0)
        n.truncate(semi);
    return n;
}

} // namespace

namespace ProcedureCatalog {

const Procedure *find(const QString &name)
{
    const QString n = plainName(name);
    for (const Procedure &p : registry().list)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QStringList names()
{
    QStringList out;
    for (const Procedure &p : registry().list)
        out << p.name;
    return out;
}

void add(const Procedure &p)
{
    auto &l = registry().list;
    for (Procedure &q : l)
        if (q.name.compare(p.name, Qt::CaseInsensitive) == 0) {
            q = p;
            return;
        }
    l << p;
}

} // namespace ProcedureCatalog

StoredProc::StoredProc(const QString &objectName, QObject *parent) : Dataset(objectName, parent) {}

void StoredProc::setProcedureName(const QString &name)
{
    close();
    m_procName = plainName(name);
}

const Procedure &StoredProc::procedure() const
{
    const Procedure *p = ProcedureCatalog::find(m_procName);
    if (!p)
        throw DbError(DbError::Other, QStringLiteral("Procedura %1 ne postoji").arg(m_procName));
    return *p;
}

void StoredProc::fetch(RowStore &out)
{
    const Procedure &p = procedure();
    if (p.run) {
        p.run(*connection(), parameters(), out);
        return;
    }
    QHash<QString, TypeInfo> types = p.types;
    for (auto it = declaredTypes().begin(); it != declaredTypes().end(); ++it)
        types.insert(it.key(), it.value());
    connection()->exec(p.sql, parameters(), &out, types.isEmpty() ? nullptr : &types);
}

void StoredProc::execProc()
{
    if (!connection() || !connection()->isOpen())
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Procedura %1 nema otvorenu vezu sa bazom").arg(m_procName));
    const Procedure &p = procedure();
    RowStore ignored;
    if (p.run)
        p.run(*connection(), parameters(), ignored);
    else
        connection()->exec(p.sql, parameters());
}

QString latinToCyrillic(const QString &latin)
{
    static const QList<QPair<QString, QString>> digraphs = {
        {QStringLiteral("Lj"), QStringLiteral("Љ")}, {QStringLiteral("LJ"), QStringLiteral("Љ")}, {QStringLiteral("lj"), QStringLiteral("љ")},
        {QStringLiteral("Nj"), QStringLiteral("Њ")}, {QStringLiteral("NJ"), QStringLiteral("Њ")}, {QStringLiteral("nj"), QStringLiteral("њ")},
        {QStringLiteral("Dž"), QStringLiteral("Џ")}, {QStringLiteral("DŽ"), QStringLiteral("Џ")}, {QStringLiteral("dž"), QStringLiteral("џ")},
    };
    static const QString from = QStringLiteral("ABVGDĐEŽZIJKLMNOPRSTĆUFHCČŠabvgdđežzijklmnoprstćufhcčš");
    static const QString to = QStringLiteral("АБВГДЂЕЖЗИЈКЛМНОПРСТЋУФХЦЧШабвгдђежзијклмнопрстћуфхцчш");
    QString out;
    out.reserve(latin.size());
    for (int i = 0; i < latin.size();) {
        bool done = false;
        for (const auto &d : digraphs)
            if (latin.mid(i, 2) == d.first) {
                out += d.second;
                i += 2;
                done = true;
                break;
            }
        if (done)
            continue;
        const int k = int(from.indexOf(latin.at(i)));
        out += k >= 0 ? to.at(k) : latin.at(i);
        ++i;
    }
    return out;
}
