/*
 * Keeps one process-wide table from class name to factory. add fills the table; create, exists,
 * factory and names read it; openModal creates a screen, runs it modally and deletes it.
 */
#include "Screens.h"

#include "YUDlg.h"
#include "c_Main.h"

#include <QHash>
#include <memory>

namespace {
QHash<QString, Screens::Factory> &factories()
{
    // A function-local static, so the table exists on first use even if a library adds screens
    // during static initialisation.
    static QHash<QString, Screens::Factory> f;
    return f;
}
} // namespace

namespace Screens {

void add(const QString &className, Factory factory)
{
    // Adding a name a second time replaces its factory.
    factories().insert(className, std::move(factory));
}

TcMain *create(const QString &className, QWidget *parent)
{
    const auto it = factories().constFind(className);
    // An unknown name and a name added with an empty factory both give null.
    return it == factories().constEnd() || !it.value() ? nullptr : it.value()(parent);
}

bool exists(const QString &className)
{
    return factories().contains(className);
}

void reportMissing(const QString &)
{
    YUMessageDlg(QStringLiteral("Ovaj deo programa još nije ugrađen."), MsgDlgType::Information, mbOK);
}

bool openModal(const QString &className, QWidget *parent)
{
    // The form is owned here and deleted when exec returns.
    std::unique_ptr<TcMain> form(create(className, parent));
    if (!form) {
        reportMissing(className);
        return false;
    }
    form->exec();
    return true;
}

Factory factory(const QString &className)
{
    return factories().value(className);
}

QStringList names()
{
    // QHash keys come in no fixed order.
    return factories().keys();
}

} // namespace Screens
