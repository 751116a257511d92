// The OPC UA client area of bank 2, byte by byte: header, server records, variable records,
// the zero byte of the empty text and the string section, with every address.
#include "image/opcua_area.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;
using namespace swx::image;

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace('|', ' ').replace(' ', ""));
}

QByteArray Server(const QByteArray& attrs, const QByteArray& reads, const QByteArray& writes = {})
{
    return "<OPC_UA_Server " + attrs + "><OPC_UA_Variables><OPC_UA_Read_Var>" + reads +
           "</OPC_UA_Read_Var><OPC_UA_Write_Var>" + writes + "</OPC_UA_Write_Var></OPC_UA_Variables></OPC_UA_Server>";
}

QByteArray Client_File(const QByteArray& servers)
{
    return "<OPC_UA_Client><OPC_UA_Server_List>" + servers + "</OPC_UA_Server_List></OPC_UA_Client>";
}

const QByteArray Anonymous_Server =
    R"(Enable="1" ServerAddress="opc.tcp://a" Authorization="Anonymous" UserName="" Password="" Certificate="" PrivateKey="" SecurityType="None" SecurityPolicy="None" Mnemonic="")";

// A read variable: Int32, numeric identifier 1234 in namespace 2, 500 ms, position 10, bit 3.
QByteArray Read_Var(const QByteArray& changes = {})
{
    return R"(<Variable Enable="1" DisplayName="v" NodeType="Numeric" NodeID="1234" VarType="Int32" NameSpaceIndex="2" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="0" Time="500" Position="10" StartBit="3" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="" )" +
           changes + "/>";
}

// A write variable: UInt8, numeric identifier 7, position 20, no timer.
QByteArray Write_Var(const QByteArray& changes = {})
{
    return R"(<Variable Enable="1" DisplayName="w" NodeType="Numeric" NodeID="7" VarType="UInt8" NameSpaceIndex="1" VarArray="Var" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="0" Time="" Position="20" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="" )" +
           changes + "/>";
}

// XML attributes given twice are not well-formed, so a change replaces the attribute's text.
QByteArray With(QByteArray element, const QByteArray& name, const QByteArray& value)
{
    const QByteArray key = " " + name + "=\"";
    const qsizetype at = element.indexOf(key);
    if (at < 0)
        return element.replace("/>", key + value + "\"/>");
    const qsizetype end = element.indexOf('"', at + key.size());
    return element.replace(at + key.size(), end - at - key.size(), value);
}

class OpcUaArea : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath("OPC_UA_Client.xml"); }

    // The area built from `file` (none when null) with the given NTP settings.
    QByteArray Area(const QByteArray* file, const QString& ntp = {}, std::uint32_t poll = 0)
    {
        if (file)
            test::Write_File(Path(), *file);
        TOPC_UA_Main model;
        QString error;
        EXPECT_TRUE(Read_OPC_UA_Client(Path(), device::opcua_area::Address, ntp, poll, model, &error)) << error.toStdString();
        QByteArray bank = "RULES";
        EXPECT_TRUE(Write_OPC_UA_Area(model, 73728, bank, &error)) << error.toStdString();
        EXPECT_TRUE(bank.startsWith("RULES"));
        EXPECT_EQ(quint64(bank.size() - 5), model.area_size);
        return bank.mid(5);
    }
    QByteArray Area(const QByteArray& file, const QString& ntp = {}, std::uint32_t poll = 0)
    {
        return Area(&file, ntp, poll);
    }
};

TEST_F(OpcUaArea, WithoutFileOnlyHeaderZeroByteAndNtpName)
{
    EXPECT_EQ(Area(nullptr), Hex("00000000 00000000 10E00800 00000000 | 00"));
    EXPECT_EQ(Area(nullptr, QStringLiteral("pool"), 1000),
              Hex("00000000 E8030000 11E00800 00000000 | 00 | 706F6F6C 00"));
}

TEST_F(OpcUaArea, OneServerWithOneNumericReadVariable)
{
    const QByteArray area = Area(Client_File(Server(Anonymous_Server, Read_Var())));
    EXPECT_EQ(area, Hex(
        // header: 1 server, poll 0, NTP name empty (S), servers at 0x8E010
        "01000000 00000000 5CE00800 10E00800"
        // server at 0x8E010: address at S+1, anonymous, four empty texts at S = 0x8E05C,
        // security type None + 1, policy None, 1 variable at 0x8E038
        "5DE00800 00000000 5CE00800 5CE00800 5CE00800 5CE00800 01000000 00000000 01000000 38E00800"
        // variable at 0x8E038: ns 2, Numeric, 1234, position 10, 500 ms, Int32, read, timer, bit 3,
        // Start 0, Tot 4
        "0200 0000 D2040000 000000000000000000000000 0A000000 F4010000 05 01 04 03 0000 0400"
        // S, then "opc.tcp://a"
        "00 6F70632E7463703A2F2F61 00"));
}

