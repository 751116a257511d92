#pragma once
// Small helpers over pugixml for the project's XML files: loading with a clear difference between
// a missing file and a malformed one, Qt-string access to element text and attributes, and
// atomic saving.
#include "common/atomic_file.h"
#include <QString>
#include <QStringList>
#include <pugixml.hpp>
#include <utility>
#include <vector>

namespace swx {

enum class Xml_Load_Status { Ok, Missing, Malformed };

struct Xml_Load_Result {
    Xml_Load_Status Status = Xml_Load_Status::Missing;
    QString Error; // readable reason naming the file, for Malformed
    bool ok() const { return Status == Xml_Load_Status::Ok; }
};

// Loads `path` into `doc` (comments kept). A file that does not exist gives Missing. A file that
// cannot be read (a folder, no permission, larger than 64 MiB) or is not a well-formed XML 1.0
// document gives Malformed with a reason that starts with the file's name, e.g.
// "ParGen.xml: line 3, column 12: a bare "&" (write it as "&amp;")."; nothing is taken from it.
Xml_Load_Result Load_Xml_File(const QString& path, pugi::xml_document& doc);
// The same for bytes already in memory; `fileName` names them in the reason.
Xml_Load_Result Load_Xml_Bytes(const QByteArray& data, const QString& fileName, pugi::xml_document& doc);

// The first element at document level (the root), or an empty node.
pugi::xml_node First_Node(const pugi::xml_document& doc);
// The first child element named `name`, or an empty node.
pugi::xml_node Child(pugi::xml_node node, const char* name);
// The child elements of `node` in document order.
std::vector<pugi::xml_node> Children(pugi::xml_node node);
// The text of an element (its first text or CDATA child), or empty.
QString Element_Text(pugi::xml_node node);
// The text of the child `name`, and whether that child exists.
QString Child_Text(pugi::xml_node node, const char* name, bool* present = nullptr);
// Sets the element's text, replacing any former text.
void Set_Element_Text(pugi::xml_node node, const QString& text);
// Appends a child element holding `text`.
pugi::xml_node Add_Text_Element(pugi::xml_node parent, const char* name, const QString& text);
// An attribute's value, and whether it exists.
QString Attribute(pugi::xml_node node, const char* name, bool* present = nullptr);
void Set_Attribute(pugi::xml_node node, const char* name, const QString& value);
// The attributes of `node` in document order, as (name, value).
std::vector<std::pair<QString, QString>> Attributes(pugi::xml_node node);
// Appends a comment node at document level (or under `parent`).
pugi::xml_node Add_Comment(pugi::xml_node parent, const QString& text);

// Reads one project file and keeps the first fault only, as a reason that names the file:
// "The file <name> cannot be <verb>: <what>."
class Xml_Fault_Reader {
public:
    Xml_Fault_Reader(const QString& path, const QString& verb);
    QString Error;

    // Records `what` unless a fault is already recorded; always returns false.
    bool Fail(const QString& what);
    // The child element `name` of `parent`, or a fault saying that `where` lacks it.
    bool Need_Child(pugi::xml_node parent, const char* name, const QString& where, pugi::xml_node& out);

private:
    QString File;
    QString Verb;
};

// Serialises `doc` as UTF-8 with two-blank indentation and no XML declaration (the project's
// files start with their root element) unless `declaration` is set.
QByteArray Xml_To_Bytes(const pugi::xml_document& doc, bool declaration = false);
// Saves `doc` atomically to `path`; on failure returns false with a reason naming the file.
bool Save_Xml_File(const pugi::xml_document& doc, const QString& path, QString* error = nullptr,
                   bool declaration = false, File_Access access = File_Access::Default);

} // namespace swx
