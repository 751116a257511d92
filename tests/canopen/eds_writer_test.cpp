// The EDS file compared line by line with whole expected files, line ends included, and loaded
// by an independent EDS parser.
#include "canopen/eds_writer.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;

namespace {

// A fixed moment passed to every writer call, so the creation and modification stamps in the
// expected head match on each run; its 12:30 shows up in the head as "00:30PM".
const QDateTime At_12_30(QDate(2024, 3, 5), QTime(12, 30));

// [FileInfo] and [DeviceInfo] written on 5 March 2024 at 12:30, for R receive and T transmit PDOs.
QByteArray Head(int r, int t)
{
    // Returns everything from [FileInfo] through the "[OptionalObjects]" heading and stops there,
    // because the caller appends the SupportedObjects count. Only the two PDO counts vary, and
    // they are inserted as decimal text, so Head(1, 0) gives "NrOfRXPDO=1" and "NrOfTXPDO=0".
    return "[FileInfo]\n"
           "FileName=OPC_UA_Client_CANopen.eds\n"
           "FileVersion=1\n"
           "FileRevision=0\n"
           "EDSVersion=4.0\n"
           "Description=Converter OPC UA Client / CANopen\n"
           "CreationTime=00:30PM\n"
           "CreationDate=03-05-2024\n"
           "CreatedBy=www.brontel.example\n"
           "ModificationTime=00:30PM\n"
           "ModificationDate=03-05-2024\n"
           "ModifiedBy=www.brontel.example\n"
           "\n"
           "[DeviceInfo]\n"
           "VendorName=www.brontel.example\n"
           "VendorNumber=0x00\n"
           "ProductName=Converter OPC UA Client / CANopen\n"
           "ProductNumber=K41\n"
           "RevisionNumber=0x0\n"
           "OrderCode=HDX9K41\n"
           "BaudRate_10=1\n"
           "BaudRate_20=1\n"
           "BaudRate_50=1\n"
           "BaudRate_125=1\n"
           "BaudRate_250=1\n"
           "BaudRate_500=1\n"
           "BaudRate_800=0\n"
           "BaudRate_1000=1\n"
           "DynamicChannelsSupported=0\n"
           "GroupMessaging=0\n"
           "LSS_Supported=0\n"
           "Granularity=0\n"
           "SimpleBootUpSlave=1\n"
           "SimpleBootUpMaster=0\n"
           "NrOfRXPDO="
           + QByteArray::number(r) + "\nNrOfTXPDO=" + QByteArray::number(t)
           + "\n"
             "\n"
             "[Comments]\n"
             "Lines=0\n"
             "\n"
             "[DummyUsage]\n"
             "Dummy0001=0\n"
             "Dummy0002=0\n"
             "Dummy0003=0\n"
             "Dummy0004=0\n"
             "Dummy0005=0\n"
             "Dummy0006=0\n"
             "Dummy0007=0\n"
             "\n"
             "[MandatoryObjects]\n"
             "SupportedObjects=3\n"
             "1=0x1000\n"
             "2=0x1001\n"
             "3=0x1018\n"
             "\n"
             "[OptionalObjects]\n";
}

// Eight optional objects are written whatever the project holds. PDO objects are numbered after
// them, so with no PDOs the count is 8, and the first PDO object is listed as "9=".
const QByteArray Optional_Fixed = "1=0x1005\n"
                                  "2=0x1006\n"
                                  "3=0x1008\n"
                                  "4=0x1014\n"
                                  "5=0x1016\n"
                                  "6=0x1017\n"
                                  "7=0x1029\n"
                                  "8=0x1280\n";

// From [1000] to [1280sub3], which has no blank line after it.
const QByteArray Fixed_Objects = "[1000]\n"
                                 "ParameterName=Device Type\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=const\n"
                                 "DefaultValue=0x000101A4\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1001]\n"
                                 "ParameterName=Error Register\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0005\n"
                                 "AccessType=ro\n"
                                 "DefaultValue=0x00\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1005]\n"
                                 "ParameterName=COB-ID SYNC\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=rw\n"
                                 "DefaultValue=0x80000080\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1006]\n"
                                 "ParameterName=Communication Cycle Period\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=rw\n"
                                 "DefaultValue=0x00000000\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1008]\n"
                                 "ParameterName=Manufacturer Device Name\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0009\n"
                                 "AccessType=const\n"
                                 "DefaultValue=s1\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1014]\n"
                                 "ParameterName=COB-ID EMCY\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=ro\n"
                                 "DefaultValue=$NODEID+0x80\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1016]\n"
                                 "SubNumber=3\n"
                                 "ParameterName=Heartbeat Consumer Entries\n"
                                 "ObjectType=0x08\n"
                                 "\n"
                                 "[1016sub0]\n"
                                 "ParameterName=Number of Entries\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0005\n"
                                 "AccessType=ro\n"
                                 "DefaultValue=0x02\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1016sub1]\n"
                                 "ParameterName=Consumer Heartbeat Time 1\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=rw\n"
                                 "DefaultValue=0x00000000\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1016sub2]\n"
                                 "ParameterName=Consumer Heartbeat Time 2\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=rw\n"
                                 "DefaultValue=0x00000000\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1017]\n"
                                 "ParameterName=Producer Heartbeat Time\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0006\n"
                                 "AccessType=rw\n"
                                 "DefaultValue=0x000003E8\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1018]\n"
                                 "SubNumber=5\n"
                                 "ParameterName=Identity Object\n"
                                 "ObjectType=0x09\n"
                                 "\n"
                                 "[1018sub0]\n"
                                 "ParameterName=number of entries\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0005\n"
                                 "AccessType=ro\n"
                                 "DefaultValue=0x4\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1018sub1]\n"
                                 "ParameterName=Vendor Id\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=ro\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1018sub2]\n"
                                 "ParameterName=Product Code\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=ro\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1018sub3]\n"
                                 "ParameterName=Revision number\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=ro\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1018sub4]\n"
                                 "ParameterName=Serial number\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=ro\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1029]\n"
                                 "SubNumber=2\n"
                                 "ParameterName=Error Behaviour\n"
                                 "ObjectType=0x08\n"
                                 "\n"
                                 "[1029sub0]\n"
                                 "ParameterName=Number of Entries\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0005\n"
                                 "AccessType=ro\n"
                                 "DefaultValue=1\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1029sub1]\n"
                                 "ParameterName=Communication Error\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0005\n"
                                 "AccessType=rw\n"
                                 "DefaultValue=0x0\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1280]\n"
                                 "SubNumber=4\n"
                                 "ParameterName=Client SDO Parameter 1\n"
                                 "ObjectType=0x09\n"
                                 "\n"
                                 "[1280sub0]\n"
                                 "ParameterName=Number of Entries\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0005\n"
                                 "AccessType=ro\n"
                                 "DefaultValue=0x03\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1280sub1]\n"
                                 "ParameterName=COB-ID Client -> Server\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=rw\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1280sub2]\n"
                                 "ParameterName=COB-ID Server -> Client\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0007\n"
                                 "AccessType=rw\n"
                                 "PDOMapping=0\n"
                                 "\n"
                                 "[1280sub3]\n"
                                 "ParameterName=Node ID of the SDO Server\n"
                                 "ObjectType=0x07\n"
                                 "DataType=0x0005\n"
                                 "AccessType=rw\n"
                                 "PDOMapping=0\n";

// Communication parameter of a PDO, as written for index `index` (4 hex digits).
QByteArray Communication(const char* index, const char* name, const char* cobId)
{
    // s holds "[" plus the index, and each section below adds its own suffix such as "sub0]" to
    // it, so one prefix names all five sections.
    const QByteArray s = QByteArray("[") + index;
    // Four subentries follow the object header, matching SubNumber=4. Only the COB-ID varies, and
    // each section ends with a blank line just as the writer's sections do.
    return s + "]\nSubNumber=4\nParameterName=" + name + "\nObjectType=0x09\n\n"
         + s + "sub0]\nParameterName=Number of Entries\nObjectType=0x07\nDataType=0x0005\nAccessType=ro\nDefaultValue=0x03\nPDOMapping=0\n\n"
         + s + "sub1]\nParameterName=COB-ID\nObjectType=0x07\nDataType=0x0007\nAccessType=rw\nDefaultValue=" + cobId + "\nPDOMapping=0\n\n"
         + s + "sub2]\nParameterName=Transmission Type\nObjectType=0x07\nDataType=0x0005\nAccessType=rw\nDefaultValue=0xFE\nPDOMapping=0\n\n"
         + s + "sub3]\nParameterName=Inhibit Time\nObjectType=0x07\nDataType=0x0006\nAccessType=rw\nDefaultValue=0x0\nPDOMapping=0\n\n";
}

// Builds one mapping subentry. `section` is passed without its closing bracket, such as
// "[1600sub1", and `value` is the packed mapping word: 0x70000108 means index 0x7000, sub-index
// 01, 8 bits.
QByteArray Mapping_Entry(const char* section, int k, const char* value)
{
    return QByteArray(section) + "]\nParameterName=Mapping Entry " + QByteArray::number(k)
         + "\nObjectType=0x07\nDataType=0x0007\nAccessType=ro\nDefaultValue=" + value + "\nPDOMapping=0\n\n";
}

// A data subentry of a PDO data object is always one byte (DataType 0x0005) and mappable. Only its
// name and access type differ: the callers pass "rww" for receive objects and "rwr" for transmit
// ones.
QByteArray Data_Entry(const char* section, const char* name, const char* access)
{
    return QByteArray(section) + "]\nParameterName=" + name + "\nObjectType=0x07\nDataType=0x0005\nAccessType=" + access
         + "\nDefaultValue=0x00\nPDOMapping=1\n\n";
}

// The sub0 count line. The callers pass "ro" for mapping objects and receive data objects but "rw"
// for transmit data objects, and the value as two hex digits.
QByteArray Number_Of_Entries(const char* section, const char* access, const char* value)
{
    return QByteArray(section) + "]\nParameterName=Number of Entries\nObjectType=0x07\nDataType=0x0005\nAccessType=" + access
         + "\nDefaultValue=" + value + "\nPDOMapping=0\n\n";
}

// One SDO application variable. A byte count of 1 gives DataType 0x0005 and a count of 2 gives
// 0x0006; any other count gives 0x0007 with 32-bit limits. In these tests that other count is 4.
// Rows from SDO_Read are passed as read-only.
QByteArray App_Var(const char* section, int bytes, bool readOnly)
{
    QByteArray type;
    if (bytes == 1)
        type = "DataType=0x0005\nLowLimit=0x00\nHighLimit=0xFF\nDefaultValue=0x00\n";
    else if (bytes == 2)
        type = "DataType=0x0006\nLowLimit=0x0000\nHighLimit=0xFFFF\nDefaultValue=0x0000\n";
    else
        type = "DataType=0x0007\nLowLimit=0x00000000\nHighLimit=0xFFFFFFFF\nDefaultValue=0x00000000\n";
    // The object type is written "0x7" here, unlike "0x07" in the fixed and PDO sections, so the
    // comparison holds the writer to each exact spelling.
    return QByteArray(section) + "]\nParameterName=Application Variable\nObjectType=0x7\n" + type
         + (readOnly ? "AccessType=ro\n" : "AccessType=rw\n") + "PDOMapping=0\n\n";
}

QByteArray Crlf(QByteArray text)
{
    // The argument is taken by value, so replace changes only the copy. The writer ends every line
    // with CR LF, while the expected texts are kept with LF so they stay readable.
    return text.replace("\n", "\r\n");
}

// Each test gets its own temporary folder. Expect_File always writes from the two input paths
// below into Out().
class Eds_Writer_Test : public ::testing::Test {
protected:
    // Both project files sit at the top of the temporary folder. A test that writes neither one
    // leaves that path absent, and the writer is still called with it.
    QString Pdo() const { return Dir.filePath(QStringLiteral("PDO_CANopen.xml")); }
    QString Sdo() const { return Dir.filePath(QStringLiteral("SDO_Server_CANopen.xml")); }
    QString Out() const { return Dir.filePath(QStringLiteral("out/device.eds")); }

