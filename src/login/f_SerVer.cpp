/*
 * Shows which server the shared connection reaches and its own version text. FormCreate reopens
 * adsServer on SharedConnection with a one-row query chosen by engine. It then copies the Server
 * and Verzija columns into two bold labels. Until FormCreate runs, the labels hold their own
 * object names as text.
 */
#include "f_SerVer.h"

#include "data/Dataset.h"
#include "data/Global.h"

#include <QVBoxLayout>

TfSerVer::TfSerVer(QWidget *parent) : TcMain(parent)
{
    setObjectName(QStringLiteral("fSerVer"));
    setWindowTitle(QStringLiteral("SQL server"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(506, 103);
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(13);
    lblServer = new QLabel(QStringLiteral("lblServer"), this);
    lblServer->setObjectName(QStringLiteral("lblServer"));
    lblNaziv = new QLabel(QStringLiteral("lblNaziv"), this);
    lblNaziv->setObjectName(QStringLiteral("lblNaziv"));
    lblNaziv->setWordWrap(true);
    lblNaziv->setFixedWidth(496);
    lblNaziv->setMinimumHeight(75);
    lblNaziv->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel *l : {lblServer, lblNaziv})
        l->setFont(bold);
    auto *v = new QVBoxLayout(this);
    v->addWidget(lblServer);
    v->addWidget(lblNaziv, 1);
    adsServer = new Dataset(QStringLiteral("adsServer"), this);
    guarded(this, [this] { FormCreate(); });
}

TfSerVer::~TfSerVer() = default;

void TfSerVer::FormCreate()
{
    TcMain::FormCreate();
    // Closing first lets the dataset take the connection and command again even when it was
    // already open.
    adsServer->close();
    adsServer->setConnection(SharedConnection);
    // The engine's own name for itself and its version banner.
    if (SharedConnection && SharedConnection->engine() == Engine::PostgreSQL)
        adsServer->setCommandText(QStringLiteral(
            "SELECT COALESCE(host(inet_server_addr()), current_setting('unix_socket_directories')) || ':' || "
            "current_setting('port') AS Server, version() AS Verzija"));
    else
        adsServer->setCommandText(QStringLiteral("SELECT '(lokalni)' AS Server, 'SQLite ' || sqlite_version() AS Verzija"));
    adsServer->setReadOnly(true);
    adsServer->open();
    // With no row, both labels are cleared rather than left showing their placeholder names.
    if (adsServer->isEmpty()) {
        lblServer->clear();
        lblNaziv->clear();
        return;
    }
    lblServer->setText(QStringLiteral("Naziv servera: ") + adsServer->fieldByName(QStringLiteral("Server")).asString());
    lblNaziv->setText(adsServer->fieldByName(QStringLiteral("Verzija")).asString());
}
