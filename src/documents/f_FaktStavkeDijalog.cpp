/*
 * Edits one invoice item. The user picks a stock lot from a drop-down list, or presses F5 to take
 * the article's lot with the shortest expiry, and the item's price, rebates, VAT and totals are
 * worked out as each field is left. Choosing a lot writes its key and article code into the
 * record, shows what is known of the lot on the right, proposes a price and takes the VAT rate
 * valid on the invoice's date. Most figures are read back from the bound record through figures(),
 * so each leave handler first calls updateRecord and then redoes the figures that depend on that
 * field, VAT before the total. Only new items can be saved; an existing one is only shown. Saving
 * checks the input, copies the invoice's keys into the item, and postRow checks the lot's stock
 * again inside the posting transaction.
 */
#include "f_FaktStavkeDijalog.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Decimal.h"
#include "data/Format.h"
#include "data/Global.h"
#include "data/Invoices.h"
#include "data/Paths.h"
#include "data/Routines.h"
#include "framework/YUDlg.h"
#include "framework/c_Data.h"
#include "framework/frm_Grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>

namespace {
// A grid column of the lot list; with no title given it has an empty caption and is 80 wide.
GridColumn col(const char *field, const QString &title = QString(), int width = 80)
{
    return GridColumn{QString::fromLatin1(field), title, width};
}

// A value read from the database: a decimal column comes as a Decimal.
Decimal decimalOf(const QVariant &v)
{
    // Any other variant goes through its double and Decimal::fromDouble with 2, the same
    // conversion the rest of this file uses for doubles.
    return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>() : Decimal::fromDouble(v.toDouble(), 2);
}

QString dateText(const QVariant &v)
{
    // A null date shows as empty text, not as a formatted invalid date.
    return v.isNull() ? QString() : Format::date(v.toDate());
}
} // namespace

