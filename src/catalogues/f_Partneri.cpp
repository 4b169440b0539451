/*
 * Provides the partner catalogue. It has a browse screen with a contact detail grid, edit dialogs
 * for partners and contacts, and a modal contact chooser. The browse screen stacks partners over
 * their contacts in a splitter, links the two through the contacts' Partner column and the
 * partners' Sifra, and handles partner deletion itself. The contact dialog numbers RBr within one
 * partner and shows that partner's name. The chooser narrows the shared contacts dataset to one
 * partner and runs modally. On close it leaves the chosen person and department in globals, and it
 * restores the dataset's earlier conditions afterwards.
 */
#include "f_Partneri.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "data/Routines.h"
#include "framework/Guard.h"
#include "framework/YUDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Closes the chooser on a double click in its grid.
class CloseOnDoubleClick : public QObject {
public:
    CloseOnDoubleClick(QWidget *form, QObject *parent) : QObject(parent), m_form(form) {}
    // Returning true consumes the double click so the grid does not act on it as well. Every other
    // event passes through untouched.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonDblClick)
            return false;
        m_form->close();
        return true;
    }

private:
    QWidget *m_form;
};

} // namespace

// ---------------------------------------------------------------- partners

TfPartneri::TfPartneri(QWidget *parent) : TcData(parent)
{
    setObjectName(QStringLiteral("fPartneri"));
    setWindowTitle(QStringLiteral("Katalog partnera"));
    resize(900, 620);
    frmMain->setDataset(dmPodaci ? dmPodaci->adsPartner : nullptr);
    frmMain->setColumns({{QStringLiteral("Sifra"), QStringLiteral("Šifra"), 60},
                         {QStringLiteral("Naziv"), QStringLiteral("Naziv"), 220},
                         {QStringLiteral("Mesto"), QStringLiteral("Mesto"), 120},
                         {QStringLiteral("Pib"), QStringLiteral("Pib"), 100},
                         {QStringLiteral("Adresa"), QStringLiteral("Adresa"), 180},
                         {QStringLiteral("Region1"), QStringLiteral("Region1"), 60},
                         {QStringLiteral("NazRegion1"), QStringLiteral("Naziv regiona1"), 140},
                         {QStringLiteral("Region2"), QStringLiteral("Region2"), 60},
                         {QStringLiteral("NazRegion2"), QStringLiteral("Naziv regiona2"), 140},
                         {QStringLiteral("Region3"), QStringLiteral("Region3"), 60},
                         {QStringLiteral("NazRegion3"), QStringLiteral("Naziv regiona3"), 140}});
    // The detail link pairs the contacts' Partner column with the master's Sifra column.
    frmPartneriKontakti = addDetailGrid(QStringLiteral("frmPartneriKontakti"), dmPodaci ? dmPodaci->adsPartnerKontakti : nullptr,
                                        {{QStringLiteral("Partner"), QStringLiteral("Sifra")}});
    frmPartneriKontakti->setColumns({{QStringLiteral("RBr"), QStringLiteral("RBr"), 50},
                                     {QStringLiteral("KontaktOsoba"), QStringLiteral("KontaktOsoba"), 500},
                                     {QStringLiteral("Telefon1"), QStringLiteral("Telefon1"), 120},
                                     {QStringLiteral("Telefon2"), QStringLiteral("Telefon2"), 120},
                                     {QStringLiteral("Odeljenje"), QStringLiteral("Odeljenje"), 140},
                                     {QStringLiteral("Partner"), QStringLiteral("Partner"), 60}});
    // The contact grid sits in a panel of its own under the splitter.
    PanelPartneriKontakti = new QWidget(Splitter1);
    PanelPartneriKontakti->setObjectName(QStringLiteral("PanelPartneriKontakti"));
    auto *panel = new QVBoxLayout(PanelPartneriKontakti);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(frmPartneriKontakti);
    Splitter1->addWidget(PanelPartneriKontakti);
    // Pane 0 keeps its height when the window is resized and the contact panel, pane 1, takes the
    // growth. The two panes start at 215 and 400 pixels.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({215, 400});

    frmMain->DataDialog = new TfPartneriDijalog(frmMain);
    frmPartneriKontakti->DataDialog = new TfPartneriKontaktDijalog(frmPartneriKontakti);
    FormCreate();
}

void TfPartneri::FormShow()
{
    if (Dataset *ds = frmMain->dataset())
        ds->open();
    TcData::FormShow();
}

