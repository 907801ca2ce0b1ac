/*
 * Writes the skin files the dialog tests load: state pictures whose pixels carry their own
 * coordinates and a tone, masks, BMP bytes, zip archives made with the zip command-line tool,
 * thumbs and the standard ini. SkinFolder owns one folder and writes each picture as a .jpg
 * archive holding a .bmp entry. WriteStandardImages stores Main, Over and Down as byte differences
 * from Disabled, while Disabled and the mask are stored plain.
 */
#include "tests/station/core/SkinTestFiles.h"

#include <QBuffer>
#include <QPainter>
#include <stdexcept>

#include "tests/support/TempDir.h"

namespace xatest {

QImage StatePicture(const QSize& size, int tone)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, tone));
    return picture;
}

QImage MaskPicture(const QSize& size, const std::initializer_list<QRect>& outside)
{
    QImage picture(size, QImage::Format_RGB32);
    // Black is inside the window; each listed rectangle is painted white to put it outside.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (const QRect& rect : outside)
        painter.fillRect(rect, Qt::white);
    return picture;
}

std::string BmpBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB888 writes a 24-bit BMP with no alpha.
    if (!picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"))
        throw std::runtime_error("cannot write a bitmap");
    return bytes.toStdString();
}

// Subtracts byte by byte modulo 256, header included: 5 - 10 gives 251. reference must be at least
// as long as bytes.
std::string Minus(const std::string& bytes, const std::string& reference)
{
    std::string result = bytes;
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) - static_cast<unsigned char>(reference[i]));
    return result;
}

SkinFolder::SkinFolder(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder);
}

void SkinFolder::WriteFile(const std::string& name, const std::string& bytes) const
{
    xatest::WriteFile(File(name), bytes);
}

void SkinFolder::WriteArchive(const std::string& archiveName, const std::string& entryName, const std::string& bytes,
                              const std::string& password) const
{
    // Working from a scratch folder lets zip store the bare entry name without a path.
    const std::filesystem::path scratch = m_folder / ".pack";
    std::filesystem::create_directories(scratch);
    xatest::WriteFile((scratch / entryName).string(), bytes);
    // zip adds to an existing archive, so the old one is removed first to hold only this entry.
    std::filesystem::remove(File(archiveName));
    // -q silences output, -X leaves out extra file attributes and -P sets the password; paths are
    // wrapped in single quotes, so they must not contain one.
    const std::string command = "cd '" + scratch.string() + "' && zip -q -X " +
                                (password.empty() ? std::string() : "-P '" + password + "' ") + "'" +
                                File(archiveName) + "' '" + entryName + "'";
    if (RunCommand(command) != 0)
        throw std::runtime_error("zip failed: " + command);
    std::filesystem::remove_all(scratch);
}

void SkinFolder::WriteStandardImages(const QSize& size, const QImage& mask) const
{
    // The Disabled bytes are made once and serve both as the reference for the differences and as
    // the stored Disabled entry.
    const std::string disabled = BmpBytes(StatePicture(size, kDisabledTone));
    WriteArchive("main.jpg", "main.bmp", Minus(BmpBytes(StatePicture(size, kMainTone)), disabled));
    WriteArchive("over.jpg", "over.bmp", Minus(BmpBytes(StatePicture(size, kOverTone)), disabled));
    WriteArchive("down.jpg", "down.bmp", Minus(BmpBytes(StatePicture(size, kDownTone)), disabled));
    WriteArchive("disabled.jpg", "disabled.bmp", disabled);
    WriteArchive("mask.jpg", "mask.bmp", BmpBytes(mask));
}

void SkinFolder::WriteThumbs() const
{
    const auto thumb = [&](const std::string& name, QColor colour) {
        QImage picture(10, 10, QImage::Format_ARGB32);
        picture.fill(colour);
        // Makes each thumb's top-left pixel fully transparent.
        picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
        picture.save(QString::fromStdString(File(name)), "PNG");
    };
    thumb("thumb.png", QColor(250, 0, 0));
    thumb("thumb_drag.png", QColor(0, 250, 0));
    thumb("thumb_disabled.png", QColor(0, 0, 250));
}

std::string StandardSkinIni()
{
    // Lines end in \r\n and every field list ends with a comma, since a last field without its
    // comma is not read.
    return "[Screen]\r\n"
           "Main=main.jpg\r\n"
           "Mask=mask.jpg\r\n"
           "Over=over.jpg\r\n"
           "Down=down.jpg\r\n"
           "Disabled=disabled.jpg\r\n"
           "[BUTTONINFO]\r\n"
           "1=BUTTON_PUSH, 10, 10, 30, 20, Push me, F, ,\r\n"
           "2=BUTTON_TOGGLE, 50, 10, 30, 20, Toggle, T, ,\r\n"
           "[RADIOBTNINFO]\r\n"
           "1=RADIO_A, 10, 40, 20, 20, First, T,\r\n"
           "2=RADIO_B, 35, 40, 20, 20, Second, F,\r\n"
           "3=RADIO_C, 60, 40, 20, 20, Third, F,\r\n"
           "4=RADIO_SOLO, 85, 40, 20, 20, Alone, T,\r\n"
           "[TEXTINFO]\r\n"
           "1=LABEL_TITLE, DejaVu Sans, T, F, -12, 255, center, 120, 10, 70, 20, Title, x,\r\n"
           "[TRACKBARINFO]\r\n"
           "1=SLIDER_VOLUME, thumb.png, thumb_drag.png, thumb_disabled.png, 10, 70, 104, 10, H, 50, x,\r\n"
           "[PROGRESSINFO]\r\n"
           "1=PROGRESS_LEVEL, Level, 120, 40, 40, 10, F,\r\n"
           "[STATICINFO]\r\n"
           "1=STATIC_LOGO, 160, 60, 30, 30,\r\n";
}

} // namespace xatest