TEST_F(OpcUaArea, StartAndTotalOfReadVariables)
{
    struct Case {
        const char* Name;
        QByteArray Var;
        const char* Start_Tot; // the last four bytes of the record
    };
    const Case cases[] = {
        {"UInt16 array", With(With(With(With(Read_Var(), "VarType", "UInt16"), "VarArray", "Array"), "Start", "3"), "Length", "10"),
         "0600 1400"},
        {"UInt16 single", With(With(With(Read_Var(), "VarType", "UInt16"), "Start", "3"), "Length", "10"), "0000 0200"},
        {"String single", With(With(With(Read_Var(), "VarType", "String"), "Start", "5"), "Length", "12"), "0500 0C00"},
        {"ByteString single in odd case",
         With(With(With(Read_Var(), "VarType", " bytestring "), "Start", "1"), "Length", "2"), "0100 0200"},
        {"array marker is case-sensitive",
         With(With(With(With(Read_Var(), "VarType", "Int64"), "VarArray", "array"), "Start", "3"), "Length", "10"),
         "0000 0800"},
        {"array without Length", With(With(Read_Var(), "VarArray", "Array"), "Length", "x"), "0000 0400"},
        {"unknown type counts one byte", With(With(With(Read_Var(), "VarType", "Decimal"), "VarArray", "Array"), "Length", "9"),
         "0000 0900"},
        {"products kept in 16 bits",
         With(With(With(With(Read_Var(), "VarType", "Guid"), "VarArray", "Array"), "Start", "4096"), "Length", "4097"),
         "0000 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray area = Area(Client_File(Server(Anonymous_Server, c.Var)));
        ASSERT_GE(area.size(), 16 + 40 + 36);
        EXPECT_EQ(area.mid(16 + 40 + 32, 4).toHex(), Hex(c.Start_Tot).toHex());
    }
}

TEST_F(OpcUaArea, OptionBitsTypesAndIdentifiers)
{
    const QByteArray write = With(With(With(Write_Var(), "OnChange", "1"), "OnTimer", "1"), "Swap_Word", "1");
    const QByteArray read = With(Read_Var(), "Swap", "1");
    const QByteArray guid = With(With(Read_Var(), "NodeType", "guid"), "NodeID", "01020304-0506-0708-090a-0B0C0D0E0F10");
    const QByteArray all_swaps =
        With(With(With(With(With(Write_Var(), "OnCMD", "1"), "Swap", "1"), "Swap_All", "1"), "Time", "250"), "StartBit", "x");
    const QByteArray area = Area(Client_File(Server(Anonymous_Server, read + guid, write + all_swaps)));
    // Records at 16 + 40 = 56, 36 bytes each: read, guid read, write, write.
    auto record = [&](int i) { return area.mid(56 + 36 * i, 36).toHex(); };
    EXPECT_EQ(record(0), Hex("0200 0000 D2040000 000000000000000000000000 0A000000 F4010000 05 01 14 03 0000 0400").toHex());
    EXPECT_EQ(record(1), Hex("0200 0400 04030201 0605 0807 090A0B0C0D0E0F10 0A000000 F4010000 05 01 04 03 0000 0400").toHex());
    EXPECT_EQ(record(2), Hex("0100 0000 07000000 000000000000000000000000 14000000 00000000 02 00 25 00 0000 0000").toHex());
    EXPECT_EQ(record(3), Hex("0100 0000 07000000 000000000000000000000000 14000000 FA000000 02 00 52 00 0000 0000").toHex());
}

TEST_F(OpcUaArea, SecurityTypeIsCarriedPlusOne)
{
    struct Case {
        QByteArray Auth, Type, Policy;
        const char* Codes; // auth flag at 4, security type at 24, policy at 28
    };
    const Case cases[] = {
        {"Anonymous", "None", "None", "00000000 01000000 00000000"},
        {"Username and Password", "Sign", "Basic 256", "01000000 02000000 02000000"},
        {"Certificate", "Sign and Encrypt", "AES 128 SHA 256 RSA OAEP", "02000000 03000000 04000000"},
        {"anonymous", "sign", "Basic256", "02000000 03000000 05000000"},
    };
    for (const Case& c : cases) {
        QByteArray attrs = Anonymous_Server;
        attrs.replace("\"Anonymous\"", "\"" + c.Auth + "\"")
            .replace("SecurityType=\"None\"", "SecurityType=\"" + c.Type + "\"")
            .replace("SecurityPolicy=\"None\"", "SecurityPolicy=\"" + c.Policy + "\"");
        const QByteArray area = Area(Client_File(Server(attrs, {})));
        const QByteArray s = area.mid(16, 40);
        EXPECT_EQ((s.mid(4, 4) + s.mid(24, 8)).toHex(), Hex(c.Codes).toHex()) << c.Auth.toStdString();
    }
}

TEST_F(OpcUaArea, DisabledServersAndVariablesLeaveNoTrace)
{
    const QByteArray disabled = With(Read_Var(), "Enable", "0");
    // A disabled server may even lack its variable lists; a disabled variable its numbers.
    const QByteArray off_server =
        R"(<OPC_UA_Server Enable="0" ServerAddress="opc.tcp://off"/>)";
    const QByteArray on_server = Server(Anonymous_Server, With(With(disabled, "Position", "x"), "Time", "") + Read_Var(),
                                        With(Write_Var(), "Enable", "yes"));
    const QByteArray area = Area(Client_File(off_server + on_server));
    EXPECT_EQ(area, Hex("01000000 00000000 5CE00800 10E00800"
                        "5DE00800 00000000 5CE00800 5CE00800 5CE00800 5CE00800 01000000 00000000 01000000 38E00800"
                        "0200 0000 D2040000 000000000000000000000000 0A000000 F4010000 05 01 04 03 0000 0400"
                        "00 6F70632E7463703A2F2F61 00"));
}

TEST_F(OpcUaArea, TextsAndTheirAddresses)
{
    // Server 1 logs on with a certificate but keeps its user name and password; server 2 has an
    // empty address. String identifiers follow all connection texts, without zero bytes; an
    // empty one gets the next free address and no byte.
    const QByteArray s1 = Server(
        R"(Enable="1" ServerAddress="A" Authorization="Certificate" UserName="u" Password="" Certificate="C&#10;D" PrivateKey="K" SecurityType="None" SecurityPolicy="None" Mnemonic="")",
        With(With(Read_Var(), "NodeType", "String"), "NodeID", "xy") +
            With(With(Read_Var(), "NodeType", "String"), "NodeID", ""),
        With(With(Write_Var(), "NodeType", "ByteString"), "NodeID", "BS"));
    const QByteArray s2 = Server(
        R"(Enable="1" ServerAddress="" Authorization="Anonymous" UserName="" Password="p" Certificate="" PrivateKey="" SecurityType="None" SecurityPolicy="None" Mnemonic="")",
        With(With(Read_Var(), "NodeType", "STRING"), "NodeID", "q"));
    const QByteArray area = Area(Client_File(s1 + s2), QStringLiteral("ntp"), 60);
    // n = 2, R = 4: servers at 0x8E010, variables at 0x8E060 (server 1) and 0x8E0CC (server 2),
    // S = 0x8E010 + 80 + 144 = 0x8E0F0. Texts from 0x8E0F1: "ntp" F1, "A" F5, "u" F7, "C\nD" F9,
    // "K" FD, "p" FF; identifiers "xy" 0x8E101, "" 0x8E103, "BS" 0x8E103, "q" 0x8E105; end 0x8E106.
    EXPECT_EQ(area, Hex(
        "02000000 3C000000 F1E00800 10E00800"
        "F5E00800 02000000 F7E00800 F0E00800 F9E00800 FDE00800 01000000 00000000 03000000 60E00800"
        "F0E00800 00000000 F0E00800 FFE00800 F0E00800 F0E00800 01000000 00000000 01000000 CCE00800"
        "0200 0300 02000000 01E10800 0000000000000000 0A000000 F4010000 05 01 04 03 0000 0400"
        "0200 0300 00000000 03E10800 0000000000000000 0A000000 F4010000 05 01 04 03 0000 0400"
        "0100 0500 02000000 03E10800 0000000000000000 14000000 00000000 02 00 00 00 0000 0000"
        "0200 0300 01000000 05E10800 0000000000000000 0A000000 F4010000 05 01 04 03 0000 0400"
        "00"
        "6E747000 4100 7500 430A4400 4B00 7000"
        "7879 4253 71"));
    EXPECT_EQ(area.size(), 0x106);
}

TEST_F(OpcUaArea, LargestNumericIdentifierForReadAndWrite)
{
    const QByteArray read = With(Read_Var(), "NodeID", "4294967295");
    const QByteArray write = With(Write_Var(), "NodeID", "4294967295");
    const QByteArray area = Area(Client_File(Server(Anonymous_Server, read, write)));
    EXPECT_EQ(area.mid(56 + 4, 4).toHex(), "ffffffff");
    EXPECT_EQ(area.mid(56 + 36 + 4, 4).toHex(), "ffffffff");
}

TEST_F(OpcUaArea, FilesThatCannotBeCompiled)
{
    struct Case {
        const char* Name;
        QByteArray File;
        QString Error_Part;
    };
    const Case cases[] = {
        {"not well-formed", "<OPC_UA_Client>", "line 1, column 16: the file ends before the element <OPC_UA_Client>"},
        {"no client element", "<Other/>", "OPC_UA_Client"},
        {"no server list", "<OPC_UA_Client/>", "OPC_UA_Server_List"},
        {"enabled server without variables", Client_File("<OPC_UA_Server Enable=\"1\"/>"), "OPC_UA_Variables"},
        {"enabled server without write list",
         Client_File(Server(Anonymous_Server, {}).replace("<OPC_UA_Write_Var></OPC_UA_Write_Var>", "")),
         "OPC_UA_Write_Var"},
        {"namespace no number", Client_File(Server(Anonymous_Server, With(Read_Var(), "NameSpaceIndex", "two"))),
         "NameSpaceIndex"},
        {"read position empty", Client_File(Server(Anonymous_Server, With(Read_Var(), "Position", ""))), "Position"},
        {"read time missing", Client_File(Server(Anonymous_Server, Read_Var().replace("Time=\"500\"", ""))), "Time"},
        {"write position no number", Client_File(Server(Anonymous_Server, {}, With(Write_Var(), "Position", "1.5"))),
         "write variable 1 of server 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::Write_File(Path(), c.File);
        TOPC_UA_Main model;
        QString error;
        EXPECT_FALSE(Read_OPC_UA_Client(Path(), device::opcua_area::Address, {}, 0, model, &error));
        EXPECT_TRUE(error.contains(c.Error_Part)) << error.toStdString();
    }
    // A write variable needs no time.
    test::Write_File(Path(), Client_File(Server(Anonymous_Server, {}, Write_Var().replace("Time=\"\"", ""))));
    TOPC_UA_Main model;
    EXPECT_TRUE(Read_OPC_UA_Client(Path(), device::opcua_area::Address, {}, 0, model));
}

TEST_F(OpcUaArea, AreaThatDoesNotFitIsRefusedWithTheExcess)
{
    // One server "opc.tcp://a" (12 text bytes) with k variables: 16 + 40 + 36k + 1 + 12 bytes.
    // 2047 variables need 73761 bytes, 33 more than the 73728 left after the rule tables.
    QByteArray vars;
    for (int i = 0; i < 2047; ++i)
        vars += Read_Var();
    test::Write_File(Path(), Client_File(Server(Anonymous_Server, vars)));
    TOPC_UA_Main model;
    ASSERT_TRUE(Read_OPC_UA_Client(Path(), device::opcua_area::Address, {}, 0, model));
    EXPECT_EQ(model.area_size, 73761u);
    QByteArray bank(57344, '\xFF');
    QString error;
    EXPECT_FALSE(Write_OPC_UA_Area(model, 73728, bank, &error));
    EXPECT_EQ(bank.size(), 57344);
    EXPECT_TRUE(error.contains(QStringLiteral("33 bytes more"))) << error.toStdString();

    // 2046 variables fit exactly... almost: 73725 bytes.
    vars.chop(Read_Var().size());
    test::Write_File(Path(), Client_File(Server(Anonymous_Server, vars)));
    ASSERT_TRUE(Read_OPC_UA_Client(Path(), device::opcua_area::Address, {}, 0, model));
    EXPECT_TRUE(Write_OPC_UA_Area(model, 73728, bank, &error));
    EXPECT_EQ(bank.size(), 57344 + 73725);
}

} // namespace
