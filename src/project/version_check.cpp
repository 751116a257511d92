/*
 * Builds the maker's web addresses and compares version texts. Maker_Origin gives the scheme, host
 * and optional port that every address starts with, and each page builder appends its own path and
 * query or fragment. Answer_Is_Newer reads both the service's answer and Own_Version through
 * Conv_Version and compares the two numbers.
 */
#include "project/version_check.h"

#include "common/ascii_text.h"

#include <QUrl>

#ifndef SWX_MAKER_HOST
#define SWX_MAKER_HOST "localhost"
#endif

namespace swx {

QString Maker_Host()
{
    return QStringLiteral(SWX_MAKER_HOST);
}

QString Maker_Origin(const QString& host, int port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    if (port > 0 && port != 80)
        url.setPort(port);
    return url.toString();
}

QString Version_Query_Url(const QString& host, int port, const QString& swCode)
{
    // The software code is percent-encoded so that a blank or '&' in it cannot split the query;
    // "SWX9K41" passes unchanged.
    return Maker_Origin(host, port) + QLatin1String(Version_Service_Path) + QLatin1Char('?')
        + QLatin1String(Version_Query_Key) + QLatin1Char('=')
        + QString::fromLatin1(QUrl::toPercentEncoding(swCode));
}

QString Download_Page_Url(const QString& host, int port)
{
    return Maker_Origin(host, port) + QLatin1String(Download_Page_Path) + QLatin1Char('#')
        + QLatin1String(Download_Page_Fragment);
}

QString Home_Page_Url()
{
    return Maker_Origin(Maker_Host(), 0) + QLatin1String(Home_Page_Path) + QLatin1Char('?')
        + QLatin1String(Home_Page_Query);
}

QString Maker_Web_Address()
{
    return Maker_Host();
}

QString Link_Html(const QString& url, const QString& text)
{
    // Both parts are HTML-escaped, so an '&' in the address or a '<' in the text cannot break the
    // anchor.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

int Conv_Version(const QString& text)
{
    const qsizetype blank = text.indexOf(u' ');
    const QString part = Trim_Blanks(blank >= 0 ? text.mid(blank + 1) : text);
    if (part.size() < 5)
        return -1;
    // The second character is the decimal point and is skipped.
    const QString digits = QString(part[0]) + part[2] + part[3] + part[4];
    qsizetype i = 0;
    bool negative = false;
    // A sign can only come from part[0]; the three characters after it must be digits.
    if (digits[0] == u'+' || digits[0] == u'-') {
        negative = digits[0] == u'-';
        i = 1;
    }
    int value = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < u'0' || digits[i] > u'9')
            return -1;
        value = value * 10 + (digits[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

bool Answer_Is_Newer(const QString& answer)
{
    const QString trimmed = Trim_Blanks(answer);
    const QString upper = Upper_Ascii(trimmed);
    // Upper-casing serves only this comparison, so "ver. 0.000" also counts as no version; the
    // number is read from the trimmed text.
    if (upper.isEmpty() || upper == QStringLiteral("VER. 0.000"))
        return false;
    const int local = Conv_Version(QLatin1String(Own_Version));
    const int remote = Conv_Version(trimmed);
    // With local 1000, an answer of "VER. 1.002" (1002) is newer and "VER. 1.000" is not.
    return local != -1 && remote != -1 && remote > local;
}

} // namespace swx
