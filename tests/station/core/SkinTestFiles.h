#pragma once
// Skin folders for the skinned-dialog tests: state pictures whose pixels tell
// where a control's picture was cut from, packed the way the station reads
// them (password-protected archives made with Info-ZIP's zip, Main, Over
// and Down stored minus Disabled).
#include <QImage>
#include <filesystem>
#include <string>

namespace xatest {

inline constexpr const char* kSkinPassword = "HVQLD3862?";

// The tones of the standard state pictures (their blue channel).
inline constexpr int kMainTone = 10;
inline constexpr int kOverTone = 60;
inline constexpr int kDownTone = 110;
inline constexpr int kDisabledTone = 160;

// Pixel (x, y) is (x, y, tone): a cut picture shows its origin in its pixels.
QImage StatePicture(const QSize& size, int tone);
// Black, with the listed rectangles white (outside the window).
QImage MaskPicture(const QSize& size, const std::initializer_list<QRect>& outside);

// A 24-bit Windows bitmap of the picture.
std::string BmpBytes(const QImage& picture);
// `bytes` minus `reference`, byte by byte (mod 256).
std::string Minus(const std::string& bytes, const std::string& reference);

class SkinFolder {
public:
    explicit SkinFolder(std::filesystem::path folder);

    const std::filesystem::path& Path() const { return m_folder; }
    std::string IniPath() const { return (m_folder / "skin.ini").string(); }
    std::string File(const std::string& name) const { return (m_folder / name).string(); }

    // Packs `bytes` as entry `entryName` of archive `archiveName`.
    void WriteArchive(const std::string& archiveName, const std::string& entryName, const std::string& bytes,
                      const std::string& password = kSkinPassword) const;
    void WriteFile(const std::string& name, const std::string& bytes) const;
    void WriteIni(const std::string& text) const { WriteFile("skin.ini", text); }

    // main.jpg, over.jpg, down.jpg, disabled.jpg and mask.jpg from the
    // standard state pictures of `size`.
    void WriteStandardImages(const QSize& size, const QImage& mask) const;
    // 10 x 10 slider thumbs thumb.png (with alpha), thumb_drag.png and
    // thumb_disabled.png.
    void WriteThumbs() const;

private:
    std::filesystem::path m_folder;
};

// Controls of every kind for a 200 x 100 window; `[Screen]` names the
// standard images.
std::string StandardSkinIni();

} // namespace xatest
