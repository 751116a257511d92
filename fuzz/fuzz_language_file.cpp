// The language-file loader on arbitrary bytes: any file leaves a table of exactly 3800 texts.
#include "harness.h"
#include "texts/text_table.h"

using namespace swx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Text_Table defaults = [] {
        Text_Table t;
        t.Load_Default_Texts();
        return t;
    }();
    Text_Table table = defaults;
    const QString path = fuzz::Put_File(QStringLiteral("Lang.lng"),
                                        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    fuzz::Expect(table.Load_Language_File(path), "an existing language file was not read");
    fuzz::Expect(table.Count() == Text_Table::Text_Count, "the table changed its size");
    return 0;
}
