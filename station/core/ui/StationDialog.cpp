/*
 * Builds the base of the station's dialogs: right-to-left layout when the process language reads
 * that way, buttons wired to accept or reject, and a one-time setup on the first show.
 */
#include "station/core/ui/StationDialog.h"

#include "station/core/XaTrans.h"
#include "station/core/ui/StationBitmaps.h"

CStationDialog::CStationDialog(QWidget* parent) : QDialog(parent)
{
    if (CXaTrans::IsProcessLayoutRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
}

CStationButton* CStationDialog::MakeOkButton(const QString& text)
{
    auto* button = new CStationButton(text, this);
    button->SetPictures(StationBitmaps::CheckMark(false), StationBitmaps::CheckMark(true));
    // As the default button, OK takes Enter; action buttons turn autoDefault off so they never
    // take it.
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    return button;
}

CStationButton* CStationDialog::MakeCancelButton(const QString& text)
{
    auto* button = new CStationButton(text, this);
    button->SetPictures(StationBitmaps::Cross(false), StationBitmaps::Cross(true));
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
}

CStationButton* CStationDialog::MakeActionButton(const QString& text)
{
    auto* button = new CStationButton(text, this);
    button->setAutoDefault(false);
    return button;
}

void CStationDialog::showEvent(QShowEvent* event)
{
    // The flag keeps a dialog that is hidden and shown again from being translated a second time
    // or having its controls refilled. Translating before OnInitDialog means the values it puts
    // into controls are not passed through the dictionary.
    if (!m_initialised) {
        m_initialised = true;
        CXaTrans::TranslateDialog(this);
        OnInitDialog();
    }
    QDialog::showEvent(event);
}