    // Writes the file and compares it with `expected` (LF line ends, turned into CR LF) line by line.
    void Expect_File(const QByteArray& expected)
    {
        // Out() lies in an "out" subfolder, which is created here before the writer runs.
        QDir().mkpath(Dir.filePath(QStringLiteral("out")));
        QString error;
        // On failure the writer's error text is printed, so the cause shows in the test output.
        ASSERT_TRUE(Write_EDS_File(Pdo(), Sdo(), Out(), At_12_30, &error)) << qPrintable(error);
        const QByteArray actual = test::Read_File(Out());
        // Splitting on LF leaves each CR at the end of its line, so the line check also checks the
        // line ends.
        const QList<QByteArray> a = actual.split('\n');
        const QList<QByteArray> e = Crlf(expected).split('\n');
        // The loop compares only up to the shorter list and stops at the first differing line. It
        // reports that line's number counted from 1, which is easier to read than one diff of the
        // whole file.
        for (int i = 0; i < std::min(a.size(), e.size()); ++i)
            ASSERT_EQ(a[i].toStdString(), e[i].toStdString()) << "line " << i + 1;
        // The loop cannot see extra lines on either side, so the line counts are checked
        // separately, and then the whole file is compared byte for byte.
        EXPECT_EQ(a.size(), e.size());
        EXPECT_EQ(actual, Crlf(expected));
    }

