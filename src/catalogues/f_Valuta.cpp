/*
 * Shows currencies by SifDev in the upper grid and their dated rates below, with an action that
 * downloads the central bank's rate list in the background. aValutaExecute copies the connection
 * string, internet settings and timeout, then runs UpdateExchangeRates on a worker. It disables
 * the action until the completion callback re-enables it and passes the result to rateUpdateEnded,
 * which requeries both grids and reports counts and warnings. The rate dialog, like the tariff
 * one, keeps the day in a date edit of its own and copies it into VaziOd on save.
 */
#include "f_Valuta.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "data/Routines.h"
#include "framework/BackgroundWork.h"
#include "framework/Guard.h"
#include "framework/YUDlg.h"
#include "online/ExchangeRates.h"

#include <QSplitter>
#include <algorithm>
#include <memory>

// The timeout starts at the web client's default and is read each time a download starts.
TfValuta::TfValuta(QWidget *parent) : TcData(parent), m_webTimeoutMs(WebClient::DefaultTimeoutMs)
{
    setObjectName(QStringLiteral("fValuta"));
    setWindowTitle(QStringLiteral("Katalog valuta"));
    resize(700, 560);
    frmMain->setDataset(dmPodaci ? dmPodaci->adsValuta : nullptr);
    frmMain->setColumns({{QStringLiteral("SifDev"), QStringLiteral("Šif. dev."), 70},
                         {QStringLiteral("Naziv"), QStringLiteral("Naziv"), 260}});
    frmValutaDatum = addDetailGrid(QStringLiteral("frmValutaDatum"), dmPodaci ? dmPodaci->adsValutaDatum : nullptr,
                                   {{QStringLiteral("SifDev"), QStringLiteral("SifDev")}});
    frmValutaDatum->setColumns({{QStringLiteral("VaziOd"), QStringLiteral("Važi od"), 100},
                                {QStringLiteral("Iznos"), QStringLiteral("Iznos"), 110},
                                {QStringLiteral("JedMere"), QStringLiteral("Jed. mere"), 80},
                                {QStringLiteral("NBS"), QStringLiteral("NBS"), 110},
                                {QStringLiteral("SifDev"), QStringLiteral("SifDev"), 60, false}});
    Splitter1->setSizes({260, 240});

    aValuta = new QAction(QStringLiteral("Azuriranje sa Interneta"), this);
    aValuta->setObjectName(QStringLiteral("aValuta"));
    aValuta->setToolTip(QStringLiteral("Azuriranje vazeceg kursa sa internet prezentacije Narodne Banke Srbije"));
    aValuta->setStatusTip(aValuta->toolTip());
    // Its key is shown beside it in the "Opcije" menu.
    aValuta->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    // The button shows it in two lines.
    aValuta->setIconText(QStringLiteral("Azuriranje sa\nInterneta"));
    connect(aValuta, &QAction::triggered, this, [this] { guarded(this, [this] { aValutaExecute(); }); });
    addAction(aValuta);
    fcButtonGroup1fcShapeBtn13 = addBarButton(aValuta, QStringLiteral("fcButtonGroup1fcShapeBtn13"));

    frmMain->DataDialog = new TfValutaDijalog(frmMain);
    frmValutaDatum->DataDialog = new TfValutaDatumDijalog(frmValutaDatum);
    FormCreate();
}

void TfValuta::FormShow()
{
    if (Dataset *ds = frmMain->dataset())
        ds->open();
    TcData::FormShow();
}

void TfValuta::aValutaExecute()
{
    // The download waits on the bank's server on a thread of its own, with its
    // own connection; the list stays usable and "Prekini" (or Esc) stops it.
    const QString connectionString = LoginConnectionString;
    const InternetSettings settings = InternetSettings::load();
    const int timeoutMs = m_webTimeoutMs;
    // Shared between the worker, which writes the result, and the completion callback, which reads
    // it, so the result outlives whichever finishes first.
    auto update = std::make_shared<ExchangeRateUpdate>();
    const bool started = backgroundWork()->start(
        QStringLiteral("Preuzimanje kursne liste sa Interneta..."),
        [=](BackgroundWork::Control &c) { *update = UpdateExchangeRates(connectionString, settings, timeoutMs, &c.stop); },
        [this, update](std::exception_ptr failure, bool) {
            aValuta->setEnabled(true);
            guarded(this, [&] {
                if (failure)
                    std::rethrow_exception(failure);
                rateUpdateEnded(*update);
            });
        });
    // If the work does not start, the action stays enabled and nothing else changes.
    if (started)
        aValuta->setEnabled(false);
}

