#include "image/image_builder.h"

#include "common/atomic_file.h"
#include "device/layout.h"
#include "image/opcua_area.h"
#include "image/parameter_block.h"
#include "image/rule_tables.h"
#include "project/project_files.h"

#include <QDir>
#include <QFileInfo>

namespace swx {

bool Build_Image(const Image_Files& files, Bank_Images& banks, QString* error)
{
    banks = Bank_Images{};

    // Clean state: nothing survives from an earlier build.
    Parameter_Block block;
    Ntp_Settings ntp;
    QByteArray bank2;

    if (!Read_Parameters(files.ParGen, block, ntp, error))
        return false;

    for (std::size_t i = 0; i < device::Rule_Tables.size(); ++i)
        block.Set(device::bank1::Table_Addresses + 4 * int(i), device::Rule_Table_Address(device::Rule_Tables[i]));
    block.Set(device::bank1::OPC_UA_Area_Address, device::opcua_area::Address);

    if (!Write_Rule_Tables(files, block, bank2, error))
        return false;

    image::TOPC_UA_Main area;
    if (!image::Read_OPC_UA_Client(files.OPC_UA_Client, device::opcua_area::Address, ntp.Server_Name, ntp.Poll_Time,
                                   area, error))
        return false;
    // The area takes what the rule tables leave of the device's room for bank 2.
    if (!image::Write_OPC_UA_Area(area, device::opcua_area::Room, bank2, error))
        return false;

    block.Store_Checksum();
    banks.Bank1 = block.Bytes();
    banks.Bank2 = bank2;
    return true;
}

bool Write_Bank_Files(const QString& projectDir, const Bank_Images& banks, QString* error)
{
    // Without a project folder the banks would land in a bin folder at the file-system root.
    if (projectDir.isEmpty()) {
        if (error)
            *error = QStringLiteral("No project is active: the banks have no project folder to go to.");
        return false;
    }
    const QString binDir = projectDir + QLatin1Char('/') + QLatin1String(project_files::Bin_Folder);
    if (!QFileInfo(binDir).isDir() && !QDir().mkpath(binDir)) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(binDir));
        return false;
    }
    // The two banks belong together: both are written whole before either replaces its file, and
    // a bank 2 that cannot take its place brings the earlier bank 1 back. The banks carry the
    // OPC UA passwords and keys: only their owner may read them.
    return Write_Files_Together({{binDir + QLatin1Char('/') + QLatin1String(project_files::Bank1), banks.Bank1,
                                  File_Access::Owner_Only},
                                 {binDir + QLatin1Char('/') + QLatin1String(project_files::Bank2), banks.Bank2,
                                  File_Access::Owner_Only}},
                                error);
}

bool Build_And_Write_Banks(const Image_Files& files, const QString& projectDir, QString* error)
{
    Bank_Images banks;
    return Build_Image(files, banks, error) && Write_Bank_Files(projectDir, banks, error);
}

} // namespace swx
