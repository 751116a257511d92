/*
 * Tests how the communication parameters record is loaded from and saved to its XML file, and how
 * it is validated. Loading starts from the window defaults. Each element found then replaces one
 * field on its own. A missing or malformed file leaves the full default record, and loading never
 * writes. Saving writes every field in a fixed order, followed by a version comment, and the file
 * loads back to an equal record. Communication_Parameters_Fault runs its checks in a fixed order
 * and returns the text-table index of the first one that fails, or 0. Controllo_Dati shows only
 * that one message through the prompter.
 */
#include "params/communication_parameters.h"
#include "texts/text_table.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Read_File;
using swx::test::Scripted_Prompter;
using swx::test::Write_File;

namespace {

// Converts to std::string so that GoogleTest prints the actual text on a failed comparison rather
// than an unprintable QString.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The four parts are compared as text, so "08" would not equal "8"; the record stores address
// bytes exactly as typed.
void Expect_Address(const std::array<QString, 4>& a, const char* b1, const char* b2, const char* b3, const char* b4)
{
    EXPECT_EQ(S(a[0]), b1);
    EXPECT_EQ(S(a[1]), b2);
    EXPECT_EQ(S(a[2]), b3);
    EXPECT_EQ(S(a[3]), b4);
}

} // namespace

TEST(Communication_Parameters_Load, MissingFileGivesTheWindowDefaults)
{
    QTemporaryDir dir;
    Communication_Parameters p;
    // A non-default value placed before the load shows that loading a missing file resets the
    // whole record rather than leaving earlier contents.
    p.CANopen_IDDev = "99"; // whatever the record held before is replaced
    const Xml_Load_Result r = Load_Communication_Parameters(dir.filePath("ParGen.xml"), p);
    EXPECT_EQ(r.Status, Xml_Load_Status::Missing);

    Expect_Address(p.OPC_UA_Client_IP, "192", "168", "0", "5");
    Expect_Address(p.OPC_UA_Client_SM, "255", "255", "255", "0");
    Expect_Address(p.OPC_UA_Client_GAT, "192", "168", "0", "1");
    EXPECT_FALSE(p.OPC_UA_Client_EN_GAT);
    EXPECT_EQ(S(p.Eth_Conn_Device_Name), "");
    EXPECT_FALSE(p.Eth_Conn_DHCP_Cable);
    EXPECT_FALSE(p.Eth_Conn_DHCP_WiFi);
    EXPECT_FALSE(p.Eth_Conn_Enable_DNS);
    Expect_Address(p.Eth_Conn_Primary_DNS, "8", "8", "8", "8");
    Expect_Address(p.Eth_Conn_Secondary_DNS, "8", "8", "4", "4");
    EXPECT_EQ(S(p.CANopen_IDDev), "1");
    // The bit rate is kept as a list index, not as a rate; the window test shows index 5 as "250K"
    // in its ten-entry list.
    EXPECT_EQ(p.CANopen_BAUDRATE, 5);
    EXPECT_FALSE(p.CANopen_Set_Operational);
    EXPECT_FALSE(p.CANopen_Network_Start);
    EXPECT_EQ(S(p.CANopen_Delay), "0");
    EXPECT_EQ(S(p.CANopen_SDO_TimeOut), "10000");
    // Only non-emptiness is checked, so this test does not fix the default server text.
    EXPECT_FALSE(p.NTP_Server_URL.isEmpty());
    EXPECT_EQ(S(p.NTP_Poll_Time), "1000");
}

