/*
 * Runs a phone-directory screen over a local table, with search boxes and a two-part (town, code)
 * area-code box. Every change in a box rebuilds the filter from all boxes and applies it to the
 * table. The two buttons, and menu commands bound to them, start work on a background thread: one
 * fetches white-pages results into the database over a connection of its own, the other looks up
 * the current row's street on a city map. While either runs, both buttons and their commands are
 * off; the finishing callback turns them back on, refreshes the grid and reports the outcome.
 * Insert and edit are switched off.
 */
#include "f_IEImenik.h"

#include "data/Connection.h"
#include "data/DataModules.h"
#include "data/Global.h"
#include "data/TextMatchQuery.h"
#include "framework/BackgroundWork.h"
#include "framework/YUDlg.h"
#include "online/WebClient.h"
#include "online/WhitePages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>
#include <memory>

namespace {
constexpr int EditLength = 50; // the columns' width: longer text is stopped at the keyboard
}

// Built on first call and shared by every screen. The first text is what the box shows; the second
// is stored as the item's data and becomes SelectedAreaCode, so picking "Niš 018" selects "018".
const QList<QPair<QString, QString>> &TfIEImenik::areaCodes()
{
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("Beograd 011"), QStringLiteral("011")},
        {QStringLiteral("Čačak 032"), QStringLiteral("032")},
        {QStringLiteral("Đakovica 0390"), QStringLiteral("0390")},
        {QStringLiteral("Gnjilane 0280"), QStringLiteral("0280")},
        {QStringLiteral("Jagodina 035"), QStringLiteral("035")},
        {QStringLiteral("Kikinda 0230"), QStringLiteral("0230")},
        {QStringLiteral("Kosovska Mitrovica 028"), QStringLiteral("028")},
        {QStringLiteral("Kragujevac 034"), QStringLiteral("034")},
        {QStringLiteral("Kraljevo 036"), QStringLiteral("036")},
        {QStringLiteral("Kruševac 037"), QStringLiteral("037")},
        {QStringLiteral("Leskovac 016"), QStringLiteral("016")},
        {QStringLiteral("Niš 018"), QStringLiteral("018")},
        {QStringLiteral("Novi Pazar 020"), QStringLiteral("020")},
        {QStringLiteral("Novi Sad 021"), QStringLiteral("021")},
        {QStringLiteral("Pančevo 013"), QStringLiteral("013")},
        {QStringLiteral("Peć 039"), QStringLiteral("039")},
        {QStringLiteral("Pirot 010"), QStringLiteral("010")},
        {QStringLiteral("Požarevac 012"), QStringLiteral("012")},
        {QStringLiteral("Prijepolje 033"), QStringLiteral("033")},
        {QStringLiteral("Priština 038"), QStringLiteral("038")},
        {QStringLiteral("Prizren 029"), QStringLiteral("029")},
        {QStringLiteral("Prokuplje 027"), QStringLiteral("027")},
        {QStringLiteral("Šabac 015"), QStringLiteral("015")},
        {QStringLiteral("Smederevo 026"), QStringLiteral("026")},
        {QStringLiteral("Sombor 025"), QStringLiteral("025")},
        {QStringLiteral("Sremska Mitrovica 022"), QStringLiteral("022")},
        {QStringLiteral("Subotica 024"), QStringLiteral("024")},
        {QStringLiteral("Uroševac 0290"), QStringLiteral("0290")},
        {QStringLiteral("Užice 031"), QStringLiteral("031")},
        {QStringLiteral("Valjevo 014"), QStringLiteral("014")},
        {QStringLiteral("Vranje 017"), QStringLiteral("017")},
        {QStringLiteral("Zaječar 019"), QStringLiteral("019")},
        {QStringLiteral("Zrenjanin 023"), QStringLiteral("023")},
    };
    return list;
}

