#pragma once
// Compiles the active project's files into the two banks the device loads, and writes them to
// the project's bin folder.
#include "image/image_files.h"

#include <QByteArray>
#include <QString>

namespace swx {

struct Bank_Images {
    QByteArray Bank1; // the 2048-byte parameter block
    QByteArray Bank2; // the six rule tables followed by the OPC UA area
};

// Builds both banks in memory from `files`; it writes nothing. Every build starts from the clean
// state. Returns false with a message naming the offending file when a file cannot be compiled
// or the result does not fit the device; `banks` is then left empty.
bool Build_Image(const Image_Files& files, Bank_Images& banks, QString* error = nullptr);

// Writes `projectDir`/bin/bank1.bin and bank2.bin (project/project_files.h), creating the bin
// folder when it is missing. Both banks are written whole to temporary files before either file
// is replaced; when bank 2 cannot replace its file, the earlier bank 1 is put back. Returns false
// with a reason naming the file (and, after a failed replacement, both files) when the banks
// cannot be written.
bool Write_Bank_Files(const QString& projectDir, const Bank_Images& banks, QString* error = nullptr);

// Build_Image, then Write_Bank_Files into `projectDir`: what the update step does before it hands
// the banks on. Nothing is written when the build fails.
bool Build_And_Write_Banks(const Image_Files& files, const QString& projectDir, QString* error = nullptr);

} // namespace swx
