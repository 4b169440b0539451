#pragma once
// A report over the demo company's invoice items, and the helpers that drive its
// grid with real mouse and key events.
#include "common/ScreenFixture.h"
#include "common/UiHelpers.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "reports/c_CxGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

// GUI tests run on one engine.
#define VENDROLIS_ONE_ENGINE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engine, Suite, ::testing::Values(TestEngine::SQLite), engineName)

inline const QString InvoiceItemsSql = QStringLiteral(
    "SELECT f.DatFakture, f.Oznaka AS OznakaFakture, f.Broj AS BrojFakture, s.Rbr AS RbrStav, "
    "p.Naziv AS NazivPartnera, p.Mesto, a.Naziv AS NazivArtikla, s.Kolicina, s.Cena, s.Rabat, s.HRabat "
    "FROM _FaktStav s JOIN _Fakt f ON f.Oznaka = s.Oznaka AND f.Broj = s.Broj "
    "JOIN _Partner p ON p.Sifra = f.Partner JOIN _Artikli a ON a.Sifra = s.SifArt");

// The columns a report declares: captions, styles, sums; two share a caption.
class TestReport : public TcCxGrid {
public:
    explicit TestReport(const QString &sql = InvoiceItemsSql)
    {
        setObjectName(QStringLiteral("fTestIzvestaj"));
        setWindowTitle(QStringLiteral("Test izveštaj"));
        ads.setConnection(SharedConnection);
        ads.setCommandText(sql);
        setDataset(&ads);
        setColumns({
            {.field = QStringLiteral("DatFakture"), .caption = QStringLiteral("Dat. fakture")},
            {.field = QStringLiteral("BrojFakture"), .caption = QStringLiteral("Broj fakture")},
            {.field = QStringLiteral("NazivPartnera"), .caption = QStringLiteral("Naziv partnera"), .width = 160},
            {.field = QStringLiteral("Mesto")},
            {.field = QStringLiteral("NazivArtikla"), .caption = QStringLiteral("Naziv artikla"), .width = 160},
            {.field = QStringLiteral("Kolicina"), .caption = QStringLiteral("Količina"), .sum = true},
            {.field = QStringLiteral("Cena"), .style = 3},
            {.field = QStringLiteral("Rabat"), .caption = QStringLiteral("Rabat vr."), .style = 1, .sum = true},
            {.field = QStringLiteral("HRabat"), .caption = QStringLiteral("Rabat vr."), .unformatted = true},
        });
        cxGrid1->setKeyFields({QStringLiteral("OznakaFakture"), QStringLiteral("BrojFakture"), QStringLiteral("RbrStav")});
        cxGrid1->setLossField(QStringLiteral("Rabat"));
        cxGrid1->setGroupPanelVisible(true);
        cxGrid1->setFooterVisible(true);
        cxGrid1->setRecordIndicator(true);
        cxGrid1->setKeepFocusedRowHighlighted(true);
        resize(1200, 700);
    }
    ~TestReport() override { ads.close(); }
    Dataset ads{QStringLiteral("adsTest")};
};

namespace rg {

inline void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// Presses at `from` in `w`, moves in steps to the global point `to`, lets go there:
// what a hand does, event by event.
inline void drag(QWidget *w, const QPoint &from, const QPoint &toGlobal)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QPoint to = w->mapFromGlobal(toGlobal);
    for (int i = 1; i <= 4; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
}

inline QPoint titleCenter(ReportGrid *g, int column)
{
    QHeaderView *h = g->header();
    return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2};
}

// A title dragged onto the group-by panel, let go right of the chips already there.
inline void dragTitleToPanel(ReportGrid *g, int column)
{
    QWidget *panel = g->groupPanel();
    drag(g->header()->viewport(), titleCenter(g, column), panel->mapToGlobal(QPoint(panel->width() - 10, panel->height() / 2)));
}

// A chip of the panel dragged back onto the titles.
inline void dragChipToTitles(ReportGrid *g, int level)
{
    QLabel *chip = g->groupPanel()->chips().at(level);
    QHeaderView *h = g->header();
    drag(chip, chip->rect().center(), h->mapToGlobal(QPoint(h->width() / 2, h->height() / 2)));
}

inline void clickTitle(ReportGrid *g, int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *vp = g->header()->viewport();
    const QPoint p = titleCenter(g, column);
    mouse(vp, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    mouse(vp, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    QApplication::processEvents();
}

} // namespace rg