TEST(Communication_Parameters_Load, EachElementIsTakenOnItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    // The file mixes a plain value, a non-"1" flag, a "1" flag, a non-numeric index, a padded
    // byte, an escaped ampersand and an empty element, and ends with the same trailing comment
    // that saving writes. Elements not listed must keep their defaults.
    Write_File(path, "<Par_Gen>\n"
                     "  <CANopen_IDDev>5</CANopen_IDDev>\n"
                     "  <OPC_UA_Client_EN_GAT>true</OPC_UA_Client_EN_GAT>\n"
                     "  <Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi>\n"
                     "  <CANopen_BAUDRATE>fast</CANopen_BAUDRATE>\n"
                     "  <OPC_UA_Client_IP3> 7 </OPC_UA_Client_IP3>\n"
                     "  <Eth_Conn_Device_Name>plc&amp;co</Eth_Conn_Device_Name>\n"
                     "  <CANopen_Delay></CANopen_Delay>\n"
                     "</Par_Gen>\n<!--SW_VERSION = 1.000-->\n");
    Communication_Parameters p;
    EXPECT_EQ(Load_Communication_Parameters(path, p).Status, Xml_Load_Status::Ok);

    EXPECT_EQ(S(p.CANopen_IDDev), "5");
    EXPECT_FALSE(p.OPC_UA_Client_EN_GAT) << "only the text 1 sets a flag";
    EXPECT_TRUE(p.Eth_Conn_DHCP_WiFi);
    EXPECT_EQ(p.CANopen_BAUDRATE, 5) << "a bit-rate text that is not a number gives index 5";
    // The IP3 element fills index 2 of the four-part array. The blanks survive because loading
    // does not trim; whether the text is a valid byte is left to validation.
    Expect_Address(p.OPC_UA_Client_IP, "192", "168", " 7 ", "5"); // kept exactly as stored
    EXPECT_EQ(S(p.Eth_Conn_Device_Name), "plc&co");
    EXPECT_EQ(S(p.CANopen_Delay), "") << "a present but empty element is an empty text, not the default";
    // Everything else keeps its default.
    Expect_Address(p.OPC_UA_Client_SM, "255", "255", "255", "0");
    EXPECT_EQ(S(p.CANopen_SDO_TimeOut), "10000");
    EXPECT_EQ(S(p.NTP_Poll_Time), "1000");
}

TEST(Communication_Parameters_Load, MalformedFileIsReportedByNameAndGivesTheDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    // The root element is never closed, so the XML parse fails and the load must report Malformed.
    Write_File(path, "<Par_Gen><CANopen_IDDev>5</CANopen_IDDev>");
    Communication_Parameters p;
    p.CANopen_IDDev = "77";
    const Xml_Load_Result r = Load_Communication_Parameters(path, p);
    EXPECT_EQ(r.Status, Xml_Load_Status::Malformed);
    // The streamed error text appears in the failure output, so a wrong message can be seen
    // directly.
    EXPECT_TRUE(r.Error.contains("ParGen.xml")) << S(r.Error);
    // The preset "77" must be gone: a malformed file gives the full default record, not a partly
    // filled one.
    EXPECT_EQ(p, Communication_Parameters{});
    EXPECT_EQ(Read_File(path), QByteArray("<Par_Gen><CANopen_IDDev>5</CANopen_IDDev>")) << "loading never writes";
}

