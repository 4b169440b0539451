/*
 * Keeps a catalogue of named procedures that callers run as if they were stored procedures. Each
 * is either an SQL query with named parameters or a C++ function run against the connection. The
 * built-ins are declared on the first use of the catalogue, later add() calls follow, and every
 * entry is validated before it is stored; an entry with the same name replaces the earlier one.
 * StoredProc looks its procedure up by name on each use and converts every parameter to its
 * declared type. It then either runs the function and filters the rows in memory, or runs the
 * query through the narrowed select.
 */
#include "Procedures.h"

#include "DbError.h"
#include "DocumentProcedures.h"
#include "ReportQueries.h"
#include "Schema.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {

// Describes one result column of a code procedure, which builds its RowStore itself instead of
// reading it from a server.
ColumnInfo col(const QString &name, FieldType t, int size = 0, int scale = 0)
{
    ColumnInfo c;
    c.name = name;
    c.type.type = t;
    c.type.size = size;
    c.type.scale = scale;
    return c;
}

// Finds a parameter by name whatever its case, and the first match wins. A missing parameter reads
// as an empty string.
QString textParam(const QVariantMap &p, const QString &name)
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
        // Quotes are removed after trimming, and the rest is trimmed again, so " '_Partner' "
        // yields _Partner. Pieces left empty are dropped, and each name goes through
        // SqlText::checkedIdentifier.
        t.remove(QLatin1Char('\''));
        t = t.trimmed();
        if (!t.isEmpty())
            out << SqlText::checkedIdentifier(t);
    }
    return out;
}

// Builds SELECT sta FROM odakle, with WHERE uslov added only when uslov is not empty. These texts
// are spliced into the SQL rather than bound, so each passes SqlText's checks first. The whole
// parameter map still goes to exec, which binds any named parameters written inside the condition.
void spNadji(Connection &c, const QVariantMap &p, RowStore &out)
{
    const QString sta = SqlText::checkedExpression(textParam(p, QStringLiteral("sta")));
    const QString odakle = SqlText::checkedIdentifier(textParam(p, QStringLiteral("odakle")));
    const QString uslov = textParam(p, QStringLiteral("uslov")).trimmed();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(sta, odakle);
    if (!uslov.isEmpty())
        sql += QStringLiteral(" WHERE ") + SqlText::checkedExpression(uslov);
    c.exec(sql, p, &out);
    // The first column is renamed to the expression text, so a caller reads the value by the same
    // string it asked for.
    if (out.columnCount() > 0)
        out.info(0).name = sta;
}

// For each table named in Tabele, lists the columns that are NOT NULL and have no default, the
// ones an insert must fill. A non-empty column_name keeps only that column, compared without case.
// The two result columns exist even when no row matches.
void spVratiNotNullDefValue(Connection &c, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("TABLE_NAME"), FieldType::Text, 128), col(QStringLiteral("COLUMN_NAME"), FieldType::Text, 128)});
    const QString column = textParam(p, QStringLiteral("column_name")).trimmed();
    for (const QString &t : tableList(textParam(p, QStringLiteral("Tabele")))) {
        for (const SchemaColumn &sc : c.schema().columns(t)) {
            if (!sc.notNull || sc.hasDefault)
                continue;
            if (!column.isEmpty() && sc.name.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            const int r = out.appendRow();
            // The table is reported in its schema spelling rather than as the caller typed it.
            out.setValue(r, 0, SchemaNames::spelling(t));
            out.setValue(r, 1, sc.name);
        }
    }
}

// Lists every column that has a default, with its default text, across all tables named in Tabele.
// The result does not say which table a column belongs to.
void spVratiKoloneSaDefValue(Connection &c, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("COLUMN_NAME"), FieldType::Text, 128), col(QStringLiteral("COLUMN_DEF"), FieldType::Text, 4000)});
    for (const QString &t : tableList(textParam(p, QStringLiteral("Tabele")))) {
        for (const SchemaColumn &sc : c.schema().columns(t)) {
            if (!sc.hasDefault)
                continue;
            const int r = out.appendRow();
            out.setValue(r, 0, sc.name);
            out.setValue(r, 1, sc.defaultText);
        }
    }
}

