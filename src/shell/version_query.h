#pragma once
// The HTTP client of the version check, shared by the options window and the main window's
// timer. The rules of the answer live in project/version_check.h.
#include <QString>
#include <memory>

class QNetworkAccessManager;

namespace swx {

// Asks the maker's version service whether a newer configurator exists. The query waits on the
// calling thread, without user input, for at most Timeout_Ms; no answer counts as no newer
// version.
class Version_Checker {
public:
    Version_Checker();
    ~Version_Checker();

    // The web server asked (the built-in maker host on port 80 unless changed).
    void Set_Host(const QString& host, int port = 80);
    QString Host() const { return Server_Host; }
    int Port() const { return Server_Port; }
    void Set_Timeout_Ms(int ms) { Timeout_Ms = ms; }
    int Timeout() const { return Timeout_Ms; }

    // The service's answer body, or empty on any failure (no connection, error status,
    // time-out). `swCode` is the value of the query key.
    QString Query(const QString& swCode);
    // True when the service reports a version newer than the configurator's own.
    bool Check_Version(const QString& swCode);
    // The download page on the same server.
    QString Download_Url() const;

private:
    QString Server_Host;
    int Server_Port = 80;
    int Timeout_Ms = 5000;
    std::unique_ptr<QNetworkAccessManager> Net;
};

} // namespace swx
