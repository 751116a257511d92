/*
 * Runs the demo command: it writes a ready-made project into PROJECTS_DIR/Demo, with general
 * parameters, two OPC UA servers and the three CANopen rule files, all sharing one data array. It
 * refuses to run when Demo already exists, creates Demo and its bin folder, and then writes the
 * five files through Write_Files_Together. On success it prints the folder path. The exit code is
 * 2 for wrong usage and 1 for any error.
 */
#include "cli/demo_command.h"

#include "common/atomic_file.h"
#include "project/project_files.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <vector>

namespace {

// The converter sits at 192.168.2.205 on a plant network; its two OPC UA servers are the demo
// server of scripts/demo (127.0.0.1:4841), so that the scan and the tour work on one machine.
const char ParGen_Xml[] = R"(<Par_Gen>
  <OPC_UA_Client_IP1>192</OPC_UA_Client_IP1>
  <OPC_UA_Client_IP2>168</OPC_UA_Client_IP2>
  <OPC_UA_Client_IP3>2</OPC_UA_Client_IP3>
  <OPC_UA_Client_IP4>205</OPC_UA_Client_IP4>
  <OPC_UA_Client_SM1>255</OPC_UA_Client_SM1>
  <OPC_UA_Client_SM2>255</OPC_UA_Client_SM2>
  <OPC_UA_Client_SM3>255</OPC_UA_Client_SM3>
  <OPC_UA_Client_SM4>0</OPC_UA_Client_SM4>
  <OPC_UA_Client_GAT1>192</OPC_UA_Client_GAT1>
  <OPC_UA_Client_GAT2>168</OPC_UA_Client_GAT2>
  <OPC_UA_Client_GAT3>2</OPC_UA_Client_GAT3>
  <OPC_UA_Client_GAT4>1</OPC_UA_Client_GAT4>
  <OPC_UA_Client_EN_GAT>1</OPC_UA_Client_EN_GAT>
  <Eth_Conn_Device_Name>demo-converter</Eth_Conn_Device_Name>
  <Eth_Conn_DHCP_Cable>0</Eth_Conn_DHCP_Cable>
  <Eth_Conn_DHCP_WiFi>0</Eth_Conn_DHCP_WiFi>
  <Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS>
  <Eth_Conn_Primary_DNS1>192</Eth_Conn_Primary_DNS1>
  <Eth_Conn_Primary_DNS2>168</Eth_Conn_Primary_DNS2>
  <Eth_Conn_Primary_DNS3>2</Eth_Conn_Primary_DNS3>
  <Eth_Conn_Primary_DNS4>1</Eth_Conn_Primary_DNS4>
  <Eth_Conn_Secondary_DNS1>0</Eth_Conn_Secondary_DNS1>
  <Eth_Conn_Secondary_DNS2>0</Eth_Conn_Secondary_DNS2>
  <Eth_Conn_Secondary_DNS3>0</Eth_Conn_Secondary_DNS3>
  <Eth_Conn_Secondary_DNS4>0</Eth_Conn_Secondary_DNS4>
  <CANopen_IDDev>10</CANopen_IDDev>
  <CANopen_BAUDRATE>6</CANopen_BAUDRATE>
  <CANopen_Set_Operational>1</CANopen_Set_Operational>
  <CANopen_Network_Start>1</CANopen_Network_Start>
  <CANopen_Delay>5</CANopen_Delay>
  <CANopen_SDO_TimeOut>1000</CANopen_SDO_TimeOut>
  <NTP_Server_URL>pool.ntp.org</NTP_Server_URL>
  <NTP_Poll_Time>1000</NTP_Poll_Time>
</Par_Gen>
<!--SW_VERSION = 1.000-->
)";

