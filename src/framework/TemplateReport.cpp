/*
 * Fills an HTML template written with mustache tags from a report's data and paints it on a
 * printer, into a PDF file or in a print preview. Data sources are copied from datasets when they
 * are added, and texts and pictures are held by name. build reads the template, lifts out its
 * first <header> and <footer>, builds one data tree of every value a tag can name, and renders the
 * body once. print lays the body out as a QTextDocument cut into page-high slices and renders the
 * header and footer again for each page so they can show page numbers. Names are matched in lower
 * case, and failures surface as PrintError.
 */
#include "TemplateReport.h"

#include "Guard.h"
#include "PrintJob.h"
#include "YUDlg.h"
#include "data/Dataset.h"
#include "data/Format.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include "SaveDialog.h"
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <kainjow/mustache.hpp>
#include <algorithm>
#include <map>
#include <optional>

namespace mu = kainjow::mustache;

// Keeps the message twice: as std::string for what(), and as a QString for the program's message
// windows.
PrintError::PrintError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }

// Names in a template are found without regard to case, as fields are: every
// name is held in lower case, and every tag is read in lower case.
std::string key(const QString &name) { return name.toLower().toStdString(); }

// Only the text between "{{" and "}}" is lower-cased. Example: "{{Kupac.Naziv}}" becomes
// "{{kupac.naziv}}", and the HTML around it is left alone.
QString tagsInLowerCase(QString text)
{
    static const QRegularExpression tag(QStringLiteral("\\{\\{(.*?)\\}\\}"), QRegularExpression::DotMatchesEverythingOption);
    qsizetype from = 0;
    for (QRegularExpressionMatch m = tag.match(text); m.hasMatch(); m = tag.match(text, from)) {
        text.replace(m.capturedStart(1), m.capturedLength(1), m.captured(1).toLower());
        from = m.capturedEnd(0);
    }
    return text;
}

// A data source as it was read: typed columns and the rows in the order shown.
struct Column {
    QString name;
    FieldType type;
    // Digits after the decimal point, as the field reports them; used for Decimal columns.
    int scale;
};
// A copy of a dataset taken when it is added, so later changes to the dataset do not reach the
// report.
struct Source {
    QString name;
    std::vector<Column> columns;
    std::vector<QVariantList> rows;
    // Index of the row that the source's top-level fields show; -1 when there are no rows.
    int current = -1;
};

// The three ways a template may write a value.
struct Texts {
    QString shown; // as the program shows it
    QString plain; // a number without grouping or trailing zeros
    QString raw;   // as the machine writes it
};

// Decimals pass through unchanged and integer types go through fromInt. Any other value goes
// through a double, rounded to the column's scale for Decimal columns and to six places otherwise.
Decimal decimalOf(const QVariant &v, const Column &c)
{
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    if (isIntegerType(c.type))
        return Decimal::fromInt(v.toLongLong());
    // A float from an expression keeps enough places for its sum to come out right.
    return Decimal::fromDouble(v.toDouble(), c.type == FieldType::Decimal ? c.scale : 6);
}

// Trailing zeros are cut only when a ',' is present, so a whole number keeps its zeros. Example:
// "1234,50" gives "1234,5", "12,000" gives "12", and "1200" stays "1200".
QString plainOf(const Decimal &d)
{
    QString s = d.format(-1, false);
    if (s.contains(QLatin1Char(','))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char(',')))
            s.chop(1);
    }
    return s;
}

// Integer columns give the same digit string in all three forms.
Texts numberTexts(const Decimal &d, const Column &c)
{
    if (isIntegerType(c.type)) {
        const QString n = d.rescaled(0).toString();
        return {n, n, n};
    }
    // Money shows as the program shows it; finer scales (rates) keep their places.
    const QString shown = c.type == FieldType::Decimal && c.scale > 2 ? d.format(c.scale, true) : Format::amount(d);
    // For Decimal and money columns, the raw form is the decimal's own string.
    QString raw = d.toString();
    if (c.type == FieldType::Float) // an expression's float: its own digits, not six places
        raw = QString::number(d.toDouble(), 'g', 15);
    return {shown, plainOf(d), raw};
}

