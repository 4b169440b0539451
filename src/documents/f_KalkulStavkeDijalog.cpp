/*
 * Edits one item of a goods receipt: an article limited to the business line chosen at login, with
 * its quantity, prices and three amount and percentage pairs (rebate, costs, margin), and net and
 * purchase figures shown as labels. Leaving a costing edit takes a snapshot of all ten values, has
 * KalkCosting::leave rework them from the edit left, writes the amounts back into the row and the
 * percentages into their unbound edits, then refreshes the labels. PrepareRow readies each row: a
 * new one gets a cleared form, while an existing one shows its article, rate, expiry and rebate
 * percentage and locks the article once goods were issued from it. Saving checks the article lock,
 * the quantity and prices, and the issued quantity, then copies the header's keys and the expiry
 * into the row before the base save.
 */
#include "f_KalkulStavkeDijalog.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "data/Procedures.h"
#include "data/Routines.h"
#include "framework/YUDlg.h"
#include "framework/frm_Grid.h"

#include <QApplication>
#include <algorithm>
#include <QGridLayout>
#include <QVBoxLayout>

using Edit = KalkCosting::Edit;

// Builds the widgets and the grid, then wires the leave handlers and numbering; FormCreate runs
// last, once every widget and handler exists.
TfKalkulStavkeDijalog::TfKalkulStavkeDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fKalkulStavkeDijalog"));
    resize(780, 520);
    Dataset *ds = dataset();

    // The articles of the business line chosen at login, by its name.
    QVariant posao;
    // The code of the _Poslovi row whose Naziv is the login business line name; posao stays null
    // when there is no such row, and the article list is then left unfiltered.
    LookupValue(QStringLiteral("Sifra"), QStringLiteral("Sifra"), QStringLiteral("_Poslovi"), posao,
                SqlCondition::equals(QStringLiteral("Naziv"), BusinessLineName));
    if (!posao.isNull() && dmPodaci) {
        dmPodaci->adsArtikli->close();
        dmPodaci->adsArtikli->setConditions({ColumnEquals{QStringLiteral("Posao"), posao}});
    }
    frmArtikal = new TfrmUslovLookUp(TabSheet1, QStringLiteral("frmArtikal"));
    // The lookup's condition falls back to BusinessLineCode when the name gave no code, so
    // articles are still limited to one business line.
    SetUslovLookUp(frmArtikal, QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("TfArtikli"),
                   SqlCondition::equals(QStringLiteral("Posao"), posao.isNull() ? QVariant(BusinessLineCode) : posao),
                   QStringLiteral("_Artikli"));
    if (dmPodaci)
        frmArtikal->setListSource(dmPodaci->adsArtikli);
    frmArtikal->bind(ds, QStringLiteral("SifArt"));
    setTag(frmArtikal, TagFocusAlways);

    auto label = [this](const char *name) {
        auto *l = new QLabel(TabSheet1);
        l->setObjectName(QString::fromLatin1(name));
        l->setStyleSheet(QStringLiteral("color: navy;"));
        return l;
    };
    // Amount edits are bound to a field of the item row and get a fixed width of 130.
    auto amount = [this, ds](const char *name, const QString &field) {
        auto *e = new AmountEdit(TabSheet1);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(ds, field);
        e->setFixedWidth(130);
        return e;
    };
    // Percentage edits are bound to no field: their values live only in the dialog, set by
    // PrepareRow, clearForm and store.
    auto percent = [this](const char *name) {
        auto *e = new PercentEdit(TabSheet1);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedWidth(80);
        return e;
    };
    lKatBroj = label("lKatBroj");
    lInvBr = label("lInvBr");
    lPakovanje = label("lPakovanje");
    lJedMere = label("lJedMere");
    // Also unbound: PrepareRow copies the row's RokTrajanja in and aSaveExecute copies it back
    // out.
    dtpRokTrajanja = new NullableDateEdit(TabSheet1);
    dtpRokTrajanja->setObjectName(QStringLiteral("dtpRokTrajanja"));
    dtpRokTrajanja->setFixedWidth(160);
    dbedtKolicina = amount("dbedtKolicina", QStringLiteral("Kolicina"));
    dbedtDevCena = amount("dbedtDevCena", QStringLiteral("DevCena"));
    lValuta = label("lValuta");
    dbedtFaktCena = amount("dbedtFaktCena", QStringLiteral("FaktCena"));
    edtRabatProc = percent("edtRabatProc");
    dbedtRabat = amount("dbedtRabat", QStringLiteral("Rabat"));
    edtZavTrosProc = percent("edtZavTrosProc");
    dbedtZavTros = amount("dbedtZavTros", QStringLiteral("ZavTros"));
    edtMarzaProc = percent("edtMarzaProc");
    dbedtMarza = amount("dbedtMarza", QStringLiteral("Marza"));
    dbedtProdCena = amount("dbedtProdCena", QStringLiteral("ProdCena"));
    lNetoCena = label("lNetoCena");
    lNetoVrednost = label("lNetoVrednost");
    lNabCena = label("lNabCena");
    lNabVrednost = label("lNabVrednost");

    // Column 0 holds captions, column 1 the edits, columns 2 and 3 the currency, percentages and
    // signs, and columns 4 and 5 the right-hand captions and labels.
    auto *g = new QGridLayout(TabSheet1);
    g->setHorizontalSpacing(8);
    auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, TabSheet1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    g->addWidget(caption(QStringLiteral("Artikal:")), 0, 0);
    g->addWidget(frmArtikal, 0, 1, 1, 5);
    g->addWidget(caption(QStringLiteral("Kataloški broj:")), 1, 0);
    g->addWidget(lKatBroj, 1, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("Inventarni broj:")), 1, 4);
    g->addWidget(lInvBr, 1, 5);
    g->addWidget(caption(QStringLiteral("Pakovanje:")), 2, 0);
    g->addWidget(lPakovanje, 2, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("Jedinica mere:")), 2, 4);
    g->addWidget(lJedMere, 2, 5);
    g->addWidget(caption(QStringLiteral("Rok trajanja:")), 3, 0);
    g->addWidget(dtpRokTrajanja, 3, 1);
    g->addWidget(caption(QStringLiteral("Količina:")), 4, 0);
    g->addWidget(dbedtKolicina, 4, 1);
    g->addWidget(caption(QStringLiteral("Devizna cena:")), 5, 0);
    g->addWidget(dbedtDevCena, 5, 1);
    g->addWidget(lValuta, 5, 2, 1, 2);
    g->addWidget(caption(QStringLiteral("Fakturna cena:")), 6, 0);
    g->addWidget(dbedtFaktCena, 6, 1);
    g->addWidget(new QLabel(QStringLiteral("Din."), TabSheet1), 6, 2);
    // Each percentage stands right of its amount.
    const QList<std::tuple<QString, AmountEdit *, PercentEdit *>> pairs = {
        {QStringLiteral("Rabat:"), dbedtRabat, edtRabatProc},
        {QStringLiteral("Zav. troš.:"), dbedtZavTros, edtZavTrosProc},
        {QStringLiteral("Marža:"), dbedtMarza, edtMarzaProc}};
    // The three pairs take rows 7 to 9, so the selling price lands on row 10 and the stretch on
    // row 11 keeps the grid packed at the top.
    int r = 7;
    for (const auto &[text, amountEdit, percentEdit] : pairs) {
        g->addWidget(caption(text), r, 0);
        g->addWidget(amountEdit, r, 1);
        g->addWidget(percentEdit, r, 2);
        g->addWidget(new QLabel(QStringLiteral("%"), TabSheet1), r, 3);
        ++r;
    }
    g->addWidget(caption(QStringLiteral("Prod. cena:")), r, 0);
    g->addWidget(dbedtProdCena, r, 1);
    const QList<QPair<QString, QLabel *>> derived = {{QStringLiteral("Neto cena:"), lNetoCena},
                                                     {QStringLiteral("Neto vrednost:"), lNetoVrednost},
                                                     {QStringLiteral("Nab. cena:"), lNabCena},
                                                     {QStringLiteral("Nab. vrednost:"), lNabVrednost}};
    // The derived labels take rows 4 to 7 of the right-hand columns, beside quantity through
    // invoice price.
    for (int i = 0; i < derived.size(); ++i) {
        g->addWidget(caption(derived[i].first), 4 + i, 4);
        derived[i].second->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        derived[i].second->setMinimumWidth(180);
        g->addWidget(derived[i].second, 4 + i, 5);
    }
    g->setColumnStretch(3, 1);
    g->setRowStretch(r + 1, 1);

    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    // The cast takes the base dialog's layout to be a QVBoxLayout; the status bar goes below the
    // tabs.
    static_cast<QVBoxLayout *>(layout())->addWidget(sbStatus);

    // Tab order: every percentage before its amount.
    QWidget *order[] = {frmArtikal->dbLookField, frmArtikal->cbLookBox, dtpRokTrajanja->lineEdit(), dbedtKolicina,
                        dbedtDevCena, dbedtFaktCena, edtRabatProc, dbedtRabat, edtZavTrosProc, dbedtZavTros,
                        edtMarzaProc, dbedtMarza, dbedtProdCena};
    // Chains each widget to the next, so Tab walks the array from the article code to the selling
    // price.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Maps each costing edit to the Edit value that costingExit passes on; costingExit also uses
    // it to tell whether the newly focused widget is a costing edit.
    m_costingEdits = {{dbedtKolicina, Edit::Kolicina}, {dbedtDevCena, Edit::DevCena},   {dbedtFaktCena, Edit::FaktCena},
                      {edtRabatProc, Edit::RabatProc}, {dbedtRabat, Edit::Rabat},       {edtZavTrosProc, Edit::ZavTrosProc},
                      {dbedtZavTros, Edit::ZavTros},   {edtMarzaProc, Edit::MarzaProc}, {dbedtMarza, Edit::Marza},
                      {dbedtProdCena, Edit::ProdCena}};
    setCaption(edtRabatProc, QStringLiteral("Rabat %"));
    setCaption(edtZavTrosProc, QStringLiteral("Zav. troš. %"));
    setCaption(edtMarzaProc, QStringLiteral("Marža %"));
    // Only a figure the user changed is worked from: passing through a field
    // recomputes nothing (a percentage shows rounded, and read back it would move
    // the amount it came from).
    for (const auto &[w, e] : std::as_const(m_costingEdits)) {
        // Copied into a plain local because a C++17 lambda cannot capture a structured binding.
        const Edit edit = e;
        FieldFocus::onLeave(w, [this, edit] { costingExit(edit); });
    }
    FieldFocus::onLeave(frmArtikal, [this] { frmArtikalExit(); });
    // Picking an article with the lookup button shows its details the same way as leaving the
    // field.
    connect(frmArtikal->sbLook, &QToolButton::clicked, this, [this] { guarded(this, [this] { frmArtikalExit(); }); });
    // Registered with Run::Always, so the empty-expiry warning also comes when the user only
    // passes through the date.
    FieldFocus::onLeave(dtpRokTrajanja, [this] { dtpRokTrajanjaExit(); }, FieldFocus::Run::Always);
    // Numbered within the receipt, whose type and number the save copies into the item.
    setNumbering({QStringLiteral("_KalkulStav"), QStringLiteral("Rbr"), [this] {
                      // Read at numbering time, so the next Rbr counts only items with the row's
                      // current Oznaka and Broj.
                      return SqlCondition::equals(QStringLiteral("Oznaka"), dataset()->fieldByName(QStringLiteral("Oznaka")).value())
                             && SqlCondition::equals(QStringLiteral("Broj"), dataset()->fieldByName(QStringLiteral("Broj")).value());
                  }});
    FormCreate();
}

