/*
 * Drives the login dialog. FormCreate reads the stored server, database, user and administrator
 * string; on a first run, with no administrator string stored, it asks for a server instead, and a
 * refused question makes exec return Rejected. The options panel fills its server, database and
 * business-line boxes when they are entered or dropped down, using the administrator connection.
 * OK runs attempt, which checks the inputs, prepares the embedded database file when the server is
 * local, builds and opens the user's connection, checks access, resolves the business line, then
 * publishes the login into globals and saves the choices. SharedConnection points at this dialog's
 * connection and is cleared again in the destructor.
 */
#include "f_Login.h"

#include "data/Collation.h"
#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/EmbeddedFile.h"
#include "f_LoginSa.h"
#include "f_Pitanjce.h"
#include "framework/YUDlg.h"
#include "data/Global.h"
#include "data/Paths.h"
#include "data/IniFile.h"
#include "data/TextMatch.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("SQL_SERVER");
// kSql and kNt are the two values stored under "LOG"; any other stored value is treated as
// integrated login.
const QString kSql = QStringLiteral("SQL");
const QString kNt = QStringLiteral("NT");
// Recorded as LoginUser for an integrated login, which has no typed name.
const QString kNtUser = QStringLiteral("Windows NT Autorizacija");

// Falls back to a fixed name when the application has no display name.
QString appTitle()
{
    const QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("Vendrolis") : t;
}

// Replaces a combo's list; the text already in the box stays.
void fillKeepingText(QComboBox *box, const QStringList &items)
{
    // Blocking signals keeps clear() and the refill from firing index-change handlers.
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    // MatchFixedString compares case-insensitively, so the text "test" selects an item "Test";
    // when nothing matches the index becomes -1.
    box->setCurrentIndex(box->findText(text, Qt::MatchFixedString));
    // Puts the user's own spelling back, which the index change may have replaced or cleared.
    box->setEditText(text);
}

// A piece that would cut a connection string in two.
bool breaksConnectionString(const QString &s)
{
    // Connection strings are "Key=Value;…", so a ';' inside a value would start a new key.
    return s.contains(QLatin1Char(';'));
}
} // namespace

void DropDownComboBox::showPopup()
{
    // A callback that returns false keeps the list closed; with no callback set the list opens as
    // usual.
    if (onDropDown && !onDropDown())
        return;
    QComboBox::showPopup();
}

// ---------------------------------------------------------------- construction