    // A new folder for each fixture, deleted with it, so no file written by one test is seen by
    // the next.
    QTemporaryDir Dir;
};

} // namespace

// Neither project file is written here, so the writer treats both as empty: no PDOs, the eight
// fixed optional objects, and zero manufacturer objects.
TEST_F(Eds_Writer_Test, NoProjectFiles)
{
    // Fixed_Objects lacks a trailing blank line, so a closing "\n" is appended. Every expected
    // text ends with such an extra line end after its last section.
    Expect_File(Head(0, 0) + "SupportedObjects=8\n" + Optional_Fixed + "\n[ManufacturerObjects]\nSupportedObjects=0\n\n"
                + Fixed_Objects + "\n");
}

TEST_F(Eds_Writer_Test, OneReceivePdo)
{
    // One receive PDO with COB-ID 0x181 and a dimension of 2, which gives two one-byte entries.
    test::Write_File(Pdo(), "<PDO_CANopen><Receive_PDO><row COB-ID=\"0x181\" Dimension=\"2\" Mnemonic=\"x\"/></Receive_PDO>"
                            "<Transmit_PDO/></PDO_CANopen>");
    // The 8 fixed optional objects plus 1400, 1600 and 7000 make 11. The mapping words 0x70000108
    // and 0x70000208 point at sub-indexes 1 and 2 of 7000, each 8 bits long.
    Expect_File(Head(1, 0) + "SupportedObjects=11\n" + Optional_Fixed + "9=0x1400\n10=0x1600\n11=0x7000\n\n"
                + "[ManufacturerObjects]\nSupportedObjects=0\n\n" + Fixed_Objects
                + Communication("1400", "Receive PDO Communication Parameter 1", "0x00000181")
                + "[1600]\nSubNumber=3\nParameterName=Receive PDO Mapping Parameter\nObjectType=0x09\n\n"
                + Number_Of_Entries("[1600sub0", "ro", "0x02") + Mapping_Entry("[1600sub1", 1, "0x70000108")
                + Mapping_Entry("[1600sub2", 2, "0x70000208")
                + "[7000]\nSubNumber=3\nParameterName=RPDO1\nObjectType=0x08\n\n"
                + Number_Of_Entries("[7000sub0", "ro", "0x02") + Data_Entry("[7000sub1", "b1", "rww")
                + Data_Entry("[7000sub2", "b2", "rww") + "\n");
}

