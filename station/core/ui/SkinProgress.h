#pragma once
// A progress bar of a skinned dialog: a release inside it reports a click by
// name, and pointer moves go to the dialog.
#include <QPointer>
#include <string>

#include "station/core/ui/BitmapProgress.h"
#include "station/core/ui/SkinItem.h"

class CSkinDialog;

class CSkinProgress : public CBitmapProgress, public CSkinItem {
    Q_OBJECT

public:
    explicit CSkinProgress(CSkinDialog* dialog);

    // Background from the dialog's Main image, fill from its Down image, both
    // cut at `rect`.
    bool SetSkin(const QImage& main, const QImage& down, const QRect& rect);


protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointer<CSkinDialog> m_dialog;
};
