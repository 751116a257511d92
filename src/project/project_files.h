#pragma once
// The names of the files in a project folder: the per-editor files (the shared code base knows
// seventeen; this converter's editors use five of them) and the two compiled banks in the bin
// folder. Everyone who opens a project file takes its name from here.
#include <array>

namespace swx::project_files {

// The per-editor files, in the order of Workspace::Files.
inline constexpr std::array<const char*, 17> Editor_Files = {
    "ParGen.xml",
    "OPC_UA_Client.xml",
    "BACnet_Slave_SetAccess.xml",
    "CAN_Rec_Frames.xml",
    "CAN_Send_Frames.xml",
    "SDO_Server_CANopen.xml",
    "SDO_Client_CANopen.xml",
    "PDO_CANopen.xml",
    "DMX_Default_Values.xml",
    "J1939_Rec_Frames.xml",
    "J1939_Send_Frames.xml",
    "NMEA_Rec_Frames.xml",
    "NMEA_Send_Frames.xml",
    "SNMP_Trap.xml",
    "KNX_SetAccess.xml",
    "MQTT_Set_Topic.xml",
    "NMEA_0183_Set_Access.xml",
};

// The five this converter's editors use.
inline constexpr const char* ParGen = Editor_Files[0];
inline constexpr const char* OPC_UA_Client = Editor_Files[1];
inline constexpr const char* SDO_Server_CANopen = Editor_Files[5];
inline constexpr const char* SDO_Client_CANopen = Editor_Files[6];
inline constexpr const char* PDO_CANopen = Editor_Files[7];

// The compiled banks, in the folder Bin_Folder of the project.
inline constexpr const char* Bin_Folder = "bin";
inline constexpr const char* Bank1 = "bank1.bin";
inline constexpr const char* Bank2 = "bank2.bin";

} // namespace swx::project_files