// Data array, positions:
//   0..3 tank level (Float)    8..15 tank temperature (Double)   16 bit 0 pump running (Boolean)
//   18..19 pump speed (UInt16) 20..35 line state (String)        40..43 boiler pressure (Int32)
//   44..47 energy counter (UInt32)
//   200..201 speed set point, 202 bit 0 valve command, 203 bit 0 boiler enable (written to OPC UA)
// The OPC UA side fills 0..47; CANopen reads it (SDO server read rules, a transmit PDO, an SDO
// client write rule). CANopen fills 200..203 (SDO server write rule, a receive PDO, an SDO client
// read rule); the OPC UA write variables send it on.
const char OPC_UA_Client_Xml[] = R"(<OPC_UA_Client>
  <OPC_UA_Server_List>
    <OPC_UA_Server Enable="1" ServerAddress="opc.tcp://127.0.0.1:4841" Authorization="Anonymous" UserName="" Password="" Certificate="" PrivateKey="" SecurityType="None" SecurityPolicy="None" Mnemonic="Tank farm">
      <OPC_UA_Variables>
        <OPC_UA_Read_Var>
          <Variable Enable="1" DisplayName="Level" NodeType="String" NodeID="Plant.Tank1.Level" VarType="Float" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="0" Time="500" Position="0" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Tank 1 level"/>
          <Variable Enable="1" DisplayName="Temperature" NodeType="String" NodeID="Plant.Tank1.Temperature" VarType="Double" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="0" Time="1000" Position="8" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Tank 1 temperature"/>
          <Variable Enable="1" DisplayName="Running" NodeType="String" NodeID="Plant.Pump1.Running" VarType="Boolean" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="0" Time="250" Position="16" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Pump 1 running"/>
          <Variable Enable="1" DisplayName="Speed" NodeType="String" NodeID="Plant.Pump1.Speed" VarType="UInt16" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="0" Time="250" Position="18" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Pump 1 speed"/>
          <Variable Enable="1" DisplayName="State" NodeType="String" NodeID="Plant.Line.State" VarType="String" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="16" OnChange="0" OnCMD="0" OnTimer="0" Time="1000" Position="20" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Line state"/>
        </OPC_UA_Read_Var>
        <OPC_UA_Write_Var>
          <Variable Enable="1" DisplayName="SpeedSetpoint" NodeType="String" NodeID="Plant.Pump1.SpeedSetpoint" VarType="UInt16" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="1" OnCMD="0" OnTimer="0" Time="0" Position="200" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Pump 1 speed set point"/>
          <Variable Enable="1" DisplayName="Open" NodeType="String" NodeID="Plant.Valve1.Open" VarType="Boolean" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="1" OnCMD="0" OnTimer="0" Time="0" Position="202" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Valve 1 command"/>
        </OPC_UA_Write_Var>
      </OPC_UA_Variables>
    </OPC_UA_Server>
    <OPC_UA_Server Enable="1" ServerAddress="opc.tcp://127.0.0.1:4841" Authorization="Anonymous" UserName="" Password="" Certificate="" PrivateKey="" SecurityType="None" SecurityPolicy="None" Mnemonic="Boiler house">
      <OPC_UA_Variables>
        <OPC_UA_Read_Var>
          <Variable Enable="1" DisplayName="Pressure" NodeType="Numeric" NodeID="2001" VarType="Int32" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="0" Time="500" Position="40" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Boiler pressure"/>
          <Variable Enable="1" DisplayName="Energy" NodeType="Numeric" NodeID="2002" VarType="UInt32" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="0" OnCMD="0" OnTimer="0" Time="5000" Position="44" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Energy counter"/>
        </OPC_UA_Read_Var>
        <OPC_UA_Write_Var>
          <Variable Enable="1" DisplayName="Enable" NodeType="Numeric" NodeID="2003" VarType="Boolean" NameSpaceIndex="1" VarArray="Variable" Start="0" Length="0" OnChange="1" OnCMD="0" OnTimer="0" Time="0" Position="203" StartBit="0" Swap="0" Swap_Word="0" Swap_All="0" Mnemonic="Boiler enable"/>
        </OPC_UA_Write_Var>
      </OPC_UA_Variables>
    </OPC_UA_Server>
  </OPC_UA_Server_List>
</OPC_UA_Client>
)";

// In the SDO server rules, each row's NByte equals the number of Address_B fields it fills, and
// the unused fields stay empty. The read rows give out bytes 0..3 (4 bytes) and 18..19 (2 bytes).
// The write row fills 200..201, which the OPC UA write variable at Position 200 sends on.
const char SDO_Server_Xml[] = R"(<SDO_Server_CANopen>
  <SDO_Read>
    <row Index="0x2000" SubIndex="1" NByte="4" Address_B1="0" Address_B2="1" Address_B3="2" Address_B4="3" Mnemonic="Tank 1 level" />
    <row Index="0x2000" SubIndex="2" NByte="2" Address_B1="18" Address_B2="19" Address_B3="" Address_B4="" Mnemonic="Pump 1 speed" />
  </SDO_Read>
  <SDO_Write>
    <row Index="0x2100" SubIndex="0" NByte="2" Address_B1="200" Address_B2="201" Address_B3="" Address_B4="" Mnemonic="Pump 1 speed set point" />
  </SDO_Write>
</SDO_Server_CANopen>
<!--SW_VERSION = 1.000-->
)";

