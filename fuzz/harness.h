#pragma once
// Shared pieces of the fuzz targets: a private folder for the files the readers take by path,
// splitting one input into several files, and stopping on a broken promise.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace swx::fuzz {

// Separates the files of one input; also in xml.dict, so the fuzzer can make and keep them.
inline constexpr char File_Separator[] = "\n@@FILE@@\n";

// A folder of this process for the input files, removed at exit (on /dev/shm when there is one).
QString Work_Dir();
// Writes `data` to `Work_Dir()/name`, or removes the file when `data` is null.
QString Put_File(const QString& name, const QByteArray& data);
// The input split at File_Separator into exactly `count` parts; missing ones are null.
std::vector<QByteArray> Split(const std::uint8_t* data, std::size_t size, int count);
// Aborts with `what` (a finding) when `ok` is false.
void Expect(bool ok, const char* what, const QString& detail = {});

} // namespace swx::fuzz