TEST_F(Eds_Writer_Test, TwoTransmitPdos)
{
    // The COB-IDs are given as "$281" and as decimal "1666", and the second dimension as "0x2", so
    // the writer's reader must accept all three forms of number.
    test::Write_File(Pdo(), "<PDO_CANopen><Receive_PDO/><Transmit_PDO>"
                            "<row COB-ID=\"$281\" Dimension=\"1\"/><row COB-ID=\"1666\" Dimension=\"0x2\"/>"
                            "</Transmit_PDO></PDO_CANopen>");
    // 8 + 2 × 3 objects make 14. "$281" is written as 0x00000281, and decimal 1666 as 0x00000682,
    // each padded to eight hex digits. Transmit data objects start at 0x7050 and count up with
    // each PDO.
    Expect_File(Head(0, 2) + "SupportedObjects=14\n" + Optional_Fixed
                + "9=0x1800\n10=0x1801\n11=0x1A00\n12=0x1A01\n13=0x7050\n14=0x7051\n\n"
                + "[ManufacturerObjects]\nSupportedObjects=0\n\n" + Fixed_Objects
                + Communication("1800", "Transmit PDO Communication Parameter 1", "0x00000281")
                + Communication("1801", "Transmit PDO Communication Parameter 2", "0x00000682")
                + "[1A00]\nSubNumber=2\nParameterName=Transmit PDO Mapping Parameter 1\nObjectType=0x09\n\n"
                + Number_Of_Entries("[1A00sub0", "ro", "0x01") + Mapping_Entry("[1A00sub1", 1, "0x70500108")
                + "[1A01]\nSubNumber=3\nParameterName=Transmit PDO Mapping Parameter 2\nObjectType=0x09\n\n"
                + Number_Of_Entries("[1A01sub0", "ro", "0x02") + Mapping_Entry("[1A01sub1", 1, "0x70510108")
                + Mapping_Entry("[1A01sub2", 2, "0x70510208")
                + "[7050]\nSubNumber=2\nParameterName=TPDO1\nObjectType=0x08\n\n"
                + Number_Of_Entries("[7050sub0", "rw", "0x01") + Data_Entry("[7050sub1", "l1", "rwr")
                + "[7051]\nSubNumber=3\nParameterName=TPDO2\nObjectType=0x08\n\n"
                + Number_Of_Entries("[7051sub0", "rw", "0x02") + Data_Entry("[7051sub1", "m1", "rwr")
                + Data_Entry("[7051sub2", "m2", "rwr") + "\n");
}

