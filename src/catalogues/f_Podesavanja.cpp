/*
 * Shows the company's data row from the shared data module in a grid whose column order comes from
 * gridOrder, and edits it in a dialog whose rows and labels come from companyColumns. The screen
 * opens its dataset as soon as it is created and switches off adding and deleting. After the base
 * save, the dialog copies the stored name into CompanyName, but only once the row has left
 * editing.
 */
#include "f_Podesavanja.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"

namespace {
// Pairs a field with the label shown beside its edit in the dialog.
struct Column {
    const char *field;
    const char *label;
};
// The dialog's row order. The grid uses gridOrder instead, so the two differ: regTel is third here
// but sixth in the grid.
const Column companyColumns[] = {
    {"Sifra", "Šifra:"},     {"regName", "Naziv:"},    {"regTel", "Telefon:"},   {"regAdresa", "Adresa:"},
    {"regMesto", "Mesto:"},  {"regPTT", "PTT:"},       {"regFax", "Fax:"},       {"regEmail", "E-mail:"},
    {"regDrzava", "Država:"}, {"regPib", "PIB:"},       {"regBanka", "Banka:"},   {"regMaticni", "Matični broj:"},
    {"regWeb", "Web:"},      {"regSifraDelat", "Šifra delatnosti:"},
};
const char *gridOrder[] = {"Sifra", "regName", "regAdresa", "regMesto", "regPTT", "regTel", "regFax",
                           "regEmail", "regDrzava", "regPib", "regBanka", "regMaticni", "regWeb", "regSifraDelat"};
} // namespace

TfPodesavanja::TfPodesavanja(QWidget *parent) : TcData(parent)
{
    setObjectName(QStringLiteral("fPodesavanja"));
    setWindowTitle(QStringLiteral("Podesavanja programa"));
    resize(900, 360);
    // With no shared data module the grid gets no dataset, and FormCreate then skips opening it.
    frmMain->setDataset(dmPodaciZajednicke ? dmPodaciZajednicke->adsRegi : nullptr);
    QList<GridColumn> cols;
    for (const char *f : gridOrder)
        cols << GridColumn{QString::fromLatin1(f), QString(), 0};
    frmMain->setColumns(cols);
    frmMain->DataDialog = new TfPodesavanjaDijalog(frmMain);
    FormCreate();
}

void TfPodesavanja::FormCreate()
{
    TcData::FormCreate();
    if (Dataset *ds = frmMain->dataset())
        ds->open();
    aInsert->setVisible(false);
    aDelete->setVisible(false);
    // Hidden actions still answer their keys; these two must not.
    aInsert->setEnabled(false);
    aDelete->setEnabled(false);
}

TfPodesavanjaDijalog::TfPodesavanjaDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fPodesavanjaDijalog"));
    setWindowTitle(QStringLiteral("Podaci o firmi-korisniku"));
    resize(660, 560);
    dbedtNaziv = nullptr;
    for (const Column &c : companyColumns) {
        auto *e = new DbEdit(TabSheet1);
        const QString field = QString::fromLatin1(c.field);
        // The name edit gets the member's name, dbedtNaziv. Every other edit is "dbedt" plus its
        // field, for example dbedtregPib.
        e->setObjectName(field == QLatin1String("regName") ? QStringLiteral("dbedtNaziv") : QStringLiteral("dbedt") + field);
        e->bind(dataset(), field);
        addRow(QString::fromUtf8(c.label), e);
        // dbedtNaziv stays null unless companyColumns holds a regName entry.
        if (field == QLatin1String("regName"))
            dbedtNaziv = e;
    }
    FormCreate();
}

void TfPodesavanjaDijalog::aSaveExecute()
{
    TcDataDialog::aSaveExecute();
    // The name follows what was stored: a save that failed or was refused leaves it.
    Dataset *ds = dataset();
    if (ds && !ds->isEditing())
        CompanyName = ds->fieldByName(QStringLiteral("regName")).asString();
}