void TfPartneri::aDeleteExecute()
{
    Dataset *ds = frmMain->dataset();
    // Contacts (the grid entered last) go the framework's way.
    if (activeGrid() != frmMain || !ds || !ds->isActive()) {
        TcData::aDeleteExecute();
        return;
    }
    if (ds->isEmpty()) {
        YUMessageDlg(QStringLiteral("Nema podataka za brisanje"), MsgDlgType::Warning, mbOK);
        return;
    }
    if (YUMessageDlg(QStringLiteral("Obrisati podatak !!! "), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    // The position is taken before the delete, because afterwards that row is gone. For example,
    // deleting row 5 leaves the cursor on row 4, while deleting row 1 leaves the cursor where the
    // dataset put it.
    const int place = ds->recNo();
    try {
        // A false result means nothing was deleted, so the cursor is not moved.
        if (!deleteCurrent(*ds))
            return;
    } catch (const DbError &) {
        // Contacts or documents still refer to it (or the database refused for
        // another reason): the row stays, and the user hears it in our words.
        YUMessageDlg(QStringLiteral("Ne mozete obrisati ovaj podatak."), MsgDlgType::Error, mbOK);
        return;
    }
    // The deleted row is gone from the list; the cursor goes to the one before it.
    if (place > 1)
        ds->setRecNo(place - 1);
}

// ---------------------------------------------------------------- partner dialog

TfPartneriDijalog::TfPartneriDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fPartneriDijalog"));
    resize(560, 380);
    // A typed code stays (the key check refuses one in use); an empty one is the next free.
    setNumbering({QStringLiteral("_Partner"), QStringLiteral("Sifra"), {}, true});
    Dataset *ds = dataset();
    dbedtSifra = boundEdit(QStringLiteral("Sifra"));
    setTag(dbedtSifra, TagKey);
    dbedtNaziv = boundEdit(QStringLiteral("Naziv"));
    setTag(dbedtNaziv, TagFocusAlways);
    dbedtMesto = boundEdit(QStringLiteral("Mesto"));
    dbedtAdresa = boundEdit(QStringLiteral("Adresa"));
    dbedtPib = boundEdit(QStringLiteral("Pib"));
    // Names are built by appending n. For n = 2 that gives frame frmRegion2, catalogue TfRegion2,
    // table _Region2 and field Region2. The list source is adsRegion1 for 1, adsRegion2 for 2 and
    // adsRegion3 for any other n.
    auto region = [&](TfrmLookUp *&frame, int n) {
        const QString num = QString::number(n);
        frame = new TfrmLookUp(TabSheet1, QStringLiteral("frmRegion") + num);
        SetLookUp(frame, QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("TfRegion") + num,
                  QStringLiteral("_Region") + num);
        Dataset *list = !dmPodaci ? nullptr : n == 1 ? dmPodaci->adsRegion1 : n == 2 ? dmPodaci->adsRegion2 : dmPodaci->adsRegion3;
        frame->setListSource(list);
        frame->bind(ds, QStringLiteral("Region") + num);
    };
    region(frmRegion1, 1);
    region(frmRegion2, 2);
    region(frmRegion3, 3);
    // The discount edit is moved into a small row widget so a fixed 90-pixel field is followed by
    // a % sign, with the stretch taking the remaining width.
    dbedtRabat = boundEdit(QStringLiteral("HRabat"), QStringLiteral("dbedtRabat"));
    auto *rabat = new QWidget(TabSheet1);
    auto *rh = new QHBoxLayout(rabat);
    rh->setContentsMargins(0, 0, 0, 0);
    dbedtRabat->setParent(rabat);
    dbedtRabat->setFixedWidth(90);
    rh->addWidget(dbedtRabat);
    rh->addWidget(new QLabel(QStringLiteral("%"), rabat));
    rh->addStretch(1);

    addRow(QStringLiteral("Šifra:"), dbedtSifra);
    addRow(QStringLiteral("Naziv:"), dbedtNaziv);
    addRow(QStringLiteral("Mesto:"), dbedtMesto);
    addRow(QStringLiteral("Adresa:"), dbedtAdresa);
    addRow(QStringLiteral("PIB:"), dbedtPib);
    addRow(QStringLiteral("Region1:"), frmRegion1);
    addRow(QStringLiteral("Region2:"), frmRegion2);
    addRow(QStringLiteral("Region3:"), frmRegion3);
    addRow(QStringLiteral("Rabat:"), rabat);
    FormCreate();
}

// ---------------------------------------------------------------- contact dialog

TfPartneriKontaktDijalog::TfPartneriKontaktDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fPartneriKontaktDijalog"));
    resize(520, 260);
    dbedtKontaktOsoba = boundEdit(QStringLiteral("KontaktOsoba"));
    setTag(dbedtKontaktOsoba, TagFocusAlways);
    dbedtOdeljenje = boundEdit(QStringLiteral("Odeljenje"));
    dbedtTelefon1 = boundEdit(QStringLiteral("Telefon1"));
    dbedtTelefon2 = boundEdit(QStringLiteral("Telefon2"));
    lPartner = new QLabel(TabSheet1);
    lPartner->setObjectName(QStringLiteral("lPartner"));
    addRow(QStringLiteral("Kontakt osoba:"), dbedtKontaktOsoba);
    addRow(QStringLiteral("Odeljenje:"), dbedtOdeljenje);
    addRow(QStringLiteral("Telefon1:"), dbedtTelefon1);
    addRow(QStringLiteral("Telefon2:"), dbedtTelefon2);
    addRow(QStringLiteral("Partner:"), lPartner);
    // Numbered from 1 for every partner.
    setNumbering({QStringLiteral("_PartnerKontakt"), QStringLiteral("RBr"),
                  [this] { return SqlCondition::equals(QStringLiteral("Partner"), partnerCode()); }});
    FormCreate();
}