// Builds the inputs, the lot labels, the layout and tab order, the F5 action, the leave handlers
// and the numbering rule. FormCreate is called after all of these have been built.
TfFaktStavkeDijalog::TfFaktStavkeDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fFaktStavkeDijalog"));
    resize(1000, 560);
    Dataset *ds = dataset();
    // A right-aligned edit bound to a field of the item record, so what is typed reaches the
    // record through updateRecord.
    auto edit = [&](const char *name, const char *field) {
        auto *e = new DbEdit(TabSheet1);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(ds, QString::fromLatin1(field));
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    // An unbound amount edit. Its value lives only in the widget and is not saved with the item;
    // it is derived from, or written back into, the bound fields.
    auto plain = [&](const char *name) {
        auto *e = new NumberEdit(TabSheet1, 2, QString::fromLatin1(Format::AmountPattern));
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto label = [&](const char *name) {
        auto *l = new QLabel(TabSheet1);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(110);
        return l;
    };

    cbNazivArt = new TGridCombo(TabSheet1);
    cbNazivArt->setObjectName(QStringLiteral("cbNazivArt"));
    // Without the data module the combo has no dataset, and the handlers that use
    // cbNazivArt->dataset() check for null.
    Dataset *stock = dmPodaci ? dmPodaci->spNaStanju : nullptr;
    if (stock)
        stock->setIndexFieldNames(QStringLiteral("Naziv;RokTrajanja"));
    cbNazivArt->setDataset(stock);
    // These four fields together pick one lot row; locateChosen and the F5 locate both use the
    // same four.
    cbNazivArt->setKeyFields(QStringLiteral("Broj;Rbr;Oznaka;Sifra"));
    cbNazivArt->setListField(QStringLiteral("Naziv"));
    cbNazivArt->setColumns({col("Sifra", QStringLiteral("Šifra art."), 60), col("Naziv", QStringLiteral("Naziv artikla"), 200),
                            col("RokTrajanja", QStringLiteral("Rok trajanja")), col("Kolicina", QStringLiteral("Količina")),
                            col("KatBroj", QStringLiteral("Kat. broj")), col("InvBroj", QStringLiteral("Inv. broj")),
                            col("DevCena", QStringLiteral("Dev. cena")), col("SifDev", QStringLiteral("Šif. dev."), 55),
                            col("Kurs", QStringLiteral("Kupljeno po kursu"), 110), col("JedMere", QStringLiteral("Jed. mere"), 60),
                            col("Pakovanje"), col("ProdCena", QStringLiteral("Prod. cena")), col("FaktCena", QStringLiteral("Fakt. cena")),
                            col("Rabat"), col("NazivDokumenta", QStringLiteral("Naziv dokumenta"), 120),
                            col("Partner", QStringLiteral("Šifra partnera")), col("NazivPartnera", QStringLiteral("Naziv partnera"), 150),
                            col("NazivPosla", QStringLiteral("Naziv posla"), 110), col("NazivMagacina", QStringLiteral("Naziv magacina"), 110),
                            col("Oznaka", QString(), 50), col("Broj", QString(), 50), col("Rbr", QString(), 40),
                            col("DatFakture", QStringLiteral("Dat. fakture")), col("DatKalkul", QStringLiteral("Dat. kalkul")),
                            col("DatValute", QStringLiteral("Dat. valute")), col("IntDok", QStringLiteral("Int. dok")),
                            col("KontaktOsoba", QStringLiteral("Kontakt osoba"), 120), col("ZavTros", QStringLiteral("Zav. troš.")),
                            col("Analiza")});
    // Lots past their expiry on the invoice's day stand out in the list.
    cbNazivArt->model()->setRowLook([this](const Dataset &list, int row, int role) -> QVariant {
        // The column is looked up on each call; a list without RokTrajanja is never coloured.
        const int column = list.fieldIndex(QStringLiteral("RokTrajanja"));
        const QDate expiry = column < 0 ? QDate() : list.valueAt(row, column).toDate();
        // Rows are left plain when either date is unknown or the lot expires on or after the
        // invoice's day. With the invoice dated 10 March, a lot expiring 9 March is coloured and
        // one expiring 10 March is not. m_shownInvoiceDate is set in FormShow.
        if (!expiry.isValid() || !m_shownInvoiceDate.isValid() || expiry >= m_shownInvoiceDate)
            return QVariant();
        switch (role) {
        case Qt::ForegroundRole: return QColor(Qt::darkRed);
        case Qt::BackgroundRole: return QColor(255, 215, 215);
        case Qt::ToolTipRole: return QStringLiteral("Rok trajanja je istekao %1.").arg(Format::date(expiry));
        default: return QVariant();
        }
    });
    // The name label takes the same cell as the combo; FormShow shows the label for an existing
    // item and the combo for a new one.
    lNazivArt = label("lNazivArt");
    lNazivArt->hide();

    dbedtKolicina = edit("dbedtKolicina", "Kolicina");
    edtCenaProc = plain("edtCenaProc");
    dbedtCena = edit("dbedtCena", "Cena");
    edtRabatProc = plain("edtRabatProc");
    dbedtRabat = edit("dbedtRabat", "Rabat");
    dbedtRabat2 = edit("dbedtRabat2", "HRabat");
    edtRabat2 = plain("edtRabat2");
    dbedtSifArt = edit("dbedtSifArt", "SifArt");
    dbedtProcPDV = edit("dbedtProcPDV", "ProcPDV");
    edtPDV = plain("edtPDV");
    dbedtKalkOznaka = edit("dbedtKalkOznaka", "KalkOznaka");
    dbedtKalkBroj = edit("dbedtKalkBroj", "KalkBroj");
    dbedtKalkRbr = edit("dbedtKalkRbr", "KalkRbr");
    // The lot's code and key come from the chosen lot; Tab passes them by.
    for (DbEdit *e : {dbedtKalkOznaka, dbedtKalkBroj, dbedtKalkRbr})
        e->setReadOnly(true);
    // SifArt is not read-only: it can be reached by a click and typed in, and F5 works from the
    // article code it holds.
    for (DbEdit *e : {dbedtSifArt, dbedtKalkOznaka, dbedtKalkBroj, dbedtKalkRbr})
        e->setFocusPolicy(Qt::ClickFocus);

    lKolicina = label("lKolicina");
    lRok = label("lRok");
    lKatBroj = label("lKatBroj");
    lInvBr = label("lInvBr");
    lPakovanje = label("lPakovanje");
    lJedMere = label("lJedMere");
    lDatFak = label("lDatFak");
    lDatVal = label("lDatVal");
    lDatKalk = label("lDatKalk");
    LSifDev = label("LSifDev");
    lKurs = label("lKurs");
    lDevCena = label("lDevCena");
    lNabCena = label("lNabCena");
    lProdCena = label("lProdCena");
    lVrednost = label("lVrednost");
    lOsnovica = label("lOsnovica");
    lUkupno = label("lUkupno");
    // The hint for the F5 action created below.
    lNapomena = new QLabel(QStringLiteral("Pritisnite F5 za artikal sa najkraćim rokom trajanja"), TabSheet1);
    lNapomena->setObjectName(QStringLiteral("lNapomena"));

    // Inputs on the left (a label, a field, and for two of them a percentage
    // before it); what is known of the lot on the right.
    auto *g = new QGridLayout(TabSheet1);
    g->setHorizontalSpacing(8);
    auto caption = [&](const QString &text) {
        auto *l = new QLabel(text, TabSheet1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    int r = 0;
    g->addWidget(caption(QStringLiteral("Naziv artikla:")), r, 0);
    g->addWidget(cbNazivArt, r, 1, 1, 4);
    g->addWidget(lNazivArt, r, 1, 1, 4);
    // Each row: its caption, the percentage before the field (when it has one), the field.
    struct InputRow {
        const char *caption;
        QWidget *percent;
        QWidget *field;
    };
    // Where a row has both widgets, the percentage goes in column 1 and the amount in column 3.
    // For Rabat2 and PDV the bound field is the percentage (HRabat, ProcPDV) and the unbound edit
    // is the amount. The last four rows hold only their bound field, in column 1.
    const InputRow inputs[] = {
        {"Količina:", nullptr, dbedtKolicina},  {"Cena:", edtCenaProc, dbedtCena},
        {"Rabat:", edtRabatProc, dbedtRabat},    {"Rabat2:", dbedtRabat2, edtRabat2},
        {"PDV:", dbedtProcPDV, edtPDV},          {"Vrednost:", nullptr, lVrednost},
        {"Osnovica:", nullptr, lOsnovica},       {"Ukupno:", nullptr, lUkupno},
        {"Sif. art.:", dbedtSifArt, nullptr},    {"Ozn. kalk.:", dbedtKalkOznaka, nullptr},
        {"Broj kalk.:", dbedtKalkBroj, nullptr}, {"Rbr. kalk.:", dbedtKalkRbr, nullptr}};
    for (const InputRow &row : inputs) {
        ++r;
        g->addWidget(caption(QString::fromUtf8(row.caption)), r, 0);
        if (row.percent)
            g->addWidget(row.percent, r, 1);
        // The "%" sign only goes between a percentage and its amount.
        if (row.percent && row.field)
            g->addWidget(new QLabel(QStringLiteral("%"), TabSheet1), r, 2);
        if (row.field)
            g->addWidget(row.field, r, 3);
    }
    ++r;
    g->addWidget(lNapomena, r, 0, 1, 4);
    // The lot's details go in columns 5 and 6, from row 1 down beside the inputs, and are filled
    // by readLot and the F5 lookup.
    const QList<QPair<QString, QLabel *>> lotLabels = {
        {QStringLiteral("Stanje:"), lKolicina},          {QStringLiteral("Rok trajanja:"), lRok},
        {QStringLiteral("Kataloški broj:"), lKatBroj},   {QStringLiteral("Inventarni broj:"), lInvBr},
        {QStringLiteral("Pakovanje:"), lPakovanje},      {QStringLiteral("Jedinica mere:"), lJedMere},
        {QStringLiteral("Dat. fakt.:"), lDatFak},        {QStringLiteral("Dat. valute:"), lDatVal},
        {QStringLiteral("Dat. kalk.:"), lDatKalk},       {QStringLiteral("Oznaka valute:"), LSifDev},
        {QStringLiteral("Kupljeno po kursu:"), lKurs},   {QStringLiteral("Dev. cena:"), lDevCena},
        {QStringLiteral("Nab. cena:"), lNabCena},        {QStringLiteral("Prod. cena:"), lProdCena}};
    for (int i = 0; i < lotLabels.size(); ++i) {
        g->addWidget(caption(lotLabels[i].first), i + 1, 5);
        g->addWidget(lotLabels[i].second, i + 1, 6);
    }
    // Columns 4 and 6 take the spare width, and the row below the last one takes the spare height,
    // so the rows stay at the top.
    g->setColumnStretch(4, 1);
    g->setColumnStretch(6, 1);
    g->setColumnMinimumWidth(1, 90);
    g->setColumnMinimumWidth(3, 130);
    g->setRowStretch(r + 1, 1);
    QFont bold = lNapomena->font();
    bold.setBold(true);
    lNapomena->setFont(bold);
    // The lot labels take the label font with bold switched off, whatever it inherits.
    QFont plainFont = lKolicina->font();
    plainFont.setBold(false);
    for (const auto &l : lotLabels)
        l.second->setFont(plainFont);

    // Tab runs from the combo's text through the figures that can be typed; the lot key fields are
    // not in the chain, since they have ClickFocus.
    setTabOrder(cbNazivArt->edit(), dbedtKolicina);
    setTabOrder(dbedtKolicina, edtCenaProc);
    setTabOrder(edtCenaProc, dbedtCena);
    setTabOrder(dbedtCena, edtRabatProc);
    setTabOrder(edtRabatProc, dbedtRabat);
    setTabOrder(dbedtRabat, dbedtRabat2);
    setTabOrder(dbedtRabat2, edtRabat2);
    setTabOrder(edtRabat2, dbedtProcPDV);
    setTabOrder(dbedtProcPDV, edtPDV);

    aNajKraciRokTrajanja = new QAction(QStringLiteral("Najkraći rok trajanja"), this);
    aNajKraciRokTrajanja->setObjectName(QStringLiteral("aNajKraciRokTrajanja"));
    // With WindowShortcut, F5 works from whichever widget of the dialog has focus.
    aNajKraciRokTrajanja->setShortcut(QKeySequence(Qt::Key_F5));
    aNajKraciRokTrajanja->setShortcutContext(Qt::WindowShortcut);
    addAction(aNajKraciRokTrajanja);
    connect(aNajKraciRokTrajanja, &QAction::triggered, this, [this] { guarded(this, [this] { aNajKraciRokTrajanjaExecute(); }); });
    // Choosing a row in the list, not merely leaving the combo, is what fills the item from the
    // lot.
    connect(cbNazivArt, &TGridCombo::rowChosen, this, [this] { guarded(this, [this] { cbNazivArtExit(); }); });
    // Typing a new name in the combo means the lot taken by F5 no longer counts; lotChosen then
    // depends on the combo having a chosen row again.
    connect(cbNazivArt->edit(), &QLineEdit::textEdited, this, [this] { m_lotByExpiry = false; });

    const QList<QPair<QWidget *, const char *>> captions = {{edtCenaProc, "Cena %"},   {edtRabatProc, "Rabat %"},
                                                            {dbedtRabat2, "Rabat2 %"}, {edtRabat2, "Rabat2"},
                                                            {dbedtProcPDV, "PDV %"},   {edtPDV, "PDV"}};
    for (const auto &[w, caption] : captions)
        setCaption(w, QString::fromUtf8(caption));
    // Only what the user changed is worked from; passing through recomputes nothing.
    const QList<QPair<QWidget *, void (TfFaktStavkeDijalog::*)()>> leaving = {
        {dbedtKolicina, &TfFaktStavkeDijalog::dbedtKolicinaExit}, {edtCenaProc, &TfFaktStavkeDijalog::edtCenaProcExit},
        {dbedtCena, &TfFaktStavkeDijalog::dbedtCenaExit},         {edtRabatProc, &TfFaktStavkeDijalog::edtRabatProcExit},
        {dbedtRabat, &TfFaktStavkeDijalog::dbedtRabatExit},       {dbedtRabat2, &TfFaktStavkeDijalog::dbedtRabat2Exit},
        {edtRabat2, &TfFaktStavkeDijalog::edtRabat2Exit},         {dbedtProcPDV, &TfFaktStavkeDijalog::dbedtProcPDVExit}};
    // A handler runs only while the dialog is visible, so focus leaving a field while the dialog
    // is hidden or closing recomputes nothing.
    for (const auto &[w, handler] : leaving)
        FieldFocus::onLeave(w, [this, h = handler] {
            if (isVisible())
                (this->*h)();
        });
    // Numbered within the invoice, whose type and number the save copies into the item.
    setNumbering({QStringLiteral("_FaktStav"), QStringLiteral("Rbr"), [this] {
                      // The condition reads Oznaka and Broj each time it is called, so it sees the
                      // values aSaveExecute copies from the invoice just before the base save.
                      return SqlCondition::equals(QStringLiteral("Oznaka"), dataset()->fieldByName(QStringLiteral("Oznaka")).value())
                             && SqlCondition::equals(QStringLiteral("Broj"), dataset()->fieldByName(QStringLiteral("Broj")).value());
                  }});
    FormCreate();
}

QString TfFaktStavkeDijalog::layoutPath()
{
    // The lot list's column layout, loaded in FormShow and saved in FormClose.
    return Paths::lotChooserLayoutFile();
}

// Returns true when there is no invoice or the invoice list is empty. Only a present invoice
// without DatFakture blocks, after the warning, because the VAT rate is looked up by that date.
bool TfFaktStavkeDijalog::invoiceDated()
{
    Dataset *inv = invoice();
    if (!inv || inv->isEmpty() || inv->fieldByName(QStringLiteral("DatFakture")).asDate().isValid())
        return true;
    YUMessageDlg(QStringLiteral("Faktura nema datum fakture, pa se stopa PDV ne može odrediti. Molim vas, unesite datum fakture u zaglavlju."),
                 MsgDlgType::Warning, mbOK);
    return false;
}

bool TfFaktStavkeDijalog::lotChosen() const
{
    // A lot counts as chosen when the combo has a chosen row or F5 found one; cbNazivArtExit,
    // clearForm and editing the combo's text clear the F5 flag.
    return cbNazivArt->hasChosenRow() || m_lotByExpiry;
}

Dataset *TfFaktStavkeDijalog::invoice() const
{
    // The items grid, then the form that owns it, then the grid it is a detail of; a null at any
    // step gives a null invoice.
    TfrmGrid *items = ownerFrame();
    TcData *form = items ? items->owner() : nullptr;
    TfrmGrid *master = form ? form->masterFrame(items) : nullptr;
    return master ? master->dataset() : nullptr;
}

double TfFaktStavkeDijalog::value(const char *field) const
{
    const Dataset *ds = dataset();
    const Field *f = ds ? ds->findField(QString::fromLatin1(field)) : nullptr;
    // A missing dataset, a missing field or a null value all read as 0.
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

Decimal TfFaktStavkeDijalog::decimal(const char *field) const
{
    const Dataset *ds = dataset();
    const Field *f = ds ? ds->findField(QString::fromLatin1(field)) : nullptr;
    // The same fallbacks as value(), giving a Decimal zero for the figure calculations.
    return f && !f->isNull() ? f->asDecimal() : Decimal::fromInt(0, 2);
}

void TfFaktStavkeDijalog::setValue(const char *field, const Decimal &v, DbEdit *shownIn)
{
    Dataset *ds = dataset();
    // Outside editing nothing is written. The value goes through KalkCosting::money before it is
    // stored, and the given edit is refreshed so it shows the stored value.
    if (!ds || !ds->isEditing())
        return;
    ds->fieldByName(QString::fromLatin1(field)).setValue(QVariant::fromValue(KalkCosting::money(v)));
    if (shownIn)
        shownIn->refresh();
}

InvoiceItem TfFaktStavkeDijalog::figures() const
{
    // Built from the record on each call, so a handler must call updateRecord first or the figures
    // use what the record held before the typing.
    return InvoiceItem{decimal("Cena"), decimal("Kolicina"), decimal("Rabat"), decimal("HRabat"), decimal("ProcPDV")};
}

Decimal TfFaktStavkeDijalog::itemValue() const
{
    return figures().value();
}

// ---------------------------------------------------------------- derived figures

Decimal TfFaktStavkeDijalog::markup() const
{
    // The purchase price comes from the chosen lot (m_nabCena). A purchase price of 80 and a price
    // of 100 pass 20 and 80 to KalkCosting::percentage.
    const Decimal purchase = Decimal::fromDouble(m_nabCena, 2);
    return KalkCosting::percentage(decimal("Cena") - purchase, purchase);
}

void TfFaktStavkeDijalog::rebateFromPercent()
{
    // The rebate percentage is held and the amount follows it; when quantity or price change, the
    // rebate amount is worked again from the same percentage.
    setValue("Rabat", figures().percentOfValue(edtRabatProc->value()), dbedtRabat);
}

void TfFaktStavkeDijalog::base()
{
    lOsnovica->setText(Format::amount(figures().base()));
}

void TfFaktStavkeDijalog::vat()
{
    edtPDV->setValue(figures().vat());
}

void TfFaktStavkeDijalog::total()
{
    // The total adds the VAT the edit shows, not a fresh calculation, so vat() must run before
    // total(); every handler calls them in that order.
    lUkupno->setText(Format::amount(figures().base() + edtPDV->value()));
}

void TfFaktStavkeDijalog::secondRebateAmount()
{
    edtRabat2->setValue(figures().secondRebate());
}

void TfFaktStavkeDijalog::clearForm()
{
    // Only the unbound edits and the labels are cleared; the bound fields and the combo are left
    // as they are.
    for (NumberEdit *e : {edtCenaProc, edtRabatProc, edtPDV, edtRabat2})
        e->setValue(Decimal::fromInt(0, 2));
    for (QLabel *l : {lKolicina, lRok, lKatBroj, lInvBr, lPakovanje, lJedMere, lDatFak, lDatVal, lDatKalk, LSifDev, lKurs, lDevCena,
                      lNabCena, lProdCena, lVrednost, lOsnovica, lUkupno})
        l->clear();
    // With no purchase price, dbedtCenaExit does nothing until a lot is chosen again.
    m_nabCena = 0;
    m_lotByExpiry = false;
}

// ---------------------------------------------------------------- the lot

TfFaktStavkeDijalog::Lot TfFaktStavkeDijalog::showLot(const QVariant &sifArt, const QVariant &rbr, const QVariant &broj,
                                                      const QVariant &oznaka)
{
    // Without the data module no lot is found.
    if (!dmPodaci)
        return Lot();
    return withProcedure(dmPodaci->spNaStanjuArtikal, QStringLiteral("sp_NaStanjuArtikal"), &dmPodaci->acConnect,
                         [&](StoredProc &proc) { return readLot(proc, sifArt, rbr, broj, oznaka); });
}

TfFaktStavkeDijalog::Lot TfFaktStavkeDijalog::readLot(StoredProc &proc, const QVariant &sifArt, const QVariant &rbr,
                                                      const QVariant &broj, const QVariant &oznaka)
{
    // A default Lot is returned as not found; on an empty result the labels keep whatever they
    // showed before.
    Lot lot;
    StoredProc *p = &proc;
    p->setParameter(QStringLiteral("@TipPosla"), BusinessLineCode);
    p->setParameter(QStringLiteral("@SifArt"), sifArt);
    p->setParameter(QStringLiteral("@Oznaka"), oznaka);
    p->setParameter(QStringLiteral("@Broj"), broj);
    p->setParameter(QStringLiteral("@Rbr"), rbr);
    p->open();
    if (p->isEmpty())
        return lot;
    auto text = [p](const char *f) { return p->fieldByName(QString::fromLatin1(f)).asString().trimmed(); };
    auto amount = [p](const char *f) {
        const Field &x = p->fieldByName(QString::fromLatin1(f));
        return x.isNull() ? QString() : Format::amount(x.asFloat());
    };
    lot.found = true;
    lot.stock = p->fieldByName(QStringLiteral("Kolicina")).asFloat();
    lot.tariff = p->fieldByName(QStringLiteral("Tarifa")).value();
    lot.name = text("Naziv");
    lot.expiry = p->fieldByName(QStringLiteral("RokTrajanja")).asDate();
    lRok->setText(dateText(p->fieldByName(QStringLiteral("RokTrajanja")).value()));
    lKolicina->setText(amount("Kolicina"));
    lKatBroj->setText(text("KatBroj"));
    lPakovanje->setText(text("Pakovanje"));
    lJedMere->setText(text("JedMere"));
    lInvBr->setText(text("InvBroj"));
    lProdCena->setText(amount("ProdCena"));
    // The purchase price is kept for the markup and for the price that cbNazivArtExit proposes.
    m_nabCena = p->fieldByName(QStringLiteral("NabCena")).asFloat();
    lNabCena->setText(amount("NabCena"));
    lDatFak->setText(dateText(p->fieldByName(QStringLiteral("DatFakture")).value()));
    lDatVal->setText(dateText(p->fieldByName(QStringLiteral("DatValute")).value()));
    lDatKalk->setText(dateText(p->fieldByName(QStringLiteral("DatKalkul")).value()));
    lDevCena->setText(amount("DevCena"));
    // The lot's own currency and the rate it was bought at (not the stock list's current row).
    const Field &kurs = p->fieldByName(QStringLiteral("Kurs"));
    // The rate is shown with three decimals, the other amounts with the amount format.
    lKurs->setText(kurs.isNull() ? QString() : Format::number(kurs.asDecimal(), QStringLiteral("###,###,##0.000")));
    LSifDev->setText(text("SifDev"));
    return lot;
}

void TfFaktStavkeDijalog::cbNazivArtExit()
{
    Dataset *ds = dataset();
    Dataset *stock = cbNazivArt->dataset();
    // Nothing happens outside editing, without a stock list, without a chosen row or with a blank
    // combo text.
    if (!ds || !ds->isEditing() || !stock || !cbNazivArt->hasChosenRow() || cbNazivArt->text().trimmed().isEmpty())
        return;
    // A lot picked from the list replaces one taken by F5.
    m_lotByExpiry = false;
    if (!cbNazivArt->locateChosen())
        return;
    const QVariant sifra = stock->fieldByName(QStringLiteral("Sifra")).value();
    const QVariant broj = stock->fieldByName(QStringLiteral("Broj")).value();
    const QVariant rbr = stock->fieldByName(QStringLiteral("Rbr")).value();
    const QVariant oznaka = stock->fieldByName(QStringLiteral("Oznaka")).value();
    // showLot takes its keys in the order article, Rbr, Broj, Oznaka, not in the list's key order.
    const Lot lot = showLot(sifra, rbr, broj, oznaka);
    // The lot is no longer returned as in stock, so the pick is undone and the user chooses again.
    if (!lot.found) {
        YUMessageDlg(QStringLiteral("Izabrani artikal više nije na lageru."), MsgDlgType::Warning, mbOK);
        cbNazivArt->clear();
        cbNazivArt->setFocus();
        return;
    }
    // The lot's key and article code go into the item, and their edits are refreshed to show them.
    ds->fieldByName(QStringLiteral("KalkBroj")).setValue(broj);
    ds->fieldByName(QStringLiteral("KalkRbr")).setValue(rbr);
    ds->fieldByName(QStringLiteral("KalkOznaka")).setValue(oznaka);
    ds->fieldByName(QStringLiteral("SifArt")).setValue(sifra);
    for (DbEdit *e : {dbedtKalkBroj, dbedtKalkRbr, dbedtKalkOznaka, dbedtSifArt})
        e->refresh();
    // The price proposed for a picked lot is its purchase price; dbedtCenaExit below works the
    // markup from it.
    setValue("Cena", Decimal::fromDouble(m_nabCena, 2), dbedtCena);
    // The rate valid on the invoice's date; an invoice without one has none to give.
    if (!invoiceDated())
        return;
    double rate = 0;
    // With no invoice or a lot without a tariff the rate stays 0.
    if (Dataset *inv = invoice(); inv && !lot.tariff.isNull())
        rate = TariffRate(lot.tariff.toInt(), inv->fieldByName(QStringLiteral("DatFakture")).asDate());
    setValue("ProcPDV", Decimal::fromDouble(rate, 2), dbedtProcPDV);
    QWidget *stay = nullptr;
    warnIfExpired(lot.expiry);
    // Stock left after this item: with 10 in stock and a quantity of 12 already typed, left is -2,
    // the user is warned and the quantity gets focus.
    const double left = lot.stock - value("Kolicina");
    if (left < 0) {
        YUMessageDlg(QStringLiteral("Nemate dovoljno količine na lageru"), MsgDlgType::Warning, mbOK);
        stay = dbedtKolicina;
    }
    lKolicina->setText(Format::amount(left));
    // postRow compares its own figure with this one to know whether the user was already shown the
    // shortfall.
    m_shownStock = Decimal::fromDouble(left, 2);
    dbedtCenaExit();
    // After the list, the quantity, ready to be typed over.
    if (stay || cbNazivArt->isAncestorOf(QApplication::focusWidget())) {
        dbedtKolicina->setFocus();
        dbedtKolicina->selectAll();
    }
}

void TfFaktStavkeDijalog::aNajKraciRokTrajanjaExecute()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isEditing() || !dmPodaci)
        return;
    // updateRecord brings an article code just typed into SifArt into the record.
    updateRecord();
    const Field &sifArt = ds->fieldByName(QStringLiteral("SifArt"));
    if (sifArt.isNull())
        return;
    QVariant sifra, broj, rbr, oznaka;
    QDate expiry;
    const bool found = withProcedure(dmPodaci->spStanjeSifArtRok, QStringLiteral("sp_StanjeSifArtRok"), &dmPodaci->acConnect,
                                     [&](StoredProc &proc) {
        StoredProc *p = &proc;
        p->setParameter(QStringLiteral("@SifArt"), sifArt.value());
        p->open();
        if (p->isEmpty())
            return false;
        // The shortest expiry not yet past on the invoice's day; when every lot is
        // past it, the shortest of them (warned of below).
        const QDate day = invoiceDate();
        // The loop stops at the first row whose expiry is unknown or not before the invoice's day:
        // with the invoice on 10 March and rows expiring 1, 15 and 20 March, it stops at 15 March.
        // With no invoice date it stays on the first row.
        for (p->first(); day.isValid() && !p->eof(); p->next()) {
            const QDate expiry = p->fieldByName(QStringLiteral("RokTrajanja")).asDate();
            if (!expiry.isValid() || expiry >= day)
                break;
        }
        // Every row was before the day, so the first row is taken and warnIfExpired reports it.
        if (p->eof())
            p->first();
        expiry = p->fieldByName(QStringLiteral("RokTrajanja")).asDate();
        // The combo gets the name as text only, without a chosen row, which is why m_lotByExpiry
        // is set.
        cbNazivArt->setText(p->fieldByName(QStringLiteral("NazivArtikla")).asString().trimmed());
        m_lotByExpiry = true;
        lRok->setText(dateText(p->fieldByName(QStringLiteral("RokTrajanja")).value()));
        sifra = sifArt.value();
        broj = p->fieldByName(QStringLiteral("Broj")).value();
        rbr = p->fieldByName(QStringLiteral("Rbr")).value();
        oznaka = p->fieldByName(QStringLiteral("Oznaka")).value();
        ds->fieldByName(QStringLiteral("KalkBroj")).setValue(broj);
        ds->fieldByName(QStringLiteral("KalkRbr")).setValue(rbr);
        ds->fieldByName(QStringLiteral("KalkOznaka")).setValue(oznaka);
        for (DbEdit *e : {dbedtKalkBroj, dbedtKalkRbr, dbedtKalkOznaka})
            e->refresh();
        // Here the proposed price is the lot's sale price, unlike a pick from the list, which
        // proposes the purchase price.
        setValue("Cena", p->fieldByName(QStringLiteral("ProdCena")).asDecimal(), dbedtCena);
        lKolicina->setText(Format::amount(p->fieldByName(QStringLiteral("Kolicina")).asFloat()));
        // The stock shown here does not subtract this item's quantity, so it cannot count as
        // having told the user of a shortfall.
        m_shownStock.reset();
        return true;
    });
    if (!found)
        return;
    // The stock list stands on that lot, so its rate shows.
    if (Dataset *stock = cbNazivArt->dataset(); stock && stock->isActive()) {
        // The filter is switched off so the locate can reach the lot even if it was filtered out
        // of view.
        if (stock->isFiltered())
            stock->setFiltered(false);
        stock->locate(QStringLiteral("Broj;Rbr;Oznaka;Sifra"), {broj, rbr, oznaka, sifra}, LocateOptions{false, false, false});
    }
    // Its labels, keeping the stock the list gave.
    const QString stockText = lKolicina->text();
    // showLot also sets the purchase price that dbedtCenaExit uses, so it has to run before the
    // markup is worked.
    showLot(sifra, rbr, broj, oznaka);
    lKolicina->setText(stockText);
    // The markup and the figures follow the proposed price, so the item shown is the one saved.
    dbedtCenaExit();
    warnIfExpired(expiry);
}

QDate TfFaktStavkeDijalog::invoiceDate() const
{
    Dataset *inv = invoice();
    // An invalid date when there is no invoice or the invoice list is closed or empty.
    return inv && inv->isActive() && !inv->isEmpty() ? inv->fieldByName(QStringLiteral("DatFakture")).asDate() : QDate();
}

void TfFaktStavkeDijalog::warnIfExpired(const QDate &expiry)
{
    // Selling goods past their expiry is allowed, never unnoticed.
    const QDate day = invoiceDate();
    // Only an expiry strictly before the invoice's day warns, the same rule as the list colouring
    // and the F5 search.
    if (expiry.isValid() && day.isValid() && expiry < day)
        YUMessageDlg(QStringLiteral("Rok trajanja izabranog artikla je istekao %1.").arg(Format::date(expiry)), MsgDlgType::Warning, mbOK);
}

// ---------------------------------------------------------------- leaving the fields

void TfFaktStavkeDijalog::dbedtKolicinaExit()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isEditing() || !dmPodaci)
        return;
    // The stock check needs a lot, known by KalkBroj in the record.
    updateRecord();
    if (ds->fieldByName(QStringLiteral("KalkBroj")).isNull())
        return;
    double left = 0;
    bool known = false;
    // The procedure gets both the quantity now typed and m_prethKol, the quantity the item held
    // when the dialog was shown, along with IzracunajKolicinu set to true.
    withProcedure(dmPodaci->spKolicina, QStringLiteral("sp_Kolicina"), &dmPodaci->acConnect, [&](StoredProc &proc) {
        StoredProc *p = &proc;
        p->setParameter(QStringLiteral("@Broj"), ds->fieldByName(QStringLiteral("KalkBroj")).value());
        p->setParameter(QStringLiteral("@Rbr"), ds->fieldByName(QStringLiteral("KalkRbr")).value());
        p->setParameter(QStringLiteral("@Oznaka"), ds->fieldByName(QStringLiteral("KalkOznaka")).value());
        p->setParameter(QStringLiteral("@TipPosla"), BusinessLineCode);
        p->setParameter(QStringLiteral("@SifArt"), ds->fieldByName(QStringLiteral("SifArt")).value());
        p->setParameter(QStringLiteral("@Kolicina"), QVariant::fromValue(Decimal::fromDouble(value("Kolicina"), 2)));
        p->setParameter(QStringLiteral("@PrethKol"), QVariant::fromValue(Decimal::fromDouble(m_prethKol, 2)));
        p->setParameter(QStringLiteral("@IzracunajKolicinu"), true);
        p->open();
        if (!p->isEmpty()) {
            const Field &k = p->fieldByName(QStringLiteral("Kolicina"));
            // A null result is not known: the label is emptied and no shortfall is warned of or
            // recorded.
            known = !k.isNull();
            left = k.asFloat();
            lKolicina->setText(known ? Format::amount(left) : QString());
        } else {
            lKolicina->clear();
        }
        m_shownStock.reset();
        if (known)
            m_shownStock = Decimal::fromDouble(left, 2);
    });
    // The figures are redone whether or not the stock query returned a row; the rebate keeps its
    // percentage.
    lVrednost->setText(Format::amount(itemValue()));
    rebateFromPercent();
    vat();
    base();
    total();
    secondRebateAmount();
    // Focus goes to the quantity before the warning, so the user can correct it once the message
    // is closed.
    if (known && !lKolicina->text().isEmpty() && left < 0) {
        dbedtKolicina->setFocus();
        YUMessageDlg(QStringLiteral("Nemate dovoljnu količinu artikla na lageru."), MsgDlgType::Warning, mbOK);
    }
}

