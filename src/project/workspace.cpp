/*
 * Keeps the folder paths, the active project and the settings for the whole program. The
 * constructor derives every folder from the program and workspace folders. Start_Up then creates
 * missing folders, reads Orvale.xml, checks the stored project and recomputes the per-editor
 * paths. Set_Files must run again whenever Project_Dir changes, as Create_Project and Open_Project
 * do. Read_Settings and Save_Setting use the same element names, so a saved file reads back into
 * the same state.
 */
#include "project/workspace.h"

#include "common/ascii_text.h"
#include "common/xml_util.h"
#include "project/project_files.h"
#include "texts/text_ids.h"
#include "texts/text_table.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace swx {


// Dir_Workspace is initialised from Dir_Program, which works because Dir_Program is declared
// before it in the class.
Workspace::Workspace(const QString& dirProgram, const QString& dirWorkspace)
    : Dir_Program(QDir::cleanPath(dirProgram))
    , Dir_Workspace(dirWorkspace.isEmpty() ? Dir_Program : QDir::cleanPath(dirWorkspace))
{
    Dir_Master = Dir_Workspace + QStringLiteral("/MASTER");
    Dir_Projects = Dir_Workspace + QStringLiteral("/PROJECTS");
    // The language files come with the program.
    Dir_Language = Dir_Program + QStringLiteral("/LANGUAGE");
    // Fills Files with its seventeen entries even before a project is known.
    Set_Files();
}

void Workspace::Start_Up()
{
    Create_Folders();
    Project_Name.clear();
    // Read_Settings sets Project_Name, Determine_Active_Project needs it to set Project_Dir, and
    // Set_Files reads Project_Dir, so the order of these steps matters.
    Read_Back = true;
    Read_Settings();
    Determine_Active_Project();
    Set_Files();
}

void Workspace::Create_Folders()
{
    // mkpath also creates missing parents. The three subfolders need only mkdir because their
    // parent exists by then.
    if (!QFileInfo(Dir_Workspace).isDir())
        QDir().mkpath(Dir_Workspace);
    for (const QString& d : {Dir_Master, Dir_Projects, Dir_Language})
        if (!QFileInfo(d).isDir())
            QDir().mkdir(d);
}

QString Workspace::Settings_Path() const
{
    return Dir_Workspace + QStringLiteral("/Orvale.xml");
}

void Workspace::Read_Settings()
{
    Project_Name.clear();
    Project_Dir.clear();
    // The fallbacks are set before reading, so a group missing from the file keeps its default
    // value.
    Last_IP_Address = QStringLiteral("192.168.2.205");
    Language = QStringLiteral("English");
    Enable_Internet = Enable_Update = Enable_Jump_Field_Tables = Double_Click_Auto_Size = false;

    Settings_Error.clear();
    pugi::xml_document doc;
    const Xml_Load_Result loaded = Load_Xml_File(Settings_Path(), doc);
    // Only a malformed file records a reason; any other failure to load leaves Settings_Error
    // empty and keeps the fallbacks.
    if (loaded.Status == Xml_Load_Status::Malformed)
        Settings_Error = loaded.Error;
    if (!loaded.ok())
        return;
    const pugi::xml_node root = First_Node(doc);

    bool present = false;
    // A value replaces its fallback only when its element is present.
    QString v = Child_Text(Child(root, "lastproj"), "projectname", &present);
    if (present)
        Project_Name = v;
    v = Child_Text(Child(root, "lastipadd"), "ipaddress", &present);
    if (present)
        Last_IP_Address = v;
    v = Child_Text(Child(root, "lastlang"), "language", &present);
    if (present)
        Language = v;
    const pugi::xml_node internet = Child(root, "lastinternet");
    // Only the exact text "1" turns a flag on; any other text reads as off.
    auto flag = [&](const char* name) { return Child_Text(internet, name) == QStringLiteral("1"); };
    Enable_Internet = flag("enable_internet");
    Enable_Update = flag("enable_update");
    Enable_Jump_Field_Tables = flag("enable_jump_field_tables");
    // This element name is mixed-case and must match the name written by Save_Setting.
    Double_Click_Auto_Size = flag("Double_Click_Auto_Size");
}