// An invalid or null value gives three empty strings; so does a type with no case of its own whose
// value converts to nothing.
Texts textsOf(const QVariant &v, const Column &c)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (isNumericType(c.type))
        return numberTexts(decimalOf(v, c), c);
    switch (c.type) {
    case FieldType::Date: {
        const QDate d = v.toDate();
        return {Format::date(d), Format::date(d), d.toString(Qt::ISODate)};
    }
    case FieldType::DateTime: {
        const QDateTime t = v.toDateTime();
        // A time of exactly midnight is taken to mean a date alone, so only the date is shown.
        const QString shown = t.time() == QTime(0, 0) ? Format::date(t.date())
                                                      : Format::date(t.date()) + t.toString(QStringLiteral(" HH:mm"));
        return {shown, shown, t.toString(Qt::ISODate)};
    }
    case FieldType::Boolean: {
        const bool b = v.toBool();
        return {b ? QStringLiteral("Da") : QStringLiteral("Ne"), b ? QStringLiteral("Da") : QStringLiteral("Ne"),
                b ? QStringLiteral("1") : QStringLiteral("0")};
    }
    default: {
        const QString s = v.toString();
        return {s, s, s};
    }
    }
}

// Each column becomes a lower-case key holding the shown text, with "raw" and "plain" sub-objects
// under the same keys. A null row gives every key an empty value, which is how a source with no
// rows still answers every field name.
mu::data rowData(const Source &src, const QVariantList *row)
{
    mu::data obj(mu::data::type::object), raw(mu::data::type::object), plain(mu::data::type::object);
    for (size_t c = 0; c < src.columns.size(); ++c) {
        const std::string name = key(src.columns[c].name);
        const Texts t = row ? textsOf(row->value(int(c)), src.columns[c]) : Texts{};
        obj.set(name, utf8(t.shown));
        raw.set(name, utf8(t.raw));
        plain.set(name, utf8(t.plain));
    }
    // Set after the columns, so a column called "raw" or "plain" is hidden by these sub-objects.
    obj.set("raw", raw);
    obj.set("plain", plain);
    return obj;
}

// A source, or one group of its rows: the fields of its current row, its rows,
// their count and sums, and (for a whole source) the groupings the template asks for.
mu::data sourceData(const Source &src, const std::vector<int> &rows, int current, const QStringList &groupings)
{
    // The top-level fields come from the current row, or are all empty when current is -1.
    mu::data obj = rowData(src, current >= 0 ? &src.rows[size_t(current)] : nullptr);
    mu::data list(mu::data::type::list);
    for (int r : rows)
        list.push_back(rowData(src, &src.rows[size_t(r)]));
    obj.set("rows", list);
    // Given as a string, as every value in the tree is.
    obj.set("count", std::to_string(rows.size()));

    mu::data sum(mu::data::type::object), sumRaw(mu::data::type::object), sumPlain(mu::data::type::object);
    for (size_t c = 0; c < src.columns.size(); ++c) {
        const Column &col = src.columns[c];
        if (!isNumericType(col.type))
            continue;
        // The sum starts at zero with the column's scale for Decimal columns and at scale zero
        // otherwise. Nulls are skipped, so an empty list sums to zero.
        Decimal total(0, col.type == FieldType::Decimal ? col.scale : 0);
        for (int r : rows) {
            const QVariant v = src.rows[size_t(r)].value(int(c));
            if (v.isValid() && !v.isNull())
                total = total + decimalOf(v, col);
        }
        const Texts t = numberTexts(total, col);
        const std::string name = key(col.name);
        sum.set(name, utf8(t.shown));
        sumRaw.set(name, utf8(t.raw));
        sumPlain.set(name, utf8(t.plain));
    }
    sum.set("raw", sumRaw);
    sum.set("plain", sumPlain);
    obj.set("sum", sum);

    mu::data by(mu::data::type::object);
    // Each grouping uses the last column whose name matches ignoring case. A name with no column
    // is skipped and gets no list.
    for (const QString &field : groupings) {
        int c = -1;
        for (size_t i = 0; i < src.columns.size(); ++i)
            if (src.columns[i].name.compare(field, Qt::CaseInsensitive) == 0)
                c = int(i);
        if (c < 0)
            continue;
        const Column &col = src.columns[size_t(c)];
        std::vector<std::pair<QVariant, std::vector<int>>> groups;
        // Rows are grouped by their raw text, so an invalid value and a null value fall into one
        // group. The groups start in order of first appearance.
        std::map<QString, size_t> index; // by raw text
        for (int r : rows) {
            const QVariant v = src.rows[size_t(r)].value(c);
            const QString key = textsOf(v, col).raw;
            auto it = index.find(key);
            if (it == index.end()) {
                it = index.emplace(key, groups.size()).first;
                groups.push_back({v, {}});
            }
            groups[it->second].second.push_back(r);
        }
        const auto isNull = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
        // Empty values sort last, numbers from largest to smallest, and other types by raw text in
        // ascending order. The sort is stable, so equal values keep their first-seen order.
        std::stable_sort(groups.begin(), groups.end(), [&](const auto &a, const auto &b) {
            if (isNull(a.first) != isNull(b.first))
                return isNull(b.first); // empty values last
            if (isNull(a.first))
                return false;
            if (isNumericType(col.type))
                return decimalOf(b.first, col) < decimalOf(a.first, col); // largest first
            return textsOf(a.first, col).raw < textsOf(b.first, col).raw;
        });
        mu::data list(mu::data::type::list);
        // Each group is a source of its own: its current row is the group's first row, and it has
        // no groupings of its own.
        for (const auto &g : groups)
            list.push_back(sourceData(src, g.second, g.second.front(), {}));
        by.set(key(field), list);
    }
    obj.set("by", by);
    return obj;
}

