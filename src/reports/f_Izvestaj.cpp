/*
 * A menu window of ten report buttons, each backed by a window action with a function-key shortcut
 * that opens a report screen by class name. Screens are created on first use through
 * Screens::create, kept in m_reports by class name, and brought forward on later use. The menu
 * deletes them when it is destroyed. A paint filter replaces each button's caption drawing so that
 * long captions wrap.
 */
#include "f_Izvestaj.h"

#include "data/IniFile.h"
#include "framework/Screens.h"
#include "framework/ShapedButtons.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

namespace {
// The menu's captions are longer than a button is wide: a button paints its
// own shape and then its caption wrapped onto as many lines as it needs.
class WrappedCaption : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Handles paint events of push buttons only, returning true so the button's own painting,
        // which would draw its caption again unwrapped, never runs. The bevel is drawn without the
        // default frame feature, then the caption inside margins of 12 pixels left and right and 6
        // top and bottom; a 200×60 button wraps its text in 176×48.
        auto *b = qobject_cast<QPushButton *>(o);
        if (!b || e->type() != QEvent::Paint)
            return false;
        QPainter p(b);
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.features = QStyleOptionButton::None;
        // The pressed look is set by hand, since initFrom does not carry the button's down state.
        if (b->isDown())
            opt.state |= QStyle::State_Sunken;
        b->style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, b);
        const QRect text = b->rect().adjusted(12, 6, -12, -6);
        p.setFont(b->font());
        p.setPen(b->palette().color(QPalette::ButtonText));
        p.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, b->text());
        // The focus frame surrounds the text area, not the whole button.
        if (b->hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(b);
            focus.rect = text;
            b->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, b);
        }
        return true;
    }
};
} // namespace

