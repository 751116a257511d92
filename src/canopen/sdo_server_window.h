#pragma once
// The SDO server rules window: the entries other nodes read from (SDO in Read) and write into (SDO in Write) the converter.
#include "canopen/rule_window.h"

namespace swx {

class TFSet_SDO_Server_Access : public Rule_Window {
    Q_OBJECT
public:
    explicit TFSet_SDO_Server_Access(App_Context& ctx, QWidget* parent = nullptr);

    // Copied flags of the two tables.
    bool Do_Copy_SDO_Read() const { return Tables.A.Do_Copy; }
    bool Do_Copy_SDO_Write() const { return Tables.B.Do_Copy; }

protected:
    QString File_Path() const override;
};

} // namespace swx
