/*
 * Builds the invoice and receipt reports from HTML templates and shows them in the report
 * previewer. invoiceReport runs the two print procedures for one document's mark and number and
 * adds their results as named data sources. It then looks up the document type's name for the
 * title, loads the logo and adds the company's row. receiptReport takes the header and item
 * datasets the screen already holds. printInvoice and printReceipt hand the building to show,
 * which turns a PrintError into a warning instead of a preview.
 */
#include "DocumentPrint.h"

#include "Guard.h"
#include "YUDlg.h"
#include "data/DataModules.h"
#include "data/Global.h"
#include "data/Paths.h"
#include "data/Procedures.h"
#include "data/Routines.h"

#include <QDir>
#include <optional>

namespace {

// A folder given (tests) holds Stampa/ and Graphics/; else the user's template
// and picture where the program keeps them.
QString templateFile(const QString &folder, const QString &name)
{
    // With an empty folder the path comes from Paths; otherwise folder "/t" and name
    // "StampaFakt.html" give "/t/Stampa/StampaFakt.html".
    return folder.isEmpty() ? Paths::printTemplate(name) : QDir(folder).filePath(QStringLiteral("Stampa/") + name);
}

QString pictureFile(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? Paths::printPicture(name) : QDir(folder).filePath(QStringLiteral("Graphics/") + name);
}

// The company's row, as the company data screen keeps it.
void addCompany(TemplateReport &report)
{
    // With no shared data module the report simply gets no company source; the template must cope
    // without frxdbdsRegi.
    Dataset *regi = dmPodaciZajednicke ? dmPodaciZajednicke->adsRegi : nullptr;
    if (!regi)
        return;
    // The dataset is opened only for the report to read and closed again only if it was closed
    // before, so a screen that has it open keeps its state.
    const bool wasOpen = regi->isActive();
    if (!wasOpen)
        regi->open();
    report.addDataSource(QStringLiteral("frxdbdsRegi"), *regi);
    if (!wasOpen)
        regi->close();
}

// The optional lets the report be built inside the inner scope, so the wait cursor ends before the
// modal preview starts; a PrintError from building or previewing becomes a warning, and any other
// exception passes on.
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
    TemplateReport report(templateFile(folder, QStringLiteral("StampaFakt.html")));
    // The data module's print procedures, read into the report and closed again.
    const auto open = [&](StoredProc &p) {
        p.setParameter(QStringLiteral("@Oznaka"), oznaka);
        p.setParameter(QStringLiteral("@Broj"), broj);
        p.open();
    };
    QString intDok;
    withProcedure(dmPodaci ? dmPodaci->spStampaFakt : nullptr, QStringLiteral("sp_StampaFakt"), SharedConnection,
                  [&](StoredProc &p) {
                      open(p);
                      report.addDataSource(QStringLiteral("frxdbdsStampaFakt"), p);
                      // IntDok is read only when the header procedure returned a row; otherwise
                      // intDok stays empty and the title ends in "br.  ".
                      if (!p.isEmpty())
                          intDok = p.fieldValue(QStringLiteral("IntDok")).toString();
                  });
    withProcedure(dmPodaci ? dmPodaci->spStampaFaktStav : nullptr, QStringLiteral("sp_StampaFaktStav"), SharedConnection,
                  [&](StoredProc &p) {
                      open(p);
                      report.addDataSource(QStringLiteral("frxdbdsStampaFaktStav"), p);
                  });

    QVariant typeName;
    // Reads Naziv from _VrDok for the row whose Oznaka is the document's mark; with type name "X"
    // and IntDok "17" the title is "X br.  17", two spaces kept.
    LookupValue(QStringLiteral("Naziv"), QStringLiteral("Naziv"), QStringLiteral("_VrDok"), typeName,
                SqlCondition::equals(QStringLiteral("Oznaka"), oznaka));
    // The title carries the document's own mark, not its number.
    const QString title = typeName.toString() + QStringLiteral(" br.  ") + intDok;
    report.setTitle(title);
    report.setText(QStringLiteral("mVrDok"), title);
    report.loadPicture(QStringLiteral("Picture1"), pictureFile(folder, QStringLiteral("Logo.jpg")));
    addCompany(report);
    return report;
}

TemplateReport receiptReport(const Dataset &receipts, const Dataset &items, const QString &folder)
{
    TemplateReport report(templateFile(folder, QStringLiteral("StampaKalk.html")));
    // An empty receipts dataset leaves the report's title unset.
    if (!receipts.isEmpty())
        report.setTitle(QStringLiteral("Prijemnica ") + receipts.fieldValue(QStringLiteral("IntDok")).toString());
    report.addDataSource(QStringLiteral("frxdbdsKalkul"), receipts);
    report.addDataSource(QStringLiteral("frxdbdsKalkulStavke"), items);
    addCompany(report);
    return report;
}

void printInvoice(int oznaka, int broj, QWidget *parent, const QString &folder)
{
    // The lambda captures by reference, which holds because show calls it before returning.
    show(parent, [&] { return invoiceReport(oznaka, broj, folder); });
}

void printReceipt(const Dataset &receipts, const Dataset &items, QWidget *parent, const QString &folder)
{
    show(parent, [&] { return receiptReport(receipts, items, folder); });
}