// m_ds is null when the data module is missing; ApplyLocalFilter then does nothing, so the screen
// still opens. The settings are read once here, and later changes to them are not seen by this
// screen.
TfIEImenik::TfIEImenik(QWidget *parent)
    : TcData(parent), m_ds(dmPodaci ? dmPodaci->adsIEImenik : nullptr),
      m_settings(InternetSettings::load()), m_webTimeoutMs(WebClient::DefaultTimeoutMs)
{
    setObjectName(QStringLiteral("fIEImenik"));
    setWindowTitle(QStringLiteral("Telefonski imenik Srbije"));
    resize(920, 600);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *g = new QGridLayout(Panel1);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(6);
    // Every search box gets the same length limit and refilters on each keystroke, so the grid
    // follows the typing without a separate search step.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(EditLength);
        connect(e, &QLineEdit::textChanged, this, [this] { guarded(this, [this] { ApplyLocalFilter(); }); });
        return e;
    };
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, Panel1);
        l->setBuddy(buddy);
        return l;
    };
    edtIme = edit("edtIme");
    edtPrezime = edit("edtPrezime");
    edtUlica = edit("edtUlica");
    edtBroj = edit("edtBroj");
    edtTelefon = edit("edtTelefon");
    cbxMG = new QComboBox(Panel1);
    cbxMG->setObjectName(QStringLiteral("cbxMG"));
    cbxMG->setEditable(false);
    // Items go in list order, and the code is kept as item data for cbxMGChange to read.
    for (const auto &a : areaCodes())
        cbxMG->addItem(a.first, a.second);
    // No handler is connected yet, so this only sets the visible choice; SelectedAreaCode stays
    // empty until FormShow sets it to match.
    cbxMG->setCurrentText(QStringLiteral("Novi Sad 021"));
    CheckBox1 = new QCheckBox(QStringLiteral("Prikaži sve"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    btnInternet = new QPushButton(QStringLiteral("Kreni pretragu po Internetu"), Panel1);
    btnInternet->setObjectName(QStringLiteral("btnInternet"));
    btnInternet->setToolTip(QStringLiteral("Pretraga telefonskog imenika preko sajta ") + m_settings.whitePagesBase);
    btnMapa = new QPushButton(QStringLiteral("Nađi ulicu na Internetu"), Panel1);
    btnMapa->setObjectName(QStringLiteral("btnMapa"));
    btnMapa->setToolTip(QStringLiteral("Prikaz ulice na mapi grada preko sajta ") + m_settings.mapSite);

    g->addWidget(label(QStringLiteral("Ime:"), edtIme), 0, 0);
    g->addWidget(edtIme, 0, 1);
    g->addWidget(label(QStringLiteral("Prezime:"), edtPrezime), 0, 2);
    g->addWidget(edtPrezime, 0, 3);
    g->addWidget(label(QStringLiteral("Mrežna grupa:"), cbxMG), 0, 4);
    g->addWidget(cbxMG, 0, 5);
    g->addWidget(label(QStringLiteral("Ulica:"), edtUlica), 1, 0);
    g->addWidget(edtUlica, 1, 1);
    g->addWidget(label(QStringLiteral("Broj:"), edtBroj), 1, 2);
    g->addWidget(edtBroj, 1, 3);
    g->addWidget(CheckBox1, 1, 5);
    g->addWidget(label(QStringLiteral("Telefon:"), edtTelefon), 2, 0);
    g->addWidget(edtTelefon, 2, 1);
    g->addWidget(btnInternet, 2, 3);
    g->addWidget(btnMapa, 2, 5);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(5, 1);
    // Index 0 puts the search panel above everything else in the body.
    body->insertWidget(0, Panel1);

    // The connections come after all widgets exist and the combo's initial choice is set, so
    // building the form triggers no filtering.
    connect(cbxMG, &QComboBox::currentIndexChanged, this, [this] { guarded(this, [this] { cbxMGChange(); }); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { guarded(this, [this] { ApplyLocalFilter(); }); });
    connect(btnInternet, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnInternetClick(); }); });
    connect(btnMapa, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnMapaClick(); }); });

    // Each column entry is a field name, a caption and a width in pixels.
    frmMain->setDataset(m_ds);
    frmMain->setColumns({{QStringLiteral("Sifra"), QStringLiteral("Šifra"), 60},
                         {QStringLiteral("Ime"), QStringLiteral("Ime"), 120},
                         {QStringLiteral("Prezime"), QStringLiteral("Prezime"), 140},
                         {QStringLiteral("Ulica"), QStringLiteral("Ulica"), 180},
                         {QStringLiteral("Broj"), QStringLiteral("Broj"), 60},
                         {QStringLiteral("Grad"), QStringLiteral("Grad"), 110},
                         {QStringLiteral("Telefon"), QStringLiteral("Telefon"), 110},
                         {QStringLiteral("MG"), QStringLiteral("Mrežna grupa"), 90}});
    // Entries come from the web only: no insert, no edit, a double click opens nothing.
    aInsert->setEnabled(false);
    aEdit->setEnabled(false);
    // From the keyboard too: each button's command in the "Opcije" menu, with its key.
    for (auto [button, key] : {std::pair{btnInternet, QKeySequence(Qt::CTRL | Qt::Key_I)}, {btnMapa, QKeySequence(Qt::CTRL | Qt::Key_M)}}) {
        auto *a = new QAction(button->text(), this);
        // The button's name loses its first three letters: "btnInternet" gives "aInternet" and
        // "btnMapa" gives "aMapa".
        a->setObjectName(QStringLiteral("a") + button->objectName().mid(3));
        a->setShortcut(key);
        // The command clicks the button itself, so both paths run the same handler and the
        // button's enabled state governs both.
        connect(a, &QAction::triggered, button, &QPushButton::click);
        addMenuAction(a);
        // Kept so that setWebEnabled can switch the commands together with their buttons.
        m_webActions << a;
    }
    // Runs only after the panel, the grid columns and the commands exist.
    FormCreate();
}