// Both SDO client rows address Device_ID 5 and move a single byte. The read row polls the remote
// entry into byte 203, which the Boiler enable write variable at Position 203 sends on. The write
// row sends byte 16, the pump running value, by Poll_Time and also on change.
const char SDO_Client_Xml[] = R"(<SDO_Client_CANopen>
  <SDO_Read>
    <row Device_ID="5" Index="0x6000" SubIndex="1" NByte="1" Poll_Time="100" Address_B1="203" Address_B2="" Address_B3="" Address_B4="" Mnemonic="Boiler enable switch" />
  </SDO_Read>
  <SDO_Write>
    <row Device_ID="5" Index="0x6200" SubIndex="1" NByte="1" Poll_Time="500" On_Change="Y" Address_B1="16" Address_B2="" Address_B3="" Address_B4="" Mnemonic="Pump 1 running lamp" />
  </SDO_Write>
</SDO_Client_CANopen>
<!--SW_VERSION = 1.000-->
)";

// In the PDO rules, Dimension equals the number of filled Address_B fields. The receive PDO fills
// byte 202, the valve command. The transmit PDO sends bytes 40..47 together in one frame: the
// Int32 pressure at 40..43 and the UInt32 counter at 44..47.
const char PDO_Xml[] = R"(<PDO_CANopen>
  <Receive_PDO>
    <row COB-ID="0x20A" Dimension="1" Address_B1="202" Address_B2="" Address_B3="" Address_B4="" Address_B5="" Address_B6="" Address_B7="" Address_B8="" TimeOut="1000" Mnemonic="Valve 1 command" />
  </Receive_PDO>
  <Transmit_PDO>
    <row COB-ID="0x18A" Dimension="8" Address_B1="40" Address_B2="41" Address_B3="42" Address_B4="43" Address_B5="44" Address_B6="45" Address_B7="46" Address_B8="47" Send_Time="500" On_Change="Y" Mnemonic="Boiler pressure and energy" />
  </Transmit_PDO>
</PDO_CANopen>
<!--SW_VERSION = 1.000-->
)";

} // namespace

int Run_Demo_Command(int argc, char** argv)
{
    // Exactly one argument, the folder that holds the projects, is accepted; anything else prints
    // the usage text and exits with 2.
    if (argc != 1) {
        std::fputs("usage: swx9k41-cli demo PROJECTS_DIR\n", stderr);
        return 2;
    }
    const QString projects = QString::fromLocal8Bit(argv[0]);
    // The demo always goes into a subfolder named Demo inside the given folder.
    const QString dir = QDir(projects).filePath(QStringLiteral("Demo"));
    // An existing Demo may hold the user's own edits: it is never overwritten.
    if (QFileInfo::exists(dir)) {
        // QFileInfo::exists is true for a file as well, so even a plain file named Demo stops the
        // command.
        std::fprintf(stderr, "error: %s already exists; remove it first to write the demo again\n",
                     qPrintable(QDir::toNativeSeparators(dir)));
        return 1;
    }
    // mkpath creates Demo, its bin folder and any missing parent folders of PROJECTS_DIR in one
    // call.
    if (!QDir().mkpath(dir + QLatin1Char('/') + QLatin1String(swx::project_files::Bin_Folder))) {
        std::fprintf(stderr, "error: cannot create the folder %s\n", qPrintable(QDir::toNativeSeparators(dir)));
        return 1;
    }
    namespace pf = swx::project_files;
    // Each entry pairs a full path inside Demo with the bytes of one of the XML texts above.
    const std::vector<swx::File_Content> files = {
        {QDir(dir).filePath(QLatin1String(pf::ParGen)), QByteArray(ParGen_Xml)},
        {QDir(dir).filePath(QLatin1String(pf::OPC_UA_Client)), QByteArray(OPC_UA_Client_Xml)},
        {QDir(dir).filePath(QLatin1String(pf::SDO_Server_CANopen)), QByteArray(SDO_Server_Xml)},
        {QDir(dir).filePath(QLatin1String(pf::SDO_Client_CANopen)), QByteArray(SDO_Client_Xml)},
        {QDir(dir).filePath(QLatin1String(pf::PDO_CANopen)), QByteArray(PDO_Xml)},
    };
    QString error;
    if (!swx::Write_Files_Together(files, &error)) {
        // The whole Demo folder is removed, including the bin folder created above, so the next
        // run does not stop at the exists check.
        QDir(dir).removeRecursively();
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
        return 1;
    }
    // Only the folder path goes to stdout, so a script can take it as its output.
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(dir)));
    return 0;
}
