/*
 * Builds the code-list screens. TfSifarnik shows a dataset in a grid of a key column and a name
 * column, and opens the dataset on show. TfSifarnikDijalog edits the name and numbers Sifra within
 * its own table. The implementation macro defines nine screen and dialog pairs that differ only in
 * names, caption, dataset and table; each screen constructor hangs its dialog on the grid before
 * calling FormCreate. Workers add a typed code to that dialog. Document types use a dialog of
 * their own that keeps the numeric Tip field in step with a combo box and writes the boolean Ulaz
 * field from two radio buttons.
 */
#include "f_Sifarnici.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Routines.h"

#include <QHBoxLayout>
#include <QFormLayout>
#include <QLabel>

TfSifarnik::TfSifarnik(QWidget *parent, const QString &objectName, const QString &caption, Dataset *ds)
    : TcData(parent), m_ds(ds)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(560, 480);
    frmMain->setDataset(ds);
    QList<GridColumn> cols;
    // The key column follows the dataset's index fields and falls back to Sifra when there is no
    // dataset. Only Sifra gets the accented title; any other key is titled with its own field
    // name.
    const QString key = ds ? ds->indexFieldNames() : QStringLiteral("Sifra");
    cols << GridColumn{key, key == QLatin1String("Sifra") ? QStringLiteral("Šifra") : key, 70};
    cols << GridColumn{QStringLiteral("Naziv"), QStringLiteral("Naziv"), 300};
    frmMain->setColumns(cols);
}

void TfSifarnik::FormShow()
{
    // The dataset opens on every show rather than at construction; a null dataset is skipped.
    if (m_ds)
        m_ds->open();
    TcData::FormShow();
}

TfSifarnikDijalog::TfSifarnikDijalog(TfrmGrid *owner, const QString &objectName, const QString &table)
    : TcDataDialog(owner), m_table(table)
{
    setObjectName(objectName);
    resize(460, 170);
    // Numbers Sifra within this dialog's own table, so each list counts its codes separately.
    setNumbering({table, QStringLiteral("Sifra"), {}});
    dbedtNaziv = new DbEdit(TabSheet1);
    dbedtNaziv->setObjectName(QStringLiteral("dbedtNaziv"));
    dbedtNaziv->bind(dataset(), QStringLiteral("Naziv"));
    setTag(dbedtNaziv, TagFocusAlways);
    addRow(QStringLiteral("Naziv:"), dbedtNaziv);
}

// Defines both constructors of a pair. The screen takes dmPodaci's dataset named by Ads (null when
// there is no data module), hangs a new dialog on its grid, then runs FormCreate. The dialog
// passes its object name and numbering table to the base and runs FormCreate.
#define VENDROLIS_SIFARNIK_IMPL(Name, Dialog, Form, DialogForm, Caption, Ads, Table)                      \
    Name::Name(QWidget *parent)                                                                            \
        : TfSifarnik(parent, QStringLiteral(Form), QStringLiteral(Caption), dmPodaci ? dmPodaci->Ads : nullptr) \
    {                                                                                                      \
        frmMain->DataDialog = new Dialog(frmMain);                                                        \
        FormCreate();                                                                                      \
    }                                                                                                      \
    Dialog::Dialog(TfrmGrid *owner) : TfSifarnikDijalog(owner, QStringLiteral(DialogForm), QStringLiteral(Table)) \
    {                                                                                                      \
        FormCreate();                                                                                      \
    }

// Arguments in parameter order: screen, dialog, screen object name, dialog object name, caption,
// dataset member, numbering table.
VENDROLIS_SIFARNIK_IMPL(TfRegion1, TfRegion1Dijalog, "fRegion1", "fRegion1Dijalog", "Katalog regiona1", adsRegion1, "_Region1")
VENDROLIS_SIFARNIK_IMPL(TfRegion2, TfRegion2Dijalog, "fRegion2", "fRegion2Dijalog", "Katalog regiona2", adsRegion2, "_Region2")
VENDROLIS_SIFARNIK_IMPL(TfRegion3, TfRegion3Dijalog, "fRegion3", "fRegion3Dijalog", "Katalog regiona3", adsRegion3, "_Region3")
VENDROLIS_SIFARNIK_IMPL(TfGrupa1, TfGrupa1Dijalog, "fGrupa1", "fGrupa1Dijalog", "Katalog grupe1", adsGrupa1, "_Grupa1")
VENDROLIS_SIFARNIK_IMPL(TfGrupa2, TfGrupa2Dijalog, "fGrupa2", "fGrupa2Dijalog", "Katalog grupe2", adsGrupa2, "_Grupa2")
VENDROLIS_SIFARNIK_IMPL(TfGrupa3, TfGrupa3Dijalog, "fGrupa3", "fGrupa3Dijalog", "Katalog grupe3", adsGrupa3, "_Grupa3")
VENDROLIS_SIFARNIK_IMPL(TfGrupa4, TfGrupa4Dijalog, "fGrupa4", "fGrupa4Dijalog", "Katalog grupe4", adsGrupa4, "_Grupa4")
VENDROLIS_SIFARNIK_IMPL(TfMagacini, TfMagaciniDijalog, "fMagacini", "fMagaciniDijalog", "Katalog magacina", adsMagacini, "_Magacin")
VENDROLIS_SIFARNIK_IMPL(TfPoslovi, TfPosloviDijalog, "fPoslovi", "fPosloviDijalog", "Katalog poslova", adsPoslovi, "_Poslovi")

