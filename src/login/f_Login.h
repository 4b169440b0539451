#pragma once
#include "data/Connection.h"
#include "framework/c_Main.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <functional>
#include <memory>

class TfPitanjce;

// An editable combo box that says when its list is about to open.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // Returns false to keep the list closed.
    std::function<bool()> onDropDown;
    void showPopup() override;
};

// The one login of the run: the server and database, SQL or operating-system
// authentication, the access check and the business line.
class TfLogin : public TcMain {
    Q_OBJECT
public:
    explicit TfLogin(QWidget *parent = nullptr);
    ~TfLogin() override;

    void FormCreate() override;
    void FormShow() override;
    // A cancelled first-run question ends the program before the login is shown.
    int exec() override;
    // Cancel, Esc and the close box all end the program.
    void reject() override;

    void aOKExecute();
    void aCloseExecute();
    void aOptionsExecute();
    void cbServerEnter();
    void cbBazaEnter();
    bool cbPosloviDropDown();
    void btnOptionsAdminClick(); // Shift+Alt+right click on the options button

    // The connection strings this login builds.
    static QString sqlAuthPrefixFor(const QString &server);
    static QString ntAuthPrefixFor(const QString &server);
    static QString defaultAdminConnectionString(const QString &server);
    static bool isLocalServer(const QString &server);
    // The administrator's string aimed at `server` and `database`.
    static QString adminStringFor(const QString &server, const QString &database);
    // The administrator's string as "ConSA.txt" may hold it: no password in the clear.
    static QString maskedConnectionString(const QString &connectionString);

    QString authMode() const { return m_authMode; }
    QString serverName() const;
    bool terminationRequested() const { return m_terminate; }
    TfPitanjce *firstRunWindow() const { return m_pitanjce.get(); }

    QLabel *ImgLogo, *Label4, *imgDataBase;
    QWidget *pnl, *pnlServer;
    QGroupBox *gbKorisnik, *gbPoslovanje;
    QLineEdit *edName, *mskPassword;
    QPushButton *bbtnOk, *bbtnCancel, *btnOptions;
    DropDownComboBox *cbPoslovi, *cbBaza, *cbServer;
    QAction *aOK, *aClose, *aOptions;
    Connection acConnect;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Focus { Password, Name, Database, BusinessLine };
    void fail(const QString &warning, Focus focus);
    bool attempt();
    bool openUserConnection(const QString &cs);
    void saveSettings();

    QString m_authMode;
    QString m_serverName;
    bool m_terminate = false;
    std::unique_ptr<TfPitanjce> m_pitanjce;
};
