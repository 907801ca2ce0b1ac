/*
 * Shows a restart countdown with Skip and Cancel buttons. `OnInitDialog` resets the count and
 * starts the timer. Each tick lowers the count by one and rewrites the message from the translated
 * format. The tick that finds the count below 1 stops the timer and accepts, just as Skip does.
 * The label stays empty until the first tick.
 */
#include "station/core/ui/DumpRestartDlg.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/FormatStdString.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"

namespace {

constexpr const char* kProductName = "QVT Zadaza";

// The dialog's size in dialog units, in pixels of its "Arial" 9 font.
QSize DialogUnitsToPixels(const QFont& font, int width, int height)
{
    const QFontMetrics metrics(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The advance of 52 letters divided by 26 is twice the average letter width; adding 1 and
    // halving rounds it. For example, 364 / 26 = 14, and (14 + 1) / 2 = 7.
    const int baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    return {width * baseX / 4, height * metrics.height() / 8};
}

} // namespace

CDumpRestartDlg::CDumpRestartDlg(QWidget* parent, int tickIntervalMs)
    : CStationDialog(parent),
      m_message(new QLabel(this)),
      // Skip goes on with the start, as OK would: the check mark.
      m_skip(MakeOkButton(QStringLiteral("Skip"))),
      m_cancel(MakeCancelButton(QStringLiteral("Cancel")))
{
    setWindowTitle(QStringLiteral("Restart QVT Zadaza"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);
    // With a base width of 7 and a font height of 15, 191 × 90 units gives 191 * 7 / 4 = 334 by 90
    // * 15 / 8 = 168 pixels.
    setMinimumSize(DialogUnitsToPixels(font, 191, 90));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_skip);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message, 1);
    layout->addLayout(buttons);

    m_timer.setInterval(tickIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimerTick(); });
}

void CDumpRestartDlg::OnInitDialog()
{
    m_countdown = kCountdownStart;
    m_timer.start();
}

void CDumpRestartDlg::OnTimerTick()
{
    // When a tick finds the count at 1, it shows 0, so the next tick accepts; the message reads 0
    // for one interval.
    if (m_countdown < 1) {
        m_timer.stop();
        accept();
        return;
    }
    --m_countdown;
    std::string format;
    LoadTranslatedString(format, StationString::kRestartCountdown);
    std::string text;
    // The translated format must take, in order, a string, a number and a string.
    FormatStdString(text, format.c_str(), kProductName, m_countdown, kProductName);
    m_message->setText(QString::fromUtf8(text.c_str()));
}

QString CDumpRestartDlg::MessageText() const
{
    return m_message->text();
}
