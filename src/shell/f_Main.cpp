/*
 * TFAbout is a frameless black dialog: each non-spontaneous show resizes it to cover its screen,
 * and a click on the picture accepts it. TfMain builds its actions, shaped buttons, catalogue
 * popup and menu bar in the constructor, and calls FormCreate last. FormCreate runs the login
 * modally. Only when the login is accepted does it create the two data modules and fill in the
 * title and the status panels. FormShow reads the company name from the common module. On
 * destruction the window deletes the reports menu and both modules, clearing the globals that
 * still point at them. reject asks before ending the program.
 */
#include "f_Main.h"

#include "framework/Guard.h"
#include "data/Global.h"
#include "data/Paths.h"
#include "framework/Screens.h"
#include "data/DataModules.h"
#include "f_Katalozi.h"
#include "f_UI.h"
#include "framework/YUDlg.h"
#include "login/f_Login.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

// ---------------------------------------------------------------- About

TFAbout::TFAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAbout"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    fcImager1 = new QLabel(this);
    fcImager1->setObjectName(QStringLiteral("fcImager1"));
    fcImager1->setAlignment(Qt::AlignCenter);
    fcImager1->setPixmap(QPixmap(Paths::picture(QStringLiteral("About.png"))));
    // The label fills the dialog, so watching it makes a click anywhere on the picture close the
    // dialog.
    fcImager1->installEventFilter(this);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(fcImager1);
}

void TFAbout::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example a restore after minimizing.
    // Only the program's own show places and resizes the dialog.
    if (!e->spontaneous())
        FormShow();
}

void TFAbout::FormShow()
{
    // Placed off screen while it grows, so it never flashes at its small size.
    move(10000, 10000);
    // Falls back from the window's screen to the primary screen, and then to a 1024x768 rectangle
    // at the origin.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect r = s ? s->geometry() : QRect(0, 0, 1024, 768);
    resize(r.size());
    // Moving to the screen's top-left after resizing to its size makes the dialog cover that whole
    // screen.
    move(r.topLeft());
}

void TFAbout::fcImager1Click()
{
    accept();
}

bool TFAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fcImager1 && event->type() == QEvent::MouseButtonRelease) {
        fcImager1Click();
        // Returning true swallows the release, so the label does no further handling of it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TfMain

namespace {
// Every action made here has a window-wide shortcut context, so its key works only while this
// window is active.
QAction *makeAction(QObject *owner, const char *name, const QString &caption, const QKeySequence &key = {},
                    const QString &hint = {})
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    if (!hint.isEmpty())
        a->setToolTip(hint);
    return a;
}
} // namespace

