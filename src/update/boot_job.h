#pragma once
// The update job: the device address typed as four parts, and the job file Ethernet_Update.xml
// that tells the updater program which files go where in the device.
#include "update/update_targets.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace swx {

// The four parts of a dotted address and whether each is a decimal integer 0..255.
struct IP_Parts {
    std::array<QString, 4> Parts;
    bool Ok = false;
};

// Splits `text` at its first three dots; the parts are trimmed of blanks and control characters.
// Fails when fewer than three dots are found or a part is not a decimal integer 0..255
// ("1.2.3.4.5" fails: its fourth part is "4.5").
IP_Parts Split_IP_Address(const QString& text);

// The address "a.b.c.d" in canonical decimal form when `text` splits as above, else empty.
QString Canonical_IP_Address(const QString& text);

// What the update does: 0 firmware and configuration, 1 firmware alone, 2 configuration alone.
enum Update_Options { Update_Firmware_And_Configuration = 0, Update_Firmware = 1, Update_Configuration = 2 };

struct Boot_Job {
    QString IP_Address;    // as typed, the four parts joined with "."
    int Option = Update_Firmware_And_Configuration;
    bool Read_Back = true;
    QString Firmware_File; // absolute paths, any separator
    QString Bank1_File;
    QString Bank2_File;
    // The device's boot-loader ports. The device listens on 2008 and 2007; a simulator started
    // by a test may listen elsewhere.
    std::uint16_t Boot_Port = update::Boot_Port;
    std::uint16_t Boot_Port_Sec = update::Boot_Port_Sec;

    // The job of a project: the firmware image MASTER/SimX9K41.sim and the project's two banks.
    static Boot_Job Of(const QString& dirMaster, const QString& projectDir, const QString& ipAddress, int option,
                       bool readBack);
};

// The job file's name beside the program, and the updater program's path there.
QString Job_File_Path(const QString& dirProgram);
QString Updater_Program_Path(const QString& dirProgram);

// The job file's bytes (UTF-8 with declaration, elements in the order the updater reads them,
// paths with the platform's separator). `job.Option` must be 0, 1 or 2.
QByteArray Job_File_Xml(const Boot_Job& job);

// Writes Ethernet_Update.xml into `dirProgram` atomically. Returns false with a reason naming the
// file when the option is out of range or the file cannot be written.
bool Compile_XML_Parameter_New_Boot(const Boot_Job& job, const QString& dirProgram, QString* error = nullptr);

} // namespace swx