// Returns the primary-key columns of one table. table_owner and table_qualifier are declared but
// never read, and an empty table name gives the column with no rows.
void spPrimarniKljucevi(Connection &c, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("COLUMN_NAME"), FieldType::Text, 128)});
    const QString t = textParam(p, QStringLiteral("table_name")).trimmed();
    if (t.isEmpty())
        return;
    for (const QString &k : c.schema().primaryKey(SqlText::checkedIdentifier(t))) {
        const int r = out.appendRow();
        out.setValue(r, 0, k);
    }
}

// Describes the columns of one table, reading column_name as a LIKE pattern. An empty pattern, or
// "%", leaves re with an empty pattern, and the filter below then keeps every column.
void spKolone(Connection &c, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("COLUMN_NAME"), FieldType::Text, 128), col(QStringLiteral("NULLABLE"), FieldType::SmallInt),
                    col(QStringLiteral("COLUMN_DEF"), FieldType::Text, 4000), col(QStringLiteral("IS_NULLABLE"), FieldType::FixedText, 254)});
    const QString t = textParam(p, QStringLiteral("table_name")).trimmed();
    if (t.isEmpty())
        return;
    const QString pattern = textParam(p, QStringLiteral("column_name")).trimmed();
    QRegularExpression re;
    if (!pattern.isEmpty() && pattern != QLatin1String("%")) {
        // LIKE wildcards; escaping first would have hidden '%' behind a backslash.
        QString rx;
        // Example: "Dat%" becomes "^Dat.*$" and "A_c" becomes "^A.c$". Every other character is
        // escaped on its own, and the match ignores case.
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
        // NULLABLE is 0 for NOT NULL and 1 otherwise. COLUMN_DEF stays unset when the column has
        // no default.
        out.setValue(r, 1, sc.notNull ? 0 : 1);
        if (sc.hasDefault)
            out.setValue(r, 2, sc.defaultText);
        out.setValue(r, 3, sc.notNull ? QStringLiteral("NO") : QStringLiteral("YES"));
    }
}

// Yields the distinct years (UNION drops duplicates) on which any _Fakt or _Kalkul row is dated.
// On SQLite the year is cast from the first four characters of the stored value; on the other
// engine it is extracted from the date.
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
    // MAX over no rows still returns one row holding NULL, hence the null test below.
    c.exec(QStringLiteral("SELECT MAX(y) FROM (") + documentYearsSql(c.engine()) + QStringLiteral(") g"), {}, &years);
    out = RowStore({col(QStringLiteral("MaxGodina"), FieldType::Integer)});
    const int r = out.appendRow();
    // A database without documents works in the current year.
    out.setValue(r, 0, years.rowCount() && !years.isNull(0, 0) ? years.integer(0, 0) : QDate::currentDate().year());
}

// Returns each year that has documents, in ascending order, and flags only the latest as Aktivna.
// Example: years 2022 and 2023 give (2022, false) and (2023, true). With no documents the current
// year is returned alone, flagged.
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

// Wraps latinToCyrillic as a result of one row and one column.
void spConvertLatinToCyrillic(Connection &, const QVariantMap &p, RowStore &out)
{
    out = RowStore({col(QStringLiteral("Latinica"), FieldType::Text, 200)});
    const int r = out.appendRow();
    out.setValue(r, 0, latinToCyrillic(textParam(p, QStringLiteral("latin"))));
}

// Drops a ';' suffix, so "sp_Nadji;1" and "sp_Nadji" name the same entry.
QString plainName(const QString &name)
{
    QString n = name.trimmed();
    const int semi = int(n.indexOf(QLatin1Char(';')));
    if (semi >= 0)
        n.truncate(semi);
    return n;
}

// Drops one leading '@' or ':', so "@datum", ":datum" and "datum" name the same parameter.
QString bareName(const QString &name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('@')) || n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n;
}

