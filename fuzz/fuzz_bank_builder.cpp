// The image builder on arbitrary project files (the input holds the five files, separated by
// File_Separator, in the order ParGen, OPC UA client, SDO server, SDO client, PDO; an empty part
// is a missing file): it builds banks that fit the device, or refuses with a reason and no bank.
#include "harness.h"
#include "device/layout.h"
#include "image/image_builder.h"
#include "image/parameter_block.h"

using namespace swx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QByteArray> parts = fuzz::Split(data, size, 5);
    Image_Files files;
    QString* const paths[] = {&files.ParGen, &files.OPC_UA_Client, &files.SDO_Server_CANopen,
                              &files.SDO_Client_CANopen, &files.PDO_CANopen};
    const char* const names[] = {"ParGen.xml", "OPC_UA_Client.xml", "SDO_Server_CANopen.xml", "SDO_Client_CANopen.xml",
                                 "PDO_CANopen.xml"};
    for (int i = 0; i < 5; ++i)
        *paths[i] = fuzz::Put_File(QLatin1String(names[i]), parts[std::size_t(i)]);
    Bank_Images banks;
    QString error;
    if (Build_Image(files, banks, &error)) {
        fuzz::Expect(banks.Bank1.size() == device::bank1::Size, "bank 1 is not one parameter block");
        fuzz::Expect(!banks.Bank2.isEmpty() && banks.Bank2.size() <= device::Bank_Room, "bank 2 does not fit the device");
    } else {
        fuzz::Expect(!error.isEmpty(), "a refused build without a reason");
        fuzz::Expect(banks.Bank1.isEmpty() && banks.Bank2.isEmpty(), "a refused build left a bank");
    }
    return 0;
}
