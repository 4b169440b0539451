#include "ReportStyles.h"

#include <array>

namespace {
ReportStyle make(bool bold, bool italic, QColor text, QColor background = QColor())
{
    ReportStyle s;
    s.font = QFont(QStringLiteral("Tahoma"));
    s.font.setPixelSize(11);
    s.font.setBold(bold);
    s.font.setItalic(italic);
    s.text = text;
    s.background = background;
    return s;
}
} // namespace

const ReportStyle &cxStyle(int n)
{
    static const std::array<ReportStyle, 10> styles = {
        make(false, false, QColor()),                         // plain
        make(true, false, QColor(Qt::darkGreen)),             // 1 margin value
        make(true, false, QColor(Qt::blue)),                  // 2 selling value
        make(false, false, QColor(Qt::blue)),                 // 3 selling price
        make(false, false, QColor(Qt::red)),                  // 4 purchase price
        make(false, false, QColor()),                         // 5 not used by any column
        make(true, false, QColor(Qt::red)),                   // 6 purchase value
        make(false, false, QColor(Qt::darkGreen)),            // 7 margin per unit
        make(false, true, QColor(Qt::darkGreen)),             // 8 margin percentage
        make(false, false, QColor(), QColor(152, 6, 200)),    // 9 a loss row
    };
    return styles[size_t(n >= 1 && n <= 9 ? n : 0)];
}
