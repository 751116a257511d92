#pragma once
// The PDO rules window: the PDOs the converter receives and transmits.
#include "canopen/rule_window.h"

namespace swx {

class TFSet_PDO_Access : public Rule_Window {
    Q_OBJECT
public:
    explicit TFSet_PDO_Access(App_Context& ctx, QWidget* parent = nullptr);

    // Copied flags of the two tables.
    bool Do_Copy_Receive_PDO() const { return Tables.A.Do_Copy; }
    bool Do_Copy_Transmit_PDO() const { return Tables.B.Do_Copy; }

protected:
    QString File_Path() const override;
};

} // namespace swx
