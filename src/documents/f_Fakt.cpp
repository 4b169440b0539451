/*
 * Implements the outgoing-documents screen: an invoice grid for the current business line with an
 * item grid that follows the selected invoice. The toolbar tools for payments (F1), the header
 * rebate and printing all act on the current invoice, found by its key Oznaka and Broj. After a
 * tool's dialog closes, the invoice row is refreshed so its totals show the changes. TfFaktDijalog
 * edits one invoice header. It keeps the due date and the day count in step, fills the contact
 * from the partner, checks the internal document mark on leaving it, and requires a partner and
 * both dates before saving. State is shared through globals such as BusinessLineCode, the invoice
 * handed over to open and the contact chosen in the catalogue.
 */
#include "f_Fakt.h"

#include "f_FaktStavkeDijalog.h"
#include "f_FaktUplate.h"
#include "f_HRabat.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "data/Invoices.h"
#include "data/Routines.h"
#include "framework/DocumentPrint.h"
#include "framework/Screens.h"
#include "framework/YUDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// Oznaka and Broj together form an invoice's key: items are linked on both, and positioning and
// the tools use both.
const QString Oznaka = QStringLiteral("Oznaka");
const QString Broj = QStringLiteral("Broj");

GridColumn col(const char *field, const QString &title = QString(), int width = 80, bool visible = true)
{
    // The field name must be Latin-1. Width defaults to 80 and the column is visible unless stated
    // otherwise.
    return GridColumn{QString::fromLatin1(field), title, width, visible};
}
} // namespace

// ---------------------------------------------------------------- TfFakt