void TfFaktStavkeDijalog::dbedtCenaExit()
{
    updateRecord();
    // Without a chosen lot or with a purchase price of 0 the markup cannot be worked, and nothing
    // is recomputed.
    if (!lotChosen() || m_nabCena == 0)
        return;
    edtCenaProc->setValue(markup());
    lVrednost->setText(Format::amount(itemValue()));
    rebateFromPercent();
    vat();
    base();
    total();
    secondRebateAmount();
}

void TfFaktStavkeDijalog::edtCenaProcExit()
{
    updateRecord();
    const Decimal pct = edtCenaProc->value();
    edtCenaProc->setValue(pct);
    if (!lotChosen())
        return;
    // The price follows the markup typed against the lot's purchase price, and every figure is
    // redone from the new price.
    setValue("Cena", priceFromMarkup(Decimal::fromDouble(m_nabCena, 2), pct), dbedtCena);
    lVrednost->setText(Format::amount(itemValue()));
    rebateFromPercent();
    vat();
    base();
    total();
    secondRebateAmount();
}

void TfFaktStavkeDijalog::edtRabatProcExit()
{
    updateRecord();
    edtRabatProc->takeTyped();
    // The rebate amount follows the percentage just typed.
    rebateFromPercent();
    vat();
    base();
    total();
    secondRebateAmount();
}

