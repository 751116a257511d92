/*
 * Fetches the version service's answer with one HTTP GET and judges it with Answer_Is_Newer. Query
 * builds the request from Server_Host and Server_Port, then runs a local event loop until the
 * reply finishes, ends early at the deadline, or is cut off by an oversize body. The network
 * manager is created on the first Query and reused afterwards. Set_Host and Set_Timeout_Ms take
 * effect on the next call.
 */
#include "shell/version_query.h"

#include "project/version_check.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace swx {

namespace {
// An answer longer than this is not a version text; the query is dropped rather than buffered.
constexpr qint64 Max_Answer_Bytes = 64 * 1024;
} // namespace

Version_Checker::Version_Checker()
    : Server_Host(Maker_Host())
{
}

Version_Checker::~Version_Checker() = default;

void Version_Checker::Set_Host(const QString& host, int port)
{
    Server_Host = host;
    Server_Port = port;
}

QString Version_Checker::Download_Url() const
{
    return Download_Page_Url(Server_Host, Server_Port);
}

QString Version_Checker::Query(const QString& swCode)
{
    if (!Net)
        Net = std::make_unique<QNetworkAccessManager>();
    const QHostAddress address(Server_Host);
    const bool loopback = Server_Host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
        || (!address.isNull() && address.isLoopback());
    // A local server is reached directly, whatever proxy the environment names.
    Net->setProxy(loopback ? QNetworkProxy(QNetworkProxy::NoProxy) : QNetworkProxy(QNetworkProxy::DefaultProxy));

    QNetworkRequest request(QUrl(Version_Query_Url(Server_Host, Server_Port, swCode)));
    // HTTP/2 is off, cookies are neither loaded nor saved, and the cache is bypassed, so each
    // query reaches the server.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("SWX9K41/%1").arg(QLatin1String(Own_Version)));
    request.setTransferTimeout(Timeout_Ms);

    std::unique_ptr<QNetworkReply> reply(Net->get(request));
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The deadline caps the whole wait, while the transfer time-out covers only a stalled
    // transfer. An abort ends the reply with an error and emits finished, which quits the loop.
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QNetworkReply* r = reply.get();
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [r](qint64 received, qint64) {
        if (received > Max_Answer_Bytes)
            r->abort();
    });
    deadline.start(Timeout_Ms);
    // The window waits for the answer; user input is held back meanwhile.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Without an HTTP response the status reads 0, which fails the 200–299 test just as an error
    // status does.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        return {};
    // Reads at most Max_Answer_Bytes; a longer body was already aborted by the progress handler.
    return QString::fromUtf8(reply->read(Max_Answer_Bytes));
}

bool Version_Checker::Check_Version(const QString& swCode)
{
    return Answer_Is_Newer(Query(swCode));
}

} // namespace swx