TfFakt::TfFakt(QWidget *parent) : TcData(parent)
{
    // The red banner is inserted at index 0 of the form's layout, above everything the base class
    // laid out. The cast assumes that layout is a QVBoxLayout.
    setObjectName(QStringLiteral("fFakt"));
    setWindowTitle(QStringLiteral("Izlazni dokumenti"));
    resize(1100, 700);

    lTipPosla = new QLabel(this);
    lTipPosla->setObjectName(QStringLiteral("lTipPosla"));
    lTipPosla->setAlignment(Qt::AlignCenter);
    QFont bannerFont = lTipPosla->font();
    bannerFont.setBold(true);
    bannerFont.setPixelSize(27);
    lTipPosla->setFont(bannerFont);
    lTipPosla->setStyleSheet(QStringLiteral("color: red;"));
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, lTipPosla);

    // With no data module, both grids get a null dataset.
    Dataset *invoices = dmPodaci ? dmPodaci->adsFakt : nullptr;
    Dataset *items = dmPodaci ? dmPodaci->adsFaktStav : nullptr;
    frmMain->setDataset(invoices);
    frmMain->setColumns({col("DatFakture", QStringLiteral("Dat. fak.")), col("DatValute", QStringLiteral("Dat. val.")),
                         col("Broj", QString(), 50), col("IntDok", QStringLiteral("Int. dok.")),
                         col("NazivPartnera", QStringLiteral("Naziv partnera"), 180),
                         col("SumKolicina", QStringLiteral("Suma količine"), 90), col("SumCena", QStringLiteral("Prosečna cena"), 90),
                         col("SumVrednost", QStringLiteral("Suma vrednosti"), 100), col("SumRabat", QStringLiteral("Suma rabata"), 90),
                         col("SumMarza", QStringLiteral("Suma marže"), 90), col("SumOsnovica", QStringLiteral("Suma osnovice"), 100),
                         col("SumaHRabatVr", QStringLiteral("Suma HRabat vr."), 100), col("SumUplate", QStringLiteral("Suma uplata"), 90),
                         col("KontaktOsoba", QStringLiteral("Kontakt osoba"), 120), col("Odeljenje"),
                         col("NazivMagacina", QStringLiteral("Naziv magacina"), 110), col("Napomena", QString(), 150),
                         col("Magacin", QString(), 55), col("Oznaka", QString(), 55), col("Partner", QString(), 55),
                         col("NazivRadnika", QStringLiteral("Naziv radnika"), 120), col("Radnik", QString(), 55),
                         // What is asked first: the invoice's total with VAT and what is still owed.
                         col("SumUkupno", QStringLiteral("Ukupno sa PDV"), 100), col("SumDug", QStringLiteral("Dug"), 100)});
    // Items follow the invoice; a saved or deleted item reads its invoice's row again.
    frmFaktStav = addDetailGrid(QStringLiteral("frmFaktStav"), items, {{Oznaka, Oznaka}, {Broj, Broj}}, DetailChangesMaster);
    // The trailing key and link columns are loaded but hidden.
    frmFaktStav->setColumns({col("Rbr", QString(), 40), col("NazivArtikla", QStringLiteral("Naziv artikla"), 180),
                             col("InvBroj", QStringLiteral("Inv. broj")), col("Kolicina", QStringLiteral("Količina")), col("Cena"),
                             col("Vrednost"), col("Porez", QStringLiteral("PDV")), col("ProcPDV", QStringLiteral("PDV %"), 55),
                             col("CenaSaPDV", QStringLiteral("Cena sa PDV")), col("RabatProc", QStringLiteral("Rabat %"), 60),
                             col("Rabat"), col("RabatPoj", QStringLiteral("Rabat poj.")), col("HRabat", QStringLiteral("HRabat %"), 65),
                             col("HRabatVr", QStringLiteral("HRabat vr")), col("HRabatPoj", QStringLiteral("HRabat poj")),
                             col("Osnovica"), col("UkupnoSaPDV", QStringLiteral("Ukupno sa PDV"), 100),
                             col("KatBroj", QStringLiteral("Kat. broj"), 80, false), col("KalkOznaka", QString(), 50, false),
                             col("KalkBroj", QString(), 50, false), col("KalkRbr", QString(), 50, false), col("Oznaka", QString(), 50, false),
                             col("Broj", QString(), 50, false), col("SifArt", QString(), 50, false), col("Tarifa", QString(), 50, false)});
    Splitter1->setStyleSheet(QStringLiteral("QSplitter::handle { background: lightblue; }"));
    Splitter1->setHandleWidth(5);
    // These are initial heights for the invoice grid and the item grid.
    Splitter1->setSizes({420, 260});

    // F1 here records payments; the help stays in the menu.
    aHelp->setShortcut(QKeySequence());
    // With WindowShortcut, F1 fires while focus is anywhere in this window, including inside the
    // grids.
    aUplate = new QAction(QStringLiteral("Uplate"), this);
    aUplate->setObjectName(QStringLiteral("aUplate"));
    aUplate->setToolTip(QStringLiteral("Evidencija uplata"));
    aUplate->setShortcut(QKeySequence(Qt::Key_F1));
    aUplate->setShortcutContext(Qt::WindowShortcut);
    addAction(aUplate);
    // HRabat2 has no shortcut or button; it is reached only from the browse menu.
    aRabat2 = new QAction(QStringLiteral("HRabat2"), this);
    aRabat2->setObjectName(QStringLiteral("aRabat2"));
    aPrint->setEnabled(true);
    connect(aUplate, &QAction::triggered, this, [this] { guarded(this, [this] { aUplateExecute(); }); });
    connect(aRabat2, &QAction::triggered, this, [this] { guarded(this, [this] { aRabat2Execute(); }); });
    connect(aPrint, &QAction::triggered, this, [this] { guarded(this, [this] { aPrintExecute(); }); });
    pmBrowse->addAction(aUplate);
    pmBrowse->addAction(aCancel);
    pmBrowse->addAction(aRabat2);

    // Two more buttons at the end of the bar.
    auto *bar = static_cast<QGridLayout *>(fcButtonGroup1->layout());
    // Example: if the bar has columns 0 to 4 with column 4 stretching, both buttons go into column
    // 4 (rows 0 and 1) and column 5 takes the stretch. The buttons therefore sit right after the
    // existing ones.
    const int first = bar->columnCount() - 1; // the stretch column
    bar->setColumnStretch(first, 0);
    bStampa = new QToolButton(fcButtonGroup1);
    bStampa->setObjectName(QStringLiteral("fcButtonGroup1fcShapeBtnStampa"));
    // bStampa shows aPrint's own text and follows its enabled state.
    bStampa->setDefaultAction(aPrint);
    bUplate = new QToolButton(fcButtonGroup1);
    bUplate->setObjectName(QStringLiteral("fcButtonGroup1fcShapeBtnUplate"));
    bUplate->setText(QStringLiteral("Uplate [F1]"));
    bUplate->setToolTip(aUplate->toolTip());
    // bUplate only forwards its click, so its text and tooltip are set by hand above.
    connect(bUplate, &QToolButton::clicked, aUplate, &QAction::trigger);
    for (QToolButton *b : {bStampa, bUplate}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedSize(101, 28);
        // With NoFocus, clicking a button leaves focus in the grid that was active.
        b->setFocusPolicy(Qt::NoFocus);
    }
    bar->addWidget(bStampa, 0, first);
    bar->addWidget(bUplate, 1, first);
    bar->setColumnStretch(first + 1, 1);

    // Each dialog is parented to its grid. Both must exist before FormCreate runs.
    frmMain->DataDialog = new TfFaktDijalog(frmMain);
    frmFaktStav->DataDialog = new TfFaktStavkeDijalog(frmFaktStav);
    FormCreate();
}

