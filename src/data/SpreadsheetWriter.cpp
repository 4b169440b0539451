/*
 * Wraps a libxlsxwriter workbook with one worksheet for callers that lay out the cells themselves.
 * The constructor opens the file, style() hands out integer handles to cached formats, and setRow
 * and the write calls fill the sheet. close() finishes the file and raises the first error. Every
 * write goes through Impl::check, which remembers only the first failure, so a long run of cell
 * writes is checked once at close. excelNumberFormat turns the program's number patterns into
 * Excel format strings for use in a Style.
 */
#include "SpreadsheetWriter.h"

#include "DbError.h"

#include <QList>
#include <xlsxwriter.h>

// styles and formats run in parallel: a style handle is the index into both lists.
struct SpreadsheetWriter::Impl {
    lxw_workbook *wb = nullptr;
    lxw_worksheet *ws = nullptr;
    QList<Style> styles;
    QList<lxw_format *> formats;
    // First failure from any write; close() reports it.
    lxw_error err = LXW_NO_ERROR;
    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    }
    // Handle -1 or any unknown index gives null, which leaves the cell in the default format.
    lxw_format *format(int style) const { return style >= 0 && style < formats.size() ? formats[style] : nullptr; }
};

SpreadsheetWriter::SpreadsheetWriter(const QString &path, const QString &sheetName) : d(std::make_unique<Impl>())
{
    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE;
    const QByteArray file = path.toUtf8();
    d->wb = workbook_new_opt(file.constData(), &opts);
    if (!d->wb)
        throw DbError(DbError::Other, QStringLiteral("Ne mogu da napravim datoteku %1").arg(path));
    const QByteArray sheet = sheetName.toUtf8();
    d->ws = workbook_add_worksheet(d->wb, sheet.constData());
    if (!d->ws) {
        workbook_close(d->wb);
        // Nulled so the destructor does not close the workbook a second time.
        d->wb = nullptr;
        throw DbError(DbError::Other, QStringLiteral("Neispravan naziv lista: %1").arg(sheetName));
    }
}

SpreadsheetWriter::~SpreadsheetWriter()
{
    // Errors from this close are dropped; only close() reports them.
    if (d->wb)
        workbook_close(d->wb);
}

int SpreadsheetWriter::style(const Style &s)
{
    // Linear search on number format and boldness, so asking for the same style again returns the
    // earlier handle: {"0.00", false} asked twice first gives 0 both times.
    for (int i = 0; i < d->styles.size(); ++i)
        if (d->styles[i].numberFormat == s.numberFormat && d->styles[i].bold == s.bold)
            return i;
    lxw_format *f = workbook_add_format(d->wb);
    // An empty format is left unset, which means General.
    if (!s.numberFormat.isEmpty())
        format_set_num_format(f, s.numberFormat.toUtf8().constData());
    if (s.bold)
        format_set_bold(f);
    d->styles << s;
    d->formats << f;
    return int(d->styles.size() - 1);
}

void SpreadsheetWriter::setSummaryRowsAbove()
{
    // Outline shown, summary rows above their details, no automatic outline styles.
    worksheet_outline_settings(d->ws, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
}

void SpreadsheetWriter::setColumnWidth(int col, double characters)
{
    d->check(worksheet_set_column(d->ws, lxw_col_t(col), lxw_col_t(col), characters, nullptr));
}

void SpreadsheetWriter::setRow(int row, int level, bool bold)
{
    lxw_row_col_options o{};
    o.level = uint8_t(std::clamp(level, 0, 7)); // the format allows seven levels
    lxw_format *f = nullptr;
    // Bold rows share one format through style()'s lookup instead of adding a new format per row.
    if (bold)
        f = d->format(style({QString(), true}));
    d->check(worksheet_set_row_opt(d->ws, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, f, &o));
}

void SpreadsheetWriter::writeText(int row, int col, const QString &text, int style)
{
    d->check(worksheet_write_string(d->ws, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), d->format(style)));
}

void SpreadsheetWriter::writeNumber(int row, int col, double value, int style)
{
    d->check(worksheet_write_number(d->ws, lxw_row_t(row), lxw_col_t(col), value, d->format(style)));
}

void SpreadsheetWriter::writeDate(int row, int col, const QDateTime &value, int style)
{
    // Milliseconds go into the seconds as a fraction: 10:15:30.250 gives 30.25.
    lxw_datetime dt{value.date().year(), value.date().month(), value.date().day(), value.time().hour(),
                    value.time().minute(), value.time().second() + value.time().msec() / 1000.0};
    d->check(worksheet_write_datetime(d->ws, lxw_row_t(row), lxw_col_t(col), &dt, d->format(style)));
}

void SpreadsheetWriter::close()
{
    if (!d->wb)
        return;
    const lxw_error closeErr = workbook_close(d->wb);
    // Nulled before any throw, so the close happens once and the destructor leaves the file alone.
    d->wb = nullptr;
    // A write error recorded earlier takes precedence over the close error.
    const lxw_error err = d->err != LXW_NO_ERROR ? d->err : closeErr;
    if (err != LXW_NO_ERROR)
        throw DbError(DbError::Other, QStringLiteral("Greška pri pisanju tabele: %1").arg(QString::fromUtf8(lxw_strerror(err))));
}

QString SpreadsheetWriter::excelNumberFormat(const QString &pattern)
{
    // Each section: '#'/'0' digits, ',' asking for thousands, '.' before the decimals;
    // anything else (a minus sign) is kept as written.
    QStringList out;
    for (const QString &section : pattern.split(QLatin1Char(';'))) {
        QString prefix, suffix;
        bool thousands = false, inNumber = false, afterNumber = false;
        int decimals = -1;
        for (QChar c : section) {
            const bool numberChar = c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
            if (numberChar && !afterNumber) {
                inNumber = true;
                if (c == QLatin1Char(','))
                    thousands = true;
                else if (c == QLatin1Char('.'))
                    decimals = 0;
                else if (decimals >= 0)
                    ++decimals;
            } else if (inNumber) {
                // Once the number part has ended, every later character, digits included, belongs
                // to the suffix.
                afterNumber = true;
                suffix += c;
            } else {
                prefix += c;
            }
        }
        // Example: ",0.00;-,0.00" splits into ",0.00" (thousands, 2 decimals), which gives
        // "#,##0.00", and "-,0.00", which gives "-#,##0.00"; these join as "#,##0.00;-#,##0.00". A
        // section with no digits at all still gets "0".
        QString f = prefix + (thousands ? QStringLiteral("#,##0") : QStringLiteral("0"));
        if (decimals > 0)
            f += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
        out << f + suffix;
    }
    return out.join(QLatin1Char(';'));
}