// The item dataset's master when it has one, else the receipt dataset of the data module, else
// null; every caller checks for null, active and empty itself.
Dataset *TfKalkulStavkeDijalog::header() const
{
    Dataset *items = dataset();
    if (items && items->master())
        return items->master();
    return dmPodaci ? dmPodaci->adsKalkul : nullptr;
}

void TfKalkulStavkeDijalog::clearForm()
{
    // Amount edits are bound to the row and need no clearing; the labels, expiry and percentages
    // would otherwise keep the previous item's values.
    for (QLabel *l : {lNetoCena, lNetoVrednost, lNabCena, lNabVrednost, lKatBroj, lInvBr, lPakovanje, lJedMere, lValuta})
        l->clear();
    dtpRokTrajanja->clear();
    // Nor the last foreign price of the article shown before.
    sbStatus->clearMessage();
    for (PercentEdit *e : {edtRabatProc, edtZavTrosProc, edtMarzaProc})
        e->setValue(Decimal::fromInt(0, 2));
}

void TfKalkulStavkeDijalog::PrepareRow()
{
    // The base runs first; the rest applies only to a row in edit.
    TcDataDialog::PrepareRow();
    Dataset *ds = dataset();
    if (!ds || !ds->isEditing())
        return;
    if (inserting()) {
        clearForm();
        return;
    }
    // Goods taken from the lot: its article is locked.
    m_takenArticle = ds->fieldByName(QStringLiteral("SifArt")).value();
    // Any issued quantity other than zero locks the article lookup; FormShow then starts on the
    // expiry date.
    frmArtikal->setEnabled(issuedQuantity().isZero());
    showArticle();
    refreshRateLabel();
    dtpRokTrajanja->setDate(ds->fieldByName(QStringLiteral("RokTrajanja")).asDate());
    // The rebate's percentage of the row itself, not of the item shown before.
    edtRabatProc->setValue(KalkCosting::percentage(dbedtRabat->value(), dbedtFaktCena->value()));
    // Runs the costing as if the quantity were left, which stores rounded amounts and fills all
    // four labels, because Kolicina is excluded from neither label group.
    costingExit(Edit::Kolicina);
}