void TfFakt::FormShow()
{
    lTipPosla->setText(CompanyName + QStringLiteral(" - ") + BusinessLineName);
    if (Dataset *ds = frmMain->dataset()) {
        // The dataset is closed before the parameter is set, so reopening reads only this business
        // line's invoices.
        ds->close();
        ds->setParameter(QStringLiteral("@TipPosla"), BusinessLineCode);
        ds->open();
        // When the screen is opened from fUI, the cursor is not moved to a handed-over invoice.
        if (!ds->isEmpty() && CallerFormName != QLatin1String("fUI"))
            positionOnHandedOver();
    }
    TcData::FormShow();
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfFakt::positionOnHandedOver()
{
    // Both handed-over strings must parse as integers before a lookup on the composite key
    // "Oznaka;Broj" is tried.
    bool okO = false, okB = false;
    const int oznaka = InvoiceToOpenOznaka.trimmed().toInt(&okO);
    const int broj = InvoiceToOpenBroj.trimmed().toInt(&okB);
    Dataset *ds = frmMain->dataset();
    // Not in this business line (or nothing handed over): the first invoice.
    if (!okO || !okB || !ds->locate(Oznaka + QLatin1Char(';') + Broj, {oznaka, broj}, LocateOptions{false, false, false}))
        ds->first();
}

bool TfFakt::currentInvoice(int *oznaka, int *broj) const
{
    Dataset *ds = frmMain->dataset();
    // A row being edited has no reliable key, so the tools do nothing then. The out parameters are
    // written only when true is returned, which is why callers start from 0.
    if (!ds || !ds->isActive() || ds->isEmpty() || ds->isEditing())
        return false;
    const Field &o = ds->fieldByName(Oznaka);
    const Field &b = ds->fieldByName(Broj);
    if (o.isNull() || b.isNull())
        return false;
    *oznaka = int(o.asInteger());
    *broj = int(b.asInteger());
    return true;
}

void TfFakt::aInsertExecute()
{
    TcData::aInsertExecute();
    // The invoice list's row already holds the new totals (each item save reads it again).
    frmMain->dbGrid->setFocus();
    // After the base insert, focus and the active grid return to the invoice list.
    setActiveGrid(frmMain);
}

void TfFakt::afterInvoiceTool()
{
    frmMain->dbGrid->setFocus();
    setActiveGrid(frmMain);
    Dataset *ds = frmMain->dataset();
    if (ds && ds->isActive() && !ds->isEmpty())
        ds->refreshCurrent();
}

void TfFakt::aUplateExecute()
{
    int oznaka = 0, broj = 0;
    if (!currentInvoice(&oznaka, &broj))
        return;
    {
        // The dialog lives in an inner scope, so it is destroyed before the invoice row is
        // refreshed.
        TfFaktUplate payments(this, oznaka, broj);
        payments.exec();
    }
    afterInvoiceTool();
}

void TfFakt::aRabat2Execute()
{
    int oznaka = 0, broj = 0;
    if (!currentInvoice(&oznaka, &broj))
        return;
    {
        TfHRabat rebate(this, oznaka, broj);
        rebate.exec();
    }
    afterInvoiceTool();
    // refreshCurrent reloads only the invoice row, so the item grid, whose rows carry the HRabat
    // columns, is requeried separately.
    if (Dataset *items = frmFaktStav->dataset(); items && items->isActive())
        items->requery();
}

void TfFakt::aPrintExecute()
{
    int oznaka = 0, broj = 0;
    if (!currentInvoice(&oznaka, &broj))
        return;
    // Printing changes nothing, so no refresh follows.
    printInvoice(oznaka, broj, this);
}

// ---------------------------------------------------------------- TfFaktDijalog

TfFaktDijalog::TfFaktDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    // The frame helper builds a lookup on TabSheet1 that shows Naziv for `key` from `table`, opens
    // `catalogue` and binds to `field` of the dialog's dataset. The edit helper binds a plain
    // edit.
    setObjectName(QStringLiteral("fFaktDijalog"));
    resize(640, 520);
    Dataset *ds = dataset();
    auto frame = [&](const char *name, const QString &key, const QString &table, const QString &catalogue, Dataset *list,
                     const QString &field) {
        auto *f = new TfrmLookUp(TabSheet1, QString::fromLatin1(name));
        SetLookUp(f, key, QStringLiteral("Naziv"), catalogue, table);
        f->setListSource(list);
        f->bind(ds, field);
        return f;
    };
    auto edit = [&](const char *name, const QString &field) {
        auto *e = new DbEdit(TabSheet1);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(ds, field);
        return e;
    };
    frmOznaka = frame("frmOznaka", Oznaka, QStringLiteral("_VrDok"), QStringLiteral("TfVrDok"), dmPodaci ? dmPodaci->adsVrDok : nullptr, Oznaka);
    dbedtIntDok = edit("dbedtIntDok", QStringLiteral("IntDok"));
    // Its number belongs to its type's sequence and its items to it: a type is kept.
    setTag(frmOznaka, TagLockedOnEdit);
    // The internal mark always takes focus on tabbing, so its check on leaving runs.
    setTag(dbedtIntDok, TagFocusAlways);
    frmPartner = frame("frmPartner", QStringLiteral("Sifra"), QStringLiteral("_Partner"), QStringLiteral("TfPartneri"),
                       dmPodaci ? dmPodaci->adsPartner : nullptr, QStringLiteral("Partner"));
    dbedtKontaktOsoba = edit("dbedtKontaktOsoba", QStringLiteral("KontaktOsoba"));
    sbLook = new QToolButton(TabSheet1);
    sbLook->setObjectName(QStringLiteral("sbLook"));
    sbLook->setText(QStringLiteral("..."));
    sbLook->setToolTip(QStringLiteral("Poziv kataloga"));
    sbLook->setFocusPolicy(Qt::NoFocus);
    dbedtOdeljenje = edit("dbedtOdeljenje", QStringLiteral("Odeljenje"));
    lGrad = new QLabel(TabSheet1);
    lGrad->setObjectName(QStringLiteral("lGrad"));
    frmMagacin = frame("frmMagacin", QStringLiteral("Sifra"), QStringLiteral("_Magacin"), QStringLiteral("TfMagacini"),
                       dmPodaci ? dmPodaci->adsMagacini : nullptr, QStringLiteral("Magacin"));
    dtpDatFakture = new NullableDateEdit(TabSheet1);
    dtpDatFakture->setObjectName(QStringLiteral("dtpDatFakture"));
    edtValuta = new QLineEdit(TabSheet1);
    edtValuta->setObjectName(QStringLiteral("edtValuta"));
    // The due-day count accepts up to five digits either way. A negative count puts the due date
    // before the invoice date.
    edtValuta->setValidator(new QIntValidator(-99999, 99999, edtValuta));
    edtValuta->setMaximumWidth(80);
    dtpDatValute = new NullableDateEdit(TabSheet1);
    dtpDatValute->setObjectName(QStringLiteral("dtpDatValute"));
    for (NullableDateEdit *d : {dtpDatFakture, dtpDatValute})
        d->setMaximumWidth(150);
    frmRadnik = frame("frmRadnik", QStringLiteral("Sifra"), QStringLiteral("_Radnici"), QStringLiteral("TfRadnici"),
                      dmPodaci ? dmPodaci->adsRadnici : nullptr, QStringLiteral("Radnik"));
    dbmNapomena = new DbMemo(TabSheet1);
    dbmNapomena->setObjectName(QStringLiteral("dbmNapomena"));
    dbmNapomena->bind(ds, QStringLiteral("Napomena"));
    // Tab passes it by; a click reaches it.
    dbmNapomena->setFocusPolicy(Qt::ClickFocus);

    // Both widgets are reparented into one row; the first takes the spare width.
    auto pair = [&](QWidget *a, QWidget *b) {
        auto *w = new QWidget(TabSheet1);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        a->setParent(w);
        b->setParent(w);
        h->addWidget(a, 1);
        h->addWidget(b);
        return w;
    };
    addRow(QStringLiteral("Oznaka dokumenta:"), frmOznaka);
    addRow(QStringLiteral("Interni dokument:"), dbedtIntDok);
    addRow(QStringLiteral("Partner:"), frmPartner);
    addRow(QStringLiteral("Kontakt osoba:"), pair(dbedtKontaktOsoba, sbLook));
    lGrad->setMinimumWidth(180);
    addRow(QStringLiteral("Odeljenje:"), pair(dbedtOdeljenje, lGrad));
    addRow(QStringLiteral("Magacin:"), frmMagacin);
    addRow(QStringLiteral("Datum fakture:"), dtpDatFakture);
    addRow(QStringLiteral("Valuta:"), edtValuta);
    addRow(QStringLiteral("Datum valute:"), dtpDatValute);
    addRow(QStringLiteral("Radnik:"), frmRadnik);
    addRow(QStringLiteral("Napomena:"), dbmNapomena);
    // Tab enters each lookup frame at its dbLookField and leaves from its cbLookBox. The memo is
    // left out of the chain.
    setTabOrder(frmOznaka->cbLookBox, dbedtIntDok);
    setTabOrder(dbedtIntDok, frmPartner->dbLookField);
    setTabOrder(frmPartner->cbLookBox, dbedtKontaktOsoba);
    setTabOrder(dbedtKontaktOsoba, dbedtOdeljenje);
    setTabOrder(dbedtOdeljenje, frmMagacin->dbLookField);
    setTabOrder(frmMagacin->cbLookBox, dtpDatFakture->lineEdit());
    setTabOrder(dtpDatFakture->lineEdit(), edtValuta);
    setTabOrder(edtValuta, dtpDatValute->lineEdit());
    setTabOrder(dtpDatValute->lineEdit(), frmRadnik->dbLookField);

    // The three date fields are not bound to the dataset; leaving them only keeps the due date and
    // the day count consistent.
    FieldFocus::onLeave(edtValuta, [this] { edtValutaExit(); });
    FieldFocus::onLeave(dtpDatFakture, [this] { dtpDatFaktureExit(); });
    FieldFocus::onLeave(dtpDatValute, [this] { dtpDatValuteExit(); });
    connect(sbLook, &QToolButton::clicked, this, [this] { guarded(this, [this] { sbLookClick(); }); });
    // The partner frame after its own handling (registered first); passing through
    // it keeps the contact person chosen. The internal mark is checked whenever left.
    FieldFocus::onLeave(frmPartner, [this] {
        // Partner handling runs only while a row is being edited, so browsing through the frame
        // changes nothing.
        if (editingRow())
            frmPartnerExit();
    });
    // Numbered within the document type.
    setNumbering({QStringLiteral("_Fakt"), Broj, [this] { return SqlCondition::equals(Oznaka, dataset()->fieldByName(Oznaka).value()); }});
    setUniqueMessage(QStringLiteral("IntDok"), QStringLiteral("Interni dokument već postoji."));
    // Run::Always makes the mark check run even when the text was not changed.
    FieldFocus::onLeave(dbedtIntDok, [this] {
        if (editingRow())
            dbedtIntDokExit();
    }, FieldFocus::Run::Always);
    FormCreate();
}

