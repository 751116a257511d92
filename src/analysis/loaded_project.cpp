/*
 * Loads the five project files into the records that the data-array analysis reads. For each file
 * it keeps a stamp of size and modification time, so Update reads again only the files whose stamp
 * changed, or every file when the folder differs. Preload reads OPC_UA_Client.xml on another
 * thread and keeps the future in Pending. Load_File takes that reading when its path and stamp
 * still match the file, and otherwise reads the file itself. Faults gathers the errors of files
 * that could not be loaded, and View hands out pointers to the records.
 */
#include "analysis/loaded_project.h"

#include <QDateTime>
#include <QFileInfo>

#include "opcua/opcua_client_file.h"

namespace swx {

Loaded_Project::Loaded_Project()
    : Sdo_Server(Sdo_Server_Rules())
    , Sdo_Client(Sdo_Client_Rules())
    , Pdo(Pdo_Rules())
{
}

void Loaded_Project::Load(const QString& projectDir)
{
    Faults.clear();
    Namespace_Texts.clear();
    Dir = projectDir;
    // The five Project_File values are taken as 0 to 4, the same indices Stamps uses.
    for (int f = 0; f < 5; ++f)
        Load_File(projectDir, Project_File(f));
}

bool Loaded_Project::Update(const QString& projectDir)
{
    // Another folder replaces everything: Load clears Faults and Namespace_Texts and reads all
    // five files.
    if (projectDir != Dir) {
        Load(projectDir);
        return true;
    }
    bool any = false;
    for (int f = 0; f < 5; ++f) {
        const Project_File file = Project_File(f);
        // A file that appears or disappears changes its stamp and is read again; one still missing
        // keeps {-1, -1} and is skipped.
        if (Stamp_Of(projectDir + QLatin1Char('/') + Project_File_Name(file)) == Stamps[f])
            continue;
        // Only this file's old faults are dropped, so a repaired file loses its fault while the
        // faults of the other files stay.
        std::erase_if(Faults, [file](const Load_Fault& fault) { return fault.File == file; });
        Load_File(projectDir, file);
        any = true;
    }
    return any;
}

void Loaded_Project::Preload(const QString& projectDir)
{
    const QString path = projectDir + QLatin1Char('/') + Project_File_Name(Project_File::OPC_UA_Client);
    // Nothing to do when the records already hold the file as it is.
    if (projectDir == Dir && Stamp_Of(path) == Stamps[int(Project_File::OPC_UA_Client)])
        return;
    // A reading still under way is waited for and dropped (its future's destructor waits).
    Pending = std::async(std::launch::async, [path] {
        auto r = std::make_unique<OPC_UA_Reading>();
        r->Path = path;
        // The stamp is taken before the read, so a file changed during the read no longer matches
        // at Load_File and this reading is dropped.
        r->At = Stamp_Of(path);
        r->Result = Load_OPC_UA_Client(path, r->Servers, &r->Wide);
        return r;
    });
}

Loaded_Project::Stamp Loaded_Project::Stamp_Of(const QString& path)
{
    const QFileInfo info(path);
    // {-1, -1} differs from the initial {-2, -2}, so a missing file still counts as changed the
    // first time.
    if (!info.exists())
        return {-1, -1};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

void Loaded_Project::Load_File(const QString& projectDir, Project_File file)
{
    const QString path = projectDir + QLatin1Char('/') + Project_File_Name(file);
    Stamps[int(file)] = Stamp_Of(path);
    switch (file) {
    case Project_File::ParGen: {
        const Xml_Load_Result params = Load_Communication_Parameters(path, Params);
        if (params.Status == Xml_Load_Status::Malformed)
            Faults.push_back({file, params.Error});
        return;
    }
    case Project_File::OPC_UA_Client: {
        if (Pending.valid()) {
            // get() waits for a reading still under way and empties the future, so a reading is
            // taken at most once; one made for another path or an older file is discarded here.
            const std::unique_ptr<OPC_UA_Reading> early = Pending.get();
            if (early->Path == path && early->At == Stamps[int(file)]) {
                Servers = std::move(early->Servers);
                Namespace_Texts = std::move(early->Wide);
                if (!early->Result.ok())
                    Faults.push_back({file, early->Result.Error});
                return;
            }
        }
        const OPC_UA_Load_Result servers = Load_OPC_UA_Client(path, Servers, &Namespace_Texts);
        if (!servers.ok())
            Faults.push_back({file, servers.Error});
        return;
    }
    case Project_File::SDO_Server:
    case Project_File::SDO_Client:
    case Project_File::PDO: {
        Rule_Tables& tables = file == Project_File::SDO_Server   ? Sdo_Server
                              : file == Project_File::SDO_Client ? Sdo_Client
                                                                 : Pdo;
        const Rule_File_Result r = Load_Rule_File(path, tables);
        // Only a Malformed status adds a fault; any other status keeps what the loader left in the
        // tables.
        if (r.Status == Rule_File_Status::Malformed)
            Faults.push_back({file, r.Error});
        return;
    }
    }
}

Project_View Loaded_Project::View() const
{
    // The view holds pointers into this object, not copies, so it must not outlive it.
    Project_View v;
    v.Params = &Params;
    v.Servers = &Servers;
    v.Namespace_Texts = &Namespace_Texts;
    v.Sdo_Server = &Sdo_Server;
    v.Sdo_Client = &Sdo_Client;
    v.Pdo = &Pdo;
    v.Load_Faults = &Faults;
    return v;
}

} // namespace swx