void TfKalkulStavkeDijalog::FormShow()
{
    TcDataDialog::FormShow();
    if (frmArtikal->isEnabled())
        frmArtikal->dbLookField->setFocus();
    else
        dtpRokTrajanja->lineEdit()->setFocus();
}

// Fills the four article labels and the status-bar hint for the code in the lookup; a code that
// does not parse as an integer leaves both untouched.
void TfKalkulStavkeDijalog::showArticle()
{
    const QString code = frmArtikal->code();
    bool ok = false;
    const qlonglong article = code.toLongLong(&ok);
    if (!ok)
        return;
    const SqlCondition which = SqlCondition::equals(QStringLiteral("Sifra"), article);
    const QList<QPair<QString, QLabel *>> shown = {{QStringLiteral("KatBroj"), lKatBroj},
                                                   {QStringLiteral("Pakovanje"), lPakovanje},
                                                   {QStringLiteral("JedMere"), lJedMere},
                                                   {QStringLiteral("InvBroj"), lInvBr}};
    for (const auto &[column, l] : shown) {
        QVariant v;
        // One _Artikli lookup per column, each by the same Sifra; the text is trimmed before it is
        // shown.
        LookupValue(column, column, QStringLiteral("_Artikli"), v, which);
        l->setText(v.toString().trimmed());
    }
    Decimal last = Decimal::fromInt(0, 2);
    withProcedure(dmPodaci ? dmPodaci->spPosDevCena : nullptr, QStringLiteral("sp_PosDevCena"), SharedConnection,
                  [&](StoredProc &p) {
                      p.setParameter(QStringLiteral("@SifArt"), article);
                      p.open();
                      if (!p.isEmpty()) {
                          // The last row of the procedure's result supplies the price; with an
                          // empty result the hint shows 0.00.
                          p.last();
                          last = p.fieldByName(QStringLiteral("DevCena")).asDecimal();
                      }
                  });
    sbStatus->showMessage(QStringLiteral("Poslednja devizna cena: ") + amountText(last));
}

