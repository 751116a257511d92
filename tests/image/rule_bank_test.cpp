// The six rule tables of bank 2 compiled from the rule files, checked byte by byte against
// records written out by hand from the record layout.
#include "image/image_builder.h"
#include "image/parameter_block.h"
#include "image/rule_tables.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;

namespace {

// "00 20 FF" -> bytes
QByteArray Hex(const char* text)
{
    // Strips the spaces and '|' separators before decoding, so the expected records below can be
    // laid out field by field, e.g. "0A00 | 0B00" becomes the four bytes 0A 00 0B 00.
    return QByteArray::fromHex(QByteArray(text).replace(' ', "").replace('|', ""));
}

// The 32-byte fill pattern of an unused row: zeros for the id, index, device and time fields, FFFF
// in each of the eight position words, and zero size, mode and padding bytes.
const QByteArray Empty_Record = Hex("00000000 0000 00 00 00000000 FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF 00 00 0000");

// Each test gets a fresh temporary folder, and a rule file exists only when the test writes it;
// Bank receives the compiled tables.
class Rule_Bank_Test : public ::testing::Test {
protected:
    // Names inside Dir; the three helpers below give the fixed file names that Write_Rule_Tables
    // looks for.
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }
    QString Server() const { return Path("SDO_Server_CANopen.xml"); }
    QString Client() const { return Path("SDO_Client_CANopen.xml"); }
    QString Pdo() const { return Path("PDO_CANopen.xml"); }

    // Compiles the rule files of Dir; Counts are the six row counts read back from bank 1.
    bool Build(QString* error = nullptr)
    {
        Parameter_Block block;
        // Counts are read back even when compilation fails, so the failure tests can check that
        // the count area stayed zero.
        const bool ok = Write_Rule_Tables(Image_Files::In_Folder(Dir.path()), block, Bank, error);
        for (std::size_t t = 0; t < Counts.size(); ++t)
            Counts[t] = Le32(block.Bytes(), 0x0AC + 4 * int(t));
        return ok;
    }
    // Little-endian read, starting from the highest byte: the bytes 02 00 00 00 at 'at' give 2.
    static std::uint32_t Le32(const QByteArray& b, int at)
    {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | std::uint8_t(b.at(at + i));
        return v;
    }
    // Every table row is 32 bytes, so row n of a table starting at T is Record(T + 32 * n).
    QByteArray Record(int offset) const { return Bank.mid(offset, 32); }

    QTemporaryDir Dir;
    QByteArray Bank;
    // Six counts, in table order: server read, server write, client read, client write, receive
    // PDO, transmit PDO; zero until Build runs.
    std::array<std::uint32_t, 6> Counts{};
};

} // namespace

TEST_F(Rule_Bank_Test, NoRuleFilesGiveSixTablesInTheFillPattern)
{
    ASSERT_TRUE(Build());
    // 57344 is 0xE000, so the bank holds 1792 rows of 32 bytes across all six tables.
    ASSERT_EQ(Bank.size(), 57344);
    EXPECT_EQ(Bank, Empty_Record.repeated(57344 / 32));
    EXPECT_EQ(Counts, (std::array<std::uint32_t, 6>{0, 0, 0, 0, 0, 0}));
}