void TfValuta::rateUpdateEnded(const ExchangeRateUpdate &update)
{
    {
        // The wait cursor is scoped to this block, so it is gone before the status text or any
        // message box.
        WaitCursor wait;
        // The currencies it added and today's row of the current one, whatever came of it.
        Dataset *currencies = frmMain->dataset();
        // Only active datasets are requeried, so this never opens a closed list.
        if (currencies && currencies->isActive())
            currencies->requery();
        Dataset *rates = frmValutaDatum->dataset();
        if (rates && rates->isActive())
            rates->requery();
        frmMain->SetRecNoBar();
    }
    // A stopped download reports only in the status panel and shows no counts or warning.
    if (update.outcome == ExchangeRateUpdate::Stopped) {
        frmMain->setPanelText(0, QStringLiteral("Preuzimanje kursne liste je prekinuto; nijedan kurs nije upisan."));
        return;
    }
    // For example, five stored rates, two of them for currencies that were new, give "Upisano
    // kurseva: 5, novih valuta: 2".
    const auto added = std::count_if(update.stored.cbegin(), update.stored.cend(), [](const StoredRate &r) { return r.newCurrency; });
    frmMain->setPanelText(0, QStringLiteral("Upisano kurseva: %1, novih valuta: %2").arg(update.stored.size()).arg(added));
    const QString warning = update.message();
    if (!warning.isEmpty())
        YUMessageDlg(warning, MsgDlgType::Warning, mbOK);
}

TfValutaDijalog::TfValutaDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fValutaDijalog"));
    resize(420, 190);
    dbedtSifDev = boundEdit(QStringLiteral("SifDev"));
    // "eur" is EUR: one currency, spelled as the bank's list spells it.
    dbedtSifDev->setUpperCase();
    setTag(dbedtSifDev, TagKey);
    dbedtNaziv = boundEdit(QStringLiteral("Naziv"));
    addRow(QStringLiteral("Šifra devize:"), dbedtSifDev);
    addRow(QStringLiteral("Naziv:"), dbedtNaziv);
    FormCreate();
}

TfValutaDatumDijalog::TfValutaDatumDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fValutaDatumDijalog"));
    resize(420, 240);
    dbedtIznos = boundEdit(QStringLiteral("Iznos"));
    setTag(dbedtIznos, TagFocusOnEdit);
    dbedtJedMere = boundEdit(QStringLiteral("JedMere"));
    dbedtNBS = boundEdit(QStringLiteral("NBS"));
    dtpVaziOd = new NullableDateEdit(TabSheet1);
    dtpVaziOd->setObjectName(QStringLiteral("dtpVaziOd"));
    dtpVaziOd->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addRow(QStringLiteral("Iznos:"), dbedtIznos);
    addRow(QStringLiteral("Jedinica mere:"), dbedtJedMere);
    addRow(QStringLiteral("Važi od:"), dtpVaziOd);
    addRow(QStringLiteral("NBS:"), dbedtNBS);
    FormCreate();
}

void TfValutaDatumDijalog::FormShow()
{
    Dataset *ds = dataset();
    // The day is set before the base show here, and focus moves to the amount after it.
    dtpVaziOd->setDate(inserting() || !ds ? QDate::currentDate() : ds->fieldByName(QStringLiteral("VaziOd")).asDate());
    TcDataDialog::FormShow();
    dbedtIznos->setFocus();
}

void TfValutaDatumDijalog::aSaveExecute()
{
    // Moves the bound edits' values into the row before any field is read or checked.
    updateRecord();
    const QDate day = dtpVaziOd->date();
    if (!day.isValid()) {
        // An empty day would leave the key without its date.
        YUMessageDlg(QStringLiteral("Molim vas, unesite datum."), MsgDlgType::Warning, mbOK);
        dtpVaziOd->lineEdit()->setFocus();
        return;
    }
    // The currency comes with the row (the master's row); the key check of the
    // base refuses a second rate of the day for a new row, and a rate moved to a
    // day that has one is refused in the same words.
    Dataset *ds = dataset();
    // Checked only for an existing row whose day changed. For example, moving a rate onto a day
    // that already has a rate of the same currency is refused, and the row keeps its old day.
    if (editingRow() && !inserting() && ds->fieldByName(QStringLiteral("VaziOd")).asDate() != day
        && RowExists(QStringLiteral("VaziOd"), QStringLiteral("_ValutaDatum"),
                     SqlCondition::equals(QStringLiteral("SifDev"), ds->fieldByName(QStringLiteral("SifDev")).value())
                         && SqlCondition::equals(QStringLiteral("VaziOd"), day))) {
        YUMessageDlg(QStringLiteral("Vrednost sa unetim primarnim ključem vec postoji."), MsgDlgType::Warning, mbOK);
        dtpVaziOd->lineEdit()->setFocus();
        return;
    }
    // Reached only with a valid day that passed the check; the base save then stores the row.
    ds->fieldByName(QStringLiteral("VaziOd")).setValue(day);
    TcDataDialog::aSaveExecute();
}