void TfIEImenik::FormShow()
{
    // Each showing starts from the Novi Sad code, whatever was picked before.
    SelectedAreaCode = QStringLiteral("021");
    {
        // With signals blocked, cbxMGChange does not run, and the single filter below is the only
        // one applied.
        const QSignalBlocker quiet(cbxMG);
        cbxMG->setCurrentText(QStringLiteral("Novi Sad 021"));
    }
    ApplyLocalFilter();
    TcData::FormShow();
}

void TfIEImenik::ApplyLocalFilter()
{
    if (!m_ds)
        return;
    DirectoryFilter f;
    f.ime = edtIme->text();
    f.prezime = edtPrezime->text();
    f.ulica = edtUlica->text();
    f.broj = edtBroj->text();
    f.telefon = edtTelefon->text();
    f.areaCode = SelectedAreaCode;
    f.showAll = CheckBox1->isChecked();
    // Every box takes part on every call, so the result never depends on which box changed last.
    ApplyDirectoryFilter(*m_ds, f);
    // The grid repaints at every keystroke; the keys typed meanwhile wait their turn.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfIEImenik::cbxMGChange()
{
    // The item's data, not its text: "Beograd 011" gives "011".
    SelectedAreaCode = cbxMG->currentData().toString();
    ApplyLocalFilter();
}

namespace {
// A client made on the worker thread for one search or lookup.
void prepareWorkerClient(WebClient &web, int timeoutMs, BackgroundWork::Control &c)
{
    prepareDirectoryClient(web);
    web.setTimeout(timeoutMs);
    web.setStopFlag(&c.stop);
}
} // namespace

// Both buttons and both menu commands change together, so none of them can start a second request
// while one is running.
void TfIEImenik::setWebEnabled(bool enabled)
{
    btnInternet->setEnabled(enabled);
    btnMapa->setEnabled(enabled);
    for (QAction *a : std::as_const(m_webActions))
        a->setEnabled(enabled);
}

void TfIEImenik::btnInternetClick()
{
    // Every input is read here on the interface thread; the worker gets copies only and never
    // touches the widgets.
    DirectorySearch s;
    s.ime = edtIme->text();
    s.prezime = edtPrezime->text();
    s.ulica = edtUlica->text();
    s.broj = edtBroj->text();
    s.telefon = edtTelefon->text();
    s.areaCode = SelectedAreaCode;
    const QString base = m_settings.whitePagesBase;
    const QString connectionString = LoginConnectionString;
    const int timeoutMs = m_webTimeoutMs;

    // The pages are awaited and stored on a thread of its own, with its own
    // connection; the directory stays usable, the status bar tells how far it got
    // and "Prekini" (or Esc) stops it, keeping what was stored.
    auto run = std::make_shared<WhitePagesRun>();
    // start returns false when the job is not started; the buttons then stay enabled.
    const bool started = backgroundWork()->start(
        QStringLiteral("Pretraga po Internetu..."),
        [=](BackgroundWork::Control &c) {
            WebClient web;
            prepareWorkerClient(web, timeoutMs, c);
            // Worker-side database work goes through this connection, opened from the login's
            // connection string, and never through the screen's own.
            Connection store;
            store.open(connectionString);
            SearchControl control;
            control.store = &store;
            // The search polls this between pages, so a stop ends it at a page boundary and keeps
            // the pages already stored.
            control.stopRequested = [&c] { return c.stop.load(); };
            control.progress = [&c](int read, int total) {
                c.say(QStringLiteral("Pretraga po Internetu: pročitano strana %1 od %2").arg(read).arg(total));
            };
            *run = RunWhitePagesSearch(web, base, s, control);
        },
        [this, run](std::exception_ptr failure, bool stopped) {
            // Re-enabled before anything that can throw, so a failed refresh cannot leave the
            // buttons dead.
            setWebEnabled(true);
            guarded(this, [&] {
                // What was stored before a failure or a stop is shown too.
                try {
                    ApplyLocalFilter();
                } catch (...) {
                    // A refresh error is reported only when the search itself succeeded; otherwise
                    // the search's own failure is the one shown.
                    if (!failure)
                        throw;
                }
                if (failure)
                    std::rethrow_exception(failure);
                // A stopped search shows no summary, and an empty summary shows no dialog.
                const QString summary = stopped ? QString() : run->summary();
                if (!summary.isEmpty())
                    YUMessageDlg(summary, MsgDlgType::Warning, mbOK);
            });
        });
    if (started)
        setWebEnabled(false);
}

void TfIEImenik::btnMapaClick()
{
    Dataset *ds = frmMain->dataset();
    // With no active row, or an empty one, town and street are empty strings, and the lookup gets
    // them as they are.
    const bool row = ds && ds->isActive() && !ds->isEmpty();
    const QString grad = row ? ds->fieldByName(QStringLiteral("Grad")).asString() : QString();
    const QString ulica = row ? ds->fieldByName(QStringLiteral("Ulica")).asString() : QString();
    const QString site = m_settings.mapSite;
    const int timeoutMs = m_webTimeoutMs;
    // Shared between the worker, which fills it, and the callback, which reads it after the worker
    // ends.
    auto found = std::make_shared<MapLookup>();
    const bool started = backgroundWork()->start(
        QStringLiteral("Traženje ulice na mapi grada..."),
        [=](BackgroundWork::Control &c) {
            WebClient web;
            prepareWorkerClient(web, timeoutMs, c);
            *found = FindStreetOnMap(web, site, grad, ulica);
        },
        [this, found](std::exception_ptr failure, bool stopped) {
            setWebEnabled(true);
            guarded(this, [&] {
                // A stopped lookup shows nothing, not even a failure it raised before stopping.
                if (stopped)
                    return;
                if (failure)
                    std::rethrow_exception(failure);
                // Only a found address opens the browser; the two other outcomes are explained in
                // a dialog.
                switch (found->result) {
                case MapLookup::TownNotSupported:
                    YUMessageDlg(QStringLiteral("Pretraga je moguća samo za Beograd ili Novi Sad"), MsgDlgType::Information, mbOK);
                    break;
                case MapLookup::NotFound:
                    YUMessageDlg(QStringLiteral("Nije nađena nijedna adresa"), MsgDlgType::Information, mbOK);
                    break;
                case MapLookup::Found:
                    QDesktopServices::openUrl(found->url);
                    break;
                }
            });
        });
    if (started)
        setWebEnabled(false);
}

// Left empty, as are aEditExecute and the disabled commands, so no entry can be typed in or
// changed by hand.
void TfIEImenik::aInsertExecute() {}

void TfIEImenik::aEditExecute() {}
