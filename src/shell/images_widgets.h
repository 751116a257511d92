#pragma once
// The configurator's pictures, drawn in code: button images of the main window and the maker's
// logo of the about window.
#include <QIcon>
#include <QPixmap>

namespace swx {

enum class Picture {
    Info,
    Options,
    Close,
    New_Configuration,
    Open_Configuration,
    Communication,
    Opc_Ua,
    Sdo_Server,
    Sdo_Client,
    Pdo,
    Eds_File,
    Update_Device,
    Data_Map,
};

// The picture `kind` as a square icon of `size` pixels.
QIcon Draw_Icon(Picture kind, int size);
// The maker's logo, a square of `size` pixels.
QPixmap Draw_Logo(int size);

} // namespace swx