TEST_F(Rule_Bank_Test, SdoServerRowsInTheReadAndWriteTables)
{
    test::Write_File(Server(),
                     "<SDO_Server_CANopen>"
                     "<SDO_Read><row Index=\"8192\" SubIndex=\"1\" NByte=\"2\" Address_B1=\"10\" Address_B2=\"11\""
                     " Address_B3=\"junk\" Address_B4=\"\" Mnemonic=\"m\"/>"
                     "<row Index=\" 0x5FFF\" SubIndex=\"$FF\" NByte=\"4\" Address_B1=\"1499\" Address_B2=\"0x100\""
                     " Address_B3=\"3\" Address_B4=\"4\"/></SDO_Read>"
                     "<SDO_Write><row Index=\"8192\" SubIndex=\"1\" NByte=\"2\" Address_B1=\"10\" Address_B2=\"11\""
                     " Address_B3=\"7\" Address_B4=\"7\"/>"
                     "<row Index=\"0x2000\" SubIndex=\"0\" NByte=\"1\" Address_B1=\"5\" Address_B2=\"abc\"/></SDO_Write>"
                     "</SDO_Server_CANopen>");
    ASSERT_TRUE(Build());
    // Index 8192 is 0x2000 and is stored as 00 20. SDO positions B1..B4 fill the last four of the
    // eight position words. The B3 value "junk" and the empty B4 both come out as 0000, and read
    // rows carry mode 00.
    EXPECT_EQ(Record(0x0000), Hex("00000000 | 0020 | 01 | 00 | 00000000 | 0000 0000 0000 0000 | 0A00 | 0B00 | 0000 | 0000 | 02 | 00 | 0000"));
    // A leading space in " 0x5FFF" and the "$FF" form are both accepted. 1499 is 0x05DB and gives
    // DB05; 0x100 gives 0001.
    EXPECT_EQ(Record(0x0020), Hex("00000000 | FF5F | FF | 00 | 00000000 | 0000 0000 0000 0000 | DB05 | 0001 | 0300 | 0400 | 04 | 00 | 0000"));
    EXPECT_EQ(Record(0x0040), Empty_Record);
    // The server write table starts at 0x4000, and its rows carry mode 01. A row identical to a
    // read row is stored again here.
    EXPECT_EQ(Record(0x4000), Hex("00000000 | 0020 | 01 | 00 | 00000000 | 0000 0000 0000 0000 | 0A00 | 0B00 | 0000 | 0000 | 02 | 01 | 0000"));
    // The unparsable "abc" in Address_B2 becomes 0000 rather than failing the build.
    EXPECT_EQ(Record(0x4020), Hex("00000000 | 0020 | 00 | 00 | 00000000 | 0000 0000 0000 0000 | 0500 | 0000 | 0000 | 0000 | 01 | 01 | 0000"));
    EXPECT_EQ(Record(0x4040), Empty_Record);
    EXPECT_EQ(Counts, (std::array<std::uint32_t, 6>{2, 2, 0, 0, 0, 0}));
}

TEST_F(Rule_Bank_Test, SdoClientRowsCarryDeviceAndPollTimeAndTheOnChangeMode)
{
    test::Write_File(Client(),
                     "<SDO_Client_CANopen>"
                     "<SDO_Read><row Device_ID=\"0x7F\" Index=\"0x1018\" SubIndex=\"2\" NByte=\"4\" Poll_Time=\"100000000\""
                     " Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"3\" Address_B4=\"4\"/></SDO_Read>"
                     "<SDO_Write>"
                     "<row Device_ID=\"1\" Index=\"0x6000\" SubIndex=\"0\" NByte=\"1\" Poll_Time=\"0\" On_Change=\"Y\" Address_B1=\"9\"/>"
                     "<row Device_ID=\"2\" Index=\"0x6000\" SubIndex=\"1\" NByte=\"1\" Poll_Time=\"1\" On_Change=\"N\" Address_B1=\"9\"/>"
                     "<row Device_ID=\"3\" Index=\"0x6000\" SubIndex=\"2\" NByte=\"1\" Poll_Time=\"1\" On_Change=\"y\" Address_B1=\"9\"/>"
                     "<row Device_ID=\"4\" Index=\"0x6000\" SubIndex=\"3\" NByte=\"1\" Poll_Time=\"1\" On_Change=\"\" Address_B1=\"9\"/>"
                     "<row Device_ID=\"5\" Index=\"0x6000\" SubIndex=\"4\" NByte=\"1\" Poll_Time=\"1\" Address_B1=\"9\"/>"
                     "</SDO_Write></SDO_Client_CANopen>");
    ASSERT_TRUE(Build());
    // The client read table starts at 0x8000, and Device_ID 0x7F sits in byte 7. Poll_Time
    // 100000000 is 0x05F5E100 and is stored as 00E1F505.
    EXPECT_EQ(Record(0x8000), Hex("00000000 | 1810 | 02 | 7F | 00E1F505 | 0000 0000 0000 0000 | 0100 | 0200 | 0300 | 0400 | 04 | 00 | 0000"));
    // The client write table starts at 0xA000. On_Change "Y" gives mode 03.
    EXPECT_EQ(Record(0xA000), Hex("00000000 | 0060 | 00 | 01 | 00000000 | 0000 0000 0000 0000 | 0900 | 0000 | 0000 | 0000 | 01 | 03 | 0000"));
    // The second row of the SDO client write table lands at 0xA020.
    EXPECT_EQ(Record(0xA020), Hex("00000000 | 0060 | 01 | 02 | 01000000 | 0000 0000 0000 0000 | 0900 | 0000 | 0000 | 0000 | 01 | 01 | 0000"));
    // Byte 29 is the mode byte, after 8 id bytes, the 4-byte time, 16 position bytes and the size
    // byte. A lowercase "y", an empty value and a missing attribute all leave mode 01.
    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(Bank.at(0xA000 + 32 * row + 29), char(1)) << "only an exact Y sets the mode to 3; row " << row;
    // Five rows cover 0xA000..0xA09F, so 0xA0A0 is the first untouched row.
    EXPECT_EQ(Record(0xA0A0), Empty_Record);
    EXPECT_EQ(Counts, (std::array<std::uint32_t, 6>{0, 0, 1, 5, 0, 0}));
}

