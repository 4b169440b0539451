/*
 * Edit dialog for one goods-receipt header: document type, internal mark, supplier with contact
 * and department, currency with its rate on the invoice date, three dates, warehouse and note. The
 * dates sit in unbound date edits; FormShow fills them from the row, and aSaveExecute checks them
 * and writes them back. Leaving the supplier fills in the town and the first contact, and the
 * catalogue button lets the user choose a contact instead. Leaving the mark checks that it is not
 * empty and not already used. Leaving the currency or invoice date refreshes the shown rate. New
 * receipts are numbered within their document type.
 */
#include "f_KalkulDijalog.h"

#include "DocumentEdits.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Decimal.h"
#include "data/Format.h"
#include "data/Global.h"
#include "data/Procedures.h"
#include "data/Routines.h"
#include "framework/Screens.h"
#include "framework/YUDlg.h"
#include "framework/frm_Grid.h"

#include <QDate>
#include <QHBoxLayout>

namespace {

// Puts the widgets side by side on a new widget with no margins and reparents each one into it.
// With stretch they keep their size at the left; without it the layout spreads them over the row.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *c : widgets) {
        c->setParent(w);
        h->addWidget(c);
    }
    if (stretch)
        h->addStretch(1);
    return w;
}

// The data module's contacts narrowed to one partner's for as long as it lives;
// then closed and as they were.
class ContactsOf {
public:
    // The earlier conditions are copied first so the destructor can put them back. The set is
    // closed before it is narrowed, so its next open reads only this partner's contacts.
    ContactsOf(Dataset *contacts, const QVariant &partner) : m_ds(contacts), m_before(contacts->conditions())
    {
        m_ds->close();
        m_ds->setConditions({ColumnEquals{QStringLiteral("Partner"), partner}});
    }
    // Closing again means any later open reads with the restored conditions; as a destructor it
    // runs even when an exception leaves the scope.
    ~ContactsOf()
    {
        m_ds->close();
        m_ds->setConditions(m_before);
    }
    ContactsOf(const ContactsOf &) = delete;
    ContactsOf &operator=(const ContactsOf &) = delete;

private:
    Dataset *m_ds;
    QList<ColumnEquals> m_before;
};

} // namespace

