// The OPC UA client file's loader on arbitrary files: a refused file gives an empty list and a
// reason naming the file; a loaded list is checked and survives saving and loading unchanged.
#include "common/xml_util.h"
#include "harness.h"
#include "opcua/opcua_client_file.h"

using namespace swx;

namespace {

QByteArray Bytes_Of(const OPC_UA_Server_List& list)
{
    pugi::xml_document doc;
    Build_OPC_UA_Client_Xml(list, doc);
    return Xml_To_Bytes(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::Put_File(QStringLiteral("OPC_UA_Client.xml"),
                                        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    OPC_UA_Server_List list;
    const OPC_UA_Load_Result loaded = Load_OPC_UA_Client(path, list);
    if (!loaded.ok()) {
        fuzz::Expect(!loaded.Error.isEmpty() && loaded.Error.contains(QLatin1String("OPC_UA_Client.xml")),
                     "a reason that does not name the file", loaded.Error);
        fuzz::Expect(list.empty(), "a refused file left servers in the list");
        return 0;
    }
    (void)Check_OPC_UA_Server_List(list);
    const QByteArray saved = Bytes_Of(list);
    fuzz::Put_File(QStringLiteral("OPC_UA_Client.xml"), saved);
    OPC_UA_Server_List again;
    const OPC_UA_Load_Result reloaded = Load_OPC_UA_Client(path, again);
    fuzz::Expect(reloaded.ok(), "a saved file does not load", reloaded.Error);
    fuzz::Expect(Bytes_Of(again) == saved, "the list changed on saving and loading again", QString::fromUtf8(saved));
    return 0;
}