void TfFaktStavkeDijalog::dbedtRabatExit()
{
    updateRecord();
    // Typing the rebate amount works the percentage back from it, so the two stay in step
    // whichever is changed.
    edtRabatProc->setValue(figures().shareOfValue(decimal("Rabat")));
    vat();
    base();
    total();
    secondRebateAmount();
}

void TfFaktStavkeDijalog::dbedtRabat2Exit()
{
    // HRabat is the bound second-rebate percentage; its amount follows it through
    // secondRebateAmount.
    updateRecord();
    vat();
    base();
    total();
    secondRebateAmount();
}

void TfFaktStavkeDijalog::edtRabat2Exit()
{
    updateRecord();
    const Decimal amount = edtRabat2->value();
    edtRabat2->setValue(amount);
    // The percentage is worked from the amount typed. secondRebateAmount is not called here, so
    // the amount the user typed is not overwritten.
    setValue("HRabat", figures().shareOfValue(amount), dbedtRabat2);
    vat();
    base();
    total();
}

void TfFaktStavkeDijalog::dbedtProcPDVExit()
{
    updateRecord();
    // Only the VAT and the total are redone; base() is not called here.
    vat();
    total();
    secondRebateAmount();
}

// ---------------------------------------------------------------- showing, saving, closing

void TfFaktStavkeDijalog::applyBuyerRebate()
{
    Dataset *inv = invoice();
    // Applies only to a new item whose invoice has a partner.
    if (!inv || !inserting() || inv->fieldByName(QStringLiteral("Partner")).isNull())
        return;
    QVariant rebate;
    LookupValue(QStringLiteral("HRabat"), QStringLiteral("HRabat"), QStringLiteral("_Partner"), rebate,
                SqlCondition::equals(QStringLiteral("Sifra"), inv->fieldByName(QStringLiteral("Partner")).value()));
    // A partner with no rebate leaves HRabat as it is.
    if (!rebate.isNull())
        setValue("HRabat", decimalOf(rebate), dbedtRabat2);
}

