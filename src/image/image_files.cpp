/*
 * Fills Image_Files either from a workspace's paths or, for a bare folder, from a temporary
 * workspace that derives the usual file names.
 */
#include "image/image_files.h"

#include "project/workspace.h"

namespace swx {

Image_Files Image_Files::Of(const Workspace& ws)
{
    return {ws.File_ParGen, ws.File_OPC_UA_Client, ws.File_SDO_Server_CANopen, ws.File_SDO_Client_CANopen,
            ws.File_PDO_CANopen};
}

Image_Files Image_Files::In_Folder(const QString& projectDir)
{
    Workspace ws(QString{});
    ws.Project_Dir = projectDir;
    ws.Set_Files();
    return Of(ws);
}

} // namespace swx