TfLogin::TfLogin(QWidget *parent) : TcMain(parent)
{
    setObjectName(QStringLiteral("fLogin"));
    // Title bar only, with no close or minimize buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The fixed-size constraint makes the window shrink and grow as the options panel is hidden
    // and shown.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    ImgLogo = new QLabel(this);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    ImgLogo->setFixedSize(256, 107);
    outer->addWidget(ImgLogo);
    // As a child of the logo, the link is drawn over the picture at (4,2) rather than taking a
    // layout slot.
    Label4 = new QLabel(ImgLogo);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setText(QStringLiteral("<a href=\"https://www.vendrolis.rs\" style=\"color:#0000ff\">www.vendrolis.rs</a>"));
    Label4->setTextFormat(Qt::RichText);
    Label4->setOpenExternalLinks(true);
    Label4->setTextInteractionFlags(Qt::LinksAccessibleByMouse); // not a stop for Tab and Enter
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->move(4, 2);
    Label4->adjustSize();

    pnl = new QWidget(this);
    pnl->setObjectName(QStringLiteral("pnl"));
    auto *pv = new QVBoxLayout(pnl);
    pv->setContentsMargins(6, 4, 6, 4);
    gbKorisnik = new QGroupBox(QStringLiteral("Korisnik"), pnl);
    auto *kf = new QFormLayout(gbKorisnik);
    edName = new QLineEdit(gbKorisnik);
    edName->setObjectName(QStringLiteral("edName"));
    mskPassword = new QLineEdit(gbKorisnik);
    mskPassword->setObjectName(QStringLiteral("mskPassword"));
    mskPassword->setEchoMode(QLineEdit::Password);
    kf->addRow(QStringLiteral("Korisničko ime:"), edName);
    kf->addRow(QStringLiteral("Lozinka:"), mskPassword);
    pv->addWidget(gbKorisnik);

    aOK = new QAction(QStringLiteral("&U redu"), this);
    aOK->setObjectName(QStringLiteral("aOK"));
    aClose = new QAction(QStringLiteral("&Odustani"), this);
    aClose->setObjectName(QStringLiteral("aClose"));
    aOptions = new QAction(QStringLiteral("Op&cije >>>"), this);
    aOptions->setObjectName(QStringLiteral("aOptions"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    bbtnOk = new QPushButton(aOK->text(), pnl);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnCancel = new QPushButton(aClose->text(), pnl);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    btnOptions = new QPushButton(QStringLiteral(">> Op&cije"), pnl);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnOptions->setToolTip(QStringLiteral("Prikaži ili sakrij izbor poslovanja, baze i servera"));
    // Only OK is the default button, so Enter in any box triggers OK and never Cancel or Options.
    for (QPushButton *b : {bbtnOk, bbtnCancel, btnOptions}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    bbtnOk->setDefault(true);
    pv->addLayout(buttons);
    outer->addWidget(pnl);

    pnlServer = new QWidget(this);
    pnlServer->setObjectName(QStringLiteral("pnlServer"));
    auto *sv = new QVBoxLayout(pnlServer);
    sv->setContentsMargins(6, 0, 6, 6);
    gbPoslovanje = new QGroupBox(QStringLiteral("Odabir poslovanja"), pnlServer);
    auto *sf = new QFormLayout(gbPoslovanje);
    auto combo = [this](const char *name) {
        auto *c = new DropDownComboBox(gbPoslovanje);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        c->setMinimumContentsLength(8);
        return c;
    };
    cbPoslovi = combo("cbPoslovi");
    cbBaza = combo("cbBaza");
    cbServer = combo("cbServer");
    sf->addRow(QStringLiteral("Tip poslovanja:"), cbPoslovi);
    sf->addRow(QStringLiteral("Baza:"), cbBaza);
    sf->addRow(QStringLiteral("Server:"), cbServer);
    // The image label is created without being added to the form layout.
    imgDataBase = new QLabel(gbPoslovanje);
    imgDataBase->setObjectName(QStringLiteral("imgDataBase"));
    sv->addWidget(gbPoslovanje);
    outer->addWidget(pnlServer);
    setFixedWidth(256);

    setTabOrder(edName, mskPassword);
    setTabOrder(mskPassword, bbtnOk);
    setTabOrder(bbtnOk, bbtnCancel);
    setTabOrder(bbtnCancel, btnOptions);
    setTabOrder(btnOptions, cbPoslovi);
    setTabOrder(cbPoslovi, cbBaza);
    setTabOrder(cbBaza, cbServer);

    // Buttons trigger the actions, so the handlers are reached the same way by click and by each
    // action's own use.
    connect(bbtnOk, &QPushButton::clicked, aOK, &QAction::trigger);
    connect(bbtnCancel, &QPushButton::clicked, aClose, &QAction::trigger);
    connect(btnOptions, &QPushButton::clicked, aOptions, &QAction::trigger);
    connect(aOK, &QAction::triggered, this, [this] { aOKExecute(); });
    connect(aClose, &QAction::triggered, this, [this] { aCloseExecute(); });
    connect(aOptions, &QAction::triggered, this, [this] { aOptionsExecute(); });
    // The business-line list is filled only when the user drops it down; a failed fill keeps it
    // closed.
    cbPoslovi->onDropDown = [this] { return cbPosloviDropDown(); };
    // Focus entering the server and database boxes refills their lists; Options is filtered for
    // its hidden right click.
    cbServer->installEventFilter(this);
    cbBaza->installEventFilter(this);
    btnOptions->installEventFilter(this);

    // Runs under guarded, so a failure in FormCreate is reported and the dialog is still built.
    guarded(this, [this] { FormCreate(); });
}

TfLogin::~TfLogin()
{
    // Clears the global pointer only while it points at this dialog's connection, which dies with
    // the dialog.
    if (SharedConnection == &acConnect)
        SharedConnection = nullptr;
}

void TfLogin::FormCreate()
{
    TcMain::FormCreate();
    // Prefixes for a network server; sqlAuthPrefixFor and ntAuthPrefixFor replace them for the
    // local server.
    SqlAuthPrefix = QStringLiteral("Provider=QPSQL;Persist Security Info=False");
    NtAuthPrefix = QStringLiteral("Provider=QPSQL;Integrated Security=SSPI;Persist Security Info=False");
    setWindowTitle(appTitle() + QStringLiteral("-prijava korisnika"));

    // A missing picture is reported, but the stored choices are read all the same.
    guarded(this, [this] {
        const QString file = Paths::picture(QStringLiteral("logo.bmp"));
        const QPixmap logo(file);
        if (logo.isNull())
            throw std::runtime_error(QStringLiteral("Ne mogu da učitam sliku %1").arg(file).toStdString());
        ImgLogo->setPixmap(logo);
    });

    IniFile settings(SettingsFile());
    settings.load();
    AdminConnectionString = UnscrambleText(settings.value(kSection, QStringLiteral("conSA")));
    // An empty administrator string marks a first run, and then nothing else is read from the
    // file.
    if (!AdminConnectionString.isEmpty()) {
        edName->setText(settings.value(kSection, QStringLiteral("KORISNIK")));
        m_serverName = settings.value(kSection, QStringLiteral("SERVER"));
        m_authMode = settings.value(kSection, QStringLiteral("LOG"));
        BusinessLineName = settings.value(kSection, QStringLiteral("Poslovi"));
        cbPoslovi->setEditText(BusinessLineName);
        cbServer->setEditText(m_serverName);
        cbBaza->setEditText(settings.value(kSection, QStringLiteral("BAZA")));
    } else {
        m_pitanjce = std::make_unique<TfPitanjce>();
        // Refusing the first-run question ends the login: exec returns Rejected without showing
        // the dialog.
        if (m_pitanjce->exec() != QDialog::Accepted) {
            m_terminate = true;
            return;
        }
        m_serverName = m_pitanjce->edSerName->text().trimmed();
        m_authMode = m_pitanjce->rbSql->isChecked() ? kSql : kNt;
        // A first run gets the default administrator for the chosen server, since none is stored
        // yet.
        AdminConnectionString = defaultAdminConnectionString(m_serverName);
        cbServer->setEditText(m_serverName);
    }
    // Any mode other than kSql, including an empty stored value, gets the integrated-login prefix.
    LoginConnectionString = m_authMode == kSql ? sqlAuthPrefixFor(m_serverName) : ntAuthPrefixFor(m_serverName);
}

int TfLogin::exec()
{
    // Set by a refused first-run question or by reject, so the dialog is never shown after either.
    if (m_terminate)
        return QDialog::Rejected;
    return TcMain::exec();
}

void TfLogin::FormShow()
{
    TcMain::FormShow();
    setWindowTitle(appTitle() + QStringLiteral(" - ") + cbPoslovi->currentText());
    (edName->text().isEmpty() ? edName : mskPassword)->setFocus();
}

bool TfLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Coming back from a message or the box's own list is not entering it.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus coming back from another window or from the box's own popup would otherwise refill
        // the list and can reopen a failing query in a loop.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == cbServer)
                guarded(this, [this] { cbServerEnter(); });
            else if (watched == cbBaza)
                guarded(this, [this] { cbBazaEnter(); });
        }
    } else if (watched == btnOptions && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        const auto both = Qt::ShiftModifier | Qt::AltModifier;
        // Only a right click with both Shift and Alt held opens the administrator dialog;
        // returning true keeps the button from seeing the click.
        if (me->button() == Qt::RightButton && (me->modifiers() & both) == both) {
            guarded(this, [this] { btnOptionsAdminClick(); });
            return true;
        }
    }
    return TcMain::eventFilter(watched, event);
}