static int daysBetween(const QDate &a, const QDate &b)
{
    // The result is the absolute day difference, or 0 when either date is missing. Example: 01.03
    // and 31.03 give 30 in either order.
    return (a.isValid() && b.isValid()) ? int(std::abs(a.daysTo(b))) : 0;
}

void TfFaktDijalog::FormShow()
{
    Dataset *ds = dataset();
    if (inserting()) {
        // A new invoice starts with both dates set to today, so the day count shows 0.
        dtpDatFakture->setDate(QDate::currentDate());
        dtpDatValute->setDate(QDate::currentDate());
    } else if (ds) {
        dtpDatFakture->setDate(ds->fieldByName(QStringLiteral("DatFakture")).asDate());
        dtpDatValute->setDate(ds->fieldByName(QStringLiteral("DatValute")).asDate());
    }
    edtValuta->setText(QString::number(daysBetween(dtpDatFakture->date(), dtpDatValute->date())));
    TcDataDialog::FormShow();
    // A header is entered one at a time.
    cbKont->setChecked(false);
    showTown();
}

void TfFaktDijalog::showTown()
{
    // The label is cleared first, so a partner code that is not a number leaves it empty.
    lGrad->clear();
    const QString code = frmPartner->code();
    bool ok = false;
    const int partner = code.toInt(&ok);
    if (!ok)
        return;
    QVariant town;
    LookupValue(QStringLiteral("Mesto"), QStringLiteral("Mesto"), QStringLiteral("_Partner"), town,
                SqlCondition::equals(QStringLiteral("Sifra"), partner));
    if (!town.isNull())
        lGrad->setText(town.toString().trimmed());
}

