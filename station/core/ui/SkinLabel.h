#pragma once
// A label of a skinned dialog: reports releases (by its list position) and
// pointer moves to the dialog. Labels take no hover look.
#include <QPointer>
#include <string>

#include "station/core/ui/AnimatedLabel.h"
#include "station/core/ui/SkinItem.h"

class CSkinDialog;

class CSkinLabel : public CAnimatedLabel, public CSkinItem {
    Q_OBJECT

public:
    explicit CSkinLabel(CSkinDialog* dialog);


protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointer<CSkinDialog> m_dialog;
};