// ---------------------------------------------------------------- connection strings

bool TfLogin::isLocalServer(const QString &server)
{
    // Surrounding spaces and letter case are ignored: " LOCAL " matches a local name "local".
    return server.trimmed().compare(localServerName(), Qt::CaseInsensitive) == 0;
}

QString TfLogin::sqlAuthPrefixFor(const QString &server)
{
    if (isLocalServer(server))
        return QStringLiteral("Provider=QSQLITE;Persist Security Info=False");
    return SqlAuthPrefix;
}

QString TfLogin::ntAuthPrefixFor(const QString &server)
{
    if (isLocalServer(server))
        return QStringLiteral("Provider=QSQLITE;Integrated Security=SSPI;Persist Security Info=False");
    return NtAuthPrefix;
}

QString TfLogin::defaultAdminConnectionString(const QString &server)
{
    if (isLocalServer(server))
        return QStringLiteral("Provider=QSQLITE;Persist Security Info=False;Data Source=") + localServerName();
    // The default for a network server logs in as postgres to the postgres database, with no
    // password.
    return QStringLiteral("Provider=QPSQL;Persist Security Info=False;User ID=postgres;Initial Catalog=postgres;Data Source=")
           + server;
}

QString TfLogin::adminStringFor(const QString &server, const QString &database)
{
    // Checked before anything is built, so a ';' fails with an error instead of adding keys to the
    // string.
    if (breaksConnectionString(server) || breaksConnectionString(database))
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Znak ';' ne može biti deo naziva servera ni baze."));
    if (isLocalServer(server))
        return QStringLiteral("Provider=QSQLITE;Persist Security Info=False;Initial Catalog=%1;Data Source=%2")
            .arg(database, localServerName());
    ConnectionString cs = ConnectionString::parse(AdminConnectionString);
    // The stored administrator belongs to the embedded engine: a server gets its default one.
    if (cs.isSqlite() || cs.provider().isEmpty())
        cs = ConnectionString::parse(defaultAdminConnectionString(server));
    cs.set(QStringLiteral("Data Source"), server);
    // An empty database leaves the stored catalog in place; cbBazaEnter passes empty to list the
    // databases.
    if (!database.isEmpty())
        cs.set(QStringLiteral("Initial Catalog"), database);
    return cs.toString();
}