void TfFaktDijalog::edtValutaExit()
{
    if (!dtpDatFakture->date().isValid())
        return;
    // Text that is not a number reads as 0, making the due date equal to the invoice date.
    // Example: 10.05 plus 15 gives 25.05.
    dtpDatValute->setDate(dtpDatFakture->date().addDays(edtValuta->text().trimmed().toInt()));
}

void TfFaktDijalog::dtpDatFaktureExit()
{
    // Leaving the invoice date keeps the day count and moves the due date.
    edtValutaExit();
}

void TfFaktDijalog::dtpDatValuteExit()
{
    // Leaving the due date recomputes the day count instead.
    edtValuta->setText(QString::number(daysBetween(dtpDatFakture->date(), dtpDatValute->date())));
}

void TfFaktDijalog::setContact(const QString &person, const QString &department)
{
    Dataset *ds = dataset();
    // Outside editing, the fields are left alone.
    if (!ds || !ds->isEditing())
        return;
    ds->fieldByName(QStringLiteral("KontaktOsoba")).setValue(person);
    ds->fieldByName(QStringLiteral("Odeljenje")).setValue(department);
    // The fields were set directly, so the bound edits are refreshed to show them.
    dbedtKontaktOsoba->refresh();
    dbedtOdeljenje->refresh();
}