// {{#Calc}}a + b - 1,5{{/Calc}}: numbers and named values added up, shown as an amount.
std::string calc(const std::string &text, const mu::renderer &render)
{
    // A term that does not start with a digit must look like a dotted name, such as
    // "stavke.sum.iznos".
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    const QString expr = QString::fromStdString(text);
    Decimal total(0, 2);
    QString term;
    QChar sign = QLatin1Char('+');
    bool first = true;
    QString bad;
    // Adds one finished term under the sign before it. An empty term after the first sign is
    // reported as that sign, so "a + + b" gives "[Calc: +?]". A leading "-5" counts as minus five.
    const auto add = [&] {
        const QString t = term.trimmed();
        term.clear();
        if (t.isEmpty()) {
            if (!first)
                bad = sign;
            return;
        }
        std::optional<Decimal> v;
        if (t.at(0).isDigit()) {
            v = Decimal::parseUser(t);
        } else if (name.match(t).hasMatch()) {
            const std::string n = key(t);
            // The name is first tested as a section. Only when that test renders something is the
            // value read and parsed; an empty value counts as zero. A name failing the test is
            // reported back as written.
            if (!render("{{#" + n + "}}1{{/" + n + "}}").empty()) {
                const QString shown = QString::fromStdString(render("{{" + n + "}}")).trimmed();
                v = shown.isEmpty() ? Decimal(0, 2) : Decimal::parseUser(shown);
            }
        }
        if (!v) {
            bad = t;
            return;
        }
        total = sign == QLatin1Char('-') ? total - *v : total + *v;
    };
    // Splits on every '+' and '-' and stops at the first bad term. Example: "1,5 + 2 - 0,5" sums
    // to 3, shown through Format::amount.
    for (const QChar ch : expr) {
        if (ch == QLatin1Char('+') || ch == QLatin1Char('-')) {
            add();
            first = false;
            sign = ch;
        } else {
            term += ch;
        }
        if (!bad.isEmpty())
            break;
    }
    // The last term has no sign after it, so it is added here.
    if (bad.isEmpty())
        add();
    if (!bad.isEmpty())
        return utf8(QStringLiteral("[Calc: %1?]").arg(bad));
    return utf8(Format::amount(total));
}

// HTML escaping that also keeps what a value means on paper: line breaks of a
// memo, and runs of spaces ("br.  R-15").
std::string escapeHtml(const std::string &s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    bool space = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        const bool isSpace = ch == ' ';
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&#34;"; break;
        case '\'': out += "&#39;"; break;
        case '\r': break;
        case '\n': out += "<br>"; break;
        // The first space of a run stays an ordinary space and each one after it becomes &nbsp;,
        // so "br.  R-15" keeps both spaces. Carriage returns are dropped so that CR LF gives one
        // <br>.
        case ' ': out += space ? "&nbsp;" : " "; break;
        default: out += ch; break;
        }
        space = isSpace;
    }
    return out;
}