TfMain::TfMain(QWidget *parent) : TcSubMain(parent)
{
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Vendrolis"));
    resize(640, 560);

    // F1 belongs to the document hub here.
    aHelp->setShortcut(QKeySequence());
    aUI = makeAction(this, "aUI", QStringLiteral("Unos dokumenata [F1]"), Qt::Key_F1);
    aKatalozi = makeAction(this, "aKatalozi", QStringLiteral("Katalozi [F2]"), Qt::Key_F2);
    aIzvestaji = makeAction(this, "aIzvestaji", QStringLiteral("Izveštaji [F3]"), Qt::Key_F3);
    aPodesavanja = makeAction(this, "aPodesavanja", QStringLiteral("Podešavanje programa"));
    aImenik = makeAction(this, "aImenik", QStringLiteral("Telefonski imenik"), {},
                         QStringLiteral("Telefonski imenik Srbije i plan grada"));
    // Shortcuts fire only for actions added to a widget. These must also belong to this window for
    // F1 to F3 to work.
    for (QAction *a : {aUI, aKatalozi, aIzvestaji, aPodesavanja, aImenik})
        addAction(a);
    connect(aUI, &QAction::triggered, this, [this] { guarded(this, [this] { aUIExecute(); }); });
    connect(aKatalozi, &QAction::triggered, this, [this] { guarded(this, [this] { aKataloziExecute(); }); });
    connect(aIzvestaji, &QAction::triggered, this, [this] { guarded(this, [this] { aIzvestajiExecute(); }); });
    connect(aPodesavanja, &QAction::triggered, this, [this] { guarded(this, [this] { aPodesavanjaExecute(); }); });
    connect(aImenik, &QAction::triggered, this, [this] { guarded(this, [this] { aImenikExecute(); }); });

    // bIzvestaji comes first in the group, and FormShow gives it the focus.
    bIzvestaji = makeShapedButton(aIzvestaji, this, QStringLiteral("bIzvestaji"));
    bUI = makeShapedButton(aUI, this, QStringLiteral("bUI"));
    bKatalozi = makeShapedButton(aKatalozi, this, QStringLiteral("bKatalozi"));
    bPodesavanja = makeShapedButton(aPodesavanja, this, QStringLiteral("bPodesavanja"));
    bImenik = makeShapedButton(aImenik, this, QStringLiteral("bImenik"));
    fcButtonGroup1 = makeButtonGroup({bIzvestaji, bUI, bKatalozi, bPodesavanja, bImenik}, 1, 21, this);
    setContent(fcButtonGroup1);

    pmKatalozi = new QMenu(this);
    pmKatalozi->setObjectName(QStringLiteral("pmKatalozi"));
    // Twelve catalogues, each entry carrying its screen's class name in the action data, as in the
    // hub.
    const std::pair<const char *, const char *> entries[] = {
        {"Partneri", "TfPartneri"}, {"Artikli", "TfArtikli"},     {"Grupe1", "TfGrupa1"},
        {"Grupe2", "TfGrupa2"},     {"Grupe3", "TfGrupa3"},       {"Tarife", "TfTarife"},
        {"Region1", "TfRegion1"},   {"Region2", "TfRegion2"},     {"Region3", "TfRegion3"},
        {"Magacini", "TfMagacini"}, {"Vrste dokumenata", "TfVrDok"}, {"Poslovi", "TfPoslovi"}};
    for (const auto &[caption, screen] : entries) {
        QAction *a = pmKatalozi->addAction(QString::fromUtf8(caption));
        a->setData(QString::fromLatin1(screen));
        // The lambda captures the action so it can read the class name when triggered. It opens
        // the screen modally over this window.
        connect(a, &QAction::triggered, this, [this, a] {
            guarded(this, [this, a] { Screens::openModal(a->data().toString(), this); });
        });
    }
    // The right button opens it on the press; the keyboard's menu key through the context menu.
    bKatalozi->installEventFilter(this);
    bKatalozi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bKatalozi, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // One right click can bring both the press, caught in eventFilter, and a context-menu
        // request. This check stops the menu from opening a second time.
        if (!pmKatalozi->isVisible())
            pmKatalozi->popup(bKatalozi->mapToGlobal(p));
    });

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Vendrolis1 = MainMenu1->addMenu(QStringLiteral("&Vendrolis"));
    Vendrolis1->setObjectName(QStringLiteral("Vendrolis1"));
    for (QAction *a : {aIzvestaji, aUI, aKatalozi, aPodesavanja, aImenik})
        Vendrolis1->addAction(a);
    Vendrolis1->addSeparator();
    Server1 = Vendrolis1->addAction(QStringLiteral("&Server"));
    Server1->setObjectName(QStringLiteral("Server1"));
    connect(Server1, &QAction::triggered, this, [this] { guarded(this, [this] { Server1Click(); }); });
    Oprogramu1 = MainMenu1->addAction(QStringLiteral("&O programu"));
    Oprogramu1->setObjectName(QStringLiteral("Oprogramu1"));
    connect(Oprogramu1, &QAction::triggered, this, [this] { guarded(this, [this] { Oprogramu1Click(); }); });
    // The menu bar goes into the base window's layout above its content.
    mainLayout->setMenuBar(MainMenu1);

    // FormCreate runs only after every widget it may touch exists.
    guarded(this, [this] { FormCreate(); });
}

TfMain::~TfMain()
{
    // m_izvestaji is a QPointer. If the reports menu is already gone, it is null and this delete
    // does nothing.
    delete m_izvestaji;
    // The common module goes first: it holds the shared connection.
    if (m_zajednicke && dmPodaciZajednicke == m_zajednicke)
        dmPodaciZajednicke = nullptr;
    delete m_zajednicke;
    if (m_podaci && dmPodaci == m_podaci)
        dmPodaci = nullptr;
    delete m_podaci;
}

