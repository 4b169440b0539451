#pragma once
#include <QString>

// Where the web services are. Each address is a constant of the program that the
// settings file may override (section "Internet"), so a mirror or a test server
// can stand in for the real host.
struct InternetSettings {
    // The central bank's exchange-rate list: scheme, host and port, no path ("KursnaLista").
    QString exchangeRateHost = QStringLiteral("https://www.nbs.rs");
    // The client address the list's form asks for ("ClientIP").
    QString clientIP = QStringLiteral("127.0.0.1");
    // The white-pages service, ending in "/WhitePages/" ("Imenik").
    QString whitePagesBase = QStringLiteral("http://www.telekom.rs/WhitePages/");
    // The city map site: scheme and host ("Mapa").
    QString mapSite = QStringLiteral("http://www.planplus.rs");

    // The defaults with what the file sets; a missing file or key keeps the default.
    static InternetSettings fromFile(const QString &iniPath);
    // The program's own settings file (SettingsFile()).
    static InternetSettings load();
};
