#include "image/rule_tables.h"

#include "image/parameter_block.h"

namespace swx {

QByteArray Empty_Rule_Record()
{
    QByteArray record(Rule_Record_Size, '\0');
    record.replace(12, 16, QByteArray(16, '\xFF'));
    return record;
}

bool Write_Rule_Tables(const Image_Files& files, Parameter_Block& block, QByteArray& bank2, QString* error)
{
    Q_UNUSED(files);
    Q_UNUSED(error);
    // Every record in the fill pattern, every row count zero.
    bank2 = Empty_Rule_Record().repeated(Rule_Tables_Size / Rule_Record_Size);
    for (const Rule_Table_Layout& table : Rule_Tables)
        block.Set_U32(table.Count_Offset, 0);
    return true;
}

} // namespace swx