TEST_F(Eds_Writer_Test, SdoServerIndexesWithAGeneratedSubIndexZero)
{
    // "8193" is decimal for 0x2001, and the sub-index "0x10" is hex. One read row and two write
    // rows spread over two indexes.
    test::Write_File(Sdo(), "<SDO_Server_CANopen>"
                            "<SDO_Read><row Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\"/></SDO_Read>"
                            "<SDO_Write><row Index=\"0x2000\" SubIndex=\"0x10\" NByte=\"4\"/>"
                            "<row Index=\"8193\" SubIndex=\"0\" NByte=\"2\"/></SDO_Write></SDO_Server_CANopen>");
    // Index 2000 gets a generated sub0 whose value is its largest sub-index, 0x10, so SubNumber=3
    // counts sub0, sub1 and sub10. Section names print the sub-index in unpadded hex, hence
    // "sub10". Index 2001 already has a row at sub-index 0, so it gets no generated entry and has
    // SubNumber=1.
    Expect_File(Head(0, 0) + "SupportedObjects=8\n" + Optional_Fixed + "\n"
                + "[ManufacturerObjects]\nSupportedObjects=2\n1=0x2000\n2=0x2001\n\n" + Fixed_Objects
                + "[2000]\nSubNumber=3\nParameterName=App Vars\nObjectType=0x9\n\n"
                + "[2000sub0]\nParameterName=Largest Sub-Index supported\nObjectType=0x7\nDataType=0x0005\n"
                  "AccessType=ro\nDefaultValue=0x10\nPDOMapping=0\n\n"
                + App_Var("[2000sub1", 1, true) + App_Var("[2000sub10", 4, false)
                + "[2001]\nSubNumber=1\nParameterName=App Vars\nObjectType=0x9\n\n" + App_Var("[2001sub0", 2, false)
                + "\n");
}