// ---------------------------------------------------------------- workers

TfRadnici::TfRadnici(QWidget *parent)
    : TfSifarnik(parent, QStringLiteral("fRadnici"), QStringLiteral("Katalog radnika"), dmPodaci ? dmPodaci->adsRadnici : nullptr)
{
    frmMain->DataDialog = new TfRadniciDijalog(frmMain);
    FormCreate();
}

TfRadniciDijalog::TfRadniciDijalog(TfrmGrid *owner)
    : TfSifarnikDijalog(owner, QStringLiteral("fRadniciDijalog"), QStringLiteral("_Radnici"))
{
    dbedtSifra = new DbEdit(TabSheet1);
    dbedtSifra->setObjectName(QStringLiteral("dbedtSifra"));
    dbedtSifra->bind(dataset(), QStringLiteral("Sifra"));
    // The typed code takes the key tag.
    setTag(dbedtSifra, TagKey);
    // The name drops the focus tag the base constructor gave it.
    setTag(dbedtNaziv, 0);
    // The code comes first on the page (and in the tab order).
    auto *form = static_cast<QFormLayout *>(TabSheet1->layout());
    form->insertRow(0, QStringLiteral("Šifra:"), dbedtSifra);
    setTabOrder(dbedtSifra, dbedtNaziv);
    // A typed code stays (and the key check refuses one that exists); an empty one is generated.
    setNumbering({QStringLiteral("_Radnici"), QStringLiteral("Sifra"), {}, true});
    FormCreate();
}

// ---------------------------------------------------------------- document types

TfVrDok::TfVrDok(QWidget *parent)
    : TfSifarnik(parent, QStringLiteral("fVrDok"), QStringLiteral("Katalog vrsta dokumenata"), dmPodaci ? dmPodaci->adsVrDok : nullptr)
{
    // Starts from the columns the base constructor set (key, then name), so index 0 is the key
    // column being retitled.
    QList<GridColumn> cols = frmMain->model()->columns();
    cols[0].title = QStringLiteral("Oznaka");
    cols << GridColumn{QStringLiteral("Ulaz"), QStringLiteral("Ulaz"), 50} << GridColumn{QStringLiteral("Tip"), QStringLiteral("Tip"), 50};
    frmMain->setColumns(cols);
    frmMain->DataDialog = new TfVrDokDijalog(frmMain);
    FormCreate();
}

