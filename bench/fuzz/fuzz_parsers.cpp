// libFuzzer target for the two web pages the program reads: the bytes of a page,
// decoded as the web client decodes an answer (its declared UTF-8, or CP1250 when
// it declares none) and split into lines, go through the rate list's cutting and
// checks and through the white-pages result page. Besides crashes and hangs it
// stops on a result the checks should have refused. Run by bench/fuzz.sh.
#include "online/ExchangeRates.h"
#include "online/WhitePages.h"

#include <QRegularExpression>
#include <QSet>
#include <cstdint>
#include <cstdlib>

namespace {

void rateList(const QStringList &lines)
{
    RateList list;
    try {
        list = CheckExchangeRateList(ParseExchangeRateList(lines));
    } catch (const RateListError &) {
        return;
    }
    // What passes is what would be stored: every group sound, each code once.
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    if (list.groups.isEmpty() || list.groups.size() > ExchangeRateGroups)
        std::abort();
    QSet<QString> seen;
    for (const RateGroup &g : list.groups) {
        if (!code.match(g.sifDev).hasMatch() || seen.contains(g.sifDev) || g.rate <= Decimal(0, 3) || g.unit <= Decimal(0, 2))
            std::abort();
        seen.insert(g.sifDev);
    }
}

void whitePage(const QStringList &lines)
{
    const WhitePage page = ParseWhitePage(lines);
    // A page that did not parse whole gives nothing to store.
    if (!page.whole() && !page.entries.isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &type : {QString(), QStringLiteral("text/html; charset=utf-8")}) {
        const QStringList lines = Web::splitLines(Web::decodeBody(body, type));
        rateList(lines);
        whitePage(lines);
    }
    return 0;
}
