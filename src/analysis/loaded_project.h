#pragma once
// The five files of a project folder, loaded as the editors load them, for the data-array
// analysis: ParGen.xml, OPC_UA_Client.xml and the three CANopen rule files.
#include "analysis/data_array_analysis.h"

#include <future>
#include <memory>

namespace swx {

class Loaded_Project {
public:
    Loaded_Project();

    // Loads the files of `projectDir`. A missing file gives the editor's defaults (no rows, no
    // servers); a file that cannot be loaded gives a Load_Fault and nothing from that file.
    void Load(const QString& projectDir);
    // Loads again only the files of `projectDir` whose size or modification time differ from the
    // last Load or Update (every file when the folder differs); returns whether any was loaded.
    bool Update(const QString& projectDir);
    // Starts reading OPC_UA_Client.xml of `projectDir` on another thread: of the five files it is
    // the one that takes long (about 30 MB for a full project). The next Load or Update
    // that reads that file takes this reading instead, if the file has not changed since.
    void Preload(const QString& projectDir);

    Communication_Parameters Params;
    OPC_UA_Server_List Servers;
    std::vector<Namespace_Text> Namespace_Texts;
    Rule_Tables Sdo_Server;
    Rule_Tables Sdo_Client;
    Rule_Tables Pdo;
    std::vector<Load_Fault> Faults;

    Project_View View() const;

private:
    void Load_File(const QString& projectDir, Project_File file);
    // Size and modification time (ms) of each file at its last load; -1 for a missing file.
    struct Stamp {
        qint64 Size = -2;
        qint64 Time = -2;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp Stamp_Of(const QString& path);
    QString Dir;
    Stamp Stamps[5];

    // A reading of OPC_UA_Client.xml made on another thread.
    struct OPC_UA_Reading {
        QString Path;
        Stamp At;
        OPC_UA_Server_List Servers;
        std::vector<Namespace_Text> Wide;
        OPC_UA_Load_Result Result;
    };
    std::future<std::unique_ptr<OPC_UA_Reading>> Pending;
};

} // namespace swx
