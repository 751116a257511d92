// The update job file and the splitting of a dotted address.
#include "support/test_support.h"
#include "update/boot_job.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;
using swx::test::Read_File;

namespace {

// The hand-written job of `option`, with the folders and the read-back flag filled in.
QByteArray Expected_Job(int option, bool readBack, const QString& master, const QString& project)
{
    // The expected text comes from a hand-written fixture per option, for example option1.xml for
    // option 1, and its placeholders are filled in below.
    QByteArray text = Read_File(QStringLiteral(SWX_UPDATE_EXPECTED_DIR "/option%1.xml").arg(option));
    // The folders go in with native separators and as UTF-8, so they match byte for byte the bytes
    // the job writer puts out.
    text.replace("@MASTER@", QDir::toNativeSeparators(master).toUtf8());
    text.replace("@PROJECT@", QDir::toNativeSeparators(project).toUtf8());
    // @SEP@ becomes the single separator character, '/' on Unix and '\' on Windows.
    text.replace("@SEP@", QByteArray(1, char(QDir::separator().toLatin1())));
    // The read-back flag appears in the job as 1 or 0.
    text.replace("@READ_BACK@", readBack ? "1" : "0");
    return text;
}

} // namespace

TEST(Boot_Job, JobFileOfEachOptionWithAndWithoutReadBack)
{
    QTemporaryDir dir;
    const QString master = dir.filePath("MASTER");
    // The project folder's name holds '&' and '<' so that the XML escaping is exercised; the
    // fixture substitution puts it in raw, and it is escaped further down.
    const QString project = dir.filePath("PROJECTS/Line 3 & <co>");
    // There are six runs, options 0 to 2 each with read-back on and off, and each run overwrites
    // the same Ethernet_Update.xml in the temporary folder.
    for (int option : {0, 1, 2}) {
        for (bool readBack : {true, false}) {
            SCOPED_TRACE(testing::Message() << "option " << option << ", read-back " << readBack);
            const Boot_Job job = Boot_Job::Of(master, project, "192.168.2.205", option, readBack);
            QString error;
            ASSERT_TRUE(Compile_XML_Parameter_New_Boot(job, dir.path(), &error)) << error.toStdString();
            const QByteArray written = Read_File(dir.filePath("Ethernet_Update.xml"));
            const QByteArray expected = Expected_Job(option, readBack, master, project);
            // An empty result means the fixture could not be read, so the comparison would prove
            // nothing.
            ASSERT_FALSE(expected.isEmpty());
            // The project folder's name is escaped as XML text.
            QByteArray escaped = expected;
            // Only the project name needs escaping here, because the MASTER path holds no XML
            // special characters.
            escaped.replace("Line 3 & <co>", "Line 3 &amp; &lt;co&gt;");
            EXPECT_EQ(written.toStdString(), escaped.toStdString());
        }
    }
}

TEST(Boot_Job, AddressAsTypedAndPortsOfASimulator)
{
    QTemporaryDir dir;
    // The address has a leading space and a leading zero to show that the job keeps it exactly as
    // typed.
    Boot_Job job = Boot_Job::Of(dir.filePath("M"), dir.filePath("P"), " 010.0.0.1", Update_Configuration, true);
    // Non-default ports, as a simulator listens on, are set directly on the job before it is
    // turned into XML.
    job.Boot_Port = 40123;
    job.Boot_Port_Sec = 40124;
    // Job_File_Xml gives the XML bytes without writing any file.
    const QByteArray xml = Job_File_Xml(job);
    EXPECT_TRUE(xml.contains("<IP_Address_Dev> 010.0.0.1</IP_Address_Dev>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<Boot_Port>40123</Boot_Port>\n  <Boot_Port_Sec>40124</Boot_Port_Sec>"));
    // Each Ope_Port entry carries the boot port's value, and there are two of each.
    EXPECT_EQ(xml.count("<Ope_Port>40123</Ope_Port>"), 2);
    EXPECT_EQ(xml.count("<Ope_Port_Sec>40124</Ope_Port_Sec>"), 2);
    // The application port is not touched by the overrides and keeps 10000.
    EXPECT_TRUE(xml.contains("<Application_Port>10000</Application_Port>"));
}

TEST(Boot_Job, RefusesAnUnknownOptionAndAFolderThatIsNotThere)
{
    QTemporaryDir dir;
    QString error;
    // Option 3 is outside the valid range 0 to 2.
    Boot_Job job = Boot_Job::Of(dir.filePath("M"), dir.filePath("P"), "1.2.3.4", 3, true);
    // An invalid option is refused with an error that names the job file, and no file is created.
    EXPECT_FALSE(Compile_XML_Parameter_New_Boot(job, dir.path(), &error));
    EXPECT_TRUE(error.contains("Ethernet_Update.xml")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("Ethernet_Update.xml")));

    // An earlier job stays whole when the new one cannot be written.
    job.Option = Update_Firmware;
    // A valid option writes the file, which becomes the earlier job that must survive.
    ASSERT_TRUE(Compile_XML_Parameter_New_Boot(job, dir.path(), &error));
    const QByteArray before = Read_File(dir.filePath("Ethernet_Update.xml"));
    error.clear();
    // The target folder does not exist, so writing fails and must leave the earlier file as it
    // was.
    EXPECT_FALSE(Compile_XML_Parameter_New_Boot(job, dir.filePath("missing/folder"), &error));
    EXPECT_TRUE(error.contains("Ethernet_Update.xml")) << error.toStdString();
    EXPECT_EQ(Read_File(dir.filePath("Ethernet_Update.xml")), before);
}

TEST(Boot_Job, SplitIPAddress)
{
    struct Case {
        const char* Text;
        bool Ok;
        std::array<const char*, 4> Parts;
    };
    // The parts may be surrounded by spaces or tabs and keep their leading zeros. Each part must
    // be 0 to 255 in plain decimal digits with no sign or hex prefix, and there must be exactly
    // four parts.
    const Case cases[] = {
        {"192.168.2.205", true, {"192", "168", "2", "205"}},
        {"  10 . 0 .0. 1\t", true, {"10", "0", "0", "1"}},
        {"0.0.0.0", true, {"0", "0", "0", "0"}},
        {"255.255.255.255", true, {"255", "255", "255", "255"}},
        {"010.001.000.099", true, {"010", "001", "000", "099"}},
        {"192.168.2", false, {}},
        {"192.168.2.300", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.", false, {}},
        {"a.b.c.d", false, {}},
        {"-1.2.3.4", false, {}},
        {"+1.2.3.4", false, {}},
        {"0x10.2.3.4", false, {}},
        {"1.2.3.4 5", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const IP_Parts ip = Split_IP_Address(QString::fromUtf8(c.Text));
        EXPECT_EQ(ip.Ok, c.Ok);
        // Failed cases carry no parts, so the parts are compared only when a split is expected to
        // succeed.
        if (c.Ok) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(ip.Parts[size_t(k)].toStdString(), c.Parts[size_t(k)]);
        }
    }
    EXPECT_EQ(Canonical_IP_Address(" 010.0.0.1").toStdString(), "10.0.0.1");
    // A part of 256 is out of range, so the result is empty.
    EXPECT_TRUE(Canonical_IP_Address("10.0.0.256").isEmpty());
}