// "User ID=a;Password=x" comes back with "Password=****"; a string with no Password key is
// returned as given.
QString TfLogin::maskedConnectionString(const QString &connectionString)
{
    ConnectionString cs = ConnectionString::parse(connectionString);
    if (!cs.has(QStringLiteral("Password")))
        return connectionString;
    cs.set(QStringLiteral("Password"), QStringLiteral("****"));
    return cs.toString();
}

QString TfLogin::serverName() const
{
    // The server picked or typed in the box; the stored one while the box is empty.
    const QString typed = cbServer->currentText().trimmed();
    // Trimmed either way, so a box holding only spaces falls back to the stored server.
    return typed.isEmpty() ? m_serverName.trimmed() : typed;
}

// ---------------------------------------------------------------- lists

void TfLogin::cbServerEnter()
{
    // The local name always comes first; the administrator's own server follows only when it is a
    // different, network one.
    QStringList servers{localServerName()};
    const ConnectionString admin = ConnectionString::parse(AdminConnectionString);
    const QString server = admin.dataSource().trimmed();
    if (!admin.isSqlite() && !server.isEmpty() && !isLocalServer(server))
        servers << server;
    fillKeepingText(cbServer, servers);
}

void TfLogin::cbBazaEnter()
{
    // Emptied first, so an empty server, or a listing that throws, leaves no databases from
    // another server.
    fillKeepingText(cbBaza, {});
    const QString server = cbServer->currentText().trimmed();
    if (server.isEmpty())
        return;
    WaitCursor busy;
    // The listing uses the administrator's login with no catalog, on whatever server is typed in
    // the box.
    fillKeepingText(cbBaza, DatabaseSetup::databases(adminStringFor(server, QString())));
}

