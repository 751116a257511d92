#include "image/opcua_area.h"

#include "image/image_builder.h"
#include "image/opcua_area_build.h"

namespace swx {

bool Append_OPC_UA_Area(const Image_Files& files, const Ntp_Settings& ntp, std::uint32_t base, QByteArray& bank2,
                        QString* error)
{
    image::TOPC_UA_Main model;
    if (!image::Read_OPC_UA_Client(files.OPC_UA_Client, base, ntp.Server_Name, ntp.Poll_Time, model, error))
        return false;
    // The area takes what the rule tables leave of the device's room for bank 2.
    const std::uint64_t room = bank2.size() < Bank_Buffer_Size ? std::uint64_t(Bank_Buffer_Size - bank2.size()) : 0;
    return image::Write_OPC_UA_Area(model, room, bank2, error);
}

} // namespace swx
