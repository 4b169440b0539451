// The administrator's tool: creates a company database on either engine, runs
// any catalogued procedure or named query, printing its rows as CSV, and
// fetches today's exchange rates where no desktop is (a nightly job).
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/EInvoice.h"
#include "data/Global.h"
#include "data/Paths.h"
#include "data/Procedures.h"
#include "online/ExchangeRates.h"
#include "online/InternetSettings.h"
#include "online/Sef.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <iostream>
#include <string>
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Prints the help on stderr and returns 2, the exit code for wrong arguments. eInvoice also uses 2
// for a mark or number that is not a whole number.
int usage(QTextStream &err)
{
    err << "Upotreba: vendrolis-db create [--demo] [--replace] \"<connection string>\"\n"
           "          vendrolis-db call \"<connection string>\" <procedura ili upit> [@Parametar=vrednost ...]\n"
           "          vendrolis-db kursna-lista \"<connection string>\" [--ini <datoteka>]\n"
           "  Provider=QSQLITE;Initial Catalog=Demo;Data Source=(lokalni)   (ili folder)\n"
           "  Provider=QPSQL;User ID=ana;Initial Catalog=firma;Data Source=host:5432[;SSL Mode=verify-full;SSL Root Cert=ca.crt]\n"
           "Lozinku servera alat uzima iz promenljive VENDROLIS_PASSWORD (ili PGPASSWORD), a bez nje je pita u terminalu.\n"
           "call ispisuje redove kao CSV (RFC 4180) sa zaglavljem: brojevi sa tačkom, datumi yyyy-mm-dd,\n"
           "logičke vrednosti 1/0, vrednost koje nema kao prazno polje; izostavljen parametar nema vrednost.\n"
           "kursna-lista upisuje danasnji kurs sa kursne liste NBS i ispisuje red po valuti:\n"
           "  sifra, naziv i kurs, razdvojeni tabulatorom. Adresu liste cita iz odeljka [Internet]\n"
           "  datoteke podesavanja koju koristi i program (Vendrolis.ini: pored programa koji se\n"
           "  pokrece iz svog foldera, a za instaliran program ~/.config/vendrolis/Vendrolis.ini)\n"
           "  ili iz --ini datoteke.\n"
           "          vendrolis-db efaktura \"<connection string>\" <Oznaka> <Broj> [--posalji [--zahtev <id>]] [--ini <datoteka>]\n"
           "          vendrolis-db efaktura-status <id fakture na SEF-u> [--ini <datoteka>]\n"
           "efaktura ispisuje fakturu kao e-fakturu (UBL 2.1, srpski profil); sa --posalji je šalje na SEF\n"
           "  i ispisuje brojeve koje joj je SEF dao. Adresu SEF-a i API ključ čita iz odeljka [SEF]\n"
           "  (Adresa, ApiKey) iste datoteke podešavanja. Kad se odgovor SEF-a izgubi, slanje sa istim\n"
           "  --zahtev ne pravi drugu fakturu.\n"
           "efaktura-status ispisuje status fakture na SEF-u.\n";
    err.flush();
    return 2;
}

int create(const QStringList &args, QTextStream &out, QTextStream &err)
{
    DatabaseSetup::Options opts;
    QString cs;
    // Flags may come in any order, but exactly one connection string is allowed. An unknown "--"
    // option or a second string falls to usage.
    for (const QString &a : args) {
        if (a == QLatin1String("--demo"))
            opts.demo = true;
        else if (a == QLatin1String("--replace"))
            opts.replace = true;
        else if (a.startsWith(QLatin1String("--")))
            return usage(err);
        else if (cs.isEmpty())
            cs = a;
        else
            return usage(err);
    }
    if (cs.isEmpty())
        return usage(err);
    // Errors from creating the database propagate to main's handlers, which print them and exit 1.
    DatabaseSetup::create(cs, opts);
    out << "Baza je napravljena" << (opts.demo ? " sa demo podacima" : "") << ".\n";
    return 0;
}

