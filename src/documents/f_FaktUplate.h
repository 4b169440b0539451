#pragma once
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"

#include <QLabel>

// The payments received against one invoice, numbered 1, 2, 3 ... within it.
// Above them the invoice is named with its total, what has been paid and what
// is still owed; each payment shows what was still owed once it was made.
class TfFaktUplate : public TcData {
    Q_OBJECT
public:
    TfFaktUplate(QWidget *parent, int oznaka, int broj);
    void FormShow() override;
    void rowWritten(TfrmGrid *frame) override;
    int oznaka() const { return m_oznaka; }
    int broj() const { return m_broj; }

    QLabel *lFaktura;

private:
    void showStanding();
    int m_oznaka, m_broj;
};

class TfFaktUplateDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfFaktUplateDijalog(TfrmGrid *owner, int oznaka, int broj);
    DbEdit *dbedtIznos, *dbedtOpis;
    NullableDateEdit *dtpDatUplate;
    void aSaveExecute() override;

protected:
    void PrepareRow() override;

private:
    int m_oznaka, m_broj;
};
