#include "image/rule_tables.h"

#include "image/parameter_block.h"
#include "image/rule_tables_build.h"

namespace swx {

QByteArray Empty_Rule_Record()
{
    QByteArray record(Rule_Record_Size, '\0');
    record.replace(12, 16, QByteArray(16, '\xFF'));
    return record;
}

bool Write_Rule_Tables(const Image_Files& files, Parameter_Block& block, QByteArray& bank2, QString* error)
{
    std::array<std::uint32_t, 6> counts{};
    const bool ok = Build_Rule_Tables(files.SDO_Server_CANopen, files.SDO_Client_CANopen, files.PDO_CANopen, bank2,
                                      counts, error);
    for (std::size_t t = 0; t < Rule_Tables.size(); ++t)
        block.Set_U32(Rule_Tables[t].Count_Offset, counts[t]);
    return ok;
}

} // namespace swx
