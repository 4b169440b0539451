#pragma once
#include <QColor>
#include <QFont>

// The report style set: nine named looks, all Tahoma 11 pixels, applied to a
// column's content, header and footer by the kind of amount it holds.
struct ReportStyle {
    QFont font;
    QColor text;       // invalid: the palette's
    QColor background; // invalid: the palette's
};

inline constexpr int LossRowStyle = 9; // the whole row of a loss

// cxStyle1 … cxStyle9; any other number gives the plain look (Tahoma 11 pixels).
const ReportStyle &cxStyle(int n);
