#pragma once
// Result pages of the white-pages service, built after its grammar: a heading
// table, the paging links, then one table line with a row per entry (name in
// bold, phone, address, a fourth cell), a space after each row's tag as the
// service writes it.
#include <QString>
#include <QStringList>

struct WhiteRow {
    QString name, phone, address;
};

inline QString whitePage(const QList<WhiteRow> &rows, const QStringList &targets = {})
{
    QString page = QStringLiteral("<html><head><title>Bele strane</title></head><body>\r\n"
                                  "<TABLE width=\"100%\"><TR><TD>Telefonski imenik</TD></TR></TABLE>\r\n");
    if (!targets.isEmpty()) {
        page += QStringLiteral("<P>");
        for (int i = 0; i < targets.size(); ++i)
            page += QStringLiteral("<A HREF=\"%1\">%2</a> ").arg(targets[i]).arg(i + 1);
        page += QStringLiteral("</P>\r\n");
    }
    page += QStringLiteral("<TABLE border=\"0\">");
    for (const WhiteRow &r : rows)
        page += QStringLiteral("<TR> <TD class=\"ime\"><B>%1</B></TD><TD>%2</TD><TD>%3</TD><TD>&nbsp;</TD></TR>")
                    .arg(r.name, r.phone, r.address);
    return page + QStringLiteral("</TABLE>\r\n</body></html>\r\n");
}