TEST(Communication_Parameters_Save, WritesEveryElementInOrderAsTyped)
{
    Communication_Parameters p;
    // The values are chosen to show that saving keeps text verbatim: a hex node ID, a delay with a
    // leading blank, and a name whose angle brackets must be escaped as &lt; and &gt;.
    p.OPC_UA_Client_IP = {"10", "0", "0", "254"};
    p.OPC_UA_Client_EN_GAT = true;
    p.Eth_Conn_Device_Name = "conv<1>";
    p.Eth_Conn_DHCP_WiFi = true;
    p.CANopen_IDDev = "0x7F";
    p.CANopen_BAUDRATE = 9;
    p.CANopen_Network_Start = true;
    p.CANopen_Delay = " 5";
    p.NTP_Server_URL = "ntp.example";

    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    ASSERT_TRUE(Save_Communication_Parameters(p, path));
    // The order is fixed: client address, mask and gateway bytes 1 to 4, then Ethernet name and
    // flags, DNS bytes, CANopen, and NTP. Flags are written as 0 or 1, the bit rate as its index
    // number, and the version comment follows the closing root tag.
    const QByteArray expected = "<Par_Gen>\n"
                                "  <OPC_UA_Client_IP1>10</OPC_UA_Client_IP1>\n"
                                "  <OPC_UA_Client_IP2>0</OPC_UA_Client_IP2>\n"
                                "  <OPC_UA_Client_IP3>0</OPC_UA_Client_IP3>\n"
                                "  <OPC_UA_Client_IP4>254</OPC_UA_Client_IP4>\n"
                                "  <OPC_UA_Client_SM1>255</OPC_UA_Client_SM1>\n"
                                "  <OPC_UA_Client_SM2>255</OPC_UA_Client_SM2>\n"
                                "  <OPC_UA_Client_SM3>255</OPC_UA_Client_SM3>\n"
                                "  <OPC_UA_Client_SM4>0</OPC_UA_Client_SM4>\n"
                                "  <OPC_UA_Client_GAT1>192</OPC_UA_Client_GAT1>\n"
                                "  <OPC_UA_Client_GAT2>168</OPC_UA_Client_GAT2>\n"
                                "  <OPC_UA_Client_GAT3>0</OPC_UA_Client_GAT3>\n"
                                "  <OPC_UA_Client_GAT4>1</OPC_UA_Client_GAT4>\n"
                                "  <OPC_UA_Client_EN_GAT>1</OPC_UA_Client_EN_GAT>\n"
                                "  <Eth_Conn_Device_Name>conv&lt;1&gt;</Eth_Conn_Device_Name>\n"
                                "  <Eth_Conn_DHCP_Cable>0</Eth_Conn_DHCP_Cable>\n"
                                "  <Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi>\n"
                                "  <Eth_Conn_Enable_DNS>0</Eth_Conn_Enable_DNS>\n"
                                "  <Eth_Conn_Primary_DNS1>8</Eth_Conn_Primary_DNS1>\n"
                                "  <Eth_Conn_Primary_DNS2>8</Eth_Conn_Primary_DNS2>\n"
                                "  <Eth_Conn_Primary_DNS3>8</Eth_Conn_Primary_DNS3>\n"
                                "  <Eth_Conn_Primary_DNS4>8</Eth_Conn_Primary_DNS4>\n"
                                "  <Eth_Conn_Secondary_DNS1>8</Eth_Conn_Secondary_DNS1>\n"
                                "  <Eth_Conn_Secondary_DNS2>8</Eth_Conn_Secondary_DNS2>\n"
                                "  <Eth_Conn_Secondary_DNS3>4</Eth_Conn_Secondary_DNS3>\n"
                                "  <Eth_Conn_Secondary_DNS4>4</Eth_Conn_Secondary_DNS4>\n"
                                "  <CANopen_IDDev>0x7F</CANopen_IDDev>\n"
                                "  <CANopen_BAUDRATE>9</CANopen_BAUDRATE>\n"
                                "  <CANopen_Set_Operational>0</CANopen_Set_Operational>\n"
                                "  <CANopen_Network_Start>1</CANopen_Network_Start>\n"
                                "  <CANopen_Delay> 5</CANopen_Delay>\n"
                                "  <CANopen_SDO_TimeOut>10000</CANopen_SDO_TimeOut>\n"
                                "  <NTP_Server_URL>ntp.example</NTP_Server_URL>\n"
                                "  <NTP_Poll_Time>1000</NTP_Poll_Time>\n"
                                "</Par_Gen>\n"
                                "<!--SW_VERSION = 1.000-->\n";
    // Both sides are decoded as UTF-8 and compared as std::string, so a mismatch prints both whole
    // files.
    EXPECT_EQ(S(QString::fromUtf8(Read_File(path))), S(QString::fromUtf8(expected)));

    Communication_Parameters back;
    ASSERT_TRUE(Load_Communication_Parameters(path, back).ok());
    // This is the round trip: every field, including the escaped name and the padded delay, must
    // come back equal to what was saved.
    EXPECT_EQ(back, p);
}

TEST(Communication_Parameters_Save, UnwritablePathIsReportedAndLeavesNothing)
{
    QTemporaryDir dir;
    QString error;
    // The folder does not exist, so the write fails; the optional third argument receives the
    // message, which must name the file.
    EXPECT_FALSE(Save_Communication_Parameters({}, dir.filePath("no_such_folder/ParGen.xml"), &error));
    EXPECT_TRUE(error.contains("ParGen.xml")) << S(error);
}