void TfKalkulStavkeDijalog::frmArtikalExit()
{
    // Runs only while a row is edited and an article code is entered.
    if (!editingRow() || frmArtikal->code().isEmpty())
        return;
    showArticle();
}

// Asks sp_Valuta for the rate of the header's currency on its invoice date and shows the code and
// the rate to three decimals, for example EUR and 117.2 as "EUR 117.200"; with no header row or an
// empty result it shows " 0" and returns nothing.
std::optional<Decimal> TfKalkulStavkeDijalog::refreshRateLabel()
{
    Dataset *h = header();
    std::optional<Decimal> rate;
    QString code;
    if (h && h->isActive() && !h->isEmpty()) {
        const QVariant sifDev = h->fieldByName(QStringLiteral("SifDev")).value();
        const QVariant date = h->fieldByName(QStringLiteral("DatFakture")).value();
        withProcedure(dmPodaci ? dmPodaci->spIznosValute : nullptr, QStringLiteral("sp_Valuta"), SharedConnection,
                      [&](StoredProc &p) {
                          p.setParameter(QStringLiteral("@SifDev"), sifDev);
                          p.setParameter(QStringLiteral("@datum"), date);
                          p.open();
                          if (!p.isEmpty()) {
                              code = p.fieldByName(QStringLiteral("SifDev")).asString().trimmed();
                              rate = p.fieldByName(QStringLiteral("Iznos")).asDecimal();
                          }
                      });
    }
    lValuta->setText(code + QLatin1Char(' ') + (rate ? rate->format(3) : QStringLiteral("0")));
    return rate;
}