// Gives a header or footer the template's styles, since it is laid out as a separate document.
QString wrap(const QString &style, const QString &content)
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\">") + style + QStringLiteral("</head><body>") + content
         + QStringLiteral("</body></html>");
}

} // namespace

// Holds the report's inputs, together with what build derives from them. built is cleared by each
// input that feeds the data tree.
struct TemplateReport::Private {
    QString file;
    QString title;
    std::vector<Source> sources;
    std::vector<std::pair<QString, QString>> texts;
    std::vector<std::pair<QString, QImage>> pictures;

    bool built = false;
    // Read by writePdf after print returns.
    bool stopped = false; // the last run was stopped by the user
    mu::data data;        // every value the template can name
    QString style;        // the template's <style> blocks, for the page parts
    QString body;
    std::unique_ptr<mu::mustache> header, footer; // filled in again for each page

    // Tags are lower-cased before parsing, and the escaper used for values is set here. A template
    // that does not parse throws PrintError naming the template file.
    std::unique_ptr<mu::mustache> parse(const QString &text) const
    {
        auto t = std::make_unique<mu::mustache>(utf8(tagsInLowerCase(text)));
        t->set_custom_escape(escapeHtml);
        if (!t->is_valid())
            throw faulty(t->error_message());
        return t;
    }
    PrintError faulty(const std::string &why) const
    {
        return PrintError(QStringLiteral("Greška u šablonu za štampu %1: %2")
                              .arg(QDir::toNativeSeparators(file), QString::fromStdString(why)));
    }
    // Renders against the report's data, with page numbers added over it. A page of 0 leaves
    // "page" and "pages" empty, which is how the body is rendered.
    QString fill(mu::mustache &t, int page, int pages)
    {
        mu::data pageData(mu::data::type::object);
        pageData.set("page", page > 0 ? std::to_string(page) : std::string());
        pageData.set("pages", pages > 0 ? std::to_string(pages) : std::string());
        mu::context<std::string> ctx(&data);
        ctx.push(&pageData);
        const std::string out = t.render(ctx);
        if (!t.is_valid())
            throw faulty(t.error_message());
        return QString::fromStdString(out);
    }
    // The paint device is set first so the layout measures in the printer's units. The margin is
    // zero, so the page parts meet the body exactly.
    std::unique_ptr<QTextDocument> document(const QString &html, QPaintDevice *device, qreal width) const
    {
        auto doc = std::make_unique<QTextDocument>();
        doc->documentLayout()->setPaintDevice(device);
        doc->setDocumentMargin(0);
        doc->setDefaultFont(QFont(QStringLiteral("Arial"), 9));
        // Pictures and styles named relative to the template's folder.
        const QUrl base = QUrl::fromLocalFile(QFileInfo(file).absolutePath() + QLatin1Char('/'));
        doc->setBaseUrl(base);
        // Each picture is registered under its plain name and under that name resolved against the
        // template folder, so an <img> can refer to it either way.
        for (const auto &[name, picture] : pictures) {
            doc->addResource(QTextDocument::ImageResource, QUrl(name), picture);
            doc->addResource(QTextDocument::ImageResource, base.resolved(QUrl(name)), picture);
        }
        doc->setHtml(html);
        doc->setTextWidth(width);
        return doc;
    }
    // No part in the template means no document, and nothing is drawn for it.
    std::unique_ptr<QTextDocument> pagePart(const std::unique_ptr<mu::mustache> &part, int page, int pages,
                                            QPaintDevice *device, qreal width)
    {
        if (!part)
            return nullptr;
        return document(wrap(style, fill(*part, page, pages)), device, width);
    }
};

TemplateReport::TemplateReport(const QString &templateFile) : d(std::make_unique<Private>())
{
    d->file = templateFile;
}

TemplateReport::~TemplateReport() = default;
TemplateReport::TemplateReport(TemplateReport &&) noexcept = default;
TemplateReport &TemplateReport::operator=(TemplateReport &&) noexcept = default;

QString TemplateReport::templateFile() const
{
    return d->file;
}

void TemplateReport::setTitle(const QString &title)
{
    d->title = title;
}

QString TemplateReport::title() const
{
    return d->title;
}

