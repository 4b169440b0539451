#include "InternetSettings.h"

#include "data/IniFile.h"

InternetSettings InternetSettings::fromFile(const QString &iniPath)
{
    InternetSettings s;
    IniFile ini(iniPath);
    ini.load();
    const QString section = QStringLiteral("Internet");
    auto read = [&](const char *key, QString &into) {
        const QString v = ini.value(section, QString::fromLatin1(key)).trimmed();
        if (!v.isEmpty())
            into = v;
    };
    read("KursnaLista", s.exchangeRateHost);
    read("ClientIP", s.clientIP);
    read("Imenik", s.whitePagesBase);
    read("Mapa", s.mapSite);
    // The addresses are joined with the paths as text; a slash too many or too few
    // would change the path the server sees.
    while (s.exchangeRateHost.endsWith(QLatin1Char('/')))
        s.exchangeRateHost.chop(1);
    while (s.mapSite.endsWith(QLatin1Char('/')))
        s.mapSite.chop(1);
    if (!s.whitePagesBase.endsWith(QLatin1Char('/')))
        s.whitePagesBase += QLatin1Char('/');
    return s;
}

InternetSettings InternetSettings::load()
{
    return fromFile(SettingsFile());
}