TEST_F(Eds_Writer_Test, IndexesInOrderOfFirstAppearanceAndRepeatedPairsKept)
{
    // Index 0x2100 appears first, in SDO_Read, and the pair 0x2000/1 appears in both tables.
    test::Write_File(Sdo(), "<SDO_Server_CANopen>"
                            "<SDO_Read><row Index=\"0x2100\" SubIndex=\"5\" NByte=\"2\"/>"
                            "<row Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\"/></SDO_Read>"
                            "<SDO_Write><row Index=\"0x2100\" SubIndex=\"2\" NByte=\"1\"/>"
                            "<row Index=\"0x2000\" SubIndex=\"1\" NByte=\"4\"/></SDO_Write></SDO_Server_CANopen>");
    // Manufacturer objects keep their order of first appearance, 2100 before 2000. Within an index
    // the rows are ordered by sub-index: sub2, a write row, comes before sub5, a read row. Both
    // 2000sub1 rows are written, the read-only one first, and both count in SubNumber=3. The
    // generated sub0 shows the largest sub-index as two hex digits, 0x05.
    Expect_File(Head(0, 0) + "SupportedObjects=8\n" + Optional_Fixed + "\n"
                + "[ManufacturerObjects]\nSupportedObjects=2\n1=0x2100\n2=0x2000\n\n" + Fixed_Objects
                + "[2100]\nSubNumber=3\nParameterName=App Vars\nObjectType=0x9\n\n"
                + "[2100sub0]\nParameterName=Largest Sub-Index supported\nObjectType=0x7\nDataType=0x0005\n"
                  "AccessType=ro\nDefaultValue=0x05\nPDOMapping=0\n\n"
                + App_Var("[2100sub2", 1, false) + App_Var("[2100sub5", 2, true)
                + "[2000]\nSubNumber=3\nParameterName=App Vars\nObjectType=0x9\n\n"
                + "[2000sub0]\nParameterName=Largest Sub-Index supported\nObjectType=0x7\nDataType=0x0005\n"
                  "AccessType=ro\nDefaultValue=0x01\nPDOMapping=0\n\n"
                + App_Var("[2000sub1", 1, true) + App_Var("[2000sub1", 4, false) + "\n");
}

TEST(Eds_Time, TwelveHourTextAndMonthFirstDate)
{
    // Each case pairs an hour and minute with the exact text the writer must produce.
    const struct {
        int H, M;
        const char* Text;
    } cases[] = {{0, 5, "00:05AM"}, {11, 59, "11:59AM"}, {12, 0, "12:00AM"}, {12, 30, "00:30PM"},
                 {12, 59, "00:59PM"}, {13, 0, "01:00PM"}, {23, 59, "11:59PM"}};
    // The table pins each border of the twelve-hour text: 00:05 gives "00:05AM", 12:00 gives
    // "12:00AM", 12:30 gives "00:30PM", and 13:00 gives "01:00PM".
    for (const auto& c : cases)
        EXPECT_EQ(Eds_Time_Text(QTime(c.H, c.M)).toStdString(), c.Text);
    EXPECT_EQ(Eds_Date_Text(QDate(2024, 3, 5)).toStdString(), "03-05-2024");
    // The month comes first: in this case the second field is 31, which cannot be a month.
    EXPECT_EQ(Eds_Date_Text(QDate(2025, 12, 31)).toStdString(), "12-31-2025");
}