TfKalkulDijalog::TfKalkulDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fKalkulDijalog"));
    resize(640, 560);
    Dataset *ds = dataset();

    // Created in tab order.
    frmOznaka = new TfrmLookUp(TabSheet1, QStringLiteral("frmOznaka"));
    // Arguments are the key field, the shown name field, the chooser screen and the table.
    SetLookUp(frmOznaka, QStringLiteral("Oznaka"), QStringLiteral("Naziv"), QStringLiteral("TfVrDok"), QStringLiteral("_VrDok"));
    // The document type is half of the receipt's key, which its items carry.
    setTag(frmOznaka, TagLockedOnEdit);
    dbedtIntDok = new DbEdit(TabSheet1);
    dbedtIntDok->setObjectName(QStringLiteral("dbedtIntDok"));
    setTag(dbedtIntDok, TagFocusAlways);
    frmPartneri = new TfrmLookUp(TabSheet1, QStringLiteral("frmPartneri"));
    SetLookUp(frmPartneri, QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("TfPartneri"), QStringLiteral("_Partner"));
    dbedtKontaktOsoba = new DbEdit(TabSheet1);
    dbedtKontaktOsoba->setObjectName(QStringLiteral("dbedtKontaktOsoba"));
    sbLook = new QToolButton(TabSheet1);
    sbLook->setObjectName(QStringLiteral("sbLook"));
    sbLook->setText(QStringLiteral("..."));
    sbLook->setToolTip(QStringLiteral("Poziv kataloga"));
    // NoFocus keeps the catalogue button out of the Tab path.
    sbLook->setFocusPolicy(Qt::NoFocus);
    dbedtOdeljenje = new DbEdit(TabSheet1);
    dbedtOdeljenje->setObjectName(QStringLiteral("dbedtOdeljenje"));
    lGrad = new QLabel(TabSheet1);
    lGrad->setObjectName(QStringLiteral("lGrad"));
    frmValuta = new TfrmLookUp(TabSheet1, QStringLiteral("frmValuta"));
    SetLookUp(frmValuta, QStringLiteral("SifDev"), QStringLiteral("Naziv"), QStringLiteral("TfValuta"), QStringLiteral("_Valuta"));
    lIznos = new QLabel(TabSheet1);
    lIznos->setObjectName(QStringLiteral("lIznos"));
    lIznos->setMinimumWidth(90);
    dtpDatFakture = new NullableDateEdit(TabSheet1);
    dtpDatFakture->setObjectName(QStringLiteral("dtpDatFakture"));
    dtpDatKalkul = new NullableDateEdit(TabSheet1);
    dtpDatKalkul->setObjectName(QStringLiteral("dtpDatKalkul"));
    dtpDatValute = new NullableDateEdit(TabSheet1);
    dtpDatValute->setObjectName(QStringLiteral("dtpDatValute"));
    frmMagacin = new TfrmLookUp(TabSheet1, QStringLiteral("frmMagacin"));
    SetLookUp(frmMagacin, QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("TfMagacini"), QStringLiteral("_Magacin"));
    dbmNapomena = new DbMemo(TabSheet1);
    dbmNapomena->setObjectName(QStringLiteral("dbmNapomena"));
    // Reached by the mouse only: Tab passes it by.
    dbmNapomena->setFocusPolicy(Qt::ClickFocus);
    dbmNapomena->setTabChangesFocus(true);
    dbmNapomena->setFixedHeight(90);

    // The four lookups get their lists only when the data module exists.
    if (dmPodaci) {
        frmOznaka->setListSource(dmPodaci->adsVrDok);
        frmPartneri->setListSource(dmPodaci->adsPartner);
        frmValuta->setListSource(dmPodaci->adsValuta);
        frmMagacin->setListSource(dmPodaci->adsMagacini);
    }
    frmOznaka->bind(ds, QStringLiteral("Oznaka"));
    dbedtIntDok->bind(ds, QStringLiteral("IntDok"));
    frmPartneri->bind(ds, QStringLiteral("Partner"));
    dbedtKontaktOsoba->bind(ds, QStringLiteral("KontaktOsoba"));
    dbedtOdeljenje->bind(ds, QStringLiteral("Odeljenje"));
    frmValuta->bind(ds, QStringLiteral("SifDev"));
    frmMagacin->bind(ds, QStringLiteral("Magacin"));
    dbmNapomena->bind(ds, QStringLiteral("Napomena"));

    auto *kursLabel = new QLabel(QStringLiteral("Vrednost \nkursa na datum\nfakture:"), TabSheet1);
    addRow(QStringLiteral("Oznaka dok:"), frmOznaka);
    addRow(QStringLiteral("Interni dokument:"), dbedtIntDok);
    addRow(QStringLiteral("Partner:"), frmPartneri);
    addRow(QStringLiteral("Kontakt osoba:"), row(TabSheet1, {dbedtKontaktOsoba, sbLook}, false));
    auto *gradCaption = new QLabel(QStringLiteral("Grad:"), TabSheet1);
    addRow(QStringLiteral("Odeljenje:"), row(TabSheet1, {dbedtOdeljenje, gradCaption, lGrad}));
    addRow(QStringLiteral("Deviza:"), row(TabSheet1, {frmValuta, kursLabel, lIznos}, false));
    addRow(QStringLiteral("Datum fakture:"), row(TabSheet1, {dtpDatFakture}));
    addRow(QStringLiteral("Datum kalkul:"), row(TabSheet1, {dtpDatKalkul}));
    addRow(QStringLiteral("Datum valute:"), row(TabSheet1, {dtpDatValute}));
    addRow(QStringLiteral("Magacin:"), frmMagacin);
    addRow(QStringLiteral("Napomena:"), dbmNapomena);
    for (QLabel *l : {lGrad, lIznos})
        l->setStyleSheet(QStringLiteral("color: navy;"));

    // Each lookup takes part as its field and then its box, and each date edit by its line edit.
    // The note and the catalogue button are left out, as they never take focus by Tab.
    QWidget *order[] = {frmOznaka->dbLookField, frmOznaka->cbLookBox, dbedtIntDok, frmPartneri->dbLookField,
                        frmPartneri->cbLookBox, dbedtKontaktOsoba, dbedtOdeljenje, frmValuta->dbLookField,
                        frmValuta->cbLookBox, dtpDatFakture->lineEdit(), dtpDatKalkul->lineEdit(),
                        dtpDatValute->lineEdit(), frmMagacin->dbLookField, frmMagacin->cbLookBox};
    // There are 14 widgets, so 13 calls, each linking one widget to the next.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Passing through the supplier keeps the contact person chosen for it.
    FieldFocus::onLeave(frmPartneri, [this] { frmPartneriExit(); });
    // The supplier lookup's own button runs the same refill as leaving the field.
    connect(frmPartneri->sbLook, &QToolButton::clicked, this, [this] { guarded(this, [this] { frmPartneriExit(); }); });
    connect(sbLook, &QToolButton::clicked, this, [this] { guarded(this, [this] { sbLookClick(); }); });
    // Run::Always makes the mark check run on every leave; the other leave handlers are registered
    // without it.
    FieldFocus::onLeave(dbedtIntDok, [this] { dbedtIntDokExit(); }, FieldFocus::Run::Always);
    FieldFocus::onLeave(frmValuta, [this] { refreshRate(); });
    connect(frmValuta->sbLook, &QToolButton::clicked, this, [this] { guarded(this, [this] { refreshRate(); }); });
    // The rate is also refreshed as the currency code is typed; refreshRate returns early until it
    // has both a code and a date.
    connect(frmValuta->dbLookField, &QLineEdit::textChanged, this, [this] { guarded(this, [this] { refreshRate(); }); });
    FieldFocus::onLeave(dtpDatFakture, [this] { refreshRate(); });
    // Numbered within the document type.
    setNumbering({QStringLiteral("_Kalkul"), QStringLiteral("Broj"), [this] {
                      // Oznaka is read from the row when numbering runs, so a new receipt is
                      // counted within the type chosen for it.
                      return SqlCondition::equals(QStringLiteral("Oznaka"), dataset()->fieldByName(QStringLiteral("Oznaka")).value());
                  }});
    setUniqueMessage(QStringLiteral("IntDok"), QStringLiteral("Interni dokument već postoji."));
    FormCreate();
}

