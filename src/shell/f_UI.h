#pragma once
#include "framework/c_Main.h"

// The document hub: input documents (F1) and output documents (F2).
class TfUI : public TcSubMain {
    Q_OBJECT
public:
    explicit TfUI(QWidget *parent = nullptr);
    void FormShow() override;
    void aUlazExecute();
    void aIzlazExecute();

    QAction *aUlaz, *aIzlaz;
    QPushButton *bUlaz, *bIzlaz;
    QWidget *fcButtonGroup1;

private:
    // Opens a document list by its class name with the database-wait cursor.
    void openDocuments(const QString &className);
};
