#pragma once
#include "data/TextMatchQuery.h"
#include "framework/c_Data.h"
#include "online/InternetSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>


// The local phone directory: filtered as the user types, filled from the
// white-pages service, a street shown on the city map. Entries are never typed
// in or edited by hand.
class TfIEImenik : public TcData {
    Q_OBJECT
public:
    explicit TfIEImenik(QWidget *parent = nullptr);

    QWidget *Panel1;
    QLineEdit *edtIme, *edtPrezime, *edtUlica, *edtBroj, *edtTelefon;
    QComboBox *cbxMG;
    QCheckBox *CheckBox1;
    QPushButton *btnInternet, *btnMapa;
    QString SelectedAreaCode;

    // The towns of the list with the area code each selects, in list order.
    static const QList<QPair<QString, QString>> &areaCodes();
    // How long a request waits for the server (tests shorten it).
    void setWebTimeout(int ms) { m_webTimeoutMs = ms; }
    const InternetSettings &settings() const { return m_settings; }

    void FormShow() override;
    void ApplyLocalFilter();
    void cbxMGChange();
    void btnInternetClick();
    void btnMapaClick();
    void aInsertExecute() override;
    void aEditExecute() override;

private:
    // The buttons and their menu commands, off while a request runs.
    void setWebEnabled(bool enabled);

    TextMatchQuery *m_ds;
    InternetSettings m_settings;
    int m_webTimeoutMs;
    QList<QAction *> m_webActions;
};