TEST_F(Eds_Writer_Test, MoreThanThirtyPdosGiveTheFirstThirtyAndAMalformedFileIsReported)
{
    // 31 receive rows, one more than the writer keeps. QByteArray::number writes their COB-IDs as
    // decimal text, such as "385" for i = 1.
    QByteArray rows;
    for (int i = 1; i <= 31; ++i)
        rows += "<row COB-ID=\"" + QByteArray::number(0x180 + i) + "\" Dimension=\"1\"/>";
    test::Write_File(Pdo(), "<PDO_CANopen><Receive_PDO>" + rows + "</Receive_PDO><Transmit_PDO/></PDO_CANopen>");
    QStringList lines;
    // No SDO file exists yet at this point, and building still succeeds, so a missing file is
    // taken as empty.
    ASSERT_TRUE(Build_EDS_Lines(Pdo(), Sdo(), At_12_30, lines));
    EXPECT_TRUE(lines.contains(QStringLiteral("NrOfRXPDO=30")));
    // The 30th receive PDO has communication index 0x1400 + 29 = 0x141D, so 0x141E would belong to
    // a 31st.
    EXPECT_TRUE(lines.contains(QStringLiteral("[141D]")));
    EXPECT_FALSE(lines.contains(QStringLiteral("[141E]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ParameterName=av1")));

    // An unclosed element makes the SDO file one that cannot be read.
    test::Write_File(Sdo(), "<SDO_Server_CANopen><SDO_Read>");
    QString error;
    // Writing fails, the error names the file that could not be read, and no output file is left
    // behind.
    EXPECT_FALSE(Write_EDS_File(Pdo(), Sdo(), Out(), At_12_30, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("SDO_Server_CANopen.xml"))) << qPrintable(error);
    EXPECT_FALSE(QFileInfo::exists(Out()));
}

