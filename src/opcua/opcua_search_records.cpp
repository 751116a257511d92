#include "opcua/opcua_search_records.h"

#include "common/text8.h"

#include <cstring>

namespace swx {
namespace {

// Identifier texts keep their bytes one to one: the device sends the low byte of each character,
// so a String or ByteString identifier reaches the server exactly as the scan reported it.
QString Byte_Text(const char* text)
{
    return text ? From_8Bit(QByteArray(text)) : QString();
}

} // namespace

Server_To_Discover::Server_To_Discover(const TOPC_UA_Server& server)
    : Address(To_8Bit(server.ServerAddress)),
      User(To_8Bit(server.UserName)),
      Password(To_8Bit(server.Password)),
      Cert(To_8Bit(server.Certificate)),
      Key(To_8Bit(server.PrivateKey))
{
    // QByteArray keeps a terminating zero after its data; a zero character inside a text would
    // cut it short, exactly as on the device.
    Rec.server_address = Address.constData();
    Rec.user_pass_auth_flag = Text_To_Authorization(server.Authorization);
    Rec.username = User.constData();
    Rec.password = Password.constData();
    Rec.cert = Cert.constData();
    Rec.priv_key = Key.constData();
    Rec.security_type = Text_To_Security_Type(server.SecurityType);
    Rec.security_policy = Text_To_Security_Policy(server.SecurityPolicy);
}

QString Node_ID_To_Text(const opcua_structure& s)
{
    TOPC_UA_Guid g{s.guide1, s.guide2, s.guide3, {}};
    std::memcpy(g.data4.data(), s.guide4, 8);
    return Node_ID_To_Text(s.identifierType, s.numeric, Byte_Text(s.stringname), g, Byte_Text(s.byteString));
}

QString Display_Name_Text(const opcua_structure& s)
{
    return s.displayName ? QString::fromUtf8(s.displayName) : QString();
}

TOPC_UA_Variable Variable_From_Scan(const opcua_structure& s)
{
    TOPC_UA_Variable v;
    v.Enable = true;
    v.nameSpaceIndex = s.nameSpaceIndex;
    v.identifierType = s.identifierType;
    v.numeric = s.numeric;
    v.stringname = Byte_Text(s.stringname);
    v.guide1 = s.guide1;
    v.guide2 = s.guide2;
    v.guide3 = s.guide3;
    std::memcpy(v.guide4.data(), s.guide4, 8);
    v.byteString = Byte_Text(s.byteString);
    v.dataType = s.dataType;
    v.DispalyName = Display_Name_Text(s);
    return v;
}

} // namespace swx
