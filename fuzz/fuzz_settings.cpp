// The settings file's reader on arbitrary files: a refused file gives every fallback and a
// reason; read settings survive saving and reading again; the language chosen afterwards is
// English or a plain file name inside LANGUAGE.
#include "harness.h"
#include "project/workspace.h"
#include "texts/text_table.h"

#include <QStringList>

using namespace swx;

namespace {

QStringList Fields(const Workspace& ws)
{
    return {ws.Project_Name,
            ws.Last_IP_Address,
            ws.Language,
            QString::number(ws.Enable_Internet),
            QString::number(ws.Enable_Update),
            QString::number(ws.Enable_Jump_Field_Tables),
            QString::number(ws.Double_Click_Auto_Size)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Put_File(QStringLiteral("Orvale.xml"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    Workspace ws(fuzz::Work_Dir());
    ws.Read_Settings();
    if (!ws.Settings_Error.isEmpty()) {
        fuzz::Expect(ws.Settings_Error.startsWith(QLatin1String("Orvale.xml: ")), "a reason that does not name the file",
                     ws.Settings_Error);
        fuzz::Expect(Fields(ws) == Fields(Workspace(fuzz::Work_Dir())), "a refused file left other values than the fallbacks");
        return 0;
    }
    const QStringList read = Fields(ws);
    QString error;
    fuzz::Expect(ws.Save_Setting(&error), "the settings cannot be saved", error);
    Workspace again(fuzz::Work_Dir());
    again.Read_Settings();
    fuzz::Expect(again.Settings_Error.isEmpty(), "saved settings do not read", again.Settings_Error);
    fuzz::Expect(Fields(again) == read, "settings changed on saving and reading again", read.join(QLatin1Char('|')));

    Text_Table texts;
    ws.Load_Language(texts);
    fuzz::Expect(ws.Language == QLatin1String("English") || Workspace::Is_Language_Name(ws.Language),
                 "a language name that is no plain file name was kept", ws.Language);
    return 0;
}
