// The loader of the three CANopen rule files on arbitrary files (the first byte picks the rule
// set): a refused file leaves the tables empty with a reason naming the file; loaded tables are
// validated and survive saving and loading unchanged.
#include "canopen/rule_sets.h"
#include "harness.h"
#include "texts/text_table.h"

using namespace swx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Text_Table texts = [] {
        Text_Table t;
        t.Load_Default_Texts();
        return t;
    }();
    if (size == 0)
        return 0;
    const Rule_Set_Def* const defs[] = {&Sdo_Server_Rules(), &Sdo_Client_Rules(), &Pdo_Rules()};
    const Rule_Set_Def& def = *defs[data[0] % 3];
    const QString name = QLatin1String(def.File_Name);
    const QString path = fuzz::Put_File(name, QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    Rule_Tables tables(def);
    const Rule_File_Result loaded = Load_Rule_File(path, tables);
    if (loaded.Status == Rule_File_Status::Malformed) {
        fuzz::Expect(loaded.Error.contains(name), "a reason that does not name the file", loaded.Error);
        fuzz::Expect(tables.A.Used_Rows() == 0 && tables.B.Used_Rows() == 0, "a refused file left rows in the tables");
        return 0;
    }
    (void)Controllo_Dati_Message(tables, texts);
    const QByteArray saved = Rule_File_Bytes(tables);
    fuzz::Put_File(name, saved);
    Rule_Tables again(def);
    const Rule_File_Result reloaded = Load_Rule_File(path, again);
    fuzz::Expect(reloaded.Status == Rule_File_Status::Ok, "a saved file does not load", reloaded.Error);
    fuzz::Expect(Rule_File_Bytes(again) == saved, "the tables changed on saving and loading again",
                 QString::fromUtf8(saved));
    return 0;
}
