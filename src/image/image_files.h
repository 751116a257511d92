#pragma once
// The five project files the image builder reads.
#include <QString>

namespace swx {

class Workspace;

struct Image_Files {
    QString ParGen;
    QString OPC_UA_Client;
    QString SDO_Server_CANopen;
    QString SDO_Client_CANopen;
    QString PDO_CANopen;

    // The active project's files.
    static Image_Files Of(const Workspace& ws);
    // The files of the project folder `projectDir`, under their usual names.
    static Image_Files In_Folder(const QString& projectDir);
};

} // namespace swx
