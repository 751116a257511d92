#pragma once
// A small HTTP server on 127.0.0.1 standing in for the maker's version service.
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>

namespace swx::test {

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
