#pragma once
// A label of a skinned dialog: reports releases (by its list position) and
// pointer moves to the dialog. Labels take no hover look.
#include <QPointer>
#include <string>

#include "station/core/ui/AnimatedLabel.h"

class CSkinDialog;

class CSkinLabel : public CAnimatedLabel {
    Q_OBJECT

public:
    explicit CSkinLabel(CSkinDialog* dialog);

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointer<CSkinDialog> m_dialog;
    std::string m_name;
    int m_position = 0;
};