void TemplateReport::addDataSource(const QString &name, const Dataset &dataset)
{
    Source src;
    src.name = name;
    // The row count is read before any value is taken from the dataset.
    const int rows = dataset.recordCount(); // a detail reads for its master's row first
    for (int c = 0; c < dataset.fieldCount(); ++c) {
        const Field &f = dataset.field(c);
        src.columns.push_back({f.fieldName(), f.dataType(), f.scale()});
    }
    src.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(dataset.fieldCount());
        for (int c = 0; c < dataset.fieldCount(); ++c)
            row << dataset.valueAt(r, c);
        src.rows.push_back(std::move(row));
    }
    // recNo counts from one; it is clamped into the copied rows, so an out-of-range recNo shows
    // the nearest row.
    src.current = rows > 0 ? std::clamp(dataset.recNo() - 1, 0, rows - 1) : -1;
    d->sources.push_back(std::move(src));
    d->built = false;
}

void TemplateReport::setText(const QString &object, const QString &text)
{
    d->texts.emplace_back(object, text);
    d->built = false;
}

void TemplateReport::setPicture(const QString &object, const QImage &picture)
{
    // Pictures are used only when documents are made, not in the data tree, so this does not clear
    // built.
    d->pictures.emplace_back(object, picture);
}

// A missing file and an unreadable image throw different messages.
void TemplateReport::loadPicture(const QString &object, const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw PrintError(QStringLiteral("Nije pronađena slika za štampu: %1").arg(QDir::toNativeSeparators(file)));
    QImage picture(file);
    if (picture.isNull())
        throw PrintError(QStringLiteral("Slika za štampu se ne može pročitati: %1").arg(QDir::toNativeSeparators(file)));
    setPicture(object, picture);
}