bool TfLogin::cbPosloviDropDown()
{
    const QString database = cbBaza->currentText().trimmed();
    // Returning false keeps the list closed and sends focus to the database box.
    if (database.isEmpty()) {
        YUMessageDlg(QStringLiteral("Molim vas, prethodno unesite naziv baze"), MsgDlgType::Warning, mbOK);
        cbBaza->setFocus();
        return false;
    }
    try {
        WaitCursor busy;
        Connection c;
        c.open(adminStringFor(serverName(), database));
        RowStore rows;
        c.exec(QStringLiteral("select Naziv from _Poslovi"), {}, &rows);
        QStringList names;
        for (int r = 0; r < rows.rowCount(); ++r)
            names << rows.text(r, 0);
        // Sorted by the program's collation rather than by raw code point, so accented names fall
        // in their alphabetic place.
        Collation::sort(names);
        fillKeepingText(cbPoslovi, names);
        return true;
    } catch (const std::exception &) {
        YUMessageDlg(QStringLiteral("Ne mogu da dobijem spisak baza!"), MsgDlgType::Error, mbOK);
    }
    // Left for whoever sets up the server; the password never in the clear.
    guarded(this, [] {
        const QString file = Paths::adminConnectionDump();
        WriteOwnerOnlyFile(file, Cp1250::encode(maskedConnectionString(AdminConnectionString) + QStringLiteral("\r\n")));
    });
    return false;
}

// ---------------------------------------------------------------- options

void TfLogin::aOptionsExecute()
{
    // isVisibleTo works before the dialog is first shown, when isVisible would report false for
    // every child.
    const bool show = !pnlServer->isVisibleTo(this);
    pnlServer->setVisible(show);
    btnOptions->setText(show ? QStringLiteral("Op&cije <--") : QStringLiteral("Op&cije -->"));
}

void TfLogin::btnOptionsAdminClick()
{
    TfLoginSa sa(this);
    sa.exec();
}

void TfLogin::aCloseExecute()
{
    reject();
}

void TfLogin::reject()
{
    // Marks the login as ended, so Esc and Cancel both make any later exec return Rejected at
    // once.
    m_terminate = true;
    TcMain::reject();
}

// ---------------------------------------------------------------- the attempt

void TfLogin::aOKExecute()
{
    // Any exception out of attempt leaves the connection closed and the result at 0 before it is
    // reported.
    try {
        attempt();
    } catch (const std::exception &e) {
        acConnect.close();
        setResult(0);
        AppException(this, e);
    }
}

// Every failed check warns, resets the result and puts focus where the user must correct the
// input.
void TfLogin::fail(const QString &warning, Focus focus)
{
    YUMessageDlg(warning, MsgDlgType::Warning, mbOK);
    setResult(0);
    switch (focus) {
    case Focus::Password: mskPassword->setFocus(); break;
    case Focus::Name: edName->setFocus(); break;
    case Focus::Database: cbBaza->setFocus(); break;
    case Focus::BusinessLine: cbPoslovi->setFocus(); break;
    }
}

bool TfLogin::openUserConnection(const QString &cs)
{
    acConnect.close();
    // Recorded before the open, so after a failure it still holds the string that was tried.
    LoginConnectionString = cs;
    try {
        acConnect.open(cs);
        return true;
    } catch (const DbError &) {
        // Only database errors count as a failed login; any other exception goes up to aOKExecute.
        return false;
    }
}