void TfFaktStavkeDijalog::PrepareRow()
{
    TcDataDialog::PrepareRow();
    // An existing item is not cleared, so FormShow can fill it from the stored record.
    if (!inserting())
        return;
    // Every new item, the first and each one of continuous entry.
    clearForm();
    cbNazivArt->clear();
    // The buyer's rebate is applied after clearForm, so it is what a new item starts with.
    applyBuyerRebate();
}

void TfFaktStavkeDijalog::FormShow()
{
    WaitCursor wait;
    lKolicina->clear();
    m_shownStock.reset();
    // The stock list is reopened for the business line each time the dialog is shown, so it shows
    // the stock as it is now; the layout is loaded once it is open.
    if (Dataset *stock = cbNazivArt->dataset()) {
        stock->close();
        stock->clearParameters();
        stock->setParameter(QStringLiteral("@TipPosla"), BusinessLineCode);
        stock->open();
        cbNazivArt->loadLayout(layoutPath());
    }
    // The quantity the record holds when shown, 0 when null; sp_Kolicina and postRow use it as the
    // previous quantity.
    m_prethKol = value("Kolicina");
    // The list colouring uses the invoice date read here, once per showing.
    m_shownInvoiceDate = invoiceDate();
    const bool ins = inserting();
    lNazivArt->setVisible(!ins);
    cbNazivArt->setVisible(ins);
    TcDataDialog::FormShow();
    // Save and OK follow inserting() and are set after the base FormShow, so this is the state the
    // dialog shows with.
    aSave->setEnabled(ins);
    btnOk->setEnabled(ins);
    // An existing item is only shown: after the message its lot details and figures are worked
    // from the stored record.
    if (!ins) {
        YUMessageDlg(QStringLiteral("Izmena nije moguca. \nMolim vas, obrisite stavku i ponovo je dodajte."), MsgDlgType::Warning,
                     mbOK);
        Dataset *ds = dataset();
        clearForm();
        const Lot lot = showLot(ds->fieldByName(QStringLiteral("SifArt")).value(), ds->fieldByName(QStringLiteral("KalkRbr")).value(),
                                ds->fieldByName(QStringLiteral("KalkBroj")).value(), ds->fieldByName(QStringLiteral("KalkOznaka")).value());
        // When the lot is no longer found, the name stored with the item is shown instead.
        lNazivArt->setText(lot.found ? lot.name : ds->fieldByName(QStringLiteral("NazivArtikla")).asString().trimmed());
        // The markup uses the purchase price that showLot just read; clearForm left it 0 if no lot
        // was found.
        edtCenaProc->setValue(markup());
        lVrednost->setText(Format::amount(itemValue()));
        edtRabatProc->setValue(figures().shareOfValue(decimal("Rabat")));
        vat();
        base();
        total();
        secondRebateAmount();
    }
    if (cbNazivArt->isVisible())
        cbNazivArt->setFocus();
    // The dialog opens maximised each time it is shown.
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool TfFaktStavkeDijalog::FormKeyPress(QKeyEvent *event)
{
    // The combo sees the key first, and only a key it does not handle goes to the base dialog.
    if (cbNazivArt->handleWindowKey(event))
        return true;
    return TcDataDialog::FormKeyPress(event);
}

void TfFaktStavkeDijalog::aSaveExecute()
{
    Dataset *ds = dataset();
    // Only a new item is saved; for an existing one Save does nothing.
    if (!ds || !inserting())
        return;
    updateRecord();
    // A price of 0 or an empty price field is refused.
    if (value("Cena") == 0 || dbedtCena->text().trimmed().isEmpty()) {
        YUMessageDlg(QStringLiteral("Cena mora biti razlicita od nule."), MsgDlgType::Warning, mbOK);
        dbedtCena->setFocus();
        return;
    }
    // The quantity must be above zero.
    if (value("Kolicina") <= 0) {
        YUMessageDlg(QStringLiteral("Količina mora biti veća od nule."), MsgDlgType::Warning, mbOK);
        dbedtKolicina->setFocus();
        return;
    }
    if (!invoiceDated())
        return;
    // Saving without a lot would do nothing: say so.
    if (!lotChosen() || ds->fieldByName(QStringLiteral("KalkBroj")).isNull()) {
        YUMessageDlg(QStringLiteral("Molim vas, odaberite artikal."), MsgDlgType::Warning, mbOK);
        cbNazivArt->setFocus();
        return;
    }
    Dataset *inv = invoice();
    // Without an invoice the save stops without a message.
    if (!inv || inv->isEmpty())
        return;
    WaitCursor wait;
    const QVariant oznaka = inv->fieldByName(QStringLiteral("Oznaka")).value();
    const QVariant broj = inv->fieldByName(QStringLiteral("Broj")).value();
    // The item takes the invoice's type and number before the base save, which the numbering rule
    // also reads.
    ds->fieldByName(QStringLiteral("Oznaka")).setValue(oznaka);
    ds->fieldByName(QStringLiteral("Broj")).setValue(broj);
    // A lot deleted since it was chosen.
    const SqlCondition lotRow = SqlCondition::equals(QStringLiteral("Oznaka"), ds->fieldByName(QStringLiteral("KalkOznaka")).value())
                                && SqlCondition::equals(QStringLiteral("Broj"), ds->fieldByName(QStringLiteral("KalkBroj")).value())
                                && SqlCondition::equals(QStringLiteral("Rbr"), ds->fieldByName(QStringLiteral("KalkRbr")).value());
    if (!RowExists(QStringLiteral("Rbr"), QStringLiteral("_KalkulStav"), lotRow)) {
        // The wait cursor is released before the message, so the dialog shows a normal cursor.
        wait.release();
        YUMessageDlg(QStringLiteral("Izabrani artikal više nije na lageru (kalkulacija je obrisana). Molim vas, odaberite artikal."),
                     MsgDlgType::Warning, mbOK);
        cbNazivArt->clear();
        cbNazivArt->setFocus();
        return;
    }
    // postRow sets m_posting only after it commits, so after the base save it tells whether the
    // item went in.
    m_posting = false;
    TcDataDialog::aSaveExecute();
    // The dialog is still open and inserting after the save, so the next item can be entered at
    // once.
    if (m_posting && isVisible() && inserting()) {
        // Continuous entry: the list shows the stock after this item.
        if (Dataset *stock = cbNazivArt->dataset(); stock && stock->isActive())
            stock->requery();
        cbNazivArt->clear();
        cbNazivArt->setFocus();
    }
}

bool TfFaktStavkeDijalog::postRow(Dataset &ds)
{
    // The stock is read again where it is taken: in the transaction that posts the
    // item, with the lot locked, so what another desktop took since the stock was
    // shown counts.
    Decimal left;
    {
        Transaction t(*ds.connection());
        const QVariant stock = Invoices::lotStockForPosting(*ds.connection(), ds.fieldByName(QStringLiteral("KalkOznaka")).value(),
                                                            ds.fieldByName(QStringLiteral("KalkBroj")).value(),
                                                            ds.fieldByName(QStringLiteral("KalkRbr")).value());
        // A null stock from the lot means no check. Otherwise left is the stock less this quantity
        // plus the previous one: with 5 in stock, a quantity of 7 and a previous 0, left is -2.
        if (!stock.isNull())
            left = stock.value<Decimal>() - decimal("Kolicina") + Decimal::fromDouble(m_prethKol, 2);
        // Selling past the stock is the user's choice once told; being told there is enough when there is not is not.
        const bool told = m_shownStock && *m_shownStock == left;
        if (stock.isNull() || !(left < Decimal()) || told) {
            // Posting and commit happen together, inside the transaction that read the stock.
            TcDataDialog::postRow(ds);
            t.commit();
            m_posting = true;
            return true;
        }
    }
    // The transaction was not committed; the user sees the stock just read, and that figure is
    // kept as shown.
    lKolicina->setText(Format::amount(left));
    m_shownStock = left;
    dbedtKolicina->setFocus();
    YUMessageDlg(QStringLiteral("Nemate dovoljnu količinu artikla na lageru."), MsgDlgType::Warning, mbOK);
    // False leaves m_posting unset, so aSaveExecute does not start the next item.
    return false;
}

void TfFaktStavkeDijalog::FormClose()
{
    // The combo is cleared before the base close, its layout is saved after it, and the stock list
    // is closed until the next FormShow reopens it.
    cbNazivArt->clear();
    TcDataDialog::FormClose();
    cbNazivArt->saveLayout(layoutPath());
    if (Dataset *stock = cbNazivArt->dataset())
        stock->close();
}