void TfFaktDijalog::frmPartnerExit()
{
    const QString code = frmPartner->code();
    if (code.isEmpty())
        return;
    showTown();
    // The partner's first contact overwrites whatever contact and department were in the row.
    const Invoices::Contact c = Invoices::firstContact(code.toInt());
    setContact(c.person, c.department);
}

void TfFaktDijalog::sbLookClick()
{
    bool ok = false;
    const int partner = frmPartner->code().toInt(&ok);
    Dataset *contacts = dmPodaci ? dmPodaci->adsPartnerKontakti : nullptr;
    if (!ok || !contacts)
        return;
    // The chooser lists the contacts as their dataset is narrowed: to this partner,
    // for as long as it is open; then as they were.
    contacts->close();
    struct Restore {
        Dataset *ds;
        QList<ColumnEquals> conditions;
        ~Restore()
        {
            ds->close();
            ds->setConditions(conditions);
        }
    } restore{contacts, contacts->conditions()};
    contacts->setConditions({ColumnEquals{QStringLiteral("Partner"), partner}});
    // The chosen values are cleared before the chooser opens and applied only when it returns
    // true.
    ChosenContactPerson.clear();
    ChosenDepartment.clear();
    if (Screens::openModal(QStringLiteral("TfPartneriKontakt"), this))
        setContact(ChosenContactPerson.trimmed(), ChosenDepartment.trimmed());
}

