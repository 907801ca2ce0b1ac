#pragma once
// A progress bar of a skinned dialog: a release inside it reports a click by
// name, and pointer moves go to the dialog.
#include <QPointer>
#include <string>

#include "station/core/ui/BitmapProgress.h"

class CSkinDialog;

class CSkinProgress : public CBitmapProgress {
    Q_OBJECT

public:
    explicit CSkinProgress(CSkinDialog* dialog);

    // Background from the dialog's Main image, fill from its Down image, both
    // cut at `rect`.
    bool SetSkin(const QImage& main, const QImage& down, const QRect& rect);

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