// Throws PrintError when the template is missing, cannot be read or does not parse. On success the
// data tree and the body text are ready for print.
void TemplateReport::build()
{
    const QString shown = QDir::toNativeSeparators(d->file);
    if (!QFileInfo(d->file).isFile())
        throw PrintError(QStringLiteral("Nije pronađen šablon za štampu: %1").arg(shown));
    QFile f(d->file);
    if (!f.open(QIODevice::ReadOnly))
        throw PrintError(QStringLiteral("Šablon za štampu se ne može pročitati: %1").arg(shown));
    const QString original = QString::fromUtf8(f.readAll());
    QString text = original;

    // The page parts come out of the flowing body; its styles go with them.
    static const QRegularExpression styleBlock(QStringLiteral("<style\\b[^>]*>.*?</style\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    // Style blocks are copied for the page parts but also left in place, so the body keeps them
    // too.
    d->style.clear();
    for (auto it = styleBlock.globalMatch(text); it.hasNext();)
        d->style += it.next().captured(0);
    // Only the first element of each tag is taken out, and it is removed from the body text. The
    // header is taken before the footer.
    const auto takePart = [&](const QString &tag) -> std::unique_ptr<mu::mustache> {
        const QRegularExpression element(QStringLiteral("<%1\\b[^>]*>(.*?)</%1\\s*>").arg(tag),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = element.match(text);
        if (!m.hasMatch())
            return nullptr;
        const QString content = m.captured(1);
        text.remove(m.capturedStart(0), m.capturedLength(0));
        return d->parse(content);
    };
    d->header = takePart(QStringLiteral("header"));
    d->footer = takePart(QStringLiteral("footer"));
    auto body = d->parse(text);

    // Only the groupings the template names are made.
    static const QRegularExpression byField(QStringLiteral("\\bBy\\.([A-Za-z_][A-Za-z0-9_]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Searched in the original text, so groupings used only in the header or footer are made as
    // well.
    QStringList byNames;
    for (auto it = byField.globalMatch(original); it.hasNext();)
        byNames << it.next().captured(1);
    byNames.removeDuplicates();

    // Texts are set after the sources, so a text with the same name as a source replaces it.
    mu::data data(mu::data::type::object);
    for (const Source &src : d->sources) {
        std::vector<int> rows(src.rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = int(i);
        data.set(key(src.name), sourceData(src, rows, src.current, byNames));
    }
    for (const auto &[name, value] : d->texts)
        data.set(key(name), utf8(value));
    const QDateTime now = QDateTime::currentDateTime();
    data.set("printdate", utf8(Format::date(now.date())));
    data.set("printtime", utf8(now.toString(QStringLiteral("HH:mm"))));
    // Reached in a template as the section {{#calc}}...{{/calc}}.
    data.set("calc", mu::lambda2{calc});
    d->data = std::move(data);

    // Rendered once, without page numbers; only the header and footer see them.
    d->body = d->fill(*body, 0, 0);
    d->built = true;
}

QString TemplateReport::bodyHtml() const
{
    return d->body;
}

// Builds first when needed. Returns the number of pages painted, which falls short of the range
// when the user stops the run.
int TemplateReport::print(QPrinter *printer)
{
    if (!d->built)
        build();
    d->stopped = false;
    // The previewer draws on the printer through a recording engine; only a real
    // run may be stopped.
    const bool previewing = printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
    const QSizeF page(printer->width(), printer->height());

    // Page parts are measured with the widest page numbers they will show.
    const auto headerProbe = d->pagePart(d->header, 999, 999, printer, page.width());
    // Measured with 999 of 999 so that the widest page numbers fit in the height reserved for the
    // part.
    const auto footerProbe = d->pagePart(d->footer, 999, 999, printer, page.width());
    const qreal headerHeight = headerProbe ? headerProbe->size().height() : 0;
    const qreal footerHeight = footerProbe ? footerProbe->size().height() : 0;
    // The body gets what the header and footer leave. Example: on a page 1000 units high, they may
    // take at most 800 units together.
    const qreal bodyHeight = page.height() - headerHeight - footerHeight;
    if (bodyHeight < page.height() / 5)
        throw PrintError(QStringLiteral("Zaglavlje i podnožje šablona %1 ne ostavljaju mesta za sadržaj strane.")
                             .arg(QDir::toNativeSeparators(d->file)));
    const auto body = d->document(d->body, printer, page.width());
    // Setting the page size splits the body into pages of that height, which gives the page count.
    body->setPageSize(QSizeF(page.width(), bodyHeight));
    const int pages = body->pageCount();

    // A page range chosen in the print dialog.
    int from = 1, to = pages;
    // A fromPage of 0 means no range was chosen. Example: with 3 pages, a range of 2 to 0 prints 2
    // to 3, and a range starting at 5 is clamped to page 3.
    if (printer->fromPage() > 0) {
        from = std::clamp(printer->fromPage(), 1, pages);
        to = printer->toPage() > 0 ? std::clamp(printer->toPage(), from, pages) : pages;
    }

    // Only a real run gets a PrintRun, created with the number of pages it will print.
    std::optional<PrintRun> run;
    if (!previewing)
        run.emplace(to - from + 1);
    QPainter painter;
    // Which message is thrown depends on whether the output is a PDF file or a printer.
    if (!painter.begin(printer)) {
        if (printer->outputFormat() == QPrinter::PdfFormat)
            throw PrintError(QStringLiteral("PDF datoteka se ne može upisati: %1")
                                 .arg(QDir::toNativeSeparators(printer->outputFileName())));
        throw PrintError(QStringLiteral("Štampač %1 nije dostupan.").arg(printer->printerName()));
    }
    int printed = 0;
    for (int p = from; p <= to; ++p) {
        if (p > from)
            printer->newPage();
        if (const auto header = d->pagePart(d->header, p, pages, printer, page.width()))
            header->drawContents(&painter);

        painter.save();
        // Moves page p's slice of the body up to just below the header. Example: with a header of
        // 100 and a body height of 800, page 3 shifts by -1500, so its slice at 1600 to 2400 lands
        // at 100 to 900.
        painter.translate(0, headerHeight - (p - 1) * bodyHeight);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The clip is in document coordinates, so text from the neighbouring slices is not drawn.
        ctx.clip = QRectF(0, (p - 1) * bodyHeight, page.width(), bodyHeight);
        painter.setClipRect(ctx.clip);
        body->documentLayout()->draw(&painter, ctx);
        painter.restore();

        if (const auto footer = d->pagePart(d->footer, p, pages, printer, page.width())) {
            painter.save();
            // Drawn against the bottom edge using this page's actual footer height, not the
            // probe's height.
            painter.translate(0, page.height() - footer->size().height());
            footer->drawContents(&painter);
            painter.restore();
        }
        ++printed;
        // Checked only between pages, so a stop is never asked for after the last page.
        if (run && p < to && !run->pageDone(printed))
            break;
    }
    if (run && run->stopped()) {
        d->stopped = true;
        // Partly sent output is dropped where the printer allows it.
        printer->abort(); // what the printer can still take back
    }
    painter.end();
    return printed;
}

bool TemplateReport::writePdf(const QString &file)
{
    if (!d->built)
        build();
    // A4 portrait with 10 mm margins and the report title as document name. Exceptions from print
    // reach the caller.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageLayout(defaultPageLayout());
    printer.setDocName(d->title);
    printer.setCreator(QStringLiteral("Vendrolis"));
    print(&printer);
    // A run the user stopped deletes the partial file and returns false.
    if (d->stopped) {
        QFile::remove(file); // half a document is no document
        return false;
    }
    return true;
}

void TemplateReport::preview(QWidget *parent)
{
    // Always rebuilt, so the print date and time are current for each preview.
    build();
    QPrinter *printer = programPrinter();
    printer->setPageLayout(defaultPageLayout());
    printer->setDocName(d->title);
    printer->setPrintRange(QPrinter::AllPages);
    // Clears any range left on the shared printer from an earlier dialog, so the preview shows
    // every page.
    printer->setFromTo(0, 0);

    QPrintPreviewDialog dlg(printer, parent);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    dlg.setWindowTitle(d->title.isEmpty() ? QStringLiteral("Pregled štampe")
                                          : QStringLiteral("Pregled štampe: ") + d->title);
    // The dialog asks for painting again on every change of layout or page setup. Each pass runs
    // print inside guarded.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [this, &dlg](QPrinter *p) { guarded(&dlg, [&] { print(p); }); });

    // The previewer's own buttons, in the program's language.
    static const std::pair<const char *, const char *> serbian[] = {
        {"Next page", "Sledeća strana"}, {"Previous page", "Prethodna strana"}, {"First page", "Prva strana"},
        {"Last page", "Poslednja strana"}, {"Fit width", "Po širini"}, {"Fit page", "Cela strana"},
        {"Zoom in", "Uvećaj"}, {"Zoom out", "Umanji"}, {"Portrait", "Uspravno"}, {"Landscape", "Položeno"},
        {"Show single page", "Jedna strana"}, {"Show facing pages", "Dve strane"},
        {"Show overview of all pages", "Sve strane"}, {"Print", "Štampa"}, {"Page setup", "Podešavanje strane"}};
    // Matched on the English action text of Qt's preview dialog; any action with other text keeps
    // it.
    for (QAction *a : dlg.findChildren<QAction *>())
        for (const auto &[english, ours] : serbian)
            if (a->text() == QLatin1String(english))
                a->setText(QString::fromUtf8(ours));
    auto *exportPdf = new QAction(dlg.style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Izvoz u PDF"), &dlg);
    exportPdf->setObjectName(QStringLiteral("aIzvozPDF"));
    // A toolbar button takes no focus: the keyboard reaches it by its shortcut.
    exportPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exportPdf->setToolTip(QStringLiteral("Izvoz u PDF (Ctrl+E)"));
    if (auto *bar = dlg.findChild<QToolBar *>()) {
        bar->addSeparator();
        bar->addAction(exportPdf);
    }
    QObject::connect(exportPdf, &QAction::triggered, &dlg, [this, &dlg] {
        guarded(&dlg, [&] {
            // The file name comes from the title, or from the template's name when there is no
            // title. Example: the title "Račun 5/2" becomes "Račun 5-2.pdf".
            QString name = d->title.isEmpty() ? QFileInfo(d->file).completeBaseName() : d->title;
            static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
            name.replace(unsafe, QStringLiteral("-"));
            const QString path = AskSaveFile(&dlg, QStringLiteral("Izvoz u PDF"), name + QStringLiteral(".pdf"),
                                             QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"), QStringLiteral("dlgIzvozPDF"));
            if (path.isEmpty())
                return;
            // A failed PDF is reported as a warning. A stopped run returns false and shows
            // nothing.
            try {
                writePdf(path);
            } catch (const PrintError &e) {
                YUMessageDlg(e.message(), MsgDlgType::Warning, mbOK);
            }
        });
    });
    // A page to read: as large as the screen allows.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dlg.resize(screen->availableGeometry().size() * 0.9);
    // The resize above sets the size the window takes when it is no longer maximized.
    dlg.setWindowState(Qt::WindowMaximized);
    dlg.exec();
}

// A4 portrait with 10 mm on every side; used for PDF files and for the preview.
QPageLayout TemplateReport::defaultPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}
