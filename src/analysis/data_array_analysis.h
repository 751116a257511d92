#pragma once
// The data-array analysis of one project: for every byte of the converter's 1500-byte data array,
// the rules and variables that read it and those that write it, and the findings of the checks
// that no editor makes on its own (one byte written twice, a byte read that nothing writes, a
// position outside the array, clashing or reserved COB-IDs, SDO server objects listed twice,
// values the banks would cut).
//
// Every finding names the entries it concerns by file, table and row (Entry_Ref), so that a
// window can list the findings and open the editor at the row, and the command-line tool can
// print them with their names and mnemonics. The analysis reads the editors' records; what it
// reads from where is gathered in a Project_View, so an editor can put its unsaved tables in
// place of the stored file. Names and mnemonics are read from those records when asked for, so
// the records must outlive the analysis' Name, Mnemonic, Entry_Text and Message.
#include "canopen/rule_sets.h"
#include "opcua/opcua_client_file.h"
#include "opcua/opcua_model.h"
#include "params/communication_parameters.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace swx {

// The five files of a project, in the order the tool reports them.
enum class Project_File { ParGen, OPC_UA_Client, SDO_Server, SDO_Client, PDO };
// "ParGen.xml", "OPC_UA_Client.xml", "SDO_Server_CANopen.xml", "SDO_Client_CANopen.xml", "PDO_CANopen.xml".
QString Project_File_Name(Project_File file);

// Where an entry of the project lives. The kinds of entry:
// - a rule row: File is one of the three rule files, Table 0 or 1 (the file's first or second
//   table element), Row from 1;
// - an OPC UA variable: File OPC_UA_Client, Server from 1, Table 0 (read list) or 1 (write
//   list), Row from 1 within its list;
// - an OPC UA server: File OPC_UA_Client, Server from 1, Table -1, Row 0;
// - a whole file (ParGen.xml's fields, a file that cannot be loaded): Table -1, Server 0, Row 0.
struct Entry_Ref {
    Project_File File = Project_File::ParGen;
    int Server = 0;
    int Table = -1;
    int Row = 0;
    // A disabled variable, any variable of a disabled server, or a disabled server: listed,
    // never in conflict.
    bool Enabled = true;

    // The table's element in its file: "SDO_Read", "SDO_Write", "Receive_PDO", "Transmit_PDO",
    // "OPC_UA_Read_Var", "OPC_UA_Write_Var"; empty for a server or a whole file.
    QString Table_Name() const;
};

// A run of neighbouring bytes of the data array that one entry uses: a variable's bytes, or one
// position of a rule.
struct Byte_Span {
    int Entry;          // index into Data_Array_Analysis::Entries
    std::int16_t First; // first byte, 0..1499
    std::int16_t Count; // bytes, at least 1; the run ends within the array
    std::uint8_t Bits;  // the bits of each byte used: 0xFF, or one bit for a Boolean at its start bit
    bool Writes;        // true: the entry puts data into the array; false: it takes data from it
    bool Enabled;
};

// One use of one byte by one entry.
struct Byte_Use {
    int Entry;
    std::uint8_t Bits;
    bool Writes;
    bool Enabled;
};

// What uses one byte, for drawing the map: the uses by enabled readers and writers and by
// disabled entries, the bits written and the bits written more than once.
struct Byte_Summary {
    int Readers = 0;
    int Writers = 0;
    int Disabled = 0;
    std::uint8_t Written = 0;
    std::uint8_t Shared = 0;
};

enum class Severity { Warning, Error };

enum class Finding_Kind {
    Load_Error,          // a file that cannot be loaded (its entries are missing from the analysis)
    Shared_Write,        // a byte (or a bit of it) with more than one writer
    Unwritten_Read,      // a byte read that nothing writes
    Outside_Array,       // a position that is not 0..1499, or a range running past 1499
    Duplicate_Cob_Id,    // two receive PDOs, or two transmit PDOs, with one COB-ID
    Rx_Tx_Cob_Id,        // a receive and a transmit PDO with one COB-ID
    Reserved_Cob_Id,     // a COB-ID that CANopen reserves or assigns to another object
    Duplicate_Sdo_Object,// one index/sub-index pair in more than one SDO server rule
    Sub_Index_Zero,      // an SDO server rule at sub-index 0 beside rules at higher sub-indexes
    Value_Cut,           // a value the banks would silently cut to fit their field
};
// Stable names for machine output: "load-error", "shared-write", "unwritten-read",
// "outside-array", "duplicate-cob-id", "rx-tx-cob-id", "reserved-cob-id",
// "duplicate-sdo-object", "sub-index-zero", "value-cut".
const char* Finding_Kind_Name(Finding_Kind kind);
const char* Severity_Name(Severity level); // "error" or "warning"

struct Finding {
    Severity Level = Severity::Error;
    Finding_Kind Kind = Finding_Kind::Load_Error;
    std::vector<int> Entries; // indexes into Data_Array_Analysis::Entries, ascending
    int First_Byte = -1;      // the run of data-array bytes concerned (Shared_Write, Unwritten_Read)
    int Last_Byte = -1;
    QString Field;            // the attribute or element at fault, e.g. "Address_B3", "COB-ID"
    QString Value;            // its text, or the number concerned
    QString Detail;           // a reason (load errors) or what a reserved COB-ID belongs to
};

// A file of the project that could not be loaded: reported as an error.
struct Load_Fault {
    Project_File File;
    QString Reason;
};

// What the analysis reads (Loaded_Project gives it for a project folder). A null pointer reads
// as an absent file: nothing to analyse there.
struct Project_View {
    const Communication_Parameters* Params = nullptr;
    const OPC_UA_Server_List* Servers = nullptr;
    const std::vector<Namespace_Text>* Namespace_Texts = nullptr;
    const Rule_Tables* Sdo_Server = nullptr;
    const Rule_Tables* Sdo_Client = nullptr;
    const Rule_Tables* Pdo = nullptr;
    const std::vector<Load_Fault>* Load_Faults = nullptr;
};

class Data_Array_Analysis {
public:
    static constexpr int Array_Size = device::Data_Array_Size;

    std::vector<Entry_Ref> Entries;
    std::vector<Finding> Findings;
    // Every run of bytes used, in entry order, disabled entries included.
    std::vector<Byte_Span> Spans;
    // One summary per byte, 0..1499.
    std::vector<Byte_Summary> Summary;

    // Every use of byte b (0..1499) in entry order, disabled entries included (an entry that
    // names the byte twice is listed twice).
    std::vector<Byte_Use> Uses(int b) const;

    // The display name of a variable or the address of a server (empty for other entries), and
    // the entry's mnemonic, read from the records the analysis was made from.
    QString Name(int entry) const;
    QString Mnemonic(int entry) const;
    // One line naming the entry, e.g. 'PDO_CANopen.xml, Receive_PDO, row 3, mnemonic "pump"' or
    // 'OPC_UA_Client.xml, server 2, OPC_UA_Read_Var, row 5 "Speed"'.
    QString Entry_Text(int entry) const;

    int Errors() const;
    int Warnings() const;
    // True when the finding names an entry of `file` (and, when `table` is 0 or 1, of that table;
    // for OPC_UA_Client, when `server` is not 0, of that server).
    bool Concerns(const Finding& finding, Project_File file, int table = -1, int server = 0) const;
    // The finding in English, without its severity, e.g.
    // 'bytes 300-301 are written by 2 entries: <entry>; <entry>'.
    QString Message(const Finding& finding) const;

    // The records the analysis was made from.
    Project_View Source;
};

Data_Array_Analysis Analyse_Data_Array(const Project_View& project);

} // namespace swx
