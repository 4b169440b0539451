#pragma once
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"

// The company's own data: one row, viewed and edited, never added or deleted.
class TfPodesavanja : public TcData {
    Q_OBJECT
public:
    explicit TfPodesavanja(QWidget *parent = nullptr);
    void FormCreate() override;
    void aInsertExecute() override {}
};

class TfPodesavanjaDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfPodesavanjaDijalog(TfrmGrid *owner);
    void aSaveExecute() override;
    DbEdit *dbedtNaziv;
};