void TfKalkulStavkeDijalog::dtpRokTrajanjaExit()
{
    // Warns only while a row is in edit and the dialog is shown; an empty expiry is still saved,
    // as today's date.
    if (editingRow() && isVisible() && dtpRokTrajanja->isEmpty())
        YUMessageDlg(QStringLiteral("Rok trajanja je prazan!"), MsgDlgType::Warning, mbOK);
}

KalkCosting TfKalkulStavkeDijalog::costing() const
{
    // A snapshot of all ten costing edits, seven amounts and three percentages, read as they
    // stand.
    KalkCosting c;
    c.kolicina = dbedtKolicina->value();
    c.devCena = dbedtDevCena->value();
    c.faktCena = dbedtFaktCena->value();
    c.rabat = dbedtRabat->value();
    c.zavTros = dbedtZavTros->value();
    c.marza = dbedtMarza->value();
    c.prodCena = dbedtProdCena->value();
    c.rabatProc = edtRabatProc->value();
    c.zavTrosProc = edtZavTrosProc->value();
    c.marzaProc = edtMarzaProc->value();
    return c;
}

void TfKalkulStavkeDijalog::store(const KalkCosting &c)
{
    Dataset *ds = dataset();
    const QList<QPair<QString, Decimal>> amounts = {{QStringLiteral("FaktCena"), c.faktCena}, {QStringLiteral("Rabat"), c.rabat},
                                                    {QStringLiteral("ZavTros"), c.zavTros},   {QStringLiteral("Marza"), c.marza},
                                                    {QStringLiteral("ProdCena"), c.prodCena}};
    for (const auto &[name, v] : amounts) {
        Field &f = ds->fieldByName(name);
        // Each amount is rounded with KalkCosting::money and written only when the field is null
        // or differs at two decimals, so a field that already matches is left unwritten.
        const Decimal stored = KalkCosting::money(v);
        if (f.isNull() || f.asDecimal().rescaled(2) != stored)
            f.setValue(QVariant::fromValue(stored));
    }
    // Percentages go only to their edits, never to the row.
    edtRabatProc->setValue(c.rabatProc);
    edtZavTrosProc->setValue(c.zavTrosProc);
    edtMarzaProc->setValue(c.marzaProc);
}

// Each flag refreshes its pair of labels; the other pair keeps its text.
void TfKalkulStavkeDijalog::showLabels(const KalkCosting &c, bool neto, bool nab)
{
    if (neto) {
        lNetoVrednost->setText(amountText(c.netoVrednost()));
        lNetoCena->setText(amountText(c.netoCena()));
    }
    if (nab) {
        lNabVrednost->setText(amountText(c.nabVrednost()));
        lNabCena->setText(amountText(c.nabavnaCena()));
    }
}

void TfKalkulStavkeDijalog::costingExit(Edit edit)
{
    // Nothing is recomputed outside a row in edit.
    if (!editingRow())
        return;
    std::optional<Decimal> rate;
    // Only leaving the foreign price fetches the rate, which also refreshes the currency label;
    // leave gets no rate for every other edit.
    if (edit == Edit::DevCena)
        rate = refreshRateLabel();
    KalkCosting c = costing();
    c.leave(edit, rate);
    store(c);
    // The net labels follow a change of quantity, price or rebate; the purchase
    // labels also one of the costs; a margin or a selling price changes neither.
    const bool neto = edit != Edit::ZavTrosProc && edit != Edit::ZavTros && edit != Edit::MarzaProc && edit != Edit::Marza
                      && edit != Edit::ProdCena;
    const bool nab = edit != Edit::MarzaProc && edit != Edit::Marza && edit != Edit::ProdCena;
    showLabels(c, neto, nab);
    // The edit the focus went on to shows a new value selected whole, as Tab
    // leaves it, so typing replaces it (unless the user typed into it already).
    auto *next = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (next && !next->isModified()
        && std::any_of(m_costingEdits.cbegin(), m_costingEdits.cend(), [next](const auto &p) { return p.first == next; }))
        next->selectAll();
}

