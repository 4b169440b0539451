/*
 * Two payment report windows share one base that ties a stored procedure to a due-date parameter.
 * The base constructor builds the date field, connects both its change and its leaving to
 * loadStep, and binds the grid to the procedure. Each subclass then picks its procedure, sets its
 * columns and key fields, and calls FormCreate last. Every reload goes through loadStep, which
 * closes the procedure, sets @Datum from the field and opens it again, all inside loadReport.
 * FormShow clears the date and reloads before the base FormShow runs.
 */
#include "f_Uplate.h"

#include "data/DataModules.h"
#include "data/Format.h"

#include <QMenu>

TcUplate::TcUplate(QWidget *parent, StoredProc *sp) : TcCxGrid(parent), m_sp(sp)
{
    setMaximisedAtFirst();
    dtpDatum = new ReportDateEdit(parameterPanel());
    dtpDatum->setObjectName(QStringLiteral("dtpDatum"));
    dtpDatum->setMinimumWidth(110);
    addParameter(QStringLiteral("Na datum valute:"), dtpDatum, 0, 0);
    // Either signal reloads the report, so finishing an edit and then leaving the field can run
    // the procedure twice with the same date.
    connect(dtpDatum, &ReportDateEdit::valueChanged, this, [this] { guarded(this, [this] { loadStep(); }); });
    connect(dtpDatum, &ReportDateEdit::left, this, [this] { guarded(this, [this] { loadStep(); }); });
    setDataset(sp);
    cxGrid1->setFooterVisible(true);
}

void TcUplate::setColumnsWithAmounts(QList<ReportColumn> columns)
{
    // The list is taken by value, so the footer formats go onto a copy before it reaches
    // setColumns. Only columns flagged as sums get the amount pattern; every other column keeps
    // its footer as given.
    for (ReportColumn &c : columns)
        if (c.sum)
            c.footerFormat = QString::fromLatin1(Format::AmountPattern);
    setColumns(columns);
}

void TcUplate::FormShow()
{
    // Every showing starts without a date: the whole list.
    dtpDatum->reset();
    // The date is reset before loadStep, so the first load of each showing already runs with the
    // cleared date.
    loadStep();
    TcCxGrid::FormShow();
}

void TcUplate::loadStep()
{
    loadReport([this] {
        // Close, set, open, in that order. Each reload then reruns the procedure with the date now
        // in the field, rather than leaving the earlier result open.
        m_sp->close();
        m_sp->setParameter(QStringLiteral("@Datum"), dtpDatum->parameter());
        m_sp->open();
    });
}

TfUplateGrupPoPart::TfUplateGrupPoPart(QWidget *parent) : TcUplate(parent, dmPodaci->spUplateGrupPoPart)
{
    setObjectName(QStringLiteral("fUplateGrupPoPart"));
    setWindowTitle(QStringLiteral("Uplate grupisane po partnerima"));
    setColumnsWithAmounts(reportColumns({
        {"IznosUplate", "Iznos uplate", 0, true}, {"IznosFakture", "Iznos fakture", 0, true},
        {"IznosDug", "Iznos dug", 0, true}, {"SifraPartnera", "Šifra partnera"}, {"NazivPartnera", "Naziv partnera"},
        {"TipPosla", "Tip posla"}, {"NazivTipaPosla", "Naziv tipa posla"},
    }));
    // A row is identified by partner code and job type together, not by either one alone.
    cxGrid1->setKeyFields({QStringLiteral("SifraPartnera"), QStringLiteral("TipPosla")});
    // FormCreate comes after the columns and keys, so it finds them in place.
    FormCreate();
}

TfUplatePoStavkamaDok::TfUplatePoStavkamaDok(QWidget *parent) : TcUplate(parent, dmPodaci->spUplate)
{
    setObjectName(QStringLiteral("fUplatePoStavkamaDok"));
    setWindowTitle(QStringLiteral("Uplate po stavkama dokumenata"));
    setColumnsWithAmounts(reportColumns({
        {"DatValute", "Datum valute"}, {"DatFakture", "Datum fakture"}, {"Oznaka"}, {"Broj"},
        {"IznosUplate", "Iznos uplate", 0, true}, {"IznosFakture", "Iznos fakture", 0, true},
        {"IznosDug", "Iznos duga", 0, true}, {"IntDok", "Int. dok."}, {"NazivPartnera", "Naziv partnera"},
        {"NazivTipaPosla", "Tip posla"}, {"TipPosla", "Šifra posla"},
    }));
    // Oznaka plus Broj identify a document row, and aFakturaExecute passes exactly this pair.
    cxGrid1->setKeyFields({QStringLiteral("Oznaka"), QStringLiteral("Broj")});

    aFaktura = makeAction("aFaktura", QStringLiteral("Otvori fakture [F1]"), QString(), QKeySequence(Qt::Key_F1));
    addButton(aFaktura, QStringLiteral("bFaktura"));
    connect(aFaktura, &QAction::triggered, this, [this] { guarded(this, [this] { aFakturaExecute(); }); });
    // The same action serves as the F1 key, the toolbar button and an entry on the focused row.
    addRowAction(aFaktura);
    pmFakt = cxGrid1->contextMenu();
    pmFakt->setObjectName(QStringLiteral("pmFakt"));
    FormCreate();
}

void TfUplatePoStavkamaDok::aFakturaExecute()
{
    // Takes the focused row's Broj first and then its Oznaka, in the order openInvoice expects
    // them.
    openInvoice(FocusedText(cxGrid1, QStringLiteral("Broj")), FocusedText(cxGrid1, QStringLiteral("Oznaka")));
}
