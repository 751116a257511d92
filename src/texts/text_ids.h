#pragma once
// Text-table entries of the messages the code shows or returns, by meaning. The numbers are the
// entries of the language files and must not change. Captions and hints of the windows are read
// by number in each window's Set_Lang, beside the control they label.

namespace swx::Txt {

// Main window.
inline constexpr int Project_Not_Valid = 18;            // "Error! Project not Valid"

// New configuration: the name typed.
inline constexpr int Project_Name_Not_Valid = 105;      // "Error! Name project is not valid"
inline constexpr int Project_Folder_Exists = 106;       // "... because directory already exists"
inline constexpr int Project_Name_Empty = 107;          // "Error! Name Project is not valid"

// Options: the question before a language change, in three pieces around the two names:
// "Do you want to change the Language from " <old> " to " <new> "?".
inline constexpr int Change_Language_From = 316;
inline constexpr int Change_Language_To = 317;
inline constexpr int Change_Language_End = 318;

// Communication parameters: the first of four entries, one per address byte.
inline constexpr int OPC_UA_Client_IP_Byte_1 = 806;
inline constexpr int OPC_UA_Client_Subnet_Mask_Byte_1 = 810;
inline constexpr int OPC_UA_Client_Gateway_Byte_1 = 814;
inline constexpr int Primary_DNS_Byte_1 = 3412;
inline constexpr int Secondary_DNS_Byte_1 = 3416;
// Communication parameters: single fields.
inline constexpr int CANopen_Node_Id_Range = 855;
inline constexpr int CANopen_Delay_Range = 856;
inline constexpr int SDO_Client_Timeout_Range = 857;
inline constexpr int NTP_Poll_Time_Range = 925;

// Rule tables: pasting a copied row.
inline constexpr int Overwrite_Used_Row = 1100;         // question: the row holds values already
inline constexpr int Copied_Row_Not_Valid = 1101;       // the copied row does not fit this table
inline constexpr int Nothing_Copied = 1102;             // no row of this table was copied

// OPC UA variables (patterns with the server and variable numbers, "%d").
inline constexpr int Read_Time_Empty = 1297;
inline constexpr int Read_Time_Not_Positive = 1298;
inline constexpr int Read_Position_Empty = 1299;
inline constexpr int Read_Position_Range = 1300;        // and the last position
inline constexpr int Write_Time_Empty = 1301;
inline constexpr int Write_Time_Not_Positive = 1302;
inline constexpr int Write_Position_Empty = 1303;
inline constexpr int Write_Position_Range = 1304;       // and the last position
inline constexpr int Read_Var_Array_Empty = 1319;
inline constexpr int Read_Variable_Start_Wrong = 1320;
inline constexpr int Read_Variable_Length_Wrong = 1321;
inline constexpr int Read_Text_Type_Array = 1322;       // String and ByteString cannot be arrays
inline constexpr int Read_Array_Start_Wrong = 1323;
inline constexpr int Read_Array_Length_Wrong = 1324;
inline constexpr int Read_Start_Bit_Empty = 1333;
inline constexpr int Read_Start_Bit_Range = 1334;
inline constexpr int Write_Start_Bit_Empty = 1335;
inline constexpr int Write_Start_Bit_Range = 1336;

} // namespace swx::Txt
