#include "station/core/ui/DumpRestartDlg.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "station/core/FormatStdString.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"

namespace {

constexpr const char* kProductName = "QVT Zadaza";
constexpr int kIconSide = 16;

enum class Glyph { Skip, Cancel };

// The buttons' pictures: drawn here rather than shipped as bitmaps; the hot
// form (pointer over the button) is blue like the button's text.
QPixmap DrawGlyph(Glyph glyph, const QColor& color)
{
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (glyph == Glyph::Skip) {
        QPainterPath path;
        for (const int left : {2, 8}) {
            path.moveTo(left, 3);
            path.lineTo(left + 6, 8);
            path.lineTo(left, 13);
            path.closeSubpath();
        }
        painter.fillPath(path, color);
    } else {
        painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(4, 4, 12, 12);
        painter.drawLine(12, 4, 4, 12);
    }
    return pixmap;
}

// Shows the hot picture while the pointer is over the button.
class HotIcon : public QObject {
public:
    HotIcon(QPushButton* button, Glyph glyph)
        : QObject(button), m_normal(DrawGlyph(glyph, QColor(64, 64, 64))), m_hot(DrawGlyph(glyph, QColor(0, 0, 255)))
    {
        button->setIcon(m_normal);
        button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = static_cast<QPushButton*>(watched);
        if (event->type() == QEvent::Enter)
            button->setIcon(m_hot);
        else if (event->type() == QEvent::Leave)
            button->setIcon(m_normal);
        return false;
    }

private:
    QIcon m_normal;
    QIcon m_hot;
};

QPushButton* MakeButton(const char* text, Glyph glyph, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    // Semi-flat: a thin frame, blue text under the pointer.
    button->setStyleSheet("QPushButton { border: 1px solid #a0a0a0; border-radius: 2px; padding: 3px 12px; }"
                          "QPushButton:hover { color: rgb(0, 0, 255); border-color: rgb(0, 0, 255); }");
    new HotIcon(button, glyph);
    return button;
}

// The dialog's 191 x 90 dialog units in pixels of its "Arial" 9 font.
QSize DialogUnitsToPixels(const QFont& font, int width, int height)
{
    const QFontMetrics metrics(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int baseY = metrics.height();
    return {width * baseX / 4, height * baseY / 8};
}

} // namespace

CDumpRestartDlg::CDumpRestartDlg(QWidget* parent, int tickIntervalMs)
    : QDialog(parent),
      m_message(new QLabel(this)),
      m_skip(MakeButton("Skip", Glyph::Skip, this)),
      m_cancel(MakeButton("Cancel", Glyph::Cancel, this))
{
    setWindowTitle("Restart QVT Zadaza");
    QFont font("Arial");
    font.setPointSize(9);
    setFont(font);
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

    m_skip->setDefault(true);
    connect(m_skip, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_timer.setInterval(tickIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimerTick(); });
    CXaTrans::TranslateDialog(this);
}

void CDumpRestartDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_timer.isActive())
        m_timer.start();
}

void CDumpRestartDlg::OnTimerTick()
{
    if (m_countdown < 1) {
        m_timer.stop();
        accept();
        return;
    }
    --m_countdown;
    std::string format;
    LoadTranslatedString(format, StationString::kRestartCountdown);
    std::string text;
    FormatStdString(text, format.c_str(), kProductName, m_countdown, kProductName);
    m_message->setText(QString::fromUtf8(text.c_str()));
}

QString CDumpRestartDlg::MessageText() const
{
    return m_message->text();
}
