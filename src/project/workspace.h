#pragma once
// The process-wide workspace state: the program's folders, the active project, the
// per-editor file paths, the remembered device address, the update choices, the language and the
// option flags; the settings file Orvale.xml; creating, listing, finding and opening projects.
#include "project/workspace_folder.h"

#include <QString>
#include <QStringList>

namespace swx {

class Text_Table;

class Workspace {
public:
    // `dirProgram` is the folder of the program file (a temporary folder in tests);
    // `dirWorkspace` the folder the program writes into (project/workspace_folder.h), empty for
    // the program's folder itself.
    explicit Workspace(const QString& dirProgram, const QString& dirWorkspace = QString());

    // Folders; no path ends with a separator. The program's folder holds what comes with the
    // program (the updater, LANGUAGE); the workspace folder holds what the program writes: the
    // settings file, PROJECTS, MASTER, PKI and the update job.
    QString Dir_Program;
    QString Dir_Workspace;
    // Why Dir_Workspace is the folder it is (shown in the about window).
    Workspace_Source Workspace_From = Workspace_Source::Program_Folder;
    QString Dir_Master;
    QString Dir_Projects;
    QString Dir_Language;

    QString Project_Name;
    QString Project_Dir;

    // The seventeen per-editor paths, in the order of project_files::Editor_Files; the five below
    // are the ones the editors use.
    QStringList Files;
    QString File_ParGen;
    QString File_OPC_UA_Client;
    QString File_SDO_Server_CANopen;
    QString File_SDO_Client_CANopen;
    QString File_PDO_CANopen;

    QString Last_IP_Address = QStringLiteral("192.168.2.205");
    int Update_Option = 0;
    bool Read_Back = true;
    QString Language = QStringLiteral("English");
    bool Enable_Internet = false;
    bool Enable_Update = false;
    bool Enable_Jump_Field_Tables = false;
    bool Double_Click_Auto_Size = false;

    QString SW_Code = QStringLiteral("SWX9K41");
    QString SW_Desc = QStringLiteral("OCP UA Client / CANopen - Converter");
    QString SW_Title = QStringLiteral("Brontel - Configurator SWX9K41 - OCP UA Client / CANopen ");

    // Start-up steps 3 to 5 and 9: folders (created when missing), settings, active project.
    void Start_Up();
    // Creates the workspace folder (with its parents), then the MASTER, PROJECTS and LANGUAGE
    // folders when missing (failures are ignored).
    void Create_Folders();
    // Reads Orvale.xml into the state, with a fallback per group. A file that cannot be read or
    // is not well-formed gives the fallbacks as a whole and leaves its reason in Settings_Error;
    // the file itself stays as it is until the next Save_Setting.
    void Read_Settings();
    // Why the settings file could not be used at the last Read_Settings (empty when it could, or
    // when there was none).
    QString Settings_Error;
    // Rewrites Orvale.xml whole from the state. Returns false (with a reason) when it can't.
    bool Save_Setting(QString* error = nullptr) const;
    QString Settings_Path() const;
    // Makes the stored project active when its folder exists.
    void Determine_Active_Project();
    // Recomputes the per-editor paths from Project_Dir.
    void Set_Files();

    bool Project_Active() const { return !Project_Dir.isEmpty(); }
    QString Project_Path(const QString& name) const;

    // Whether `name` names one folder inside PROJECTS: not empty, no path separator, not "." or
    // "..", no NUL character.
    static bool Is_Project_Folder_Name(const QString& name);
    // Creates the project `name` and makes it active. Returns 0 on success, otherwise the
    // text-table index of the error message (Txt::Project_Name_Empty, Project_Name_Not_Valid or
    // Project_Folder_Exists, in texts/text_ids.h).
    int Create_Project(const QString& name);
    // The project folders in file-system order.
    QStringList Load_Existing_Configuration() const;
    // Index of `name` in `list` comparing a..z case-insensitively, or -1.
    static int Search_Open_Conf(const QString& name, const QStringList& list);
    // Opens the chosen project; an empty name leaves no project active.
    void Open_Project(const QString& name);
    // Language loading with the English fallback: defaults, then <Language>.lng, else English.lng.
    // A language is the plain name of a file in LANGUAGE; any other name falls back to English.
    void Load_Language(Text_Table& table);
    // Whether `name` can name a language file inside LANGUAGE: not empty, no path separator or
    // drive colon, not "." or "..", no NUL or other control character.
    static bool Is_Language_Name(const QString& name);
};

} // namespace swx
