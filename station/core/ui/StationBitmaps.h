#pragma once
// The small pictures of the station's dialogs, drawn by the station itself:
// the check mark of OK buttons and the cross of Cancel buttons (each plain
// and lit for the pointer over the button), and the keys and padlock of the
// password prompt, on the grey that its picture control shows as
// transparent.
#include <QColor>
#include <QImage>

namespace StationBitmaps {

// The grey around the keys and padlock.
inline const QColor kPadlockBackground(212, 208, 200);

QImage CheckMark(bool hot);
QImage Cross(bool hot);
QImage KeysAndPadlock();

} // namespace StationBitmaps
