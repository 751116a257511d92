/*
 * Checks a project's five editor files without windows and prints one line per file: its name,
 * then OK, a fault message or a load error. Each File_Validator pairs a file name from
 * project_files with a function that loads the file into that editor's data and then runs the
 * editor's own check. The three CANopen files share Validate_Rules and differ only in their
 * Rule_Set_Def. The exit code is 0 when every line reads OK and 1 otherwise.
 */
#include "cli/validate_command.h"

#include "canopen/rule_sets.h"
#include "opcua/opcua_client_file.h"
#include "params/communication_parameters.h"
#include "project/project_files.h"
#include "texts/text_table.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <vector>

namespace {

// What a file's line says after its name: "OK", the first fault message as the editor's window
// shows it (English), or "LOAD ERROR: <reason>". A missing file validates the editor's defaults.
using Validator = QString (*)(const QString& path, const swx::Text_Table& texts);

QString Validate_ParGen(const QString& path, const swx::Text_Table& texts)
{
    swx::Communication_Parameters params;
    const swx::Xml_Load_Result loaded = swx::Load_Communication_Parameters(path, params);
    if (loaded.Status == swx::Xml_Load_Status::Malformed)
        return QStringLiteral("LOAD ERROR: ") + loaded.Error;
    // A fault of 0 means valid; any other value is a text number looked up in the text table.
    const int fault = swx::Communication_Parameters_Fault(params);
    return fault == 0 ? QStringLiteral("OK") : texts.Text(fault);
}

QString Validate_OPC_UA_Client(const QString& path, const swx::Text_Table& texts)
{
    swx::OPC_UA_Server_List servers;
    const swx::OPC_UA_Load_Result loaded = swx::Load_OPC_UA_Client(path, servers);
    if (!loaded.ok())
        return QStringLiteral("LOAD ERROR: ") + loaded.Error;
    const std::optional<swx::OPC_UA_Fault> fault = swx::Check_OPC_UA_Server_List(servers);
    return fault ? swx::OPC_UA_Fault_Message(*fault, texts) : QStringLiteral("OK");
}

// The three CANopen rule files: their window's load and Controllo_dati.
QString Validate_Rules(const swx::Rule_Set_Def& def, const QString& path, const swx::Text_Table& texts)
{
    swx::Rule_Tables tables(def);
    const swx::Rule_File_Result loaded = swx::Load_Rule_File(path, tables);
    if (loaded.Status == swx::Rule_File_Status::Malformed)
        return QStringLiteral("LOAD ERROR: ") + loaded.Error;
    // An empty message from Controllo_Dati_Message means the tables passed.
    const QString message = swx::Controllo_Dati_Message(tables, texts);
    return message.isEmpty() ? QStringLiteral("OK") : message;
}
QString Validate_SDO_Server(const QString& path, const swx::Text_Table& texts)
{
    return Validate_Rules(swx::Sdo_Server_Rules(), path, texts);
}
QString Validate_SDO_Client(const QString& path, const swx::Text_Table& texts)
{
    return Validate_Rules(swx::Sdo_Client_Rules(), path, texts);
}
QString Validate_PDO(const QString& path, const swx::Text_Table& texts)
{
    return Validate_Rules(swx::Pdo_Rules(), path, texts);
}

struct File_Validator {
    const char* File_Name;
    Validator Check;
};

// One line per file, in this order.
const std::vector<File_Validator> Validators = {
    {swx::project_files::ParGen, Validate_ParGen},
    {swx::project_files::OPC_UA_Client, Validate_OPC_UA_Client},
    {swx::project_files::SDO_Server_CANopen, Validate_SDO_Server},
    {swx::project_files::SDO_Client_CANopen, Validate_SDO_Client},
    {swx::project_files::PDO_CANopen, Validate_PDO},
};

} // namespace

int Run_Validate_Command(int argc, char** argv)
{
    // Only a single project folder is accepted.
    if (argc != 1) {
        std::fputs("usage: swx9k41-cli validate PROJECT_DIR\n", stderr);
        return 2;
    }
    const QString projectDir = QDir::cleanPath(QString::fromLocal8Bit(argv[0]));
    if (!QFileInfo(projectDir).isDir()) {
        std::fprintf(stderr, "error: the project folder %s does not exist\n", projectDir.toUtf8().constData());
        return 1;
    }
    swx::Text_Table texts;
    texts.Load_Default_Texts();

    bool allOk = true;
    // Every file is validated even after one fails, so the report always lists all five. A result
    // counts as passing only when it is exactly the text "OK".
    for (const File_Validator& v : Validators) {
        QString result = v.Check(projectDir + QLatin1Char('/') + QLatin1String(v.File_Name), texts);
        // Newlines in a message become blanks so each file keeps a single line.
        result.replace(QLatin1Char('\n'), QLatin1Char(' '));
        allOk = allOk && result == QLatin1String("OK");
        std::printf("%s: %s\n", v.File_Name, result.toUtf8().constData());
    }
    return allOk ? 0 : 1;
}