// Asks sp_KalkProveraIzlKol for the quantity issued from this item, keyed by its Oznaka, Broj and
// Rbr; an empty result or a null Kolicina gives 0.00.
Decimal TfKalkulStavkeDijalog::issuedQuantity() const
{
    Dataset *ds = dataset();
    Decimal issued = Decimal::fromInt(0, 2);
    withProcedure(dmPodaci ? dmPodaci->spKalkProveraIzlKol : nullptr, QStringLiteral("sp_KalkProveraIzlKol"), SharedConnection,
                  [&](StoredProc &p) {
                      for (const char *k : {"Oznaka", "Broj", "Rbr"})
                          p.setParameter(QLatin1Char('@') + QLatin1String(k), ds->fieldByName(QLatin1String(k)).value());
                      p.open();
                      if (!p.isEmpty() && !p.fieldByName(QStringLiteral("Kolicina")).isNull())
                          issued = p.fieldByName(QStringLiteral("Kolicina")).asDecimal();
                  });
    return issued;
}

void TfKalkulStavkeDijalog::aSaveExecute()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isEditing())
        return;
    // A costing edit the save was typed from has been left already (the dialog base).
    updateRecord();
    // Only an existing item can have goods issued from it, so a new one skips the query.
    const bool editing = !inserting();
    Decimal issued = Decimal::fromInt(0, 2);
    if (editing) {
        // The wait cursor lasts only for the query's scope.
        WaitCursor wait;
        issued = issuedQuantity();
    }
    // The article of a lot invoices took goods from stays (their items name this lot).
    if (editing && !issued.isZero() && ds->fieldByName(QStringLiteral("SifArt")).value() != m_takenArticle) {
        YUMessageDlg(QStringLiteral("Artikal se ne može promeniti: sa ove kalkulacije je već izdata roba."), MsgDlgType::Warning, mbOK);
        return;
    }
    // A lot holds goods: nothing, or less than nothing, is no lot.
    if (dbedtKolicina->value() <= Decimal::fromInt(0, 2)) {
        YUMessageDlg(QStringLiteral("Količina mora biti veća od nule."), MsgDlgType::Warning, mbOK);
        dbedtKolicina->setFocus();
        return;
    }
    if (dbedtFaktCena->value().isZero()) {
        YUMessageDlg(QStringLiteral("Fakturna cena ne može biti nula."), MsgDlgType::Warning, mbOK);
        dbedtFaktCena->setFocus();
        return;
    }
    if (dbedtProdCena->value().isZero()) {
        YUMessageDlg(QStringLiteral("Prodajna cena ne može biti nula."), MsgDlgType::Warning, mbOK);
        dbedtProdCena->setFocus();
        return;
    }
    // For example, with 30 issued a quantity of 25 is refused and 30 is accepted.
    if (editing && dbedtKolicina->value() < issued) {
        YUMessageDlg(QStringLiteral("Suma količine artikla na fakturi vezane za ovu kalkulaciju je manja.\nMolim vas povećajte količinu."),
                     MsgDlgType::Warning, mbOK);
        dbedtKolicina->setFocus();
        return;
    }
    Dataset *h = header();
    // With no header row the item keeps the Oznaka and Broj it already has.
    if (h && h->isActive() && !h->isEmpty()) {
        ds->fieldByName(QStringLiteral("Oznaka")).setValue(h->fieldByName(QStringLiteral("Oznaka")).value());
        ds->fieldByName(QStringLiteral("Broj")).setValue(h->fieldByName(QStringLiteral("Broj")).value());
    }
    const QDate expiry = dtpRokTrajanja->date();
    // An empty expiry is saved as today's date.
    ds->fieldByName(QStringLiteral("RokTrajanja")).setValue(expiry.isValid() ? expiry : QDate::currentDate());
    // On to the article code for the next item; the form is cleared once the item
    // is saved and entry goes on (PrepareRow), so a refused one keeps what was entered.
    frmArtikal->dbLookField->setFocus();
    // The base save runs last, after every check has passed and the fields are filled.
    TcDataDialog::aSaveExecute();
}