// Names the kind of value a parameter type wants, for wrongValue's message; unlisted types get a
// generic word.
QString expected(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: return QStringLiteral("ceo broj");
    case FieldType::Float:
    case FieldType::Decimal: return QStringLiteral("broj");
    case FieldType::Date:
    case FieldType::DateTime: return QStringLiteral("datum");
    case FieldType::Boolean: return QStringLiteral("da ili ne");
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo: return QStringLiteral("tekst");
    default: break;
    }
    return QStringLiteral("vrednost");
}

[[noreturn]] void wrongValue(const Procedure &p, const ProcedureParam &pp, const QVariant &v)
{
    throw DbError(DbError::Other, QStringLiteral("%1: parametar @%2 ne prima vrednost '%3' (očekuje se %4)")
                                      .arg(p.name, pp.name, v.toString(), expected(pp.type)));
}

// The message lists the declared parameters, each with '@', so the caller sees what the procedure
// does accept.
[[noreturn]] void unknownParameter(const Procedure &p, const QString &name)
{
    QStringList known;
    for (const ProcedureParam &pp : p.params)
        known << QLatin1Char('@') + pp.name;
    throw DbError(DbError::Other, QStringLiteral("%1: nema parametar @%2 (ima: %3)")
                                      .arg(p.name, bareName(name), known.isEmpty() ? QStringLiteral("nijedan") : known.join(QStringLiteral(", "))));
}

// "2024-01-05 17:30:00" or "2024-01-05T17:30:00"; invalid otherwise.
QDateTime momentFromText(const QString &t)
{
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    return dt.isValid() ? dt : QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// "2024-01-05", "05.01.2024", "5.1.2024", or the day of a moment; invalid otherwise.
QDate dateFromText(const QString &t)
{
    // Text longer than a plain date is read as a moment, and its day is kept. Otherwise the ISO
    // form is tried first, then dd.MM.yyyy, then the looser d.M.yyyy, which takes one-digit parts
    // such as "5.1.2024".
    if (t.size() > 10)
        return momentFromText(t).date();
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return d;
}

// The integer QMetaType ids that checkedValue treats as whole numbers; bool and char are not among
// them.
bool isWholeNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: break;
    }
    return false;
}

// The catalogue itself: created on the first call and shared by every function in this file.
QList<Procedure> &entries()
{
    static QList<Procedure> list;
    return list;
}

// Validates a copy of a procedure, then stores it. The name, without any ';' suffix, must not be
// empty. The procedure must have exactly one of SQL text and code: the test throws both when SQL
// is empty and code absent, and when SQL and code are both present. Parameters need a name and a
// type and may not repeat, compared without case. Every :name in the SQL must be declared.
void addChecked(const Procedure &in)
{
    Procedure p = in;
    p.name = plainName(p.name);
    if (p.name.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("Procedura bez imena"));
    if (p.sql.trimmed().isEmpty() == !p.run)
        throw DbError(DbError::Other, QStringLiteral("%1: procedura je ili upit ili kod").arg(p.name));
    for (int i = 0; i < p.params.size(); ++i) {
        const ProcedureParam &pp = p.params.at(i);
        if (pp.name.isEmpty() || pp.type == FieldType::Unknown)
            throw DbError(DbError::Other, QStringLiteral("%1: parametar bez imena ili tipa").arg(p.name));
        for (int j = 0; j < i; ++j)
            if (p.params.at(j).name.compare(pp.name, Qt::CaseInsensitive) == 0)
                throw DbError(DbError::Other, QStringLiteral("%1: parametar @%2 je naveden dva puta").arg(p.name, pp.name));
    }
    for (const QString &n : SqlText::parameterNames(p.sql))
        if (!p.findParam(n))
            throw DbError(DbError::Other, QStringLiteral("%1: upit koristi parametar :%2 koji nije naveden").arg(p.name, n));
    // A condition parameter carries SQL text that is spliced into the query. It must therefore be
    // a text parameter, and the procedure must be callable only from code.
    if (!p.conditionParam.isEmpty()) {
        const ProcedureParam *c = p.findParam(p.conditionParam);
        if (!c || !isTextType(c->type))
            throw DbError(DbError::Other, QStringLiteral("%1: uslov @%2 nije tekstualni parametar").arg(p.name, p.conditionParam));
        if (!p.codeOnly)
            throw DbError(DbError::Other, QStringLiteral("%1: uslov @%2 je SQL tekst, pa je procedura samo za kod programa")
                                              .arg(p.name, p.conditionParam));
    }
    // An existing entry with the same name, in any case, is replaced in place; otherwise the new
    // one is appended.
    for (Procedure &q : entries())
        if (q.name.compare(p.name, Qt::CaseInsensitive) == 0) {
            q = p;
            return;
        }
    entries() << p;
}