TfVrDokDijalog::TfVrDokDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fVrDokDijalog"));
    resize(520, 260);
    dbedtOznaka = new DbEdit(TabSheet1);
    dbedtOznaka->setObjectName(QStringLiteral("dbedtOznaka"));
    dbedtOznaka->bind(dataset(), QStringLiteral("Oznaka"));
    setTag(dbedtOznaka, TagFocusAlways);
    dbedtNaziv = new DbEdit(TabSheet1);
    dbedtNaziv->setObjectName(QStringLiteral("dbedtNaziv"));
    dbedtNaziv->bind(dataset(), QStringLiteral("Naziv"));
    rbUlaz = new QRadioButton(QStringLiteral("Ulaz"), TabSheet1);
    rbUlaz->setObjectName(QStringLiteral("rbUlaz"));
    rbIzlaz = new QRadioButton(QStringLiteral("Izlaz"), TabSheet1);
    rbIzlaz->setObjectName(QStringLiteral("rbIzlaz"));
    cbxTipDokumenta = new QComboBox(TabSheet1);
    cbxTipDokumenta->setObjectName(QStringLiteral("cbxTipDokumenta"));
    // The combo is not bound to a field. Entry index 0 stands for Tip 1 and index 1 for Tip 2. The
    // two connections below and dbedtTipDokumentaExit keep the combo and the Tip edit in step.
    cbxTipDokumenta->addItems({QStringLiteral("Ide u finan.izvestaje "), QStringLiteral("Ne ide u finan. izvestaje")});
    setRequiredBackground(cbxTipDokumenta, true);
    dbedtTipDokumenta = new DbEdit(TabSheet1);
    dbedtTipDokumenta->setObjectName(QStringLiteral("dbedtTipDokumenta"));
    dbedtTipDokumenta->bind(dataset(), QStringLiteral("Tip"));
    dbedtTipDokumenta->setFixedWidth(40);

    addRow(QStringLiteral("Oznaka dokumenta:"), dbedtOznaka);
    addRow(QStringLiteral("Naziv:"), dbedtNaziv);
    // Both radio buttons get one parent, because auto-exclusivity works among siblings and that is
    // what makes them a pair. The row has no label.
    auto *direction = new QWidget(TabSheet1);
    auto *dh = new QHBoxLayout(direction);
    dh->setContentsMargins(0, 0, 0, 0);
    rbUlaz->setParent(direction);
    rbIzlaz->setParent(direction);
    dh->addWidget(rbUlaz);
    dh->addWidget(rbIzlaz);
    dh->addStretch(1);
    addRow(QString(), direction);
    auto *tip = new QWidget(TabSheet1);
    auto *th = new QHBoxLayout(tip);
    th->setContentsMargins(0, 0, 0, 0);
    cbxTipDokumenta->setParent(tip);
    dbedtTipDokumenta->setParent(tip);
    th->addWidget(cbxTipDokumenta, 1);
    th->addWidget(dbedtTipDokumenta);
    addRow(QStringLiteral("Tip dokumenta:"), tip);

    // Picking entry i writes Tip = i + 1 (the second entry gives 2), but only while a row is being
    // edited, then refreshes the edit so it shows the value. QComboBox::activated fires on user
    // choices only, so setCurrentIndex in code never lands here.
    connect(cbxTipDokumenta, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        guarded(this, [this, i] {
            if (!editingRow())
                return;
            dataset()->fieldByName(QStringLiteral("Tip")).setValue(i + 1);
            dbedtTipDokumenta->refresh();
        });
    });
    // Whenever the Tip edit loses focus or Enter is pressed, the combo follows what was typed.
    connect(dbedtTipDokumenta, &QLineEdit::editingFinished, this, [this] { guarded(this, [this] { dbedtTipDokumentaExit(); }); });
    FormCreate();
}

void TfVrDokDijalog::dbedtTipDokumentaExit()
{
    bool ok = false;
    // With two entries: "2" gives n = 2 and selects index 1. Text such as "0", "3" or "x" leaves
    // the combo where it was.
    const int n = dbedtTipDokumenta->text().trimmed().toInt(&ok);
    if (ok && n >= 1 && n <= cbxTipDokumenta->count())
        cbxTipDokumenta->setCurrentIndex(n - 1);
}

void TfVrDokDijalog::PrepareRow()
{
    TcDataDialog::PrepareRow();
    Dataset *ds = dataset();
    // When editing, the combo follows a stored Tip unless the edit is empty. The direction comes
    // from Ulaz: true checks Ulaz, false checks Izlaz.
    if (ds && ds->state() == DatasetState::Edit) {
        if (!dbedtTipDokumenta->text().trimmed().isEmpty())
            dbedtTipDokumentaExit();
        const Field &ulaz = ds->fieldByName(QStringLiteral("Ulaz"));
        (ulaz.asBoolean() ? rbUlaz : rbIzlaz)->setChecked(true);
    } else if (ds && ds->state() == DatasetState::Insert) {
        // When inserting, Tip starts at 1 and the combo at its first entry. The exit call re-reads
        // the edit, which now shows 1, so the combo stays at index 0.
        ds->fieldByName(QStringLiteral("Tip")).setValue(1);
        dbedtTipDokumenta->refresh();
        cbxTipDokumenta->setCurrentIndex(0);
        dbedtTipDokumentaExit();
        // A new type starts with neither direction chosen.
        rbUlaz->setAutoExclusive(false);
        rbIzlaz->setAutoExclusive(false);
        rbUlaz->setChecked(false);
        rbIzlaz->setChecked(false);
        rbUlaz->setAutoExclusive(true);
        rbIzlaz->setAutoExclusive(true);
    }
}

void TfVrDokDijalog::aSaveExecute()
{
    // Ulaz is taken from rbUlaz before the base save. A new type saved with neither button chosen
    // therefore stores Ulaz as false.
    if (editingRow())
        dataset()->fieldByName(QStringLiteral("Ulaz")).setValue(rbUlaz->isChecked());
    TcDataDialog::aSaveExecute();
}