// ---- Validation ---------------------------------------------------------------------------

namespace {

// One validation case. The name becomes the test name, the edit is applied to a default record,
// and the expected value is the message index.
struct Fault_Case {
    const char* Name;
    std::function<void(Communication_Parameters&)> Edit;
    int Expected; // text-table index of the message, 0 = passes
};

// GoogleTest calls this overload when it prints a parameter, so failure output shows the case name
// instead of raw bytes.
void PrintTo(const Fault_Case& c, std::ostream* os)
{
    *os << c.Name;
}

class Communication_Parameters_Validation : public ::testing::TestWithParam<Fault_Case> {};

} // namespace

TEST_P(Communication_Parameters_Validation, FirstFaultOrPass)
{
    Communication_Parameters p;
    // Defaults pass on their own, as the first case shows, so any fault here comes from the edit
    // alone.
    GetParam().Edit(p);
    EXPECT_EQ(Communication_Parameters_Fault(p), GetParam().Expected);
}

// Together these cases pin down what each check accepts. A byte is 0 to 255, in decimal or as hex
// with "0x" or "$". "ff" without a prefix, a trailing blank, a trailing dot, an exponent and empty
// text are all rejected. "0x100" is 256, so it fails.
INSTANTIATE_TEST_SUITE_P(
    Checks, Communication_Parameters_Validation,
    ::testing::Values(
        Fault_Case{"defaults pass", [](auto&) {}, 0},
        // DNS bytes are checked only while DNS is enabled.
        Fault_Case{"primary DNS 1", [](auto& p) { p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Primary_DNS[0] = "256"; }, 3412},
        Fault_Case{"primary DNS 2", [](auto& p) { p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Primary_DNS[1] = "-1"; }, 3413},
        Fault_Case{"primary DNS 3", [](auto& p) { p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Primary_DNS[2] = "abc"; }, 3414},
        Fault_Case{"primary DNS 4", [](auto& p) { p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Primary_DNS[3] = ""; }, 3415},
        Fault_Case{"secondary DNS 1", [](auto& p) { p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Secondary_DNS[0] = "300"; }, 3416},
        Fault_Case{"secondary DNS 2", [](auto& p) { p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Secondary_DNS[1] = "0x100"; }, 3417},
        Fault_Case{"secondary DNS 3", [](auto& p) { p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Secondary_DNS[2] = "4."; }, 3418},
        Fault_Case{"secondary DNS 4", [](auto& p) { p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Secondary_DNS[3] = "1e2"; }, 3419},
        Fault_Case{"DNS disabled skips its checks", [](auto& p) {
            // With DNS off, even empty and negative DNS texts pass, because neither DNS group is
            // looked at.
            p.Eth_Conn_Primary_DNS = {"300", "x", "", "-5"}; p.Eth_Conn_Secondary_DNS = {"999", "", "", ""}; }, 0},
        Fault_Case{"DNS enabled at the limits", [](auto& p) {
            // The limits: "0" and "255" pass, and "$FF" and "0xff" are both read as 255 and pass.
            p.Eth_Conn_Enable_DNS = true; p.Eth_Conn_Primary_DNS = {"0", "255", "$FF", "0xff"}; }, 0},
        Fault_Case{"IP 1", [](auto& p) { p.OPC_UA_Client_IP[0] = "256"; }, 806},
        Fault_Case{"IP 2", [](auto& p) { p.OPC_UA_Client_IP[1] = "-1"; }, 807},
        Fault_Case{"IP 3", [](auto& p) { p.OPC_UA_Client_IP[2] = "0 "; }, 808},
        Fault_Case{"IP 4", [](auto& p) { p.OPC_UA_Client_IP[3] = ""; }, 809},
        Fault_Case{"mask 1", [](auto& p) { p.OPC_UA_Client_SM[0] = "x"; }, 810},
        Fault_Case{"mask 2", [](auto& p) { p.OPC_UA_Client_SM[1] = "1000"; }, 811},
        Fault_Case{"mask 3", [](auto& p) { p.OPC_UA_Client_SM[2] = "ff"; }, 812},
        Fault_Case{"mask 4", [](auto& p) { p.OPC_UA_Client_SM[3] = "99999999999"; }, 813},
        // With DHCP on the cable the device takes its address, mask and gateway from the DHCP
        // server, so the stale values typed for them are not checked (they are still saved).
        Fault_Case{"address, mask and gateway skipped while DHCP is on", [](auto& p) {
            // The gateway is enabled here on purpose, to show that DHCP skips the gateway bytes
            // even when the gateway flag would otherwise bring them into the check.
            p.Eth_Conn_DHCP_Cable = true; p.OPC_UA_Client_EN_GAT = true; p.OPC_UA_Client_IP[0] = "abc";
            p.OPC_UA_Client_SM[0] = "256"; p.OPC_UA_Client_GAT[3] = "999"; }, 0},
        Fault_Case{"DHCP leaves the other checks in place", [](auto& p) {
            // The mask byte 256 is ignored under DHCP, and the node ID 0 still yields 855.
            p.Eth_Conn_DHCP_Cable = true; p.OPC_UA_Client_SM[0] = "256"; p.CANopen_IDDev = "0"; }, 855},
        Fault_Case{"gateway 1", [](auto& p) { p.OPC_UA_Client_EN_GAT = true; p.OPC_UA_Client_GAT[0] = "256"; }, 814},
        Fault_Case{"gateway 2", [](auto& p) { p.OPC_UA_Client_EN_GAT = true; p.OPC_UA_Client_GAT[1] = "-1"; }, 815},
        Fault_Case{"gateway 3", [](auto& p) { p.OPC_UA_Client_EN_GAT = true; p.OPC_UA_Client_GAT[2] = "a"; }, 816},
        Fault_Case{"gateway 4", [](auto& p) { p.OPC_UA_Client_EN_GAT = true; p.OPC_UA_Client_GAT[3] = "999"; }, 817},
        Fault_Case{"gateway disabled skips its checks", [](auto& p) { p.OPC_UA_Client_GAT = {"999", "", "x", "-1"}; }, 0},
        Fault_Case{"node ID 0x7F passes", [](auto& p) { p.CANopen_IDDev = "0x7F"; }, 0},
        Fault_Case{"node ID with a leading blank passes", [](auto& p) { p.CANopen_IDDev = " 5"; }, 0},
        Fault_Case{"node ID with a trailing blank", [](auto& p) { p.CANopen_IDDev = "5 "; }, 855},
        Fault_Case{"node ID 128", [](auto& p) { p.CANopen_IDDev = "128"; }, 855},
        Fault_Case{"node ID 0", [](auto& p) { p.CANopen_IDDev = "0"; }, 855},
        Fault_Case{"node ID abc", [](auto& p) { p.CANopen_IDDev = "abc"; }, 855},
        Fault_Case{"node ID with a dot", [](auto& p) { p.CANopen_IDDev = "1."; }, 855},
        Fault_Case{"delay 300 without network start passes", [](auto& p) { p.CANopen_Delay = "300"; }, 0},
        Fault_Case{"delay 300 with network start", [](auto& p) {
            p.CANopen_Network_Start = true; p.CANopen_Delay = "300"; }, 856},
        Fault_Case{"delay 255 with network start passes", [](auto& p) {
            p.CANopen_Network_Start = true; p.CANopen_Delay = "255"; }, 0},
        Fault_Case{"SDO time-out 100000 passes", [](auto& p) { p.CANopen_SDO_TimeOut = "100000"; }, 0},
        Fault_Case{"SDO time-out 100001", [](auto& p) { p.CANopen_SDO_TimeOut = "100001"; }, 857},
        Fault_Case{"SDO time-out -1", [](auto& p) { p.CANopen_SDO_TimeOut = "-1"; }, 857},
        Fault_Case{"poll time 10000000 passes", [](auto& p) { p.NTP_Poll_Time = "10000000"; }, 0},
        Fault_Case{"poll time 10000001", [](auto& p) { p.NTP_Poll_Time = "10000001"; }, 925},
        Fault_Case{"poll time empty", [](auto& p) { p.NTP_Poll_Time = ""; }, 925},
        Fault_Case{"name, server and bit rate are not checked", [](auto& p) {
            // None of these three fields has a check: an 80-character name, an empty server and a
            // negative bit-rate index all pass. The window's name box limits input to 31
            // characters.
            p.Eth_Conn_Device_Name = QString(80, 'x'); p.NTP_Server_URL = ""; p.CANopen_BAUDRATE = -7; }, 0},
        Fault_Case{"IP reported before the node ID", [](auto& p) {
            // Two faults at once: the earlier check wins, so the IP message is reported and the
            // node ID is not.
            p.OPC_UA_Client_IP[0] = "300"; p.CANopen_IDDev = "0"; }, 806}),
    [](const ::testing::TestParamInfo<Fault_Case>& instance) {
        std::string name;
        for (const char* c = instance.param.Name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(Communication_Parameters_Validation_Order, FaultsAreReportedOneAtATimeInCheckOrder)
{
    // Every field wrong and every condition on: fixing the reported field each time must walk
    // through all twenty-four checks in their order.
    Communication_Parameters p;
    // Turning on all three conditions brings the DNS, gateway and delay checks into play, so every
    // check can fire.
    p.Eth_Conn_Enable_DNS = true;
    p.OPC_UA_Client_EN_GAT = true;
    p.CANopen_Network_Start = true;
    // The fields are collected in check order: primary DNS, secondary DNS, IP, mask and gateway
    // (four each, twenty in all), then node ID, delay, SDO time-out and poll time.
    std::vector<QString*> fields;
    for (auto* group : {&p.Eth_Conn_Primary_DNS, &p.Eth_Conn_Secondary_DNS, &p.OPC_UA_Client_IP, &p.OPC_UA_Client_SM,
                        &p.OPC_UA_Client_GAT})
        for (QString& f : *group)
            fields.push_back(&f);
    fields.insert(fields.end(), {&p.CANopen_IDDev, &p.CANopen_Delay, &p.CANopen_SDO_TimeOut, &p.NTP_Poll_Time});
    // "-2" is outside the range of every check, so each field starts out failing.
    for (QString* f : fields)
        *f = "-2";

    const std::vector<int> expected = {3412, 3413, 3414, 3415, 3416, 3417, 3418, 3419, 806, 807, 808, 809,
                                       810,  811,  812,  813,  814,  815,  816,  817,  855, 856, 857, 925};
    ASSERT_EQ(fields.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // After each report, the reported field is set to "1", which passes every check, so the
        // next check in order must be the one that surfaces. If the order were different, a step
        // would report the wrong index.
        EXPECT_EQ(Communication_Parameters_Fault(p), expected[i]) << "step " << i;
        *fields[i] = "1";
    }
    EXPECT_EQ(Communication_Parameters_Fault(p), 0);
}

TEST(Communication_Parameters_Validation_Order, ControlloDatiShowsOneErrorFromTheTextTable)
{
    Text_Table texts;
    texts.Load_Default_Texts();
    Scripted_Prompter ask;
    Communication_Parameters p;
    // A default record passes, and nothing is shown to the user.
    EXPECT_TRUE(Controllo_Dati(p, texts, ask));
    EXPECT_TRUE(ask.Messages.empty());

    // Both fields are wrong, but only the node ID message, the earlier check, may be shown; the
    // SDO fault stays silent.
    p.CANopen_IDDev = "128";
    p.CANopen_SDO_TimeOut = "x";
    EXPECT_FALSE(Controllo_Dati(p, texts, ask));
    ASSERT_EQ(ask.Messages.size(), 1u);
    EXPECT_EQ(S(ask.Messages[0].Kind), "error");
    EXPECT_EQ(S(ask.Messages[0].Text), "Error CANopen!! ID Device must be between 1 and 127");

    // The message is read from the table when the check runs, so changing entry 855 changes what
    // the user sees.
    texts.Set_Text(855, "Fehler Knoten");
    ask.Clear();
    EXPECT_FALSE(Controllo_Dati(p, texts, ask));
    EXPECT_EQ(S(ask.Last()), "Fehler Knoten");
}
