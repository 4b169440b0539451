#include "DocumentPrint.h"

#include "Guard.h"
#include "YUDlg.h"
#include "data/DataModules.h"
#include "data/Global.h"
#include "data/Procedures.h"
#include "data/Routines.h"

#include <QDir>

namespace {

QString fileUnder(const QString &folder, const QString &path)
{
    return QDir(folder.isEmpty() ? resourceFolder() : folder).filePath(path);
}

// The company's row, as the company data screen keeps it.
void addCompany(TemplateReport &report)
{
    Dataset *regi = dmPodaciZajednicke ? dmPodaciZajednicke->adsRegi : nullptr;
    if (!regi)
        return;
    const bool wasOpen = regi->isActive();
    if (!wasOpen)
        regi->open();
    report.addDataSource(QStringLiteral("frxdbdsRegi"), *regi);
    if (!wasOpen)
        regi->close();
}

template <typename Make>
void show(QWidget *parent, Make make)
{
    try {
        std::optional<TemplateReport> report;
        {
            WaitCursor wait;
            report.emplace(make());
        }
        report->preview(parent);
    } catch (const PrintError &e) {
        YUMessageDlg(e.message(), MsgDlgType::Warning, mbOK);
    }
}

} // namespace

TemplateReport invoiceReport(int oznaka, int broj, const QString &folder)
{
    TemplateReport report(fileUnder(folder, QStringLiteral("Stampa/StampaFakt.html")));
    const auto call = [&](const QString &procedure) {
        auto proc = std::make_unique<StoredProc>(procedure);
        proc->setConnection(SharedConnection);
        proc->setProcedureName(procedure);
        proc->setParameter(QStringLiteral("@Oznaka"), oznaka);
        proc->setParameter(QStringLiteral("@Broj"), broj);
        proc->open();
        return proc;
    };
    const auto header = call(QStringLiteral("sp_StampaFakt"));
    const auto items = call(QStringLiteral("sp_StampaFaktStav"));

    QVariant typeName;
    LookupValue(QStringLiteral("Naziv"), QStringLiteral("Naziv"), QStringLiteral("_VrDok"), typeName,
                SqlCondition::equals(QStringLiteral("Oznaka"), oznaka));
    // The title carries the document's own mark, not its number.
    const QString intDok = header->isEmpty() ? QString() : header->fieldValue(QStringLiteral("IntDok")).toString();
    const QString title = typeName.toString() + QStringLiteral(" br.  ") + intDok;
    report.setTitle(title);
    report.setText(QStringLiteral("mVrDok"), title);
    report.loadPicture(QStringLiteral("Picture1"), fileUnder(folder, QStringLiteral("Graphics/Logo.jpg")));

    report.addDataSource(QStringLiteral("frxdbdsStampaFakt"), *header);
    report.addDataSource(QStringLiteral("frxdbdsStampaFaktStav"), *items);
    addCompany(report);
    return report;
}

TemplateReport receiptReport(const Dataset &receipts, const Dataset &items, const QString &folder)
{
    TemplateReport report(fileUnder(folder, QStringLiteral("Stampa/StampaKalk.html")));
    if (!receipts.isEmpty())
        report.setTitle(QStringLiteral("Prijemnica ") + receipts.fieldValue(QStringLiteral("IntDok")).toString());
    report.addDataSource(QStringLiteral("frxdbdsKalkul"), receipts);
    report.addDataSource(QStringLiteral("frxdbdsKalkulStavke"), items);
    addCompany(report);
    return report;
}

void printInvoice(int oznaka, int broj, QWidget *parent, const QString &folder)
{
    show(parent, [&] { return invoiceReport(oznaka, broj, folder); });
}

void printReceipt(const Dataset &receipts, const Dataset &items, QWidget *parent, const QString &folder)
{
    show(parent, [&] { return receiptReport(receipts, items, folder); });
}
