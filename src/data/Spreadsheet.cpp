/*
 * Writes a Dataset to a one-sheet .xlsx workbook through libxlsxwriter, and turns a company name
 * into a sheet name the workbook accepts. WriteSpreadsheet opens the workbook in constant-memory
 * mode and writes the fields' display labels as a header row. It then writes each record as one
 * typed cell per field, choosing a number format from the field's type and scale. Cell-write
 * errors are collected with only the first one kept, and that error is raised as DbError only
 * after the workbook has been closed.
 */
#include "Dataset.h"
#include "DbError.h"
#include "Routines.h"

#include <xlsxwriter.h>

QString SpreadsheetSheetName(const QString &companyName)
{
    // The sheet takes the company's name; a workbook refuses some characters and
    // more than 31 letters, which a company name may well have.
    QString s = companyName;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        s.replace(c, QLatin1Char('_'));
    s = s.trimmed();
    // Apostrophes are stripped only at the two ends, after trimming; an inner one stays.
    while (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    // Trimmed again because the 31-character cut can end on a space; a name left empty, such as
    // one made only of apostrophes or spaces, falls back to List1.
    s = s.left(31).trimmed();
    return s.isEmpty() ? QStringLiteral("List1") : s;
}

void WriteSpreadsheet(const Dataset &ds, const QString &path, const QString &sheetName)
{
    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE; // rows stream out; a large grid stays small in memory
    const QByteArray file = path.toUtf8();
    lxw_workbook *wb = workbook_new_opt(file.constData(), &opts);
    if (!wb)
        throw DbError(DbError::Other, QStringLiteral("Ne mogu da napravim datoteku %1").arg(path));
    const QByteArray sheet = sheetName.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.constData());
    if (!ws) {
        // The workbook is closed before throwing so the open file is released.
        workbook_close(wb);
        throw DbError(DbError::Other, QStringLiteral("Neispravan naziv lista: %1").arg(sheetName));
    }
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format *integer = workbook_add_format(wb);
    format_set_num_format(integer, "0");
    // One number format per decimal scale 0..18, made on first use: scale 2 gives "#,##0.00",
    // scale 0 gives "#,##0", and a larger scale is clamped to 18.
    std::vector<lxw_format *> decimals(19, nullptr);
    auto decimalFormat = [&](int scale) {
        scale = std::clamp(scale, 0, 18);
        if (!decimals[size_t(scale)]) {
            decimals[size_t(scale)] = workbook_add_format(wb);
            const QByteArray f = scale == 0 ? QByteArray("#,##0") : QByteArray("#,##0.") + QByteArray(scale, '0');
            format_set_num_format(decimals[size_t(scale)], f.constData());
        }
        return decimals[size_t(scale)];
    };

    lxw_error err = LXW_NO_ERROR;
    // Keeps only the first failure; later writes are still attempted and the workbook is still
    // closed before it is reported.
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    };
    const int nf = ds.fieldCount();
    for (int c = 0; c < nf; ++c)
        check(worksheet_write_string(ws, 0, lxw_col_t(c), ds.field(c).displayLabel().toUtf8().constData(), text));
    const RowStore &st = ds.store();
    // In constant-memory mode rows must go out in ascending order, so the header goes to row 0
    // first and record v to row v + 1; the loop stops at the first recorded error.
    for (int v = 0; v < ds.recordCount() && err == LXW_NO_ERROR; ++v) {
        const int r = ds.storageRow(v);
        const lxw_row_t row = lxw_row_t(v + 1);
        for (int c = 0; c < nf; ++c) {
            // Null cells are left blank.
            if (st.isNull(r, c))
                continue;
            const lxw_col_t col = lxw_col_t(c);
            switch (st.info(c).type.type) {
            case FieldType::Integer:
            case FieldType::SmallInt:
            case FieldType::LargeInt:
                check(worksheet_write_number(ws, row, col, double(st.integer(r, c)), integer));
                break;
            case FieldType::Decimal:
                check(worksheet_write_number(ws, row, col, st.decimal(r, c).toDouble(), decimalFormat(st.info(c).type.scale)));
                break;
            case FieldType::Float:
                // Floats get no format and so show as General.
                check(worksheet_write_number(ws, row, col, st.real(r, c), nullptr));
                break;
            case FieldType::Boolean:
                check(worksheet_write_boolean(ws, row, col, st.integer(r, c) ? 1 : 0, nullptr));
                break;
            case FieldType::Date:
            case FieldType::DateTime: {
                // A Date column is written at midnight; seconds go out whole, any fraction is
                // dropped.
                const QDateTime dt = st.info(c).type.type == FieldType::Date ? QDateTime(st.date(r, c), QTime(0, 0))
                                                                              : st.value(r, c).toDateTime();
                lxw_datetime d{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                               double(dt.time().second())};
                check(worksheet_write_datetime(ws, row, col, &d, date));
                break;
            }
            default:
                // Any other type goes out as text in the '@' format, so digit strings such as
                // codes with leading zeros stay text.
                check(worksheet_write_string(ws, row, col, st.text(r, c).toUtf8().constData(), text));
                break;
            }
        }
    }
    // Closing writes the file; its error is reported only when no cell write failed first.
    const lxw_error closeErr = workbook_close(wb);
    if (err == LXW_NO_ERROR)
        err = closeErr;
    if (err != LXW_NO_ERROR)
        throw DbError(DbError::Other, QStringLiteral("Greška pri pisanju tabele: %1").arg(QString::fromUtf8(lxw_strerror(err))));
}