void TfKalkulDijalog::FormShow()
{
    TcDataDialog::FormShow();
    Dataset *ds = dataset();
    // A new receipt gets today in all three dates and empty labels; an existing one takes its
    // three dates from the row.
    if (inserting()) {
        const QDate today = QDate::currentDate();
        for (NullableDateEdit *d : {dtpDatFakture, dtpDatKalkul, dtpDatValute})
            d->setDate(today);
        lGrad->clear();
        lIznos->clear();
    } else if (ds) {
        // The town of this receipt's supplier, not of one chosen in an earlier opening.
        lGrad->clear();
        // showTown leaves the label alone when the code is not numeric or the town is null, which
        // is why the label is cleared first.
        showTown(frmPartneri->code());
        dtpDatFakture->setDate(ds->fieldByName(QStringLiteral("DatFakture")).asDate());
        dtpDatKalkul->setDate(ds->fieldByName(QStringLiteral("DatKalkul")).asDate());
        dtpDatValute->setDate(ds->fieldByName(QStringLiteral("DatValute")).asDate());
    }
    // Headers are entered one at a time.
    cbKont->setChecked(false);
    // On a new receipt with no currency yet, this returns early and the rate label stays empty.
    refreshRate();
}

void TfKalkulDijalog::refreshRate()
{
    // Nothing is looked up while the dialog is hidden, or before both a currency and an invoice
    // date are set.
    if (!isVisible() || frmValuta->code().isEmpty() || dtpDatFakture->isEmpty())
        return;
    const QDate date = dtpDatFakture->date();
    // Text in the date field that is not a date gives no lookup.
    if (!date.isValid())
        return;
    withProcedure(dmPodaci ? dmPodaci->spIznosValute : nullptr, QStringLiteral("sp_Valuta"), SharedConnection,
                  [&](StoredProc &p) {
                      p.setParameter(QStringLiteral("@SifDev"), frmValuta->code());
                      p.setParameter(QStringLiteral("@datum"), date);
                      p.open();
                      // With no row for that currency and date, the label is not changed.
                      if (!p.isEmpty())
                          // The rate as it is used: all three of its places.
                          lIznos->setText(Format::number(p.fieldByName(QStringLiteral("Iznos")).asDecimal(),
                                                         QStringLiteral("###,###,##0.000")));
                  });
}

