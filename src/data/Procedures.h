#pragma once
#include "Dataset.h"

#include <functional>
#include <memory>

// The server procedures the screens call by name ("sp_Nadji;1") and the named
// queries of the document and report lists ("FaktLista"), in one catalogue and
// called the same way: a StoredProc dataset by name, parameters by "@name".
// Each entry declares its parameters, so a call with a name it does not have or
// a value its type cannot take is a DbError naming the parameter, never a
// silent NULL; a declared parameter left out is passed as missing (NULL).
//
// An entry is one parameterised statement that runs unchanged on both engines
// (parameters written ":name" in it), or a few lines of code where the
// statement depends on names (tables, columns) that code, never a user, supplies.
// Declaring one takes a line per parameter:
//     ProcedureCatalog::add(Procedure::query(QStringLiteral("FaktLista"), sql)
//                               .param(QStringLiteral("@TipPosla"), FieldType::Integer)
//                               .column(QStringLiteral("SumVrednost"), FieldType::Decimal, 18, 2)
//                               .key(QStringLiteral("Oznaka;Broj")));
struct ProcedureParam {
    QString name; // without '@'
    FieldType type = FieldType::Text;
    int size = 0;  // declared length of a text, digits of a decimal (as the server's declaration)
    int scale = 0; // decimals of a decimal; 0 takes a value's own
};

using ProcedureCode = std::function<void(Connection &, const QVariantMap &, RowStore &)>;

struct Procedure {
    QString name;
    QList<ProcedureParam> params;
    QString sql;      // a statement with its parameters bound by name
    ProcedureCode run; // or code
    QHash<QString, TypeInfo> types; // result columns the engine cannot type
    QString rowKey;    // the fields that identify a result row ("Oznaka;Broj")
    QString conditionParam; // a text parameter holding a condition whose own ":values" the call may bind
    // Takes pieces of SQL text from its caller (sp_Nadji): program code may call it,
    // nothing from outside (the command-line tool) may.
    bool codeOnly = false;

    static Procedure query(const QString &name, const QString &sql);
    static Procedure code(const QString &name, ProcedureCode run);
    Procedure &param(const QString &name, FieldType type, int size = 0, int scale = 0);
    Procedure &column(const QString &name, FieldType type, int size = 0, int scale = 0);
    Procedure &key(const QString &fields);
    Procedure &condition(const QString &param);
    Procedure &onlyFromCode();

    const ProcedureParam *findParam(const QString &name) const; // "@name" or "name", without case
    // The value as the parameter takes it (a number's text as the number, a date's
    // text as the date); a DbError naming the parameter when it cannot take it.
    QVariant checkedValue(const ProcedureParam &declared, const QVariant &value) const;
};

// The catalogue starts with the data layer's own entries: the framework's sp_...,
// the documents' (DocumentProcedures.h) and the reports' (ReportQueries.h),
// declared when it is first used, so the command-line tool reaches every one.
// Another library declares its entries in one function of its own that calls
// add() for each and that the program's start-up calls once: an explicit call
// rather than a static object, because a static library's objects that nothing
// calls never reach the program.
namespace ProcedureCatalog {
const Procedure *find(const QString &name); // "sp_Nadji", "sp_Nadji;1", without case
QStringList names();
// The entries a caller outside the program (the command-line tool) may run: every
// one that takes no SQL text.
QStringList namesCallableFromOutside();
// Adds an entry, or replaces the one of the same name (registering twice is
// harmless). Refuses an entry whose statement uses a parameter it does not declare.
void add(const Procedure &p);
} // namespace ProcedureCatalog

// A dataset over a procedure's result; parameters by their "@name".
class StoredProc : public Dataset {
    Q_OBJECT
public:
    explicit StoredProc(const QString &objectName = QString(), QObject *parent = nullptr);
    void setProcedureName(const QString &name);
    QString procedureName() const { return m_procName; }
    // Checked against the catalogue's declaration when the procedure is known,
    // else when it runs.
    void setParameter(const QString &name, const QVariant &value) override;
    // Runs a procedure that gives no rows.
    void execProc();

protected:
    void fetch(RowStore &out, const QList<ColumnEquals> &narrow) override;
    QStringList defaultRowKey() const override; // the catalogue's, else the base table's

private:
    const Procedure &procedure() const;
    QVariantMap checkedParameters(const Procedure &p) const;
    QString m_procName;
};

// Runs `use` on the common module's procedure dataset when it works on the
// SharedConnection, else on a private one; parameters cleared before, closed after.
template <typename F>
auto withProcedure(StoredProc *moduleProc, const QString &name, Connection *shared, F use)
{
    std::unique_ptr<StoredProc> own;
    StoredProc *p = moduleProc;
    if (!p || !shared || p->connection() != shared) {
        own = std::make_unique<StoredProc>(name);
        own->setConnection(shared);
        own->setProcedureName(name);
        p = own.get();
    }
    p->close();
    p->clearParameters();
    struct Closer {
        StoredProc *p;
        ~Closer() { p->close(); }
    } closer{p};
    return use(*p);
}

// Serbian Latin to Cyrillic, letter by letter (lj, nj, dž as one letter).
QString latinToCyrillic(const QString &latin);
