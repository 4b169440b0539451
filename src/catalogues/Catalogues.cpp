#include "Catalogues.h"

#include "shell/c_Main.h"

#include <QHash>
#include <functional>
#include <memory>

namespace {
using Factory = std::function<TcMain *(QWidget *)>;

template <typename T>
Factory make()
{
    return [](QWidget *parent) -> TcMain * { return new T(parent); };
}

const QHash<QString, Factory> &factories()
{
    static const QHash<QString, Factory> f = [] {
        QHash<QString, Factory> m;
        // Screens register here as they are built.
        return m;
    }();
    return f;
}
} // namespace

namespace Catalogues {

TcMain *create(const QString &className, QWidget *parent)
{
    const auto it = factories().constFind(className);
    return it == factories().constEnd() ? nullptr : it.value()(parent);
}

bool exists(const QString &className)
{
    return factories().contains(className);
}

bool openModal(const QString &className, QWidget *parent)
{
    std::unique_ptr<TcMain> form(create(className, parent));
    if (!form)
        return false;
    form->exec();
    return true;
}

QStringList names()
{
    return factories().keys();
}

} // namespace Catalogues
