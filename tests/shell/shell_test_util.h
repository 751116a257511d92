#pragma once
// Helpers of the shell's window tests: driving a modal dialog from inside its event loop, and a
// small HTTP server on 127.0.0.1 standing in for the maker's version service.
#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

namespace swx::test {

// Runs `body` on the next modal dialog once it is shown; a dialog still open after `body` is
// rejected, so a failing test never hangs in exec().
inline void When_Modal(std::function<void(QWidget*)> body, int tries = 200)
{
    QTimer::singleShot(5, [body, tries] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            if (tries > 0)
                When_Modal(body, tries - 1);
            return;
        }
        QPointer<QWidget> guard(dialog);
        body(dialog);
        if (guard && guard->isVisible())
            QMetaObject::invokeMethod(guard, "reject");
    });
}

// Answers every request with a fixed status and body, or never answers when Silent is set.
class Local_Http_Server {
public:
    int Status = 200;
    QByteArray Body = "VER. 1.000";
    bool Silent = false;
    QByteArray Last_Request; // the request line and headers of the last request
    int Requests = 0;

    Local_Http_Server()
    {
        Server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&Server, &QTcpServer::newConnection, &Server, [this] {
            while (QTcpSocket* socket = Server.nextPendingConnection()) {
                socket->setParent(&Server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
            }
        });
    }
    int Port() const { return Server.serverPort(); }

private:
    QTcpServer Server;

    void Read(QTcpSocket* socket)
    {
        QByteArray& pending = Buffers[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        Last_Request = pending;
        ++Requests;
        if (Silent)
            return;
        QByteArray reply = "HTTP/1.0 " + QByteArray::number(Status) + (Status == 200 ? " OK" : " Error")
            + "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(Body.size())
            + "\r\nConnection: close\r\n\r\n" + Body;
        socket->write(reply);
        socket->disconnectFromHost();
    }
    std::map<QTcpSocket*, QByteArray> Buffers;
};

} // namespace swx::test