bool Workspace::Save_Setting(QString* error) const
{
    pugi::xml_document doc;
    // Update_Option and Read_Back are not written, so they are not kept between runs.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("Conf_Settings");
    Add_Text_Element(root.append_child("lastproj"), "projectname", Project_Name);
    Add_Text_Element(root.append_child("lastipadd"), "ipaddress", Last_IP_Address);
    Add_Text_Element(root.append_child("lastlang"), "language", Language);
    pugi::xml_node internet = root.append_child("lastinternet");
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    Add_Text_Element(internet, "enable_internet", flag(Enable_Internet));
    Add_Text_Element(internet, "enable_update", flag(Enable_Update));
    Add_Text_Element(internet, "enable_jump_field_tables", flag(Enable_Jump_Field_Tables));
    Add_Text_Element(internet, "Double_Click_Auto_Size", flag(Double_Click_Auto_Size));
    return Save_Xml_File(doc, Settings_Path(), error, false);
}

void Workspace::Determine_Active_Project()
{
    // A stored name that leads out of PROJECTS (a hand-edited settings file) opens nothing.
    if (Is_Project_Folder_Name(Project_Name) && QFileInfo(Project_Path(Project_Name)).isDir())
        Project_Dir = Project_Path(Project_Name);
    else
        Project_Dir.clear();
}

QString Workspace::Project_Path(const QString& name) const
{
    return Dir_Projects + QLatin1Char('/') + name;
}

void Workspace::Set_Files()
{
    auto path = [this](const char* name) { return Project_Dir + QLatin1Char('/') + QLatin1String(name); };
    Files.clear();
    // Files is cleared first so that repeated calls do not append a second set of seventeen paths.
    for (const char* name : project_files::Editor_Files)
        Files.append(path(name));
    File_ParGen = path(project_files::ParGen);
    File_OPC_UA_Client = path(project_files::OPC_UA_Client);
    File_SDO_Server_CANopen = path(project_files::SDO_Server_CANopen);
    File_SDO_Client_CANopen = path(project_files::SDO_Client_CANopen);
    File_PDO_CANopen = path(project_files::PDO_CANopen);
}

bool Workspace::Is_Project_Folder_Name(const QString& name)
{
    // A name is one folder inside PROJECTS: separators, "." and ".." would lead elsewhere.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QStringLiteral(".")
        && name != QStringLiteral("..") && !name.contains(QChar(0));
}

int Workspace::Create_Project(const QString& name)
{
    // An empty name is tested on its own to get its own message, although Is_Project_Folder_Name
    // would also reject it.
    if (name.isEmpty())
        return Txt::Project_Name_Empty;
    if (!Is_Project_Folder_Name(name))
        return Txt::Project_Name_Not_Valid;
    const QString dir = Project_Path(name);
    if (QFileInfo::exists(dir))
        return QFileInfo(dir).isDir() ? Txt::Project_Folder_Exists : Txt::Project_Name_Not_Valid;
    // mkdir, not mkpath, so the project is created only inside an existing PROJECTS folder.
    if (!QDir().mkdir(dir))
        return Txt::Project_Name_Not_Valid;
    // A failure to create the bin folder is ignored; the project becomes active anyway.
    QDir().mkpath(dir + QLatin1Char('/') + QLatin1String(project_files::Bin_Folder));
    Project_Name = name;
    Project_Dir = dir;
    Set_Files();
    return 0;
}

QStringList Workspace::Load_Existing_Configuration() const
{
    QStringList out;
    // Only subfolders are listed, in the order the iterator gives them, without sorting.
    QDirIterator it(Dir_Projects, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        out.append(it.fileName());
    }
    return out;
}

int Workspace::Search_Open_Conf(const QString& name, const QStringList& list)
{
    return Index_Ignoring_Ascii_Case(list, name);
}

void Workspace::Open_Project(const QString& name)
{
    if (name.isEmpty()) {
        Project_Name.clear();
        Project_Dir.clear();
    } else {
        // The name is not checked here; Set_Files below moves every per-editor path into the new
        // folder.
        Project_Name = name;
        Project_Dir = Project_Path(name);
    }
    Set_Files();
}

bool Workspace::Is_Language_Name(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

void Workspace::Load_Language(Text_Table& table)
{
    // The defaults come first, so the table has texts even when no language file can be read.
    table.Load_Default_Texts();
    // A name from a hand-edited settings file could lead out of LANGUAGE: only a plain file name
    // inside it is read.
    const QString chosen = Dir_Language + QLatin1Char('/') + Language + QStringLiteral(".lng");
    if (Is_Language_Name(Language) && QFileInfo(chosen).isFile()) {
        table.Load_Language_File(chosen);
        return;
    }
    // Language is reset to English even when English.lng is missing, so a later Save_Setting
    // stores English instead of the rejected name.
    Language = QStringLiteral("English");
    const QString english = Dir_Language + QStringLiteral("/English.lng");
    if (QFileInfo(english).isFile())
        table.Load_Language_File(english);
}

} // namespace swx
