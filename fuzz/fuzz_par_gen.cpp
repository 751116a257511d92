// The communication parameters' loader on arbitrary files: a refused file gives the defaults
// and a reason naming the file; a loaded one survives saving and loading again unchanged.
#include "harness.h"
#include "params/communication_parameters.h"

using namespace swx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::Put_File(QStringLiteral("ParGen.xml"),
                                        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    Communication_Parameters params;
    const Xml_Load_Result loaded = Load_Communication_Parameters(path, params);
    if (!loaded.ok()) {
        fuzz::Expect(loaded.Error.startsWith(QLatin1String("ParGen.xml: ")), "a reason that does not name the file",
                     loaded.Error);
        fuzz::Expect(params == Communication_Parameters{}, "a refused file left other values than the defaults");
        return 0;
    }
    (void)Communication_Parameters_Fault(params);
    fuzz::Put_File(QStringLiteral("ParGen.xml"), Communication_Parameters_To_Xml(params));
    Communication_Parameters again;
    fuzz::Expect(Load_Communication_Parameters(path, again).ok(), "a saved file does not load", loaded.Error);
    fuzz::Expect(again == params, "values changed on saving and loading again",
                 QString::fromUtf8(Communication_Parameters_To_Xml(params)));
    return 0;
}