bool TfLogin::attempt()
{
    const QString user = edName->text().trimmed();
    const QString password = mskPassword->text();
    const QString database = cbBaza->currentText().trimmed();
    const QString server = serverName();
    const bool sql = m_authMode == kSql;

    // Name and database are required only for a password login; an integrated login may leave them
    // empty.
    if (sql && user.isEmpty()) {
        fail(QStringLiteral("Ime je obavezno za unos."), Focus::Password);
        return false;
    }
    if (sql && database.isEmpty()) {
        fail(QStringLiteral("Niste odabrali bazu podataka !!!"), Focus::Password);
        return false;
    }
    // Each piece goes into "Key=Value;…" as it is: a ';' would add keys of its own.
    if (breaksConnectionString(user) || breaksConnectionString(password) || breaksConnectionString(database)
        || breaksConnectionString(server)) {
        fail(QStringLiteral("Znak ';' nije dozvoljen u imenu, lozinci, nazivu baze ni servera."), Focus::Name);
        return false;
    }

    const bool local = isLocalServer(server);
    if (local && !database.isEmpty()) {
        const QString embedded = QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=%2").arg(database, localServerName());
        // Refuses names that could leave the data folder, such as "../x", "a\b" or ".hidden".
        if (database.contains(QLatin1Char('/')) || database.contains(QLatin1Char('\\')) || database.startsWith(QLatin1Char('.'))) {
            fail(QStringLiteral("Neispravan naziv baze: \"%1\"").arg(database), Focus::Database);
            return false;
        }
        // A missing file is offered for creation, but only under a name that DatabaseSetup
        // accepts.
        if (!QFileInfo::exists(Connection::sqliteFile(ConnectionString::parse(embedded)))) {
            if (!DatabaseSetup::isValidName(database)) {
                fail(QStringLiteral("Baza \"%1\" ne postoji, a ne može ni da se napravi pod tim nazivom: naziv sme da sadrži "
                                    "samo slova bez kvačica, cifre, '_' i '-'.")
                         .arg(database),
                     Focus::Database);
                return false;
            }
            // Declining creation keeps the dialog open, with focus on the database box.
            if (YUMessageDlg(QStringLiteral("Baza podataka \"%1\" ne postoji.\nDa li želite da je napravite?").arg(database),
                             MsgDlgType::Confirmation, mbYes | mbNo)
                != mrYes) {
                setResult(0);
                cbBaza->setFocus();
                return false;
            }
            WaitCursor busy;
            DatabaseSetup::create(embedded, {});
        }
        // The embedded engine checks no password: a file it cannot use is named for
        // what is wrong with it, never taken for a wrong password.
        const EmbeddedFile::Diagnosis file = EmbeddedFile::diagnose(Connection::sqliteFile(ConnectionString::parse(embedded)));
        if (file.problem != EmbeddedFile::Problem::None) {
            fail(file.message, Focus::Database);
            return false;
        }
    }

    QString cs;
    if (sql) {
        // For a password login with user "ana", password "pw", database "firma" and server "srv",
        // the string ends ";User ID=ana;Password=pw;Initial Catalog=firma;Data Source=srv".
        cs = sqlAuthPrefixFor(server) + QStringLiteral(";User ID=") + user;
        // The embedded engine checks no password, so none is carried around.
        if (!password.isEmpty() && !local)
            cs += QStringLiteral(";Password=") + password;
    } else {
        cs = ntAuthPrefixFor(server);
    }
    cs += QStringLiteral(";Initial Catalog=") + database + QStringLiteral(";Data Source=") + server;
    // A server the administrator reaches over TLS is reached so by the user too.
    if (!local) {
        const ConnectionString admin = ConnectionString::parse(AdminConnectionString);
        // Copied only when the administrator string has a value for the key; surrounding spaces
        // are trimmed.
        for (const QString &key : {QStringLiteral("SSL Mode"), QStringLiteral("SSL Root Cert")})
            if (!admin.value(key).trimmed().isEmpty())
                cs += QLatin1Char(';') + key + QLatin1Char('=') + admin.value(key).trimmed();
    }

    // The login may read the business tables: checked after every successful open.
    auto hasAccess = [this] {
        try {
            acConnect.exec(QStringLiteral("SELECT 1 FROM _Poslovi LIMIT 1"));
            return true;
        } catch (const DbError &) {
            return false;
        }
    };

    if (!sql) {
        acConnect.close();
        bool ok = false;
        // An integrated login gets a single try, and a failed open and missing rights give the
        // same message box.
        try {
            acConnect.open(cs);
            ok = hasAccess();
        } catch (const DbError &) {
        }
        if (!ok) {
            acConnect.close();
            SystemMessageBox(QStringLiteral("Nemate pravo pristupa nad bazom : ") + database + QStringLiteral("\nPokušajte ponovo"),
                             appTitle() + QStringLiteral(" - erroR"), BoxIcon::Exclamation, mbOK);
            setResult(0);
            mskPassword->setFocus();
            return false;
        }
        LoginConnectionString = cs;
    } else {
        // Once more before giving up, as a server that was just starting may refuse the first.
        if (!openUserConnection(cs) && !openUserConnection(cs)) {
            fail(QStringLiteral("Neispravni korisnički podaci ime i/ili lozinka !!!"), Focus::Password);
            return false;
        }
        if (!hasAccess()) {
            acConnect.close();
            fail(QStringLiteral("Nemate pravo pristupa nad bazom ") + database + QStringLiteral(" !!!"), Focus::Password);
            return false;
        }
    }

    // Every document of the run is filed under this line, so it must be one the database
    // holds. It is found whatever its case, and kept as the catalogue spells it.
    QString line = cbPoslovi->currentText().trimmed();
    QVariant code;
    // The comparison ignores case, so several rows can match. The first gives the code and the
    // catalogue's spelling; a later row replaces them only when its trimmed name equals the line
    // as already respelled.
    if (!line.isEmpty()) {
        const SqlCondition same = TextMatch::equals(QStringLiteral("Naziv"), line, acConnect.engine());
        RowStore rows;
        acConnect.exec(QStringLiteral("SELECT Sifra, Naziv FROM _Poslovi WHERE ") + same.text, same.params, &rows);
        for (int r = 0; r < rows.rowCount(); ++r)
            if (code.isNull() || rows.text(r, 1).trimmed() == line) {
                code = rows.value(r, 0);
                line = rows.text(r, 1).trimmed();
            }
    }
    // The code stays null for an empty line or a line with no match, and the open connection is
    // closed before the warning.
    if (code.isNull()) {
        acConnect.close();
        fail(line.isEmpty() ? QStringLiteral("Tip poslovanja je obavezan za unos.")
                            : QStringLiteral("Tip poslovanja \"%1\" ne postoji u bazi %2 !!!").arg(line, database),
             Focus::BusinessLine);
        return false;
    }

    // The globals are set only after every check has passed, so a failed attempt leaves them
    // untouched.
    SharedConnection = &acConnect;
    LoginUser = sql ? user : kNtUser;
    LoginDatabase = database;
    LoginServer = server;
    LoginPassword = password;
    BusinessLineName = line;
    BusinessLineCode = code.toInt();
    // A failure to save the settings is reported, but the login still completes.
    guarded(this, [this] { saveSettings(); });
    done(1);
    return true;
}

// Loads the file first, so keys of other sections, and other keys of this one, survive the save.
void TfLogin::saveSettings()
{
    IniFile settings(SettingsFile());
    settings.load();
    settings.setValue(kSection, QStringLiteral("SERVER"), LoginServer);
    settings.setValue(kSection, QStringLiteral("BAZA"), LoginDatabase);
    // For an integrated login this stores kNtUser, and FormCreate shows that text in the name box
    // next time.
    settings.setValue(kSection, QStringLiteral("KORISNIK"), LoginUser);
    settings.setValue(kSection, QStringLiteral("LOG"), m_authMode);
    // Stored scrambled and unscrambled again in FormCreate.
    settings.setValue(kSection, QStringLiteral("conSA"), ScrambleText(AdminConnectionString));
    settings.setValue(kSection, QStringLiteral("Poslovi"), BusinessLineName);
    settings.save();

    IniFile version(Paths::versionFile());
    version.load();
    // Records this program's number against the build's version string in the version file.
    version.setValue(QStringLiteral("Verzija"), QString::number(ProgramNumber), QStringLiteral(VENDROLIS_VERSION));
    version.save();
}
