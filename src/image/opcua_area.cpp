#include "image/opcua_area.h"

#include "common/text8.h"
#include "common/xml_util.h"
#include "image/le_bytes.h"

namespace swx {

bool Append_OPC_UA_Area(const Image_Files& files, const Ntp_Settings& ntp, std::uint32_t base, QByteArray& bank2,
                        QString* error)
{
    // The servers of the client file are not compiled yet: an existing file only has to be
    // well-formed, and it contributes a server table without servers.
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(files.OPC_UA_Client, doc);
    if (loaded.Status == Xml_Load_Status::Malformed) {
        if (error)
            *error = loaded.Error;
        return false;
    }
    const bool hasFile = loaded.ok();

    const std::uint32_t serverTable = base + 16;
    const std::uint32_t emptyText = base + 16; // no server and no variable records
    const std::uint32_t ntpAddress = ntp.Server_Name.isEmpty() ? emptyText : emptyText + 1;

    Append_U32(bank2, 0); // server_number
    Append_U32(bank2, ntp.Poll_Time);
    Append_U32(bank2, ntpAddress);
    Append_U32(bank2, hasFile ? serverTable : 0);
    Append_U8(bank2, 0); // the empty text
    if (!ntp.Server_Name.isEmpty()) {
        bank2.append(To_8Bit(ntp.Server_Name));
        Append_U8(bank2, 0);
    }
    return true;
}

} // namespace swx