bool TfMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == bKatalozi && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton) {
            pmKatalozi->popup(me->globalPosition().toPoint());
            return true;
        }
    }
    return TcSubMain::eventFilter(watched, event);
}

void TfMain::FormCreate()
{
    TcSubMain::FormCreate();
    ProgramNumber = 6;
    setProgramFormats();
    installApplicationHooks();

    // Scoped so the login dialog is destroyed before the data modules are created.
    int result = 0;
    {
        TfLogin login;
        result = login.exec();
        // The login's own connection goes with it (and with it the first-run window).
    }
    // exec returns 1, QDialog::Accepted, only for an accepted login. Any other result leaves
    // m_loggedIn false, and main then returns without showing the window.
    if (result != 1)
        return; // the login asked the program to end
    m_loggedIn = true;

    // Order matters: each module makes its connection the shared one, and the common
    // module's must be the one left. A module that cannot connect stays, unconnected.
    m_podaci = dmPodaci = new TdmPodaci;
    guarded(dmPodaci, [] { dmPodaci->DataModuleCreate(); });
    m_zajednicke = dmPodaciZajednicke = new TdmPodaciZajednicke;
    guarded(dmPodaciZajednicke, [] { dmPodaciZajednicke->DataModuleCreate(); });

    // No display name is set, so Qt falls back to the application name, giving "Vendrolis - "
    // followed by the business line.
    setWindowTitle(QApplication::applicationDisplayName() + QStringLiteral(" - ") + BusinessLineName);
    setPanelText(0, QStringLiteral(" Server: ") + LoginServer);
    setPanelText(1, QStringLiteral(" Baza podataka: ") + LoginDatabase);
    setPanelText(2, QStringLiteral(" Korisnik: ") + LoginUser);
}

void TfMain::FormShow()
{
    TcSubMain::FormShow();
    // With no common module (the login did not succeed) there is nothing to read.
    if (!dmPodaciZajednicke)
        return;
    bIzvestaji->setFocus();
    // Cleared first, so an empty registration table leaves the name empty instead of keeping the
    // previous value.
    CompanyName.clear();
    Dataset *regi = dmPodaciZajednicke->adsRegi;
    // Reopened on every showing so the name is current. It is closed again once the value has been
    // read.
    regi->close();
    regi->open();
    if (!regi->isEmpty())
        CompanyName = regi->fieldByName(QStringLiteral("regName")).asString();
    regi->close();
}

bool TfMain::FormCloseQuery()
{
    // Only Yes returns true. No, or closing the message, keeps the program running.
    return YUMessageDlg(QStringLiteral("Želite li da izadjete iz programa ?"), MsgDlgType::Warning, mbYes | mbNo) == mrYes;
}

void TfMain::reject()
{
    // Esc and the close box both end here.
    if (!FormCloseQuery())
        return;
    // The program quits only when the base reject actually hid the window.
    TcSubMain::reject();
    if (!isVisible())
        QCoreApplication::quit();
}

void TfMain::aUIExecute()
{
    // A modal hub on the stack, so every visit builds it anew and it is destroyed when exec
    // returns.
    TfUI fUI(this);
    fUI.exec();
}

void TfMain::aKataloziExecute()
{
    TfKatalozi fKatalozi(this);
    fKatalozi.exec();
}

void TfMain::aIzvestajiExecute()
{
    // Created on first use, then only shown again; it stays until the program ends.
    if (!m_izvestaji)
        m_izvestaji = Screens::create(QStringLiteral("TfIzvestaji"), nullptr);
    // Screens::create gives null when the registry has no TfIzvestaji.
    if (!m_izvestaji) {
        Screens::reportMissing(QStringLiteral("TfIzvestaji"));
        return;
    }
    // Showing, raising and activating brings an existing menu forward even when it sits behind
    // other windows.
    m_izvestaji->show();
    m_izvestaji->raise();
    m_izvestaji->activateWindow();
}

void TfMain::aPodesavanjaExecute()
{
    // Opened by class name from the registry, modally over this window.
    Screens::openModal(QStringLiteral("TfPodesavanja"), this);
}

void TfMain::aImenikExecute()
{
    Screens::openModal(QStringLiteral("TfIEImenik"), this);
}

void TfMain::Oprogramu1Click()
{
    TFAbout about(this);
    about.exec();
}
