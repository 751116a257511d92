#pragma once
// The SDO client rules window: the requests the converter sends to read (SDO Read) and write (SDO Write) entries of other nodes.
#include "canopen/rule_window.h"

namespace swx {

class TFSet_SDO_Client_Access : public Rule_Window {
    Q_OBJECT
public:
    explicit TFSet_SDO_Client_Access(App_Context& ctx, QWidget* parent = nullptr);

    // Copied flags of the two tables.
    bool Do_Copy_SDO_Read() const { return Tables.A.Do_Copy; }
    bool Do_Copy_SDO_Write() const { return Tables.B.Do_Copy; }

protected:
    QString File_Path() const override;
};

} // namespace swx