bool TfFaktDijalog::dbedtIntDokExit()
{
    const QString mark = dbedtIntDok->text().trimmed();
    QString problem;
    if (mark.isEmpty()) {
        problem = QStringLiteral("Interni dokument ne može ostati prazan!");
    } else {
        Dataset *ds = dataset();
        QVariant oznaka, broj;
        // When editing, the invoice's own key is passed so that its stored mark does not count as
        // a duplicate. When inserting, both stay null.
        if (ds && !inserting()) {
            oznaka = ds->fieldByName(Oznaka).value();
            broj = ds->fieldByName(Broj).value();
        }
        if (Invoices::markExists(mark, oznaka, broj))
            problem = QStringLiteral("Interni dokument već postoji.");
    }
    if (problem.isEmpty())
        return true;
    YUMessageDlg(problem, MsgDlgType::Warning, mbOK);
    // On a problem, focus returns to the mark so it can be corrected.
    dbedtIntDok->setFocus();
    return false;
}

void TfFaktDijalog::aSaveExecute()
{
    Dataset *ds = dataset();
    if (!ds)
        return;
    // Typed values reach the fields first, so the checks below see them.
    updateRecord();
    if (frmPartner->code().isEmpty()) {
        YUMessageDlg(QStringLiteral("Molim vas, unesite partnera."), MsgDlgType::Warning, mbOK);
        frmPartner->dbLookField->setFocus();
        return;
    }
    if (!ds->isEditing())
        return;
    // An invoice without its dates has no due date and no VAT rates: not saved.
    for (NullableDateEdit *d : {dtpDatFakture, dtpDatValute}) {
        if (d->date().isValid())
            continue;
        d->lineEdit()->setFocus();
        YUMessageDlg(QStringLiteral("Molim vas, unesite datum."), MsgDlgType::Information, mbOK);
        return;
    }
    // The dates live only in the date edits and are copied into the record here. The row also
    // takes the current business line before the base save runs.
    ds->fieldByName(QStringLiteral("DatFakture")).setValue(dtpDatFakture->date());
    ds->fieldByName(QStringLiteral("DatValute")).setValue(dtpDatValute->date());
    ds->fieldByName(QStringLiteral("TipPosla")).setValue(BusinessLineCode);
    TcDataDialog::aSaveExecute();
}