void TfKalkulDijalog::setContact(const QString &person, const QString &department)
{
    Dataset *ds = dataset();
    // Changes are made only while the row is in edit, so merely showing a receipt never alters it.
    if (!ds || !ds->isEditing())
        return;
    ds->fieldByName(QStringLiteral("KontaktOsoba")).setValue(person);
    ds->fieldByName(QStringLiteral("Odeljenje")).setValue(department);
}

void TfKalkulDijalog::showTown(const QString &partner)
{
    bool ok = false;
    // The code must parse as a whole number; if it does not, the town label is not touched.
    const qlonglong code = partner.toLongLong(&ok);
    if (!ok)
        return;
    QVariant town;
    LookupValue(QStringLiteral("Mesto"), QStringLiteral("Mesto"), QStringLiteral("_Partner"), town,
                SqlCondition::equals(QStringLiteral("Sifra"), code));
    if (!town.isNull())
        lGrad->setText(town.toString().trimmed());
}

void TfKalkulDijalog::frmPartneriExit()
{
    if (!editingRow())
        return;
    const QString partner = frmPartneri->code();
    if (partner.isEmpty())
        return;
    showTown(partner);
    // Emptied before the lookup, so if reading the contacts fails the row does not keep the
    // previous supplier's contact.
    setContact(QString(), QString());
    // The partner's first contact, or none.
    QString person, department;
    if (dmPodaci) {
        Dataset *contacts = dmPodaci->adsPartnerKontakti;
        // The narrowing lasts until the end of this block; the set is closed and restored once the
        // first row has been read.
        const ContactsOf narrowed(contacts, partner.toLongLong());
        contacts->open();
        // Only the first contact row is used; if there is none, person and department stay empty
        // and the contact is cleared.
        if (!contacts->isEmpty()) {
            person = contacts->fieldByName(QStringLiteral("KontaktOsoba")).asString().trimmed();
            department = contacts->fieldByName(QStringLiteral("Odeljenje")).asString().trimmed();
        }
    }
    setContact(person, department);
}

void TfKalkulDijalog::sbLookClick()
{
    const QString partner = frmPartneri->code();
    if (partner.isEmpty() || !dmPodaci)
        return;
    if (dmPodaci->adsPartner->isActive())
        dmPodaci->adsPartner->locate(QStringLiteral("Sifra"), partner.toLongLong(), LocateOptions{false, false, false});
    // The chooser lists the partner's contacts; it hands back the one it is left on.
    const ContactsOf narrowed(dmPodaci->adsPartnerKontakti, partner.toLongLong());
    // Cleared first, so values from an earlier choice cannot be taken for this one.
    ChosenContactPerson.clear();
    ChosenDepartment.clear();
    // When openModal returns false, the row's contact is left unchanged.
    if (!Screens::openModal(QStringLiteral("TfPartneriKontakt"), this))
        return;
    // The contacts stay narrowed until the function returns, and are restored after this call.
    setContact(ChosenContactPerson, ChosenDepartment);
}

