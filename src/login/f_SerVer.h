#pragma once
#include "framework/c_Main.h"

class Dataset;

// The connected server's name and its own version text.
class TfSerVer : public TcMain {
    Q_OBJECT
public:
    explicit TfSerVer(QWidget *parent = nullptr);
    ~TfSerVer() override;
    void FormCreate() override;
    QLabel *lblServer, *lblNaziv;
    Dataset *adsServer;
};
