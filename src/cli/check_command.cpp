/*
 * Runs the check command. It reads the arguments, loads the project, runs the data-array analysis
 * over the project's view, and prints the findings either as plain lines or as one indented JSON
 * document built by Finding_Json, which adds one Entry_Json object for each entry a finding names.
 * Only errors decide the exit code; the usage text goes to stderr.
 */
#include "cli/check_command.h"

#include "analysis/loaded_project.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstring>

namespace {

const char Usage[] = "usage: swx9k41-cli check PROJECT_DIR [--json]\n";

QJsonObject Entry_Json(const swx::Data_Array_Analysis& a, int entry)
{
    // The entry number is an index into a.Entries, so it has to lie within that list.
    const swx::Entry_Ref& e = a.Entries[std::size_t(entry)];
    QJsonObject o;
    o.insert(QStringLiteral("file"), swx::Project_File_Name(e.File));
    // The server and the table with its row are written only when they are set: a server above 0
    // and a table name that is not empty.
    if (e.Server > 0)
        o.insert(QStringLiteral("server"), e.Server);
    const QString table = e.Table_Name();
    if (!table.isEmpty()) {
        o.insert(QStringLiteral("table"), table);
        o.insert(QStringLiteral("row"), e.Row);
    }
    const QString name = a.Name(entry);
    if (!name.isEmpty())
        o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("mnemonic"), a.Mnemonic(entry));
    o.insert(QStringLiteral("enabled"), e.Enabled);
    return o;
}

QJsonObject Finding_Json(const swx::Data_Array_Analysis& a, const swx::Finding& f)
{
    QJsonObject o;
    o.insert(QStringLiteral("severity"), QLatin1String(swx::Severity_Name(f.Level)));
    o.insert(QStringLiteral("kind"), QLatin1String(swx::Finding_Kind_Name(f.Kind)));
    o.insert(QStringLiteral("message"), a.Message(f));
    // A negative First_Byte means the finding covers no byte range, so both byte keys are left
    // out.
    if (f.First_Byte >= 0) {
        o.insert(QStringLiteral("firstByte"), f.First_Byte);
        o.insert(QStringLiteral("lastByte"), f.Last_Byte);
    }
    if (!f.Field.isEmpty())
        o.insert(QStringLiteral("field"), f.Field);
    if (!f.Value.isEmpty())
        o.insert(QStringLiteral("value"), f.Value);
    QJsonArray entries;
    // Each number in f.Entries is an index into the analysis entries, and each becomes one nested
    // object.
    for (int i : f.Entries)
        entries.append(Entry_Json(a, i));
    o.insert(QStringLiteral("entries"), entries);
    return o;
}

} // namespace

int Run_Check_Command(int argc, char** argv)
{
    const char* dir = nullptr;
    bool json = false;
    for (int i = 0; i < argc; ++i) {
        // "--json" is accepted once. A second "--json", any other argument starting with a dash,
        // or a second folder ends in the usage text with exit 2.
        if (std::strcmp(argv[i], "--json") == 0 && !json) {
            json = true;
        } else if (argv[i][0] != '-' && !dir) {
            dir = argv[i];
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (!dir) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // cleanPath removes dot segments and a trailing slash, so "proj/./a/" becomes "proj/a" both in
    // messages and in the JSON.
    const QString projectDir = QDir::cleanPath(QString::fromLocal8Bit(dir));
    if (!QFileInfo(projectDir).isDir()) {
        std::fprintf(stderr, "error: the project folder %s does not exist\n", projectDir.toUtf8().constData());
        return 1;
    }

    swx::Loaded_Project project;
    project.Load(projectDir);
    const swx::Data_Array_Analysis analysis = swx::Analyse_Data_Array(project.View());

    if (json) {
        QJsonArray findings;
        for (const swx::Finding& f : analysis.Findings)
            findings.append(Finding_Json(analysis, f));
        QJsonObject root;
        root.insert(QStringLiteral("project"), projectDir);
        root.insert(QStringLiteral("errors"), analysis.Errors());
        root.insert(QStringLiteral("warnings"), analysis.Warnings());
        root.insert(QStringLiteral("findings"), findings);
        std::fputs(QJsonDocument(root).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        for (const swx::Finding& f : analysis.Findings) {
            QString line = QLatin1String(swx::Severity_Name(f.Level)) + QStringLiteral(": ") + analysis.Message(f);
            // Newlines in a message become spaces, so each finding stays on one output line.
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            std::printf("%s\n", line.toUtf8().constData());
        }
    }
    // Warnings never change the exit code; one error or more gives 1.
    return analysis.Errors() == 0 ? 0 : 1;
}