void TfKalkulDijalog::dbedtIntDokExit()
{
    Dataset *ds = dataset();
    // Leaving for the cancel button is giving up, not leaving the field.
    if (!ds || !ds->isEditing() || !isVisible() || btnOdustani->hasFocus())
        return;
    const QString mark = dbedtIntDok->text();
    // An empty mark brings a warning and focus back to the field; there is no lookup.
    if (mark.isEmpty()) {
        YUMessageDlg(QStringLiteral("Interni dokument ne može ostati prazan!"), MsgDlgType::Warning, mbOK);
        dbedtIntDok->setFocus();
        return;
    }
    bool taken = false;
    withProcedure(nullptr, QStringLiteral("KalkulIntDok"), SharedConnection, [&](StoredProc &p) {
        p.setParameter(QStringLiteral("@IntDok"), mark);
        // For an existing receipt its Oznaka and Broj are passed as well; a new receipt has none
        // to pass.
        if (!inserting()) {
            p.setParameter(QStringLiteral("@Oznaka"), ds->fieldByName(QStringLiteral("Oznaka")).value());
            p.setParameter(QStringLiteral("@Broj"), ds->fieldByName(QStringLiteral("Broj")).value());
        }
        p.open();
        // Any row returned counts as the mark being taken.
        taken = !p.isEmpty();
    });
    if (taken) {
        YUMessageDlg(QStringLiteral("Interni dokument već postoji."), MsgDlgType::Warning, mbOK);
        dbedtIntDok->setFocus();
    }
}

void TfKalkulDijalog::aSaveExecute()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isEditing())
        return;
    // The bound edits are moved into the row before the checks run.
    updateRecord();
    const struct {
        bool missing;
        QWidget *field;
        const char *text;
    } checks[] = {
        // A text that is no date is as good as none: it would be stored as none.
        {!dtpDatFakture->date().isValid(), dtpDatFakture, "Molim vas, unesite datum."},
        {!dtpDatKalkul->date().isValid(), dtpDatKalkul, "Molim vas, unesite datum."},
        {!dtpDatValute->date().isValid(), dtpDatValute, "Molim vas, unesite datum."},
        {frmValuta->code().isEmpty(), frmValuta->dbLookField, "Molim vas unesite valutu."},
    };
    // The checks run in order, and the first one that fails focuses its field and stops the save.
    // For example, with all three dates set but no currency, focus goes to the currency field with
    // its message.
    for (const auto &c : checks) {
        if (!c.missing)
            continue;
        c.field->setFocus();
        YUMessageDlg(QString::fromUtf8(c.text), MsgDlgType::Information, mbOK);
        return;
    }
    // TipPosla comes from the business line; it is the value TfKalkul passes as @TipPosla when it
    // lists receipts.
    ds->fieldByName(QStringLiteral("TipPosla")).setValue(BusinessLineCode);
    ds->fieldByName(QStringLiteral("DatFakture")).setValue(dtpDatFakture->date());
    ds->fieldByName(QStringLiteral("DatKalkul")).setValue(dtpDatKalkul->date());
    ds->fieldByName(QStringLiteral("DatValute")).setValue(dtpDatValute->date());
    // Written from the edits' text, which covers both typed values and those set through
    // setContact.
    ds->fieldByName(QStringLiteral("KontaktOsoba")).setValue(dbedtKontaktOsoba->text());
    ds->fieldByName(QStringLiteral("Odeljenje")).setValue(dbedtOdeljenje->text());
    lGrad->clear();
    lIznos->clear();
    // The base save runs last, once every field has been set.
    TcDataDialog::aSaveExecute();
}