// The written file loads in an independent CANopen EDS parser (the npm package "canopen", installed
// by scripts/deps into tests/canopen/eds_check).
TEST_F(Eds_Writer_Test, LoadsInAnIndependentParser)
{
    // The check script's folder is found relative to the fixtures folder that the build passes in
    // as SWX_FIXTURES_DIR.
    const QString checkDir = QStringLiteral(SWX_FIXTURES_DIR "/../canopen/eds_check");
    // Like the OPC UA interop tests, the check fails rather than skips without its peer.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // node is searched for on the executable search path; an empty result means it was not found.
    ASSERT_FALSE(node.isEmpty()) << "Node.js (node) cannot be found: scripts/deps installs it";
    ASSERT_TRUE(QFileInfo::exists(checkDir + QStringLiteral("/node_modules/canopen")))
        << "the npm package canopen is missing in tests/canopen/eds_check: run scripts/deps";

    test::Write_File(Pdo(), "<PDO_CANopen><Receive_PDO><row COB-ID=\"0x181\" Dimension=\"8\"/>"
                            "<row COB-ID=\"0x182\" Dimension=\"1\"/></Receive_PDO>"
                            "<Transmit_PDO><row COB-ID=\"0x281\" Dimension=\"2\"/></Transmit_PDO></PDO_CANopen>");
    test::Write_File(Sdo(), "<SDO_Server_CANopen><SDO_Read><row Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\"/>"
                            "<row Index=\"0x5FFF\" SubIndex=\"0\" NByte=\"2\"/></SDO_Read>"
                            "<SDO_Write><row Index=\"0x2000\" SubIndex=\"0x10\" NByte=\"4\"/></SDO_Write></SDO_Server_CANopen>");
    QDir().mkpath(Dir.filePath(QStringLiteral("out")));
    // The error pointer is left out here; the parser's report below carries the details.
    ASSERT_TRUE(Write_EDS_File(Pdo(), Sdo(), Out(), At_12_30));

    QProcess p;
    p.setWorkingDirectory(checkDir);
    // check.js gets the path of the written file and prints a JSON report on standard output.
    p.start(node, {QStringLiteral("check.js"), Out()});
    // Waits at most 60 seconds, so a hung parser fails the test instead of blocking the run.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    // A nonzero exit prints both standard output and standard error before the JSON is read.
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    const QJsonObject r = QJsonDocument::fromJson(out).object();
    EXPECT_TRUE(r.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(r.value(QStringLiteral("warnings")).toArray().isEmpty()) << out.toStdString();
    const QJsonObject objects = r.value(QStringLiteral("objects")).toObject();
    const struct {
        const char* Index;
        int Subs;
    } expected[] = {{"1018", 5}, {"1280", 4}, {"1400", 4}, {"1401", 4}, {"1600", 9}, {"1601", 2}, {"1800", 4},
                    {"1A00", 3}, {"7000", 9}, {"7001", 2}, {"7050", 3}, {"2000", 3}, {"5FFF", 1}};
    // Each count is sub0 plus the entries. The eight-byte receive PDO gives 9 for 1600 and 7000.
    // Index 2000 has its generated sub0 plus sub1 and sub10, while 5FFF, whose only row is
    // sub-index 0, has 1. toInt(-1) makes a missing object fail as -1.
    for (const auto& e : expected)
        EXPECT_EQ(objects.value(QLatin1String(e.Index)).toInt(-1), e.Subs) << e.Index;
    // 11 fixed objects (3 mandatory and 8 optional), 9 PDO objects (3 for each of the three PDOs),
    // and the 2 SDO indexes.
    EXPECT_EQ(objects.size(), 11 + 9 + 2) << out.toStdString();
    // The parser reports the receive and transmit COB-IDs as numbers, in the order of the rows.
    EXPECT_EQ(r.value(QStringLiteral("rx")).toArray(), (QJsonArray{0x181, 0x182})) << out.toStdString();
    EXPECT_EQ(r.value(QStringLiteral("tx")).toArray(), (QJsonArray{0x281})) << out.toStdString();
}

// A hand-made PDO file with an absurd dimension must not make the writer list millions of entries.
TEST_F(Eds_Writer_Test, AHugeDimensionIsCappedAtTwoHundredFiftyFiveEntries)
{
    // A dimension of 2000000000 for the receive PDO and -3 for the transmit PDO; the COB-IDs are
    // plain decimal.
    test::Write_File(Pdo(), "<PDO_CANopen><Receive_PDO><row COB-ID=\"1\" Dimension=\"2000000000\"/></Receive_PDO>"
                            "<Transmit_PDO><row COB-ID=\"2\" Dimension=\"-3\"/></Transmit_PDO></PDO_CANopen>");
    QStringList lines;
    ASSERT_TRUE(Build_EDS_Lines(Pdo(), Sdo(), At_12_30, lines));
    // The cap keeps 255 entries, so the last mapping subentry is FF and sub-index 0x100 never
    // appears.
    EXPECT_TRUE(lines.contains(QStringLiteral("[1600subFF]")));
    EXPECT_FALSE(lines.contains(QStringLiteral("[1600sub100]")));
    // The last mapping word packs index 0x7000, sub-index FF and 8 bits.
    EXPECT_TRUE(lines.contains(QStringLiteral("DefaultValue=0x7000FF08")));
    // 255 entries of eight lines each in both 1600 and 7000 already come to about four thousand
    // lines. An uncapped dimension would exceed this bound by far.
    EXPECT_LT(lines.size(), 6000);
    const qsizetype tpdo = lines.indexOf(QStringLiteral("[7050]"));
    ASSERT_GE(tpdo, 0);
    // A negative dimension gives no entries, so 7050 holds only its sub0 and has SubNumber=1.
    EXPECT_EQ(lines[tpdo + 1], QStringLiteral("SubNumber=1"));
}