// The framework's procedures (the common data module's).
void declareCommon()
{
    const FieldType text = FieldType::Text;
    // sp_Nadji splices uslov into its SQL. It therefore declares that parameter as its condition
    // and is marked code-only, which addChecked requires.
    addChecked(Procedure::code(QStringLiteral("sp_Nadji"), spNadji)
                   .param(QStringLiteral("sta"), text, 100)
                   .param(QStringLiteral("odakle"), text, 100)
                   .param(QStringLiteral("uslov"), text, 100)
                   .condition(QStringLiteral("uslov"))
                   .onlyFromCode());
    // Picks the rate of one tarifa in force on datum: the row with the latest VaziOd not after
    // that day.
    addChecked(Procedure::query(QStringLiteral("sp_Tarife"),
                                QStringLiteral("SELECT Sifra, VaziOd, Procenat FROM _TarifeDatum "
                                               "WHERE Sifra = CAST(:tarifa AS INTEGER) AND VaziOd <= CAST(:datum AS DATE) "
                                               "ORDER BY VaziOd DESC LIMIT 1"))
                   .param(QStringLiteral("tarifa"), FieldType::Integer)
                   .param(QStringLiteral("datum"), FieldType::DateTime));
    addChecked(Procedure::code(QStringLiteral("sp_VratiNotNullDefValue"), spVratiNotNullDefValue)
                   .param(QStringLiteral("Tabele"), text, 1000)
                   .param(QStringLiteral("column_name"), text, 384));
    addChecked(Procedure::code(QStringLiteral("sp_VratiKoloneSaDefValue"), spVratiKoloneSaDefValue)
                   .param(QStringLiteral("Tabele"), text, 1000));
    addChecked(Procedure::code(QStringLiteral("sp_PrimarniKljucevi"), spPrimarniKljucevi)
                   .param(QStringLiteral("table_name"), text, 128)
                   .param(QStringLiteral("table_owner"), text, 128)
                   .param(QStringLiteral("table_qualifier"), text, 128));
    // spKolone reads only table_name and column_name. The other parameters are declared so that
    // callers passing them are accepted rather than refused as unknown.
    addChecked(Procedure::code(QStringLiteral("sp_Kolone"), spKolone)
                   .param(QStringLiteral("table_name"), text, 384)
                   .param(QStringLiteral("table_owner"), text, 384)
                   .param(QStringLiteral("table_qualifier"), text, 128)
                   .param(QStringLiteral("column_name"), text, 384)
                   .param(QStringLiteral("ODBCVer"), FieldType::Integer));
    addChecked(Procedure::code(QStringLiteral("sp_VratiMaxGodinu"), spVratiMaxGodinu));
    addChecked(Procedure::code(QStringLiteral("sp_VratiKatalogGodine"), spVratiKatalogGodine));
    addChecked(Procedure::code(QStringLiteral("sp_ConvertLatinToCyrillic"), spConvertLatinToCyrillic)
                   .param(QStringLiteral("latin"), text, 200));
}

// The data layer's own entries, declared the first time the catalogue is used
// (so the command-line tool has them too); their add() calls find it started.
void ensureCommon()
{
    static bool started = false;
    // Declaration order decides replacements: a document or report entry that has a built-in's
    // name replaces the built-in.
    if (started)
        return;
    started = true;
    declareCommon();
    registerDocumentProcedures();
    for (const Procedure &p : reportProcedures())
        addChecked(p);
}

} // namespace

