/*
 * Turns a class-name string into a new browse screen through a table of factories that is built
 * once, on first use. create looks the name up and either builds the screen or returns null.
 * exists and names answer from the same table, and openModal builds a screen, runs it modally and
 * frees it. A name missing from the table is never an error; it just yields nothing.
 */
#include "Catalogues.h"

#include "f_Podesavanja.h"
#include "f_Sifarnici.h"
#include "shell/c_Main.h"

#include <QHash>
#include <functional>
#include <memory>

namespace {
using Factory = std::function<TcMain *(QWidget *)>;

// Wraps new T(parent) as a factory so each table entry takes one line. The caller owns the screen
// it gets back.
template <typename T>
Factory make()
{
    return [](QWidget *parent) -> TcMain * { return new T(parent); };
}

const QHash<QString, Factory> &factories()
{
    // The table is a function-local static filled by a lambda. It is built on the first call, and
    // C++11 makes that first initialisation thread-safe.
    static const QHash<QString, Factory> f = [] {
        QHash<QString, Factory> m;
        // Screens register here as they are built.
        m.insert(QStringLiteral("TfRegion1"), make<TfRegion1>());
        m.insert(QStringLiteral("TfRegion2"), make<TfRegion2>());
        m.insert(QStringLiteral("TfRegion3"), make<TfRegion3>());
        m.insert(QStringLiteral("TfGrupa1"), make<TfGrupa1>());
        m.insert(QStringLiteral("TfGrupa2"), make<TfGrupa2>());
        m.insert(QStringLiteral("TfGrupa3"), make<TfGrupa3>());
        m.insert(QStringLiteral("TfGrupa4"), make<TfGrupa4>());
        m.insert(QStringLiteral("TfMagacini"), make<TfMagacini>());
        m.insert(QStringLiteral("TfPoslovi"), make<TfPoslovi>());
        m.insert(QStringLiteral("TfRadnici"), make<TfRadnici>());
        m.insert(QStringLiteral("TfVrDok"), make<TfVrDok>());
        m.insert(QStringLiteral("TfPodesavanja"), make<TfPodesavanja>());
        return m;
    }();
    return f;
}
} // namespace

namespace Catalogues {

TcMain *create(const QString &className, QWidget *parent)
{
    const auto it = factories().constFind(className);
    // An unknown name returns nullptr without building anything. A known name calls its factory
    // with parent.
    return it == factories().constEnd() ? nullptr : it.value()(parent);
}

bool exists(const QString &className)
{
    return factories().contains(className);
}

bool openModal(const QString &className, QWidget *parent)
{
    // The unique_ptr deletes the form when this function returns, after exec has ended, so the
    // modal screen never outlives the call.
    std::unique_ptr<TcMain> form(create(className, parent));
    if (!form)
        return false;
    form->exec();
    return true;
}

QStringList names()
{
    // Keys come out in QHash order, which is unspecified. Callers that want a sorted list must
    // sort it.
    return factories().keys();
}

} // namespace Catalogues