TEST_F(Rule_Bank_Test, PdoRowsCarryPositionsUpToTheirDimension)
{
    test::Write_File(Pdo(),
                     "<PDO_CANopen><Receive_PDO>"
                     "<row COB-ID=\"0x181\" Dimension=\"3\" Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"3\" Address_B4=\"4\""
                     " Address_B5=\"x\" Address_B6=\"\" Address_B7=\"7\" Address_B8=\"8\" TimeOut=\"65535\"/>"
                     "</Receive_PDO><Transmit_PDO>"
                     "<row COB-ID=\"0x7FF\" Dimension=\"8\" Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"3\" Address_B4=\"4\""
                     " Address_B5=\"5\" Address_B6=\"6\" Address_B7=\"7\" Address_B8=\"1499\" Send_Time=\"100000000\" On_Change=\"Y\"/>"
                     "<row COB-ID=\"0\" Dimension=\"1\" Address_B1=\"0\" Send_Time=\"0\"/>"
                     "</Transmit_PDO></PDO_CANopen>");
    ASSERT_TRUE(Build());
    // Receive PDO starts at 0xC000. COB-ID 0x181 is stored as 81010000 and TimeOut 65535 as
    // FFFF0000. With Dimension 3, only B1..B3 are written: B4 comes out 0000 though given, and the
    // unused words are zero instead of FFFF.
    EXPECT_EQ(Record(0xC000), Hex("81010000 | 0000 | 00 | 00 | FFFF0000 | 0100 0200 0300 0000 | 0000 | 0000 | 0000 | 0000 | 03 | 00 | 0000"));
    // Transmit PDO starts at 0xD000. Dimension 8 fills all eight words, ending with 1499 as DB05,
    // and On_Change "Y" gives mode 03.
    EXPECT_EQ(Record(0xD000), Hex("FF070000 | 0000 | 00 | 00 | 00E1F505 | 0100 0200 0300 0400 | 0500 | 0600 | 0700 | DB05 | 08 | 03 | 0000"));
    // A row of all zeros with no On_Change still gets size 01 and mode 01.
    EXPECT_EQ(Record(0xD020), Hex("00000000 | 0000 | 00 | 00 | 00000000 | 0000 0000 0000 0000 | 0000 | 0000 | 0000 | 0000 | 01 | 01 | 0000"));
    EXPECT_EQ(Record(0xD040), Empty_Record);
    EXPECT_EQ(Counts, (std::array<std::uint32_t, 6>{0, 0, 0, 0, 1, 2}));
}

TEST_F(Rule_Bank_Test, FullTablesFitAndOneRowMoreIsRefusedNamingFileAndTable)
{
    QByteArray rows;
    // 128 rows of 32 bytes fill the receive table's 0x1000 bytes exactly, from 0xC000 up to
    // 0xD000.
    for (int i = 0; i < 128; ++i)
        rows += "<row COB-ID=\"" + QByteArray::number(i) + "\" Dimension=\"1\" Address_B1=\"0\" TimeOut=\"0\"/>";
    test::Write_File(Pdo(), "<PDO_CANopen><Receive_PDO>" + rows + "</Receive_PDO><Transmit_PDO/></PDO_CANopen>");
    ASSERT_TRUE(Build());
    EXPECT_EQ(Counts[4], 128u);
    // The last row sits at 0xC000 + 127 * 32 = 0xCFE0, and COB-ID 127 is 0x7F.
    EXPECT_EQ(Bank.mid(0xC000 + 127 * 32, 4), Hex("7F000000"));
    // Nothing spills into the transmit table.
    EXPECT_EQ(Record(0xD000), Empty_Record);

    // A 129th row makes the table overflow.
    rows += "<row COB-ID=\"1\" Dimension=\"1\" Address_B1=\"0\" TimeOut=\"0\"/>";
    test::Write_File(Pdo(), "<PDO_CANopen><Receive_PDO>" + rows + "</Receive_PDO><Transmit_PDO/></PDO_CANopen>");
    QString error;
    EXPECT_FALSE(Build(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("PDO_CANopen.xml")) && error.contains(QStringLiteral("Receive_PDO")))
        << qPrintable(error);
    // The refused build leaves the bank entirely in the fill pattern, with no partial tables.
    EXPECT_EQ(Bank, Empty_Record.repeated(57344 / 32));
}