// ---------------------------------------------------------------- Procedure

Procedure Procedure::query(const QString &name, const QString &sql)
{
    Procedure p;
    p.name = name;
    p.sql = sql;
    return p;
}

Procedure Procedure::code(const QString &name, ProcedureCode run)
{
    Procedure p;
    p.name = name;
    p.run = std::move(run);
    return p;
}

// Stores the name without '@' or ':'. In checkedValue, size caps text length and scale sets the
// scale of decimals.
Procedure &Procedure::param(const QString &n, FieldType type, int size, int scale)
{
    params << ProcedureParam{bareName(n), type, size, scale};
    return *this;
}

// Declares a result column's type by name, used instead of the type read from the server. A
// dataset's own declared types still override it in fetch().
Procedure &Procedure::column(const QString &n, FieldType type, int size, int scale)
{
    TypeInfo t;
    t.type = type;
    t.scale = scale;
    t.size = size;
    types.insert(n, t);
    return *this;
}

// Row-key field names separated by ';', as defaultRowKey() splits them.
Procedure &Procedure::key(const QString &fields)
{
    rowKey = fields;
    return *this;
}

// Names the parameter whose value is SQL text. Named parameters inside that text become acceptable
// extra parameters.
Procedure &Procedure::condition(const QString &p)
{
    conditionParam = bareName(p);
    return *this;
}

Procedure &Procedure::onlyFromCode()
{
    codeOnly = true;
    return *this;
}

const ProcedureParam *Procedure::findParam(const QString &n) const
{
    const QString b = bareName(n);
    for (const ProcedureParam &pp : params)
        if (pp.name.compare(b, Qt::CaseInsensitive) == 0)
            return &pp;
    return nullptr;
}

