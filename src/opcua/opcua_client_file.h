#pragma once
// OPC_UA_Client.xml: the project's list of OPC UA servers with, per server, the variables read
// into the data array and the variables written from it. Loading into the editors' records,
// the check made before the list is saved (Controllo_Dati) and the atomic rewrite of the file.
//
// Layout: OPC_UA_Client / OPC_UA_Server_List / OPC_UA_Server* / OPC_UA_Variables /
// (OPC_UA_Read_Var | OPC_UA_Write_Var) / Variable*; every value is an attribute.
#include "opcua/opcua_model.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace swx {

class Text_Table;
class Prompter;

struct OPC_UA_Load_Result {
    enum class Kind { Ok, Missing, Failed };
    Kind Status = Kind::Missing;
    // For Failed: a readable reason naming the file and the place of the fault.
    QString Error;
    // A missing file is not an error: the list is simply empty.
    bool ok() const { return Status != Kind::Failed; }
};

// Replaces `list` with the servers of the file at `path`. A missing file gives an empty list.
// A NameSpaceIndex text of the file outside 0..65535, by server, list and row.
struct Namespace_Text {
    int Server = 0; // from 1
    int Table = 0;  // 0 read list, 1 write list
    int Row = 0;    // from 1
    QString Text;
};

// A file that cannot be parsed, lacks one of the structure elements or a required attribute,
// or holds a NameSpaceIndex that is not a whole number gives Failed and an EMPTY list: a list
// read only part-way is never handed out, so it can never replace the stored file.
// `wide`, when given, receives the NameSpaceIndex texts of a loaded file that the record's 16 bits
// cannot hold (outside 0..65535): the record keeps the cut value, the text tells what was meant.
OPC_UA_Load_Result Load_OPC_UA_Client(const QString& path, OPC_UA_Server_List& list,
                                      std::vector<Namespace_Text>* wide = nullptr);

// The first fault of a server list, as the text-table index of its message and the numbers the
// message carries (server and variable counted from 1, and the position limit where it applies).
struct OPC_UA_Fault {
    int Text_Index = 0;
    int Server = 0;
    int Variable = 0;
    std::optional<int> Limit;
};

// Checks every server (disabled ones too) and, within each, the enabled read variables and then
// the enabled write variables, in list order. No fault gives nullopt.
std::optional<OPC_UA_Fault> Check_OPC_UA_Server_List(const OPC_UA_Server_List& list);
// The fault's message from the text table with its "%d" placeholders filled in order.
QString OPC_UA_Fault_Message(const OPC_UA_Fault& fault, const Text_Table& texts);
// Checks the list; on a fault shows its message as an error box and returns false.
bool Controllo_Dati(const OPC_UA_Server_List& list, const Text_Table& texts, Prompter& ask);

// Builds the whole document from the list: attributes in their fixed order; write variables
// always carry VarArray "Var", Start "0" and Length "0".
void Build_OPC_UA_Client_Xml(const OPC_UA_Server_List& list, pugi::xml_document& doc);
// The file's bytes: those of that document saved with two-blank indentation and no declaration,
// written straight from the list.
QByteArray OPC_UA_Client_Xml_Bytes(const OPC_UA_Server_List& list);
// Writes the list to `path` atomically (no validation here). On failure returns false with a
// reason naming the file; the previous file is then untouched.
bool Save_OPC_UA_Client(const QString& path, const OPC_UA_Server_List& list, QString* error = nullptr);

// Each "%d" of `pattern` replaced by the next number of `numbers`, in order.
QString Fill_Numbers(const QString& pattern, std::initializer_list<int> numbers);

} // namespace swx