TEST_F(Rule_Bank_Test, FilesThatCannotBeCompiledStopTheBuildWithTheirReason)
{
    // Each case pairs a file with content that must be refused and the text the error must
    // contain. The cases are unclosed XML, a missing SDO_Write section, a missing Poll_Time, and a
    // non-numeric position inside the Dimension.
    const struct {
        const char* File;
        const char* Content;
        const char* Reason;
    } cases[] = {
        {"SDO_Server_CANopen.xml", "<SDO_Server_CANopen><SDO_Read>", "SDO_Server_CANopen.xml"},
        {"SDO_Server_CANopen.xml", "<SDO_Server_CANopen><SDO_Read/></SDO_Server_CANopen>", "SDO_Write"},
        {"SDO_Client_CANopen.xml",
         "<SDO_Client_CANopen><SDO_Read><row Device_ID=\"1\" Index=\"0x1000\" SubIndex=\"0\" NByte=\"1\""
         " Address_B1=\"0\"/></SDO_Read><SDO_Write/></SDO_Client_CANopen>",
         "Poll_Time"},
        {"PDO_CANopen.xml",
         "<PDO_CANopen><Receive_PDO/><Transmit_PDO><row COB-ID=\"1\" Dimension=\"2\" Address_B1=\"0\""
         " Address_B2=\"two\" Send_Time=\"0\"/></Transmit_PDO></PDO_CANopen>",
         "Address_B2"},
    };
    for (const auto& c : cases) {
        // Each case uses its own folder, so only the one file is present.
        QTemporaryDir dir;
        test::Write_File(dir.filePath(QLatin1String(c.File)), c.Content);
        Parameter_Block block;
        QString error;
        // Bank still holds the previous case's output and must be rewritten to the fill pattern.
        EXPECT_FALSE(Write_Rule_Tables(Image_Files::In_Folder(dir.path()), block, Bank, &error)) << c.Content;
        EXPECT_TRUE(error.contains(QLatin1String(c.Reason))) << qPrintable(error);
        EXPECT_EQ(Bank, Empty_Record.repeated(57344 / 32)) << c.Content;
        // The 24 bytes at 0x0AC are the six 4-byte counts.
        EXPECT_EQ(block.Bytes().mid(0x0AC, 24), QByteArray(24, '\0')) << "no counts after a failure";
    }
}

TEST_F(Rule_Bank_Test, BuildImagePlacesTheTablesAtTheStartOfBank2AndTheirCountsInBank1)
{
    test::Write_File(Client(),
                     "<SDO_Client_CANopen><SDO_Read/><SDO_Write>"
                     "<row Device_ID=\"1\" Index=\"0x6000\" SubIndex=\"0\" NByte=\"1\" Poll_Time=\"0\" On_Change=\"Y\" Address_B1=\"9\"/>"
                     "<row Device_ID=\"2\" Index=\"0x6000\" SubIndex=\"1\" NByte=\"1\" Poll_Time=\"1\" On_Change=\"N\" Address_B1=\"9\"/>"
                     "</SDO_Write></SDO_Client_CANopen>");
    test::Write_File(Pdo(), "<PDO_CANopen><Receive_PDO/><Transmit_PDO>"
                            "<row COB-ID=\"0x181\" Dimension=\"1\" Address_B1=\"0\" Send_Time=\"0\"/>"
                            "</Transmit_PDO></PDO_CANopen>");
    Bank_Images banks;
    QString error;
    ASSERT_TRUE(Build_Image(Image_Files::In_Folder(Dir.path()), banks, &error)) << qPrintable(error);
    // Bank 1 carries count 2 for client write and 1 for transmit PDO, at the same 0x0AC offsets
    // that Build reads.
    EXPECT_EQ(banks.Bank1.mid(0x0AC, 24), Hex("00000000 00000000 00000000 02000000 00000000 01000000"));
    EXPECT_EQ(banks.Bank2.mid(0xA020, 32),
              Hex("00000000 | 0060 | 01 | 02 | 01000000 | 0000 0000 0000 0000 | 0900 | 0000 | 0000 | 0000 | 01 | 01 | 0000"));
    // The transmit table's first COB-ID, 0x181, is at 0xD000 of bank 2.
    EXPECT_EQ(banks.Bank2.mid(0xD000, 4), Hex("81010000"));

    // A file the tables cannot hold refuses the whole build.
    test::Write_File(Server(), "<SDO_Server_CANopen><SDO_Read/></SDO_Server_CANopen>");
    // The server file has no SDO_Write, so Build_Image fails as a whole.
    EXPECT_FALSE(Build_Image(Image_Files::In_Folder(Dir.path()), banks, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("SDO_Server_CANopen.xml"))) << qPrintable(error);
}
