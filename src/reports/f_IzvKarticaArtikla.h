#pragma once
#include "ReportGrid.h"
#include "framework/c_Main.h"

#include <QHash>
#include <QPointer>

class QTabWidget;
class StoredProc;

// "Kartica artikla": the receipts and sales of the article on the focused row of
// the report that opened it, walked with that report's rows; a second tab pairs
// each lot with the sales taken from it. Opens the receipt or the invoice of the
// row in the grid entered last.
class TfIzvKarticaArtikla : public TcMain {
    Q_OBJECT
public:
    explicit TfIzvKarticaArtikla(QWidget *parent = nullptr);
    ~TfIzvKarticaArtikla() override;

    // The report's grid the card follows (its focused row is the card's article).
    QPointer<ReportGrid> SourceView;

    QWidget *fcButtonGroup1, *Panel1;
    QLabel *lUlaz, *lIzlaz, *lStanje;
    QHash<QString, QLabel *> headerTexts; // by the field each shows
    QTabWidget *PageControl3;
    QWidget *tsSpisakDok, *tsIzlaziPoUlazu;
    ReportGrid *dbgUlaz = nullptr, *dbgIzlaz = nullptr, *dgUlazRok = nullptr, *dgIzlazRok = nullptr;
    QAction *aFirst, *aLast, *aNext, *aPrevious, *aKal, *aExit, *aFakture, *aExcel;

    void FormShow() override;
    void FormClose() override;
    void aNextExecute();
    void aPreviousExecute();
    void aFirstExecute();
    void aLastExecute();
    void aFaktureExecute();
    void aExcelExecute();
    void dbgUlazEnter(ReportGrid *grid);
    void dbgIzlazEnter(ReportGrid *grid);
    void dbgUlazRokDBTableView1FocusedRecordChanged();

    bool inputSide() const { return m_input; }
    int article() const { return m_article; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void load();
    void stepTo(int position); // a place in the order the report shows
    void showHeader();
    ReportGrid *grid(const char *name, const QString &view, QWidget *parent);

    StoredProc *m_ulazRok; // the lot tab's own receipts, so each grid keeps its own order
    ReportGrid *m_lastInput, *m_lastOutput;
    bool m_input = true;
    int m_article = 0;
    QMetaObject::Connection m_follow;
};

// The article summaries' "Kartica artikla": a new card on `source`'s focused row,
// shown modally, destroyed when closed.
void ShowArticleCard(ReportGrid *source, QWidget *parent);