// The number without exponent or trailing zeros.
QString realText(double v)
{
    // The 'f' format with ten decimals never uses an exponent. 1.5 becomes "1.5000000000", then
    // "1.5". 3.0 becomes "3.0000000000", then "3.", then "3". Values below 1e-10 round to zero.
    QString s = QString::number(v, 'f', 10);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // A small negative such as -0.00000000001 becomes "-0.0000000000", then "-0", which is turned
    // into "0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString cellText(const RowStore &rows, int r, int c)
{
    // A null becomes an empty field, which the help text gives as the form of a missing value.
    if (rows.isNull(r, c))
        return QString();
    switch (rows.info(c).type.type) {
    case FieldType::Float: return realText(rows.real(r, c));
    case FieldType::DateTime: {
        const QDateTime t = rows.value(r, c).toDateTime();
        // A value at exactly midnight prints as yyyy-MM-dd alone. Any other time adds HH:mm:ss.
        return t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate) : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case FieldType::Blob:
    // Binary values go out as base64, so they stay on one line with no control bytes.
    case FieldType::Unknown: return QString::fromLatin1(rows.value(r, c).toByteArray().toBase64());
    default: break;
    }
    return rows.text(r, c); // decimals with a point, dates yyyy-mm-dd, booleans 1/0
}

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
QString csvField(const QString &s)
{
    // Fields without a comma, quote, CR or LF pass through unchanged. a"b becomes "a""b", and x,y
    // becomes "x,y".
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool givesRows(const Procedure &p)
{
    // Anything with run set is taken to return rows. Otherwise the first word of the SQL decides:
    // " select x" gives "SELECT".
    if (p.run)
        return true;
    const QString head = p.sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    return head == QLatin1String("SELECT") || head == QLatin1String("WITH");
}

int call(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The arguments are the connection string, the procedure or query name, and then its
    // parameters.
    if (args.size() < 2)
        return usage(err);
    QVariantMap params;
    for (const QString &a : args.mid(2)) {
        const int eq = int(a.indexOf(QLatin1Char('=')));
        // eq < 2 demands a name after the @: "@=5" (eq 1) is rejected, "@D=5" (eq 2) passes. "@D="
        // gives an empty-string value.
        if (!a.startsWith(QLatin1Char('@')) || eq < 2)
            return usage(err);
        const QString name = a.left(eq);
        // The keys in QVariantMap are case-sensitive, so duplicates are looked for by hand:
        // "@Datum=1 @datum=2" throws.
        for (auto it = params.begin(); it != params.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                throw DbError(DbError::Other, QStringLiteral("Parametar %1 je naveden dva puta").arg(name));
        // Values are stored as the text typed, with no conversion here.
        params.insert(name, a.mid(eq + 1));
    }
    const Procedure *p = ProcedureCatalog::find(args.at(1));
    if (!p)
        throw DbError(DbError::Other, QStringLiteral("Procedura ili upit \"%1\" ne postoji").arg(args.at(1)));
    // Whoever runs the tool gets no way to put SQL text of their own into a statement.
    if (!ProcedureCatalog::namesCallableFromOutside().contains(p->name))
        throw DbError(DbError::Other, QStringLiteral("%1 prima SQL tekst i ne poziva se iz komandne linije").arg(p->name));
    Connection c;
    // By now main has put any needed password into this connection string.
    c.open(args.at(0));
    StoredProc proc(QStringLiteral("call"));
    proc.setConnection(&c);
    proc.setProcedureName(p->name);
    for (auto it = params.begin(); it != params.end(); ++it)
        proc.setParameter(it.key(), it.value());
    // Statements that give no rows are executed and print nothing; the exit code is 0.
    if (!givesRows(*p)) {
        proc.execProc();
        return 0;
    }
    proc.open();
    const RowStore &rows = proc.store();
    QStringList line;
    for (int col = 0; col < rows.columnCount(); ++col)
        line << csvField(rows.info(col).name);
    // The header holds the column names. Lines end in CRLF, as RFC 4180 prescribes.
    out << line.join(QLatin1Char(',')) << "\r\n";
    for (int i = 0; i < proc.loadedRecordCount(); ++i) {
        line.clear();
        // Maps the i-th loaded record to its row in the store, so the output follows the dataset's
        // order.
        const int r = proc.storageRow(i);
        for (int col = 0; col < rows.columnCount(); ++col)
            line << csvField(cellText(rows, r, col));
        // One empty field is a record only when quoted; bare, it is a blank line.
        if (line.size() == 1 && line.first().isEmpty())
            line.first() = QStringLiteral("\"\"");
        out << line.join(QLatin1Char(',')) << "\r\n";
    }
    return 0;
}

int exchangeRates(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString cs;
    // The settings file the desktop program uses, unless another is named.
    QString ini = Paths::settingsFile();
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // A trailing "--ini" with no file after it fails this test. It then counts as an unknown
        // option and falls to usage.
        if (a == QLatin1String("--ini") && i + 1 < args.size())
            ini = args[++i];
        else if (a.startsWith(QLatin1String("--")) || !cs.isEmpty())
            return usage(err);
        else
            cs = a;
    }
    if (cs.isEmpty())
        return usage(err);
    const ExchangeRateUpdate run = UpdateExchangeRates(cs, InternetSettings::fromFile(ini));
    // Stored rates are printed whatever the outcome.
    for (const StoredRate &r : run.stored)
        out << r.sifDev << '\t' << r.naziv << '\t' << r.rate.toString() << '\n';
    out.flush();
    // Only the Stored outcome exits 0. Any other prints its headline and reason on stderr and
    // exits 1.
    if (run.outcome == ExchangeRateUpdate::Stored)
        return 0;
    err << run.headline() << '\n';
    if (!run.reason.isEmpty())
        err << "Razlog: " << run.reason << '\n';
    return 1;
}

// A whole number given on the command line.
std::optional<int> number(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // Text that is not a number, or that falls outside the int range, gives nullopt.
    return ok ? std::optional<int>(v) : std::nullopt;
}

int eInvoice(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString ini = Paths::settingsFile();
    QString requestId;
    bool send = false;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--posalji"))
            send = true;
        else if (a == QLatin1String("--ini") && i + 1 < args.size())
            ini = args[++i];
        else if (a == QLatin1String("--zahtev") && i + 1 < args.size())
            requestId = args[++i];
        else if (a.startsWith(QLatin1String("--")))
            return usage(err);
        else
            positional << a;
    }
    // Exactly three positional arguments are required: connection string, Oznaka, Broj. --zahtev
    // is accepted only together with --posalji.
    if (positional.size() != 3 || (!requestId.isEmpty() && !send))
        return usage(err);
    const std::optional<int> oznaka = number(positional[1]), broj = number(positional[2]);
    if (!oznaka || !broj) {
        err << "Greška: oznaka i broj fakture su celi brojevi, a ne \"" << positional[1] << "\" i \"" << positional[2] << "\".\n";
        return 2;
    }
    Connection c;
    c.open(positional[0]);
    const QByteArray xml = EInvoice::xmlFor(c, *oznaka, *broj);
    if (!send) {
        // The text stream is flushed first, so anything buffered cannot come out after the XML.
        // The XML is written as raw bytes, bypassing the stream's text encoding.
        out.flush();
        std::fwrite(xml.constData(), 1, size_t(xml.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    SefClient sef(SefSettings::fromFile(ini));
    const SefIds ids = sef.upload(xml, requestId);
    // The request id is printed, so a later retry can pass it back with --zahtev.
    out << "Zahtev: " << ids.requestId << "\n"
        << "InvoiceId: " << ids.invoiceId << "\n"
        << "PurchaseInvoiceId: " << ids.purchaseInvoiceId << "\n"
        << "SalesInvoiceId: " << ids.salesInvoiceId << "\n";
    return 0;
}

int eInvoiceStatus(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString ini = Paths::settingsFile(), id;
    for (int i = 0; i < args.size(); ++i) {
        // Takes one invoice id. A second positional argument falls to usage.
        if (args[i] == QLatin1String("--ini") && i + 1 < args.size())
            ini = args[++i];
        else if (args[i].startsWith(QLatin1String("--")) || !id.isEmpty())
            return usage(err);
        else
            id = args[i];
    }
    if (id.isEmpty())
        return usage(err);
    SefClient sef(SefSettings::fromFile(ini));
    out << sef.status(id) << "\n";
    return 0;
}

// Asks on the terminal without echoing what is typed; empty without a terminal.
QString askPassword(const QString &prompt)
{
#ifdef Q_OS_UNIX
    termios normal{};
    // An empty result, when there is no terminal or its settings cannot be read, makes
    // withPassword fail with its explanation.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &normal) != 0)
        return QString();
    termios quiet = normal;
    // Only echo is turned off; line editing keeps working.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // Quiet first: what is typed after the prompt is never shown.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    // The prompt goes to stderr, so stdout carries nothing but the command's data.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::string line;
    std::getline(std::cin, line);
    // The saved settings are restored. A newline follows because the user's Enter was not echoed.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &normal);
    std::fputc('\n', stderr);
    return QString::fromLocal8Bit(line);
#else
    Q_UNUSED(prompt);
    return QString();
#endif
}

// A server's password never has to be on the command line, where every local user
// sees it: it comes from VENDROLIS_PASSWORD or PGPASSWORD, or is asked for on the
// terminal when the server wants one.
QString withPassword(const QString &text, QTextStream &err)
{
    ConnectionString cs = ConnectionString::parse(text);
    // SQLite and integrated security need no password, so the text is returned unchanged.
    if (cs.isSqlite() || cs.integratedSecurity())
        return text;
    if (!cs.password().isEmpty()) {
        err << "Upozorenje: lozinka u komandnoj liniji vidljiva je svim korisnicima ovog računara; "
               "zadajte je u promenljivoj VENDROLIS_PASSWORD.\n";
        err.flush();
        return text;
    }
    // VENDROLIS_PASSWORD wins over PGPASSWORD. A variable set to an empty value counts as unset.
    for (const char *variable : {"VENDROLIS_PASSWORD", "PGPASSWORD"}) {
        const QString password = qEnvironmentVariable(variable);
        if (!password.isEmpty()) {
            cs.set(QStringLiteral("Password"), password);
            return cs.toString();
        }
    }
    try {
        // The probe tries the connection without a password. If it opens, the server needs none
        // and the text stays as it was.
        Connection probe;
        probe.open(text);
        return text;
    } catch (const DbError &e) {
        // Anything but a missing password is for the command itself to report.
        if (!e.message().contains(QLatin1String("no password supplied")))
            return text;
    }
    const QString password = askPassword(QStringLiteral("Lozinka za %1: ").arg(cs.user()));
    if (password.isEmpty())
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Server traži lozinku: zadajte je u promenljivoj VENDROLIS_PASSWORD "
                                                                "(ili PGPASSWORD) ili pokrenite alat u terminalu, pa je upišite"));
    cs.set(QStringLiteral("Password"), password);
    return cs.toString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initAppFolder();
    QTextStream out(stdout), err(stderr);
    // Drops the program's own path, so args[0] is the command.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    const QString command = args.takeFirst();
    try {
        // Every argument that parses with a Provider key is treated as a connection string and
        // given its password before dispatch. "@" parameters and "--" options are skipped. This
        // runs inside the try, so a password failure is reported like any other error.
        for (QString &a : args)
            if (!a.startsWith(QLatin1Char('@')) && !a.startsWith(QLatin1String("--")) && ConnectionString::parse(a).has(QStringLiteral("Provider")))
                a = withPassword(a, err);
        if (command == QLatin1String("create"))
            return create(args, out, err);
        if (command == QLatin1String("call"))
            return call(args, out, err);
        if (command == QLatin1String("kursna-lista"))
            return exchangeRates(args, out, err);
        if (command == QLatin1String("efaktura"))
            return eInvoice(args, out, err);
        if (command == QLatin1String("efaktura-status"))
            return eInvoiceStatus(args, out, err);
    } catch (const EInvoice::Error &e) {
        err << "Greška: " << e.message() << "\n";
        return 1;
    } catch (const SefError &e) {
        err << "Greška: " << e.message() << "\n";
        return 1;
    } catch (const DbError &e) {
        err << "Greška: " << e.message() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err << "Greška: " << e.what() << "\n";
        return 1;
    }
    // An unknown command prints the help and exits 2.
    return usage(err);
}