QVariant TfPartneriKontaktDijalog::partnerCode() const
{
    // A new row starts with its partner (the master's row, or the chooser's partner).
    Dataset *ds = dataset();
    // A missing dataset or a missing Partner field gives an invalid QVariant.
    const Field *f = ds ? ds->findField(QStringLiteral("Partner")) : nullptr;
    return f ? f->value() : QVariant();
}

void TfPartneriKontaktDijalog::FormShow()
{
    // The name lookup runs after the base FormShow, so it reads Partner from the row as the base
    // leaves it.
    TcDataDialog::FormShow();
    QVariant name;
    const QVariant partner = partnerCode();
    // With no partner the lookup is skipped and the label is left empty.
    if (!partner.isNull())
        LookupValue(QStringLiteral("Naziv"), QStringLiteral("Naziv"), QStringLiteral("_Partner"), name,
                    SqlCondition::equals(QStringLiteral("Sifra"), partner));
    lPartner->setText(name.toString().trimmed());
}

// ---------------------------------------------------------------- contact chooser

TfPartneriKontakt::TfPartneriKontakt(QWidget *parent) : TcData(parent)
{
    setObjectName(QStringLiteral("fPartneriKontakt"));
    setWindowTitle(QString());
    resize(640, 360);
    frmMain->setDataset(dmPodaci ? dmPodaci->adsPartnerKontakti : nullptr);
    frmMain->setColumns({{QStringLiteral("RBr"), QStringLiteral("RBr"), 50},
                         {QStringLiteral("KontaktOsoba"), QStringLiteral("Kontakt osoba"), 240},
                         {QStringLiteral("Odeljenje"), QStringLiteral("Odeljenje"), 140},
                         {QStringLiteral("Telefon1"), QStringLiteral("Telefon1"), 110},
                         {QStringLiteral("Telefon2"), QStringLiteral("Telefon2"), 110}});
    // The filter goes on the viewport because an item view receives its mouse events there, not on
    // the view widget itself. The filter's parent is the form, so it is freed with the form.
    frmMain->dbGrid->viewport()->installEventFilter(new CloseOnDoubleClick(this, this));
    frmMain->DataDialog = new TfPartneriKontaktDijalog(frmMain);
    FormCreate();
}

void TfPartneriKontakt::FormShow()
{
    if (Dataset *ds = frmMain->dataset())
        ds->open();
    TcData::FormShow();
}

void TfPartneriKontakt::FormClose()
{
    Dataset *ds = frmMain->dataset();
    // The any flag keeps fields from being read off a closed or empty dataset. In that case both
    // globals are emptied.
    const bool any = ds && ds->isActive() && !ds->isEmpty();
    // The globals are written before the base close runs, while the cursor still stands on the
    // chosen row.
    ChosenContactPerson = any ? ds->fieldByName(QStringLiteral("KontaktOsoba")).asString().trimmed() : QString();
    ChosenDepartment = any ? ds->fieldByName(QStringLiteral("Odeljenje")).asString().trimmed() : QString();
    TcData::FormClose();
}

void TfPartneriKontakt::choose(const QVariant &partner, QWidget *parent)
{
    // Cleared first, so the early return when there is no data module leaves both answers empty.
    ChosenContactPerson.clear();
    ChosenDepartment.clear();
    Dataset *ds = dmPodaci ? dmPodaci->adsPartnerKontakti : nullptr;
    if (!ds)
        return;
    // The dataset is closed before its conditions change. The chooser's FormShow then opens it
    // again, narrowed to this partner.
    ds->close();
    const QList<ColumnEquals> before = ds->conditions();
    ds->setConditions({ColumnEquals{QStringLiteral("Partner"), partner}});
    // The destructor runs however choose is left, including by an exception out of exec. It closes
    // the dataset and puts back the earlier conditions, so other users of adsPartnerKontakti do
    // not find it narrowed.
    struct Restore {
        Dataset *ds;
        QList<ColumnEquals> conditions;
        ~Restore()
        {
            ds->close();
            ds->setConditions(conditions);
        }
    } restore{ds, before};
    // The chooser is declared after restore, so it is destroyed first. By the time the dataset is
    // reset, the chooser is gone and its FormClose has already copied the answers.
    TfPartneriKontakt chooser(parent);
    chooser.exec();
}
