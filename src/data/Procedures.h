#pragma once
#include "Dataset.h"

#include <functional>
#include <memory>

// The server procedures the screens call by name ("sp_Nadji;1"). Each maps to one
// parameterised statement, or to a few lines of code where the statement depends
// on names (tables, columns) that code, never a user, supplies.
struct ProcedureParam {
    QString name; // without '@'
    FieldType type = FieldType::Text;
    int size = 0;
};

struct Procedure {
    QString name;
    QList<ProcedureParam> params;
    QString sql; // when set, run with the parameters bound by name
    std::function<void(Connection &, const QVariantMap &, RowStore &)> run;
    QHash<QString, TypeInfo> types; // result columns the engine cannot type
};

namespace ProcedureCatalog {
const Procedure *find(const QString &name); // "sp_Nadji", "sp_Nadji;1", without case
QStringList names();
void add(const Procedure &p); // later subsystems add their own
} // namespace ProcedureCatalog

// A dataset over a procedure's result; parameters by their "@name".
class StoredProc : public Dataset {
    Q_OBJECT
public:
    explicit StoredProc(const QString &objectName = QString(), QObject *parent = nullptr);
    void setProcedureName(const QString &name);
    QString procedureName() const { return m_procName; }
    // Runs a procedure that gives no rows.
    void execProc();

protected:
    void fetch(RowStore &out) override;

private:
    const Procedure &procedure() const;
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
