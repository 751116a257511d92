#include "analysis/loaded_project.h"

#include <QDateTime>
#include <QFileInfo>

#include "common/int_text.h"
#include "common/xml_util.h"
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
    for (int f = 0; f < 5; ++f)
        Load_File(projectDir, Project_File(f));
}

bool Loaded_Project::Update(const QString& projectDir)
{
    if (projectDir != Dir) {
        Load(projectDir);
        return true;
    }
    bool any = false;
    for (int f = 0; f < 5; ++f) {
        const Project_File file = Project_File(f);
        if (Stamp_Of(projectDir + QLatin1Char('/') + Project_File_Name(file)) == Stamps[f])
            continue;
        std::erase_if(Faults, [file](const Load_Fault& fault) { return fault.File == file; });
        Load_File(projectDir, file);
        any = true;
    }
    return any;
}

Loaded_Project::Stamp Loaded_Project::Stamp_Of(const QString& path)
{
    const QFileInfo info(path);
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
        Namespace_Texts.clear();
        const OPC_UA_Load_Result servers = Load_OPC_UA_Client(path, Servers);
        if (!servers.ok())
            Faults.push_back({file, servers.Error});
        else if (servers.Status == OPC_UA_Load_Result::Kind::Ok)
            Namespace_Texts = Wide_Namespace_Texts(path);
        return;
    }
    case Project_File::SDO_Server:
    case Project_File::SDO_Client:
    case Project_File::PDO: {
        Rule_Tables& tables = file == Project_File::SDO_Server   ? Sdo_Server
                              : file == Project_File::SDO_Client ? Sdo_Client
                                                                 : Pdo;
        const Rule_File_Result r = Load_Rule_File(path, tables);
        if (r.Status == Rule_File_Status::Malformed)
            Faults.push_back({file, r.Error});
        return;
    }
    }
}

Project_View Loaded_Project::View() const
{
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

std::vector<Namespace_Text> Wide_Namespace_Texts(const QString& path)
{
    std::vector<Namespace_Text> out;
    pugi::xml_document doc;
    if (!Load_Xml_File(path, doc).ok())
        return out;
    const pugi::xml_node list = Child(Child(doc, "OPC_UA_Client"), "OPC_UA_Server_List");
    int server = 0;
    for (pugi::xml_node s : Children(list)) {
        ++server;
        const pugi::xml_node vars = Child(s, "OPC_UA_Variables");
        const char* const tables[] = {"OPC_UA_Read_Var", "OPC_UA_Write_Var"};
        for (int t = 0; t < 2; ++t) {
            int row = 0;
            for (pugi::xml_node v : Children(Child(vars, tables[t]))) {
                ++row;
                const QString text = Attribute(v, "NameSpaceIndex");
                const std::optional<std::int32_t> n = Parse_Int32(text);
                if (n && (*n < 0 || *n > 65535))
                    out.push_back({server, t, row, text});
            }
        }
    }
    return out;
}

} // namespace swx