TfIzvestaji::TfIzvestaji(QWidget *parent) : TcSubMain(parent)
{
    setObjectName(QStringLiteral("fIzvestaji"));
    setWindowTitle(QStringLiteral("Izveštaji"));
    resize(1040, 720);
    // F1 and F4 open reports here, not the help and the search.
    aHelp->setShortcut(QKeySequence());
    aFind->setShortcut(QKeySequence());

    const struct {
        QAction **action;
        const char *name;
        const char *button;
        const char *hint;
        const char *caption; // the action's, when not the button's
        Qt::Key key;
        const char *screen;
    } table[] = {
        {&aGrupPoKor, "aGrupPoKor", "Uplate grupisane po partnerima [F1]", "", nullptr, Qt::Key_F1, "TfUplateGrupPoPart"},
        {&aPoDokumentima, "aPoDokumentima", "Uplate po stavkama dokumenata [F2]", "", nullptr, Qt::Key_F2, "TfUplatePoStavkamaDok"},
        {&aIzvSpisakFaktura, "aIzvSpisakFaktura", "Spisak faktura po stavkama [F3]", "Spisak svih izlaznih dokumenata sa stavkama",
         "Spisak faktura [F3]", Qt::Key_F3, "TfIzvSpisakFaktura"},
        {&aIzvSpisakZaglavljaFaktura, "aIzvSpisakZaglavljaFaktura", "Spisak zaglavlja faktura [F4]",
         "Spisak zaglavlja svih izlaznih dokumenata", nullptr, Qt::Key_F4, "TfIzvSpisakZaglavljaFaktura"},
        {&aIzvGrupPoKorIArt, "aIzvGrupPoKorIArt", "Grupisano po korisnicima i artiklima [F5]", "Artikli koje je povukao korisnik",
         nullptr, Qt::Key_F5, "TfIzvGrupPoKorIArt"},
        {&aIzvGrupPoKor, "aIzvGrupPoKor", "Grupisano po korisnicima [F6]", "Zarada po korisniku", nullptr, Qt::Key_F6,
         "TfIzvGrupPoKor"},
        {&aIzvGrupPoArt, "aIzvGrupPoArt", "Grupisano po artiklima po izlaznim količinama [F7]", "Stanje i izveštaj po ulazu", nullptr,
         Qt::Key_F7, "TfIzvGrupPoArt"},
        {&aIzvGrupPoArtPoUlKol, "aIzvGrupPoArtPoUlKol", "Grupisano po artiklima po ulaznim količinama [F8]", "Količina ulaza", nullptr,
         Qt::Key_F8, "TfIzvGrupPoArtPoUlKol"},
        {&aIzvGrupPoArtPoStanju, "aIzvGrupPoArtPoStanju", "Grupisano po artiklima po stanju [F9]", "Stanje magacina", nullptr,
         Qt::Key_F9, "TfIzvGrupPoArtPoStanju"},
        {&aIzvGrupPoArtPoRokuTrajanja, "aIzvGrupPoArtPoRokuTrajanja", "Grupisano po artiklima po roku trajanja [F10]",
         "Prikaz količine artikala po ulaznoj kalkulaciji, stanju i izlazima vezanih za određenu kalkulaciju", nullptr, Qt::Key_F10,
         "TfIzvGrupPoArtPoRokuTrajanja"},
    };
    // Only the F3 row has a separate action caption; the others use the button text for both.
    for (const auto &row : table) {
        const QString caption = QString::fromUtf8(row.caption ? row.caption : row.button);
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(row.name));
        a->setToolTip(QString::fromUtf8(row.hint));
        a->setShortcut(QKeySequence(row.key));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        *row.action = a;
        const QString screen = QString::fromLatin1(row.screen);
        // Captured by value, so each action opens its own class name.
        connect(a, &QAction::triggered, this, [this, screen] { guarded(this, [this, screen] { openReport(screen); }); });
        QPushButton *b = makeShapedButton(a, this, QStringLiteral("b") + a->objectName().mid(1));
        // The button keeps its own text where the action's differs; only the last one has no hint of its own.
        b->setText(QString::fromUtf8(row.button));
        b->setToolTip(row.key == Qt::Key_F10 ? QString() : QString::fromUtf8(row.hint));
        // Cuts only the connections from the action to the button, so later action changes do not
        // rewrite the text and tooltip set above; the button's own signals to the action stay
        // connected.
        QObject::disconnect(a, nullptr, b, nullptr);
        buttons << b;
    }
    // Index 2 is the F3 row, which FormShow focuses.
    bIzvSpisakFaktura = buttons[2];
    fcButtonGroup1 = makeButtonGroup(buttons, 2, 21, this);
    auto *wrap = new WrappedCaption(this);
    for (QPushButton *b : buttons) {
        // The 200×60 minimum gives the wrapped captions room for several lines.
        b->setMinimumSize(200, 60);
        b->setStyleSheet(QStringLiteral("text-align: center;"));
        b->installEventFilter(wrap);
    }
    setContent(fcButtonGroup1);
}

TfIzvestaji::~TfIzvestaji()
{
    // The reports live as long as the menu: until the program ends.
    for (const QPointer<TcMain> &r : std::as_const(m_reports))
        delete r.data();
}

void TfIzvestaji::FormShow()
{
    // No stored Status means the window has not been saved before, and only then is it maximised.
    const bool seenBefore = !ReadIniString(objectName(), QStringLiteral("Status"), QString()).isEmpty();
    TcSubMain::FormShow();
    // Maximised until the user leaves it otherwise.
    if (!seenBefore)
        setWindowState(windowState() | Qt::WindowMaximized);
    bIzvSpisakFaktura->setFocus();
}

TcMain *TfIzvestaji::openReport(const QString &className)
{
    WaitCursor wait;
    // The reference inserts an empty entry for a new class name; a form destroyed elsewhere leaves
    // its QPointer null, so it is created again.
    QPointer<TcMain> &form = m_reports[className];
    if (!form)
        form = Screens::create(className, nullptr);
    if (!form) {
        // Removes the empty entry so the map holds only created forms, and restores the cursor
        // before the message appears.
        m_reports.remove(className);
        wait.release();
        Screens::reportMissing(className);
        return nullptr;
    }
    // An existing form is shown and brought to the front instead of being created twice.
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
