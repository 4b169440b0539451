#pragma once
#include "framework/c_Main.h"

#include <QLineEdit>
#include <QToolButton>

// The administrator connection string, shown and edited on one line.
class TfLoginSa : public TcSystem {
    Q_OBJECT
public:
    explicit TfLoginSa(QWidget *parent = nullptr);
    void FormCreate() override;
    void spOKClick();

    QLineEdit *edtConSa;
    QToolButton *spOK;
};

// A button picture as the classic toolkit draws glyphs: the colour of the
// bottom-left pixel is transparent. A missing file raises.
QPixmap loadGlyph(const QString &file);