// Converts a value to the parameter's declared type or throws through wrongValue. A missing or
// null value becomes NULL for every type.
QVariant Procedure::checkedValue(const ProcedureParam &pp, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant(); // missing: NULL
    const int id = v.typeId();
    const bool isDecimal = v.userType() == qMetaTypeId<Decimal>();
    const bool isWhole = isWholeNumberType(id);
    const bool isReal = id == QMetaType::Double || id == QMetaType::Float;
    const bool isString = id == QMetaType::QString;
    switch (pp.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        // Accepts whole numbers, Decimals without a fraction, finite doubles with an integral
        // value under 9e18 in magnitude, and trimmed numeric strings. Example: 3.0 gives 3, 3.5 is
        // refused, and "70000" is refused for SmallInt, whose range is -32768 to 32767. LargeInt
        // has a limit of 0, which skips the range test.
        qint64 n = 0;
        bool ok = false;
        if (isWhole) {
            n = v.toLongLong(&ok);
        } else if (isDecimal) {
            const Decimal d = v.value<Decimal>();
            ok = d.rescaled(0) == d;
            n = d.rescaled(0).units();
        } else if (isReal) {
            const double x = v.toDouble();
            ok = std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e18;
            n = ok ? qint64(x) : 0;
        } else if (isString) {
            n = v.toString().trimmed().toLongLong(&ok);
        }
        const qint64 limit = pp.type == FieldType::SmallInt ? 32767 : pp.type == FieldType::Integer ? 2147483647LL : 0;
        if (!ok || (limit && (n > limit || n < -limit - 1)))
            wrongValue(*this, pp, v);
        return pp.type == FieldType::LargeInt ? QVariant(qlonglong(n)) : QVariant(int(n));
    }
    case FieldType::Decimal:
    case FieldType::Float: {
        // A double goes to a Float unchanged, or to a Decimal at the declared scale (6 when none
        // is declared). A string is tried with Decimal::parse, then with parseUser. For a Decimal
        // parameter with a declared scale, the value is rescaled to that scale.
        std::optional<Decimal> d;
        if (isDecimal)
            d = v.value<Decimal>();
        else if (isWhole)
            d = Decimal::fromInt(v.toLongLong());
        else if (isReal && std::isfinite(v.toDouble()))
            return pp.type == FieldType::Float ? QVariant(v.toDouble())
                                               : QVariant::fromValue(Decimal::fromDouble(v.toDouble(), pp.scale > 0 ? pp.scale : 6));
        else if (isString) {
            d = Decimal::parse(v.toString());
            if (!d)
                d = Decimal::parseUser(v.toString());
        }
        if (!d)
            wrongValue(*this, pp, v);
        if (pp.type == FieldType::Float)
            return d->toDouble();
        return QVariant::fromValue(pp.scale > 0 ? d->rescaled(pp.scale) : *d);
    }
    case FieldType::Boolean: {
        // Accepts a bool, the integers 0 and 1, and the strings 1, true, da, 0, false and ne in
        // any case; anything else is refused.
        if (id == QMetaType::Bool)
            return v.toBool();
        if (isWhole && (v.toLongLong() == 0 || v.toLongLong() == 1))
            return v.toLongLong() == 1;
        if (isString) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("da"))
                return true;
            if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("ne"))
                return false;
        }
        wrongValue(*this, pp, v);
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        // Stored dates are whole days: a date parameter takes the day of a moment.
        // A date edit left empty gives no date: missing, as a NULL.
        if (id == QMetaType::QDate)
            return v.toDate().isValid() ? v : QVariant();
        if (id == QMetaType::QDateTime)
            return !v.toDateTime().isValid() ? QVariant() : pp.type == FieldType::Date ? QVariant(v.toDateTime().date()) : v;
        if (isString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            // Text longer than a date keeps its time only for a DateTime parameter. For a Date
            // parameter, or text that fails as a moment, only the day is read.
            if (pp.type == FieldType::DateTime && t.size() > 10) {
                const QDateTime dt = momentFromText(t);
                if (dt.isValid())
                    return dt;
            }
            const QDate d = dateFromText(t);
            if (d.isValid())
                return d;
        }
        wrongValue(*this, pp, v);
    }
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo: {
        // Decimals and dates become their canonical text. Other kinds, such as a date-time or a
        // byte array, are refused.
        QString text;
        if (isDecimal)
            text = v.value<Decimal>().toString();
        else if (id == QMetaType::QDate)
            text = v.toDate().toString(Qt::ISODate);
        else if (isString || isWhole || isReal || id == QMetaType::Bool || id == QMetaType::QChar)
            text = v.toString();
        else
            wrongValue(*this, pp, v);
        // PostgreSQL would cut it to the declared length and SQLite would not:
        // both refuse it instead.
        if (pp.size > 0 && text.size() > pp.size)
            throw DbError(DbError::ConstraintFailed, QStringLiteral("%1: parametar @%2 prima najviše %3 znakova, a vrednost '%4' ima %5")
                                                         .arg(name, pp.name)
                                                         .arg(pp.size)
                                                         .arg(text)
                                                         .arg(text.size()));
        return text;
    }
    default: break;
    }
    // Types without a case above pass through unconverted.
    return v;
}

// ---------------------------------------------------------------- catalogue

namespace ProcedureCatalog {

// Looks the name up without case and without any ';' suffix, and returns null when it is absent.
const Procedure *find(const QString &name)
{
    ensureCommon();
    const QString n = plainName(name);
    for (const Procedure &p : entries())
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QStringList names()
{
    ensureCommon();
    QStringList out;
    for (const Procedure &p : entries())
        out << p.name;
    return out;
}

// Leaves out code-only procedures, which includes every procedure with a condition.
QStringList namesCallableFromOutside()
{
    ensureCommon();
    QStringList out;
    for (const Procedure &p : entries())
        if (!p.codeOnly)
            out << p.name;
    return out;
}

// ensureCommon runs first, so the built-ins already exist. A same-named entry added here then
// replaces them, rather than being replaced by them later.
void add(const Procedure &p)
{
    ensureCommon();
    addChecked(p);
}

} // namespace ProcedureCatalog

StoredProc::StoredProc(const QString &objectName, QObject *parent) : Dataset(objectName, parent) {}

// Closing first keeps rows of the previous procedure from outliving the change.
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

// A declared parameter is stored under its declared spelling and converted at once, so a wrong
// value throws here. An undeclared one throws unless the procedure has a condition, whose
// parameters are known only when it runs. When the procedure is unknown, the value is stored as
// given, and procedure() throws later.
void StoredProc::setParameter(const QString &name, const QVariant &value)
{
    if (const Procedure *p = ProcedureCatalog::find(m_procName)) {
        if (const ProcedureParam *pp = p->findParam(name)) {
            Dataset::setParameter(pp->name, p->checkedValue(*pp, value));
            return;
        }
        // A condition's own values are known once the condition is: checked when it runs.
        if (p->conditionParam.isEmpty())
            unknownParameter(*p, name);
    }
    Dataset::setParameter(name, value);
}

// Checks every stored parameter again at run time. Declared ones are converted, names used inside
// the condition's SQL text pass unconverted, and any other name throws. Example: a uslov of "Sifra
// = :s" lets s through.
QVariantMap StoredProc::checkedParameters(const Procedure &p) const
{
    QStringList conditionValues;
    if (!p.conditionParam.isEmpty())
        conditionValues = SqlText::parameterNames(parameter(p.conditionParam).toString());
    QVariantMap out;
    for (auto it = parameters().begin(); it != parameters().end(); ++it) {
        if (const ProcedureParam *pp = p.findParam(it.key())) {
            out.insert(pp->name, p.checkedValue(*pp, it.value()));
            continue;
        }
        if (!conditionValues.contains(it.key(), Qt::CaseInsensitive))
            unknownParameter(p, it.key());
        out.insert(it.key(), it.value());
    }
    return out;
}

// A code procedure builds all its rows, and narrowInMemory filters them afterwards; a query
// procedure is narrowed by selectNarrowed. Column types start from the procedure's and are
// overridden by the dataset's declared types for the same names. When there are none, null lets
// the statement type the columns itself.
void StoredProc::fetch(RowStore &out, const QList<ColumnEquals> &narrow)
{
    const Procedure &p = procedure();
    const QVariantMap params = checkedParameters(p);
    if (p.run) {
        p.run(*connection(), params, out);
        narrowInMemory(out, narrow);
        return;
    }
    QHash<QString, TypeInfo> types = p.types;
    for (auto it = declaredTypes().begin(); it != declaredTypes().end(); ++it)
        types.insert(it.key(), it.value());
    selectNarrowed(*connection(), p.sql, params, types.isEmpty() ? nullptr : &types, narrow, out);
}

// Uses the procedure's ';'-separated key, trimmed. It falls back to the dataset default when the
// procedure declares no key or is unknown.
QStringList StoredProc::defaultRowKey() const
{
    const Procedure *p = ProcedureCatalog::find(m_procName);
    QStringList out;
    if (p)
        for (const QString &f : p->rowKey.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            out << f.trimmed();
    return out.isEmpty() ? Dataset::defaultRowKey() : out;
}

// Runs the procedure only for its effect: a code procedure's rows are discarded, and a query runs
// through exec without reading rows. Unlike fetch(), it first requires an open connection and
// reports ConnectionFailed otherwise.
void StoredProc::execProc()
{
    if (!connection() || !connection()->isOpen())
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Procedura %1 nema otvorenu vezu sa bazom").arg(m_procName));
    const Procedure &p = procedure();
    const QVariantMap params = checkedParameters(p);
    RowStore ignored;
    if (p.run)
        p.run(*connection(), params, ignored);
    else
        connection()->exec(p.sql, params);
}

// Transliterates Serbian Latin to Cyrillic. A two-letter digraph is matched first; otherwise each
// letter maps from its position in from to the same position in to, and anything else is copied.
// Example: "Njiva" gives "Њ" for "Nj", then "и", "в", "а". Mixed forms such as "nJ" are not listed
// and map letter by letter.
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
